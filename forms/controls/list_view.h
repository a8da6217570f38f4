// A native list view (icons, small icons, list or report) with optional
// per-row colours and bold rows drawn through custom draw.
#pragma once

#include <functional>
#include <vector>

#include "forms/base/native.h"

namespace vcl {

struct ImageList;

struct ListViewColumn {
    std::wstring caption;
    int width = 80;
    int alignment = 0;  // 0 left, 1 right, 2 centre
};

// True when it set the row's text colour.
using ItemTextColorFn = std::function<bool(int row, COLORREF& text)>;
// True when the row's colours (and bold flag) apply to the cell.
using RowStyleFn = std::function<bool(int row, int column, COLORREF& text, COLORREF& back, bool& bold)>;

struct ListView : Native {
    int viewStyle = 0;  // 0 icon, 1 small icon, 2 list, 3 report
    bool rowSelect = false;
    bool showColumnHeaders = true;
    bool noBorder = false;
    std::vector<ListViewColumn> columns;
    ImageList* largeImages = nullptr;  // not owned
    ImageList* smallImages = nullptr;  // not owned
    std::string largeImagesName;
    std::string smallImagesName;
    IndexEvent onSelectItem;    // a row became selected
    IndexEvent onItemActivate;  // double click on the selected row
    NotifyEvent onSelectionChanged;
    ItemTextColorFn itemTextColor;
    RowStyleFn rowStyle;
    COLORREF selectionColor = CLR_INVALID;  // CLR_INVALID: the system's selection look
    HFONT boldFont = nullptr;               // made on first use, owned

    ListView();
    ~ListView() override;
    void loadProperties(const FormNode& node) override;
    void resolveReferences() override;
    bool isHitTestable() override { return false; }
    bool createWindow() override;
    LRESULT onNotify(NMHDR* header) override;

    // The new row's index; -1 without a window or on failure.
    int addItem(const std::wstring& text, int imageIndex);
    void clear();
    int itemCount() const;
    // At most 510 characters; empty without a window.
    std::wstring itemText(int row, int column) const;
    void setItemText(int row, int column, const std::wstring& text);
    void setItemImage(int row, int column, int imageIndex);
    // The first selected row; -1 when none.
    int selectedIndex() const;
    // Selects and focuses the row and scrolls it into view.
    void selectItem(int row);
    void setColumnWidth(int column, int width);
    void setImageLists(ImageList* largeList, ImageList* smallList);

private:
    LRESULT handleCustomDraw(void* draw);
};

}  // namespace vcl
