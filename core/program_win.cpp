/*
 * Keeps the module handle and the login dialog set by the program in plain globals without a lock,
 * and wraps Windows calls for arguments, files and environment.
 */
#include "core/program_win.h"

#include <shellapi.h>

#include <utility>

namespace app {
namespace {
HINSTANCE gInstance = nullptr;
LoginHandler gLoginDialog;
}

HINSTANCE programInstance() {
    return gInstance ? gInstance : GetModuleHandleW(nullptr);
}

void setProgramInstance(HINSTANCE instance) {
    gInstance = instance;
}

std::vector<std::wstring> commandLineArgs() {
    std::vector<std::wstring> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    args.assign(argv, argv + count);
    LocalFree(argv);
    return args;
}

std::FILE* openFile(const std::wstring& path, const wchar_t* mode) {
    return _wfopen(path.c_str(), mode);
}

bool hasDataDirOverride() {
    wchar_t value[MAX_PATH];
    // A value that does not fit makes the call return the size it needs, so too long a path counts
    // as unset, as does an empty one.
    const DWORD n = GetEnvironmentVariableW(L"ZUNA_DATA_DIR", value, MAX_PATH);
    return n > 0 && n < MAX_PATH;
}

void setLoginDialog(LoginHandler dialog) {
    gLoginDialog = std::move(dialog);
}

bool openLoginDialog(const RoomInfo& room, HWND owner, Session& out) {
    return gLoginDialog && gLoginDialog(room, owner, out);
}

}  // namespace app
