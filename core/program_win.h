// Process-wide facts of the running program that Windows code needs.
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace app {

struct RoomInfo;
struct Session;

// Logs in to the room for the owner window; true when `out` holds a
// logged-in session.
using LoginHandler = std::function<bool(const RoomInfo& room, HWND owner, Session& out)>;

// The module handle given to the entry; windows register their classes on it.
HINSTANCE programInstance();
void setProgramInstance(HINSTANCE instance);

// The program's arguments (position 0 is the program path).
std::vector<std::wstring> commandLineArgs();

// True when ZUNA_DATA_DIR names a data folder: self-tests that change stored
// user data run only then.
bool hasDataDirOverride();

// Opens a file named by a UTF-16 path with a C mode ("wb", "w", "rb").
std::FILE* openFile(const std::wstring& path, const wchar_t* mode);

// The login dialog, installed by the entry, that the room window's
// favourites open to switch rooms.
void setLoginDialog(LoginHandler dialog);
// False when no dialog is installed or the user did not log in.
bool openLoginDialog(const RoomInfo& room, HWND owner, Session& out);

}  // namespace app
