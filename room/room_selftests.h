// The room-session self-tests: the protocol test (login bodies, role ranks,
// translation keys) and the reconnect test of a room window built offline.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

#include "core/selftest_log.h"

namespace app {

// The 28 checks of the protocol test, one line each. The language is the
// same afterwards.
void runProtocolChecks(SelfTestLog& log);

#ifdef _WIN32
// --protocol-selftest: 2 when the file cannot be opened, else 0 when every
// check passed and 1 when one failed.
int runProtocolSelfTest(const std::wstring& outPath);

// --room-reconnect-selftest: the same codes; a built window without a
// composer also gives 1, after the first line and without a summary.
int runRoomReconnectSelfTest(const std::wstring& outPath);

// Where the reconnect test catches the next alert form.
struct AlertCapture {
    bool captured = false;
    std::wstring message;  // the text of its memo
    std::wstring pngPath;  // a picture of it goes there
};
// Set only while the test waits for an alert.
extern AlertCapture* g_alertCapture;

// A thread timer procedure: looks through the windows of the thread for the
// alert form (captureAlertWindow).
void CALLBACK onAlertCaptureTimer(HWND, UINT, UINT_PTR, DWORD);
// For EnumThreadWindows: when the window is the alert form and a capture is
// set, takes its text and picture, ends its modal loop and stops the search.
BOOL CALLBACK captureAlertWindow(HWND window, LPARAM);
#endif

}  // namespace app
