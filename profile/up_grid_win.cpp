/*
 * Paints the visible part of the album grid and turns mouse positions into photo indexes. Hits are
 * computed by gridHitTest from the same cell sizes and scroll offset that painting uses, so the
 * two have to change together. The mouse handlers keep hoverIndex and paintCell reads it. The
 * album is borrowed, so its owner must call albumChanged after changing it, or the content height
 * and the hovered index go stale.
 */
#include "profile/up_grid.h"

#include <algorithm>
#include <string>

#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"
#include "profile/up_grid_math.h"

namespace app {

namespace {

constexpr int kHandPointCursor = -21;
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kHoverFill = RGB(0xEB, 0xF4, 0xFC);
constexpr COLORREF kBoxFill = RGB(0xF4, 0xF4, 0xF4);
constexpr COLORREF kHoverFrame = RGB(0x78, 0xAA, 0xDC);
constexpr COLORREF kFrame = RGB(0xD6, 0xD6, 0xD6);
constexpr COLORREF kMarkColour = RGB(150, 150, 150);
constexpr int kMarkFontHeight = -18;
constexpr wchar_t kFailedMark[] = L"\u00D7";
constexpr wchar_t kLoadingMark[] = L"...";

}  // namespace

UpGrid::~UpGrid() {
    onItemClick = nullptr;
}

int UpGrid::count() const {
    return items ? static_cast<int>(items->size()) : 0;
}

int UpGrid::hitTest(int x, int y) const {
    return gridHitTest(x, y, scrollOffset, innerWidth(), count());
}

void UpGrid::albumChanged() {
    hoverIndex = -1;
    setContentHeight(gridContentHeight(count()));
    invalidate();
}

void UpGrid::paintCell(HDC dc, int index, int x0, int y0, HFONT font) const {
    const PhotoItem& item = (*items)[static_cast<std::size_t>(index)];
    // Both must hold, so a remembered index gives no highlight while the control itself is not
    // hovered.
    const bool hot = index == hoverIndex && hovered;
    if (hot) vcl::fillRect(dc, x0, y0 + kGridTopGap, x0 + kGridCell, y0 + kGridCell + kGridTopGap, kHoverFill);
    const int boxLeft = x0 + kGridBoxInset;
    const int boxTop = y0 + kGridBoxTop;
    vcl::fillRect(dc, boxLeft, boxTop, boxLeft + kGridThumb, boxTop + kGridThumb, kBoxFill);
    if (item.thumbnail) {
        // Centres a picture smaller than the box: one 100 pixels high starts (151 - 100) / 2 = 25
        // pixels down.
        vcl::drawImage(dc, item.thumbnail, boxLeft + (kGridThumb - item.thumbnail->width) / 2,
                       boxTop + (kGridThumb - item.thumbnail->height) / 2, 255, false);
    } else {
        // Finished without a thumbnail means that no picture could be had; otherwise it is still
        // awaited.
        vcl::drawText(dc, item.done ? kFailedMark : kLoadingMark, boxLeft, boxTop, boxLeft + kGridThumb,
                      boxTop + kGridThumb, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX, font, kMarkColour);
    }
    vcl::frameRect(dc, boxLeft - 1, boxTop - 1, boxLeft + kGridThumb + 1, boxTop + kGridThumb + 1,
                   hot ? kHoverFrame : kFrame);
}

void UpGrid::paint(HDC dc, int x, int y) {
    vcl::fillRect(dc, x, y, x + width, y + height, kBackground);
    const int saved = SaveDC(dc);
    // Keeps the cells out of the scroll bar's strip. RestoreDC has to lift this clip before the
    // bar is painted.
    IntersectClipRect(dc, x, y, x + innerWidth(), y + height);
    if (items) {
        vcl::Font markFont;
        markFont.height = kMarkFontHeight;
        const HFONT font = vcl::getFont(markFont);
        const int margin = gridMargin(innerWidth());
        // Only rows that can reach into the view are painted: an offset of 400 and a height of 500
        // give rows 2 to 5.
        const int firstRow = std::max((scrollOffset - kGridTopGap) / kGridCell, 0);
        const int lastRow = (height + scrollOffset) / kGridCell;
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = 0; column < kGridColumns; ++column) {
                const int index = row * kGridColumns + column;
                // Ends the last, partly filled row; rows after it stop at their first column.
                if (index >= count()) break;
                paintCell(dc, index, x + margin + column * kGridCell, y + row * kGridCell - scrollOffset, font);
            }
        }
    }
    RestoreDC(dc, saved);
    paintScrollBar(dc, x, y);
}

void UpGrid::itemMouseDown(int x, int y, int button) {
    if (button != 0) return;
    const int index = hitTest(x, y);
    if (index >= 0 && onItemClick) onItemClick(index);
}

void UpGrid::itemMouseMove(int x, int y) {
    const int index = hitTest(x, y);
    // Moves within one cell change nothing, so they cause no repaint.
    if (index == hoverIndex) return;
    hoverIndex = index;
    cursor = index >= 0 ? kHandPointCursor : 0;
    invalidate();
}

void UpGrid::hoverChanged() {
    vcl::ScrollCtl::hoverChanged();
    // Only leaving needs work here, as the next mouse move sets the index again.
    if (hovered) return;
    hoverIndex = -1;
    cursor = 0;
    invalidate();
}

}  // namespace app
