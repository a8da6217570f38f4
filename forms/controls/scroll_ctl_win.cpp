/*
 * Holds one pixel offset into the content and turns mouse input into new values for it. Presses,
 * drags and wheel turns go through scrollTo, which clamps and repaints, while setContentHeight and
 * resize correct the offset directly after a size change. A press on the thumb sets thumbDragging
 * and dragGrab, which mouseMove uses until mouseUp clears the flag; during that time the item
 * operations get no moves.
 */
#include "forms/controls/scroll_ctl.h"

#include <algorithm>

#include "forms/controls/scroll_math.h"
#include "forms/draw/draw_win.h"

namespace vcl {

namespace {

constexpr COLORREF kTrackColor = 0xF4F4F4;
constexpr COLORREF kThumbDragged = 0x787878;
constexpr COLORREF kThumbHover = 0xA6A6A6;
constexpr COLORREF kThumbColor = 0xC6C6C6;

}  // namespace

ScrollCtl::ScrollCtl() = default;

void ScrollCtl::itemMouseDown(int, int, int) {}
void ScrollCtl::itemMouseMove(int, int) {}
void ScrollCtl::itemMouseUp(int, int, int) {}

int ScrollCtl::maxScroll() const {
    return vcl::maxScroll(contentHeight, height);
}

void ScrollCtl::scrollTo(int offset) {
    offset = std::clamp(offset, 0, maxScroll());
    if (offset == scrollOffset) return;
    scrollOffset = offset;
    invalidate();
}

void ScrollCtl::setContentHeight(int h) {
    // Tested against the old content height, before it is replaced. With height 100 and content
    // 300 the limit is 200, so offset 198 still counts as the bottom; growth to 350 then moves the
    // offset to 250.
    const bool pinned = pinToBottom && scrollOffset >= maxScroll() - 2;
    contentHeight = std::max(h, 0);
    if (pinned || scrollOffset > maxScroll()) scrollOffset = maxScroll();
    invalidate();
}

void ScrollCtl::ensureVisible(int top, int bottom) {
    // With height 100 and offset 50, the range [140, 170) scrolls to 70. A range already in view
    // changes nothing.
    if (top < scrollOffset)
        scrollTo(top);
    else if (bottom > scrollOffset + height)
        scrollTo(bottom - height);
}

int ScrollCtl::innerWidth() const {
    return barShown() ? width - scrollBarWidth : width;
}

void ScrollCtl::paintScrollBar(HDC dc, int x, int y) {
    if (!barShown()) return;
    const int trackLeft = x + width - scrollBarWidth;
    fillRect(dc, trackLeft, y, x + width, y + height, kTrackColor);
    const ThumbSpan t = thumbSpan(contentHeight, height, scrollOffset);
    const COLORREF colour = thumbDragging ? kThumbDragged : barHover ? kThumbHover : kThumbColor;
    fillRect(dc, trackLeft + 2, y + t.top + 1, x + width - 2, y + t.top + t.height - 1, colour);
}

void ScrollCtl::mouseDown(int x, int y, int button) {
    if (barShown() && x >= width - scrollBarWidth && button == 0) {
        const ThumbSpan t = thumbSpan(contentHeight, height, scrollOffset);
        if (y >= t.top && y < t.top + t.height) {
            thumbDragging = true;
            dragGrab = y - t.top;
        } else if (y < t.top) {
            scrollTo(scrollOffset - height + kPageOverlap);
        } else {
            scrollTo(scrollOffset + height - kPageOverlap);
        }
        // Needed even without scrolling: grabbing the thumb changes only its colour.
        invalidate();
        return;
    }
    itemMouseDown(x, y, button);
}

void ScrollCtl::mouseMove(int x, int y) {
    if (thumbDragging) {
        // A thumb that fills the track has no room to move, so the drag is swallowed without
        // scrolling.
        if (height - thumbSpan(contentHeight, height, scrollOffset).height > 0)
            scrollTo(dragScrollOffset(y, dragGrab, contentHeight, height, scrollOffset));
        return;
    }
    const bool overBar = barShown() && x >= width - scrollBarWidth;
    if (overBar != barHover) {
        barHover = overBar;
        invalidate();
    }
    if (!overBar) itemMouseMove(x, y);
}

void ScrollCtl::mouseUp(int x, int y, int button) {
    if (thumbDragging) {
        thumbDragging = false;
        invalidate();
        return;
    }
    itemMouseUp(x, y, button);
}

void ScrollCtl::mouseWheel(int delta) {
    if (barShown()) scrollTo(wheelScrollOffset(scrollOffset, delta, contentHeight, height));
}

void ScrollCtl::hoverChanged() {
    // Once the pointer has left, no move over the control would clear the bar's highlight.
    if (!hovered) barHover = false;
    invalidate();
}

void ScrollCtl::resize(int w, int h) {
    Ctl::resize(w, h);
    if (pinToBottom || scrollOffset > maxScroll()) scrollOffset = std::min(maxScroll(), scrollOffset);
}

}  // namespace vcl
