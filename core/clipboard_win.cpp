/*
 * Copies the text into global memory and offers that to the clipboard, closing the clipboard on
 * each path after a successful open.
 */
#include "core/clipboard.h"

#include <cstring>

namespace app {

bool setClipboardText(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    bool taken = false;
    const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* p = GlobalLock(memory)) {
            std::memcpy(p, text.c_str(), bytes);
            GlobalUnlock(memory);
            taken = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        // Once the clipboard takes the memory, the system owns it; freeing it then would break the
        // clipboard's data.
        if (!taken) GlobalFree(memory);
    }
    CloseClipboard();
    return taken;
}

}  // namespace app
