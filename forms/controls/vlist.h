// A virtual list: the application gives a row count (and optionally a height
// per row) and paints each visible row in a callback.
#pragma once

#include <functional>
#include <vector>

#include "forms/controls/scroll_ctl.h"

namespace vcl {

struct VList;

using DrawItemEvent =
    std::function<void(VList* list, HDC dc, const RECT& rect, int row, bool selected, bool hot)>;
using ItemEvent = std::function<void(VList* list, int row)>;
using DrawEmptyEvent = std::function<void(VList* list, HDC dc, const RECT& inner)>;
using RowHeightFn = std::function<int(int row)>;

struct VList : ScrollCtl {
    int rowHeight = 28;
    int count = 0;
    int selected = -1;
    int hoverRow = -1;
    COLORREF backColor = 0xFFFFFF;
    COLORREF selectedColor = 0xF7E4CC;
    COLORREF hoverColor = 0xFCF4EB;
    COLORREF dividerColor = 0xF0F0F0;
    bool showDividers = true;
    bool hotTrack = true;
    DrawItemEvent onDrawItem;
    ItemEvent onSelect;
    ItemEvent onActivate;
    ItemEvent onItemContext;
    DrawEmptyEvent onDrawEmpty;
    RowHeightFn rowHeightFn;
    std::vector<int> rowOffsets;  // row tops, then the content height

    VList();
    void paint(HDC dc, int x, int y) override;
    bool keyDown(int key) override;
    void itemMouseDown(int x, int y, int button) override;
    void itemMouseMove(int x, int y) override;
    void hoverChanged() override;

    // New row count: clears a selection past it and the hover, rebuilds the
    // row positions and, unless keepScroll, scrolls to the top.
    void setCount(int n, bool keepScroll);
    // Limited to the rows (-1 for none); a change scrolls the row into view,
    // repaints and, with notify, fires onSelect.
    void setSelected(int index, bool notify);
    // The row at y of the control, or -1.
    int rowAt(int y) const;
    // The row's rectangle for a control painted at (originX, originY).
    RECT rowRect(int row, int originX, int originY) const;

private:
    bool variableHeights() const;
};

// A plain list added to the parent at the given bounds.
VList* createVList(Ctl* parent, int x, int y, int w, int h);

}  // namespace vcl
