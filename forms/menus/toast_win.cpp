/*
 * Shows two kinds of message: a translucent toast that closes itself, and a modal box with an OK
 * button. showToast loads a form, fits and centres it, starts a timer and stores the form in the
 * single slot that closeToast empties. The timer handler posts the closing to the UI queue.
 * showTaskDialog shares only the product name with the toast and falls back to a plain message
 * box.
 */
#include "forms/menus/dialogs.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "core/task.h"
#include "forms/base/form.h"
#include "forms/controls/label.h"

namespace app {
namespace {

constexpr char kToastForm[] = "TFRMNOTIFICATION";
// showToast starts the timer under this id, the message handler matches it and closeToast kills
// it, so the three must agree.
constexpr UINT_PTR kToastTimer = 1;
constexpr int kToastTextMargin = 24;
// Alpha out of 255, so about 75% opaque.
constexpr BYTE kToastOpacity = 190;
constexpr wchar_t kProductName[] = L"Zuna";

// The current toast, owned. A plain pointer: nothing runs for it while the
// process tears its statics down; the program closes it before that.
vcl::Form*& toastSlot() {
    static vcl::Form* toast = nullptr;
    return toast;
}

std::wstring environment(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    // On success the count excludes the terminator. A value too long for the buffer returns the
    // size it needs instead, at least 520 here, and is treated like a missing variable.
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(value, n) : std::wstring();
}

#ifndef _WIN64
static_assert(sizeof(TASKDIALOGCONFIG) == 96,
              "the task dialog's configuration is 96 bytes in 32-bit programs");
#endif

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// TaskDialogIndirect of comctl32.dll, looked up once; null when missing.
TaskDialogIndirectFn taskDialogFunction() {
    // The static keeps a null result too, so a failed lookup is not repeated. The library is not
    // freed, which keeps the pointer valid.
    static TaskDialogIndirectFn function = [] {
        HMODULE module = GetModuleHandleW(L"comctl32.dll");
        if (!module) module = LoadLibraryW(L"comctl32.dll");
        return module ? reinterpret_cast<TaskDialogIndirectFn>(GetProcAddress(module, "TaskDialogIndirect"))
                      : nullptr;
    }();
    return function;
}

}  // namespace

vcl::Form* currentToast() {
    return toastSlot();
}

void closeToast() {
    vcl::Form* toast = toastSlot();
    if (!toast) return;
    // The slot is emptied before the delete, so code that runs during destruction finds no current
    // toast.
    toastSlot() = nullptr;
    toast->killTimer(kToastTimer);
    delete toast;
}

void showToast(const std::wstring& text) {
    closeToast();
    auto form = std::make_unique<vcl::Form>();
    // On failure the unique_ptr frees the form; the previous toast is already gone by then.
    if (!form->load(kToastForm, nullptr)) return;
    vcl::Form* toast = form.get();

    if (auto* label = toast->findChildAs<vcl::Label>("lblN")) {
        label->autoSize = true;
        label->setCaption(text);
        // Measured after the caption is set. A label at 20 that is 300 wide needs 344; the form
        // only grows, it does not shrink.
        const int needed = label->left + label->width + kToastTextMargin;
        if (needed > toast->width) toast->setClientSize(needed, toast->height);
    }

    // The full screen stands in if the work area query fails.
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT own = {0, 0, toast->width, toast->height};
    if (toast->hwnd) GetWindowRect(toast->hwnd, &own);
    // A 300 wide toast in a work area from 0 to 1920 lands at x = 810.
    const int x = work.left + ((work.right - work.left) - (own.right - own.left)) / 2;
    const int y = work.top + ((work.bottom - work.top) - (own.bottom - own.top)) / 2;

    toast->onMessage = [toast](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_TIMER || wParam != kToastTimer) return false;
        toast->killTimer(kToastTimer);
        // Not destroyed inside its own message handler.
        net::postToUi([toast] {
            // The captured pointer is only compared, not dereferenced, so the task may run after
            // that toast was deleted.
            if (toastSlot() == toast) closeToast();
        });
        result = 0;
        return true;
    };

    toast->show(SW_SHOWNOACTIVATE);
    if (toast->hwnd) {
        const LONG exStyle = GetWindowLongW(toast->hwnd, GWL_EXSTYLE);
        // The layered style has to be set before SetLayeredWindowAttributes can apply the opacity;
        // the tool window style keeps the toast off the taskbar.
        SetWindowLongW(toast->hwnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED | WS_EX_TOOLWINDOW);
        SetLayeredWindowAttributes(toast->hwnd, 0, kToastOpacity, LWA_ALPHA);
        SetWindowPos(toast->hwnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        toast->setTimer(kToastTimer, kToastMilliseconds);
        const std::wstring snapPath = environment(L"ZUNA_TOAST_SNAP");
        if (!snapPath.empty()) toast->saveSnapshot(snapPath);
    }
    // Ownership passes from the unique_ptr to the slot, and closeToast deletes the form from
    // there.
    toastSlot() = form.release();
}

int showTaskDialog(HWND owner, const std::wstring& text) {
    if (TaskDialogIndirectFn taskDialog = taskDialogFunction()) {
        TASKDIALOGCONFIG config = {};
        config.cbSize = sizeof config;
        config.hwndParent = owner;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = kProductName;
        config.pszContent = text.c_str();
        int button = 0;
        // A failed call falls through to the message box, so the text is still shown.
        if (SUCCEEDED(taskDialog(&config, &button, nullptr, nullptr))) return button;
    }
    return MessageBoxW(owner, text.c_str(), kProductName, MB_OK);
}

}  // namespace app
