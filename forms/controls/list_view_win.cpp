/*
 * Wraps the common-controls list view: properties are loaded first, image list names are then
 * resolved through the form, and createWindow turns the result into styles, columns and messages.
 * Afterwards the rows live in the native control, so the item methods are thin messages that do
 * nothing useful without a window. Notifications come back through onNotify, which raises the
 * selection and activation events and passes custom draw on when a colour callback is set.
 */
#include "forms/controls/list_view.h"

#include <commctrl.h>

#include "forms/base/form.h"
#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/pack/props.h"

namespace vcl {

namespace {

constexpr int kItemTextUnits = 512;

void ensureListViewClass() {
    static bool done = false;
    if (done) return;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    // The flag records success only, so a failed registration is tried again for the next list
    // view.
    done = InitCommonControlsEx(&controls) != FALSE;
}

}  // namespace

ListView::ListView() {
    color = GetSysColor(COLOR_WINDOW);
}

ListView::~ListView() {
    if (boldFont) DeleteObject(boldFont);
}

void ListView::loadProperties(const FormNode& node) {
    Native::loadProperties(node);
    viewStyle = readChoice(node, "ViewStyle", {{"vsSmallIcon", 1}, {"vsList", 2}, {"vsReport", 3}}, 0);
    rowSelect = propBool(node, "RowSelect", false);
    showColumnHeaders = propBool(node, "ShowColumnHeaders", true);
    noBorder = propIdent(node, "BorderStyle") == "bsNone";
    // Only the names are kept here; resolveReferences looks them up on the form later.
    largeImagesName = propIdent(node, "LargeImages");
    smallImagesName = propIdent(node, "SmallImages");
    columns.clear();
    if (const FormValue* list = node.findProp("Columns")) {
        for (const FormCollectionItem& item : list->collection) {
            ListViewColumn column;
            auto caption = item.find("Caption");
            if (caption != item.end()) column.caption = app::translateText(caption->second.text);
            auto w = item.find("Width");
            // A missing or non-integer width leaves the column at its default of 80.
            if (w != item.end() && w->second.kind == FormValueKind::Integer)
                column.width = static_cast<int>(w->second.integer);
            columns.push_back(column);
        }
    }
    color = parseColor(node.findProp("Color"), GetSysColor(COLOR_WINDOW));
}

// Has to run before createWindow for the named lists to be sent to the new window. Lists supplied
// later go through setImageLists instead.
void ListView::resolveReferences() {
    if (!form) return;
    if (!largeImagesName.empty()) largeImages = form->findImageList(largeImagesName);
    if (!smallImagesName.empty()) smallImages = form->findImageList(smallImagesName);
}

bool ListView::createWindow() {
    ensureListViewClass();
    static const DWORD kViews[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    // LVS_SHAREIMAGELISTS stops the control from destroying the image lists with its window, which
    // matters because they are not owned here. LVS_SINGLESEL lets selectedIndex stand for the
    // whole selection.
    DWORD style = WS_CHILD | WS_TABSTOP | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS;
    // An out-of-range view style falls back to the icon view instead of indexing past the table.
    style |= kViews[viewStyle >= 0 && viewStyle <= 3 ? viewStyle : 0];
    if (viewStyle == 3 && !showColumnHeaders) style |= LVS_NOCOLUMNHEADER;
    HWND window = createChild(WC_LISTVIEWW, std::wstring(), style, noBorder ? 0 : WS_EX_CLIENTEDGE,
                              height + extraHeight);
    if (!window) return false;
    DWORD extended = LVS_EX_DOUBLEBUFFER | LVS_EX_SUBITEMIMAGES;
    // A report view selects whole rows even when rowSelect is false.
    if (rowSelect || viewStyle == 3) extended |= LVS_EX_FULLROWSELECT;
    SendMessageW(window, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    SendMessageW(window, LVM_SETBKCOLOR, 0, color);
    SendMessageW(window, LVM_SETTEXTBKCOLOR, 0, color);
    if (largeImages)
        SendMessageW(window, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(largeImages->handle()));
    if (smallImages)
        SendMessageW(window, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(smallImages->handle()));
    static const int kFormats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt =
            kFormats[columns[i].alignment >= 0 && columns[i].alignment <= 2 ? columns[i].alignment : 0];
        column.cx = columns[i].width;
        // The structure wants a mutable pointer because it also serves for reading columns back;
        // inserting only reads the text.
        column.pszText = const_cast<wchar_t*>(columns[i].caption.c_str());
        SendMessageW(window, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    attachWindow(window);
    return true;
}

LRESULT ListView::onNotify(NMHDR* header) {
    switch (header->code) {
        case LVN_ITEMCHANGED: {
            const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
            // This notification also reports text and image changes, which must not count as
            // selection changes. Moving the selection from row 2 to row 5 is a deselection of 2
            // and a selection of 5, so onSelectionChanged fires for both but onSelectItem only for
            // row 5.
            if (!(change->uChanged & LVIF_STATE)) return 0;
            const bool now = (change->uNewState & LVIS_SELECTED) != 0;
            const bool before = (change->uOldState & LVIS_SELECTED) != 0;
            if (now && !before && onSelectItem) onSelectItem(this, change->iItem);
            if (now != before && onSelectionChanged) onSelectionChanged(this);
            return 0;
        }
        case NM_DBLCLK: {
            const int row = selectedIndex();
            if (row >= 0 && onItemActivate) onItemActivate(this, row);
            return 0;
        }
        case NM_CUSTOMDRAW:
            // Zero is CDRF_DODEFAULT, so without callbacks the control draws by itself and sends
            // no per-item stages.
            if (!itemTextColor && !rowStyle) return 0;
            return handleCustomDraw(header);
        default:
            return 0;
    }
}

// Custom draw proceeds in stages, and each return value decides whether the next one is sent. The
// prepaint stage asks for item notifications; the item stage either colours the row's text through
// itemTextColor or, when rowStyle is set, asks for a notification per cell. With both callbacks
// set, rowStyle wins and itemTextColor is not called.
LRESULT ListView::handleCustomDraw(void* data) {
    NMLVCUSTOMDRAW* draw = static_cast<NMLVCUSTOMDRAW*>(data);
    const DWORD stage = draw->nmcd.dwDrawStage;
    const int row = static_cast<int>(draw->nmcd.dwItemSpec);
    if (stage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (stage == CDDS_ITEMPREPAINT) {
        if (rowStyle) {
            if (selectionColor != CLR_INVALID) draw->nmcd.uItemState &= ~(CDIS_SELECTED | CDIS_FOCUS);
            return CDRF_NOTIFYSUBITEMDRAW;
        }
        // A selected row keeps the system's colours. Past this point itemTextColor is certain to
        // be set, since onNotify lets nothing through without a callback and rowStyle was ruled
        // out above.
        if (draw->nmcd.uItemState & CDIS_SELECTED) return CDRF_DODEFAULT;
        COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        if (itemTextColor(row, text)) draw->clrText = text;
        return CDRF_DODEFAULT;
    }
    if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) && rowStyle) {
        COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        COLORREF back = color;
        bool bold = false;
        // The result gates only the bold font. The text and back colours are used either way,
        // which is why they start from the defaults.
        const bool applies = rowStyle(row, draw->iSubItem, text, back, bold);
        // Selection is asked of the control because the item stage may already have cleared the
        // flag in uItemState.
        const bool selected =
            SendMessageW(hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED;
        // A selected row with no selectionColor is left to the system's look. Otherwise the
        // selected and focus flags are cleared so that the control does not paint its own
        // highlight over these colours.
        if (!selected || selectionColor != CLR_INVALID) {
            draw->clrText = text;
            draw->clrTextBk = selected ? selectionColor : back;
            draw->nmcd.uItemState &= ~(CDIS_SELECTED | CDIS_FOCUS);
        }
        HFONT own = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
        if (!own) own = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        HFONT use = own;
        if (applies && bold) {
            // Derived once from the control's font, changing only the weight, then reused until
            // the destructor deletes it. If creation fails, the cell is drawn in the normal font.
            if (!boldFont) {
                LOGFONTW lf = {};
                GetObjectW(own, sizeof lf, &lf);
                lf.lfWeight = FW_BOLD;
                boldFont = CreateFontIndirectW(&lf);
            }
            if (boldFont) use = boldFont;
        }
        // The font is selected for normal cells too, since a bold one chosen for an earlier cell
        // could still be in the DC. CDRF_NEWFONT tells the control that the font was set here.
        SelectObject(draw->nmcd.hdc, use);
        return CDRF_NEWFONT;
    }
    return CDRF_DODEFAULT;
}

int ListView::addItem(const std::wstring& text, int imageIndex) {
    if (!hwnd) return -1;
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // Using the current count as the index appends the row.
    item.iItem = itemCount();
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.iImage = imageIndex;
    return static_cast<int>(SendMessageW(hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void ListView::clear() {
    if (hwnd) SendMessageW(hwnd, LVM_DELETEALLITEMS, 0, 0);
}

int ListView::itemCount() const {
    return hwnd ? static_cast<int>(SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

std::wstring ListView::itemText(int row, int column) const {
    if (!hwnd) return std::wstring();
    wchar_t buffer[kItemTextUnits] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = buffer;
    // The limit passed is 511 including the terminator, hence 510 characters of text. The zeroed
    // buffer yields an empty string if the message writes nothing.
    item.cchTextMax = kItemTextUnits - 1;
    SendMessageW(hwnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return std::wstring(buffer);
}

void ListView::setItemText(int row, int column, const std::wstring& text) {
    if (!hwnd) return;
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(hwnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void ListView::setItemImage(int row, int column, int imageIndex) {
    if (!hwnd) return;
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iSubItem = column;
    item.iImage = imageIndex;
    SendMessageW(hwnd, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

int ListView::selectedIndex() const {
    if (!hwnd) return -1;
    // Starting from -1 makes the search include row 0, and the message itself returns -1 when
    // nothing is selected.
    return static_cast<int>(SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void ListView::selectItem(int row) {
    if (!hwnd) return;
    LVITEMW item = {};
    // The mask limits the change to these two bits. Selecting from code also produces
    // LVN_ITEMCHANGED, so the selection events fire just as they do for a click.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    SendMessageW(hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void ListView::setColumnWidth(int column, int width) {
    // The stored columns are not updated, so a window created later starts from their widths
    // again.
    if (hwnd) SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0));
}

void ListView::setImageLists(ImageList* largeList, ImageList* smallList) {
    largeImages = largeList;
    smallImages = smallList;
    // Before the window exists the lists are merely remembered, and createWindow sends them.
    if (!hwnd) return;
    if (largeList)
        SendMessageW(hwnd, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(largeList->handle()));
    if (smallList)
        SendMessageW(hwnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(smallList->handle()));
}

}  // namespace vcl
