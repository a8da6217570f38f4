// Presses a button of a running program's window from outside, as a person's
// click would (the mouth-to-ear benchmark's talker has no automatic talking on
// a real microphone):
//   talk_press list           prints "HWND WIDTH HEIGHT TITLE" of every visible
//                             top-level window of the program's form class
//   talk_press press HWND X Y posts a left press and release at X,Y of that
//                             window's client area
// Exit code 0 on success, 1 when the window is gone, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr wchar_t kFormClass[] = L"ZunaForm";

BOOL CALLBACK listForm(HWND window, LPARAM) {
    wchar_t cls[16];
    if (!IsWindowVisible(window) || !GetClassNameW(window, cls, 16) || wcscmp(cls, kFormClass) != 0)
        return TRUE;
    RECT client;
    GetClientRect(window, &client);
    wchar_t title[128] = L"";
    GetWindowTextW(window, title, 128);
    std::wprintf(L"%llx %ld %ld %ls\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)),
                 client.right, client.bottom, title);
    return TRUE;
}

int press(const wchar_t* handle, int x, int y) {
    HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(wcstoull(handle, nullptr, 16)));
    if (!IsWindow(window)) return 1;
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && wcscmp(argv[1], L"list") == 0) {
        EnumWindows(listForm, 0);
        std::fflush(stdout);
        return 0;
    }
    if (argc == 5 && wcscmp(argv[1], L"press") == 0) return press(argv[2], _wtoi(argv[3]), _wtoi(argv[4]));
    std::fwprintf(stderr, L"usage: talk_press list | press HWND X Y\n");
    return 2;
}
