// Arithmetic of the scrolling control and the virtual list: scroll limits,
// the slim bar's thumb, thumb drags, row positions over variable heights,
// rows at a point and the targets of the list's navigation keys. Pure.
#pragma once

#include <functional>
#include <vector>

namespace vcl {

// The thumb is never shorter than this (unless the control is).
constexpr int kMinThumbHeight = 28;
// Pixels scrolled per wheel notch of 120.
constexpr int kWheelStep = 60;
// A page press scrolls one view height less this.
constexpr int kPageOverlap = 20;

// max(contentHeight - viewHeight, 0).
int maxScroll(int contentHeight, int viewHeight);

struct ThumbSpan {
    int top = 0;
    int height = 0;
};

// The thumb of a view of viewHeight over contentHeight scrolled by offset:
// height viewHeight^2 / content (at least 28, at most the view), top
// proportional to the offset over the free track.
ThumbSpan thumbSpan(int contentHeight, int viewHeight, int offset);

// The offset a thumb drag asks for when the pointer is at y and grabbed the
// thumb `grab` pixels below its top; unclamped. `current` when the thumb
// fills the track.
int dragScrollOffset(int y, int grab, int contentHeight, int viewHeight, int current);

// The offset after a wheel turn of `delta` (120 a notch, positive up),
// clamped to [0, maxScroll].
int wheelScrollOffset(int offset, int delta, int contentHeight, int viewHeight);

// The tops of `count` rows and, last, the content height; each row at least
// one pixel high.
std::vector<int> buildRowOffsets(int count, const std::function<int(int row)>& rowHeight);

// The row holding content position c over the offsets of buildRowOffsets;
// -1 when c lies outside the content.
int rowAtOffsets(const std::vector<int>& offsets, int c);

// The row holding content position c with fixed row heights; -1 outside.
int rowAtFixed(int c, int rowHeight, int count);

// What a key does to a virtual list with `selected` (-1 none) of `count`
// rows and pages of `page` rows.
struct ListKeyAction {
    bool handled = false;
    bool activate = false;  // Enter on a selected row
    bool select = false;    // select `target` (limited by the list)
    int target = -1;
};

// Keys are Windows virtual-key codes (Enter, Page Up/Down, End, Home, Up, Down).
ListKeyAction listKeyAction(int key, int selected, int count, int page);

// The index a list stores for a requested selection: at most count - 1,
// -1 for anything negative.
int limitSelection(int index, int count);

}  // namespace vcl
