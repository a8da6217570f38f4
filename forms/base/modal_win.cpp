// The program's message loops and the stack of modal forms.
#include "forms/base/form.h"

#include <algorithm>
#include <set>
#include <vector>

namespace vcl {

namespace {

// Limits the walk up the owner chain in endModalsOwnedBy, so a long or circular chain still ends.
constexpr int kOwnerChainSteps = 16;

std::vector<Form*>& modalStack() {
    static std::vector<Form*> stack;
    return stack;
}

// Keyed by window handle, so windows that belong to no Form can be exempt too.
std::set<HWND>& exemptOwners() {
    static std::set<HWND> owners;
    return owners;
}

}  // namespace

// Removes the form wherever it stands, not just from the top, and does nothing when it is not in
// the stack.
void leaveModalStack(Form* form) {
    auto& stack = modalStack();
    stack.erase(std::remove(stack.begin(), stack.end(), form), stack.end());
}

// Windows reuses handles, so a stale entry would pass the exemption on to a later window with the
// same handle.
void forgetExemptOwner(HWND window) {
    exemptOwners().erase(window);
}

// Blocks in a nested message loop until endModal clears inModalLoop, the queue delivers WM_QUIT or
// GetMessageW fails. Without a window it returns the old modalResult at once.
int Form::showModal(HWND owner) {
    if (!hwnd) return modalResult;
    if (!owner) owner = GetActiveWindow();
    if (owner == hwnd) owner = nullptr;
    bool exempt = false;
    if (owner) {
        Form* ownerForm = fromHwnd(owner);
        exempt = exemptOwners().count(owner) > 0 || (ownerForm && ownerForm->ownerStaysEnabled);
    }
    // An exempt owner keeps taking input unless this form sets forceDisableOwner, which overrides
    // the exemption.
    const bool disabledOwner = owner && (!exempt || forceDisableOwner);
    if (disabledOwner) EnableWindow(owner, FALSE);

    modalOwner = owner;
    modalStack().push_back(this);
    // Set before the form is shown, so an endModal called while it is being shown keeps the loop
    // from starting.
    inModalLoop = true;
    modalResult = 0;

    if (position == poScreenCenter)
        centerOver(nullptr);
    else if (position == poOwnerCenter && owner)
        centerOver(owner);
    show(SW_SHOW);
    if (hwnd) SetForegroundWindow(hwnd);

    MSG msg;
    while (inModalLoop) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // This loop has consumed the WM_QUIT; posting it again with the same code lets the
            // enclosing loops end as well.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    inModalLoop = false;

    leaveModalStack(this);
    if (disabledOwner) {
        // Enabled before it is brought forward, so the owner can take input as soon as it is
        // active.
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
    } else if (owner && hwnd && GetForegroundWindow() == hwnd) {
        SetForegroundWindow(owner);
    }
    if (hwnd) ShowWindow(hwnd, SW_HIDE);
    return modalResult;
}

void Form::endModal(int result) {
    modalResult = result;
    inModalLoop = false;
    hide();
    // The loop ends at its next message; make sure there is one.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

int runMessageLoop() {
    MSG msg;
    BOOL got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0 && got != -1) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return got;
}

void pumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Ends with result 0 each modal form whose chain of owners or parents reaches the window. It walks
// a copy because the stack may change while endModal runs.
void endModalsOwnedBy(HWND window) {
    const std::vector<Form*> stack = modalStack();
    for (Form* f : stack) {
        HWND step = f->modalOwner;
        for (int i = 0; step && i < kOwnerChainSteps; ++i) {
            if (step == window) {
                f->endModal(0);
                break;
            }
            HWND next = GetWindow(step, GW_OWNER);
            step = next ? next : GetParent(step);
        }
    }
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

Form* findModalForm(const std::string& resourceName) {
    for (Form* f : modalStack())
        if (f->resourceName == resourceName && f->hwnd && IsWindowVisible(f->hwnd)) return f;
    return nullptr;
}

void setOwnerStaysEnabled(HWND window, bool stays) {
    // showModal accepts either the set entry or the form's flag as an exemption, so both must
    // change together.
    if (stays)
        exemptOwners().insert(window);
    else
        exemptOwners().erase(window);
    if (Form* f = Form::fromHwnd(window)) f->ownerStaysEnabled = stays;
}

}  // namespace vcl
