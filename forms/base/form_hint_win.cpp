// The hint bubble of a form: one tracking tooltip window per form, shown at
// the pointer with the hint of the control under it.
#include "forms/base/form.h"

#include <commctrl.h>

#include "core/program_win.h"

namespace vcl {

namespace {

constexpr int kHintMaxWidth = 320;
constexpr int kHintOffsetX = 12;
constexpr int kHintOffsetY = 20;

}  // namespace

void Form::showHint(Ctl* control) {
    if (!hwnd || !control) return;
    TOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    // The form window and id together identify the tool, so hideHint has to send the same pair to
    // switch this hint off.
    ti.hwnd = hwnd;
    ti.uId = 1;
    // Created on the first hint and reused after that. The form window owns the tooltip, so
    // Windows destroys it together with the form window.
    if (!tooltip) {
        tooltip = CreateWindowExW(
            WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, app::programInstance(), nullptr);
        if (!tooltip) return;
        ti.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        // Setting a maximum width lets a long hint wrap onto several lines instead of running on
        // in one.
        SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, kHintMaxWidth);
    }
    ti.lpszText = const_cast<wchar_t*>(control->hint.c_str());
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    POINT pt;
    GetCursorPos(&pt);
    SendMessageW(tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(pt.x + kHintOffsetX, pt.y + kHintOffsetY));
    SendMessageW(tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    tooltipCtl = control;
}

void Form::hideHint() {
    // Also stops a hint that is still waiting out its delay, which would otherwise pop up after
    // this call.
    if (hwnd) KillTimer(hwnd, kHintTimer);
    if (tooltip && hwnd) {
        TOOLINFOW ti = {};
        ti.cbSize = sizeof ti;
        ti.hwnd = hwnd;
        ti.uId = 1;
        SendMessageW(tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    }
    tooltipCtl = nullptr;
}

}  // namespace vcl
