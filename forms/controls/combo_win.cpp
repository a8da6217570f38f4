/*
 * Keeps a combo's settings in fields until its native window exists, then hands them over.
 * loadProperties fills the fields from a form node, and createWindow builds the COMBOBOX and
 * copies items, selection or text into it. From then on itemCount and itemIndex ask the window,
 * because a choice made by the user is not written back to storedIndex.
 */
#include "forms/controls/combo.h"

#include "forms/draw/draw_win.h"
#include "forms/lang/translate.h"
#include "forms/pack/props.h"

namespace vcl {

Combo::Combo() {
    color = GetSysColor(COLOR_WINDOW);
    extraHeight = kComboDropHeight;
}

void Combo::loadProperties(const FormNode& node) {
    Native::loadProperties(node);
    style = readChoice(
        node, "Style",
        {{"csSimple", 1}, {"csDropDownList", 2}, {"csOwnerDrawFixed", 2}, {"csOwnerDrawVariable", 2}}, 0);
    // Cleared first so that loading twice replaces the items instead of appending them.
    items.clear();
    if (const FormValue* list = node.findProp("Items.Strings"))
        for (const FormValue& item : list->items) items.push_back(app::translateText(item.text));
    storedIndex = propInt(node, "ItemIndex", -1);
    text = propText(node, "Text");
    color = GetSysColor(COLOR_WINDOW);
    parentColor = false;
    extraHeight = kComboDropHeight;
}

bool Combo::createWindow() {
    DWORD windowStyle = WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_AUTOHSCROLL;
    windowStyle |= style == 1 ? CBS_SIMPLE : style == 2 ? CBS_DROPDOWNLIST : CBS_DROPDOWN;
    HWND window = createChild(L"COMBOBOX", std::wstring(), windowStyle, 0, height + extraHeight);
    if (!window) return false;
    for (const std::wstring& item : items)
        SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    // A stored index wins over the stored text; with -1 the text goes into the edit field.
    if (storedIndex >= 0)
        SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(storedIndex), 0);
    else if (!text.empty())
        SetWindowTextW(window, text.c_str());
    attachWindow(window);
    return true;
}

bool Combo::onCommand(int code) {
    if (code != CBN_SELCHANGE && code != CBN_EDITCHANGE) return false;
    if (onChange) onChange(this);
    return true;
}

int Combo::itemCount() const {
    if (!hwnd) return static_cast<int>(items.size());
    return static_cast<int>(SendMessageW(hwnd, CB_GETCOUNT, 0, 0));
}

int Combo::itemIndex() const {
    if (!hwnd) return storedIndex;
    return static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0));
}

void Combo::setItemIndex(int index) {
    storedIndex = index;
    // CB_SETCURSEL sends no CBN_SELCHANGE, so onChange stays silent here; -1 clears the selection.
    if (hwnd) SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

}  // namespace vcl
