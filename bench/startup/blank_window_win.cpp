// The floor of the start-up and idle benchmarks: a plain Win32 window that
// creates the file named by its first argument when it has painted for the
// first time, then ends, or with "--stay" as its second argument stays open
// until it is closed. Built twice: blank_window as it is, and
// blank_window_cc with the program's manifest and its common-controls
// start-up. Exit code 2 without an argument or when the file cannot be made.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>

namespace {

const wchar_t* gMarkPath = nullptr;
bool gMarked = false;
bool gStay = false;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            if (!gMarked) {
                gMarked = true;
                HANDLE file = CreateFileW(gMarkPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                if (file == INVALID_HANDLE_VALUE) {
                    PostQuitMessage(2);
                    return 0;
                }
                CloseHandle(file);
                if (!gStay) PostQuitMessage(0);
            }
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count < 2) return 2;
    gMarkPath = args[1];
    gStay = count > 2 && std::wcscmp(args[2], L"--stay") == 0;
#ifdef ZUNA_BLANK_COMMON_CONTROLS
    INITCOMMONCONTROLSEX controls = {sizeof controls, 0x4FF};
    InitCommonControlsEx(&controls);
#endif

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"BlankWindow";
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Blank", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 832, 800, nullptr, nullptr, instance, nullptr);
    if (!window) return 2;
    ShowWindow(window, SW_SHOW);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    LocalFree(args);
    return static_cast<int>(message.wParam);
}
