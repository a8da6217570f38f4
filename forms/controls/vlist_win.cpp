/*
 * Turns a row count and optional per-row heights into row positions, and paints the rows within
 * the visible height through callbacks. setCount builds the offsets that painting and hit-testing
 * read, so call it again after rowHeight or the results of rowHeightFn change. Positions are kept
 * in content coordinates: scrollOffset is subtracted to paint and added to find a row. Clicks on
 * rows and selecting keys go through setSelected, which scrolls, repaints and notifies.
 */
#include "forms/controls/vlist.h"

#include <algorithm>

#include "forms/base/create_ctl.h"
#include "forms/controls/scroll_math.h"
#include "forms/draw/draw_win.h"

namespace vcl {

VList::VList() {
    onDblClick = [this](Ctl*) {
        if (selected >= 0 && onActivate) onActivate(this, selected);
    };
    onContextClick = [this](Ctl*) {
        if (onItemContext) onItemContext(this, selected);
    };
}

// Offsets count only when they hold one top per row plus the end. Until setCount has run for the
// current count, rows fall back to rowHeight instead of indexing past the vector.
bool VList::variableHeights() const {
    return rowHeightFn && rowOffsets.size() == static_cast<std::size_t>(count) + 1;
}

void VList::setCount(int n, bool keepScroll) {
    count = std::max(n, 0);
    // A selection cleared here does not fire onSelect.
    if (selected >= count) selected = -1;
    hoverRow = -1;
    if (!keepScroll) scrollOffset = 0;
    rowOffsets =
        buildRowOffsets(count, [this](int row) { return rowHeightFn ? rowHeightFn(row) : rowHeight; });
    setContentHeight(rowOffsets.back());
}

void VList::setSelected(int index, bool notify) {
    index = limitSelection(index, count);
    if (index == selected) return;
    selected = index;
    if (selected >= 0) {
        const RECT r = rowRect(selected, 0, 0);
        // rowRect has subtracted scrollOffset, so it is added back to give content coordinates:
        // row 10 of height 28 scrolled by 100 has top 180, and 280 is passed on.
        ensureVisible(r.top + scrollOffset, r.bottom + scrollOffset);
    }
    invalidate();
    if (notify && onSelect) onSelect(this, selected);
}

int VList::rowAt(int y) const {
    const int c = y + scrollOffset;
    if (variableHeights()) return rowAtOffsets(rowOffsets, c);
    return rowAtFixed(c, rowHeight, count);
}

RECT VList::rowRect(int row, int originX, int originY) const {
    int top = row * rowHeight;
    int bottom = top + rowHeight;
    if (variableHeights() && row >= 0 && row < count) {
        top = rowOffsets[row];
        bottom = rowOffsets[row + 1];
    }
    return RECT{originX, top - scrollOffset + originY, originX + innerWidth(),
                bottom - scrollOffset + originY};
}

void VList::paint(HDC dc, int x, int y) {
    fillRect(dc, x, y, x + width, y + height, backColor);
    int first = 0;
    int last = -1;
    if (variableHeights()) {
        first = std::max(rowAt(0), 0);
        last = rowAt(height);
        // No row at the bottom edge means that the rows end above it, so painting runs to the last
        // one.
        if (last < 0) last = count - 1;
    } else if (rowHeight > 0) {
        first = std::max(scrollOffset / rowHeight, 0);
        // With rowHeight 28, height 100 and scrollOffset 30, rows 1 to 4 are painted, the outer
        // two in part.
        last = std::min((height + scrollOffset) / rowHeight, count - 1);
    }
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, x, y, x + innerWidth(), y + height);
    for (int row = first; row <= last && row < count; ++row) {
        const RECT r = rowRect(row, x, y);
        const bool isSelected = row == selected;
        const bool hot = hotTrack && row == hoverRow && hovered;
        if (isSelected)
            fillRect(dc, r.left, r.top, r.right, r.bottom, selectedColor);
        else if (hot)
            fillRect(dc, r.left, r.top, r.right, r.bottom, hoverColor);
        if (onDrawItem) onDrawItem(this, dc, r, row, isSelected, hot);
        if (showDividers) fillRect(dc, r.left, r.bottom - 1, r.right, r.bottom, dividerColor);
    }
    if (count == 0 && onDrawEmpty) onDrawEmpty(this, dc, RECT{x, y, x + innerWidth(), y + height});
    // Also undoes what onDrawItem left selected in the DC, and lifts the clip before the scroll
    // bar is painted.
    RestoreDC(dc, saved);
    paintScrollBar(dc, x, y);
}

bool VList::keyDown(int key) {
    const int page = rowHeight > 0 ? height / rowHeight - 1 : 1;
    const ListKeyAction a = listKeyAction(key, selected, count, page);
    // Runs before the selection moves, so onActivate gets the row selected until now.
    if (a.activate && onActivate) onActivate(this, selected);
    if (a.select) setSelected(a.target, true);
    return a.handled;
}

void VList::itemMouseDown(int x, int y, int button) {
    (void)x;
    if (button != 0 && button != 1) return;
    const int row = rowAt(y);
    // Outside the rows, button 1 clears the selection without onSelect, while button 0 leaves it.
    if (row >= 0)
        setSelected(row, true);
    else if (button == 1)
        setSelected(-1, false);
}

void VList::itemMouseMove(int, int y) {
    const int row = rowAt(y);
    // Moves within one row cause no repaint.
    if (row == hoverRow) return;
    hoverRow = row;
    invalidate();
}

void VList::hoverChanged() {
    if (!hovered) {
        hoverRow = -1;
        barHover = false;
    }
    invalidate();
}

VList* createVList(Ctl* parent, int x, int y, int w, int h) {
    return createChild<VList>(parent, x, y, w, h);
}

}  // namespace vcl
