/*
 * Wraps the system LISTBOX class as a child window, attached only once creation succeeds.
 */
#include "forms/controls/list_box.h"

namespace vcl {

ListBox::ListBox() {
    color = GetSysColor(COLOR_WINDOW);
}

void ListBox::loadProperties(const FormNode& node) {
    Native::loadProperties(node);
    // Overrides any colour the base class loaded, so the list keeps the system window colour.
    color = GetSysColor(COLOR_WINDOW);
    parentColor = false;
}

bool ListBox::createWindow() {
    HWND window =
        createChild(L"LISTBOX", std::wstring(), WS_CHILD | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                    WS_EX_CLIENTEDGE, height + extraHeight);
    if (!window) return false;
    attachWindow(window);
    return true;
}

}  // namespace vcl
