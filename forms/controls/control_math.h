// Arithmetic of the small painted controls and of the native windows: track
// bar values and thumb, the busy bar's moving block, the plain bar's fill,
// the splitter's new width, Tab order and the clip of a native window. Pure.
#pragma once

#include <vector>

namespace vcl {

// The value of a track bar of `width` at x: min + round((max - min) x
// (x - 6) / (width - 12)), clamped; min when the range is empty.
int trackValueAt(int x, int width, int min, int max);

// The thumb's offset from the track bar's left edge + 1.
int trackThumbOffset(int position, int min, int max, int width);

// The column ranges [a, b) (background to colour) and [b, c) (colour back to
// background) of the busy bar's block at animation `offset` in a bar of
// `width` with a block of `blockSize`; a range may be empty.
struct MarqueeSpans {
    int a = 0;
    int b = 0;
    int c = 0;
};
MarqueeSpans marqueeSpans(int offset, int width, int blockSize);

// How far one animation step moves the block.
int marqueeStepSize(int speed);

// The filled width of a plain bar of `width` (inside its outline); 0 when
// max is not above 0.
int progressFillWidth(int position, int max, int width);

// A splitter's target width after a drag of d pixels: startWidth + d for a
// left-docked target, - d for a right-docked one, at least minSize.
int splitterTargetWidth(int startWidth, int d, bool leftDocked, int minSize);

// The index that Tab (or Shift+Tab, backwards) moves to from `index` in a
// list of `count` focusable controls (index == count: not in the list);
// -1 when fewer than two.
int nextFocusIndex(int index, int count, bool backwards);

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const Box& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The clip of a native window: `rect` (form coordinates) intersected with
// each of the ancestors' inner boxes. `whole` when nothing is cut away;
// otherwise `region` is the visible part relative to the rectangle's
// top-left corner (all zero when nothing is visible).
struct NativeClip {
    bool whole = true;
    Box region;
};
NativeClip nativeClip(const Box& rect, const std::vector<Box>& ancestorInners);

}  // namespace vcl
