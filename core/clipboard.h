// Plain text to the system clipboard. UI thread only.
#pragma once

#include <windows.h>

#include <string>

namespace app {

// Puts the text on the clipboard as Unicode text for the owner window. True
// only when the clipboard took it; false when it could not be opened, the
// memory could not be had, or the clipboard refused the data.
bool setClipboardText(HWND owner, const std::wstring& text);

}  // namespace app
