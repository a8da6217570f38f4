// The room window's modal dialogs and its leave: dialogs run over a window
// that stays enabled (polls, tick and chat go on), a leave asked for while
// one is open waits for the last to return, and the window is deleted by a
// posted task, never inside its own handlers.
#include <windows.h>

#include <commdlg.h>

#include "admin/admin_windows.h"
#include "admin/room_theme_win.h"
#include "core/automation.h"
#include "core/net.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "profile/profile_windows.h"
#include "room/camera_windows.h"
#include "room/room_window.h"
#include "room/talk.h"

namespace app {
namespace {

// The file types of the picture chooser after the translated name: a
// description, the patterns, and the list's end.
constexpr wchar_t kPictureFilter[] =
    L" (*.jpg;*.jpeg;*.png;*.gif;*.webp)\0*.jpg;*.jpeg;*.png;*.gif;*.webp\0\0";
// The longest path the file chooser gives back, with its NUL.
constexpr DWORD kChosenPathChars = 520;

}  // namespace

void RoomWindow::beginModal() {
    ++modalDepth_;
}

bool RoomWindow::endModal() {
    --modalDepth_;
    if (modalDepth_ > 0 || !leaveDeferred_) return false;
    leaveDeferred_ = false;
    leaveRoom();
    return true;
}

int RoomWindow::runModalDialog(vcl::Form& dialog, HWND owner) {
    if (closed_) return 0;
    if (vcl::Form* open = vcl::findModalForm(dialog.resourceName)) {
        if (open->hwnd) SetForegroundWindow(open->hwnd);
        return 0;
    }
    applyManageTheme(palette_, dialog);
    vcl::setOwnerStaysEnabled(hwnd, true);
    ++modalDepth_;
    const int result = dialog.showModal(owner ? owner : hwnd);
    endModal();
    return result;
}

void RoomWindow::showMessageBox(const std::wstring& text, const std::wstring& caption, HWND owner) {
    if (closed_) return;
    ++modalDepth_;
    showMessageDialog(owner ? owner : hwnd, text, caption);
    endModal();
}

bool RoomWindow::askConfirm(const std::wstring& question, HWND owner) {
    if (closed_) return false;
    ++modalDepth_;
    const bool yes = showConfirmDialog(owner ? owner : hwnd, question);
    return !endModal() && yes;
}

bool RoomWindow::promptText(const std::wstring& caption, const std::wstring& prompt, std::wstring& value,
                            bool password, int maxLength, HWND owner) {
    if (closed_) return false;
    ++modalDepth_;
    const bool confirmed = showInputDialog(owner ? owner : hwnd, caption, prompt, value, password, maxLength);
    return !endModal() && confirmed;
}

bool RoomWindow::chooseFile(const std::wstring& filter, std::wstring& path, HWND owner) {
    if (closed_) return false;
    wchar_t chosenPath[kChosenPathChars] = {};
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner ? owner : hwnd;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = chosenPath;
    dialog.nMaxFile = kChosenPathChars;
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    ++modalDepth_;
    const bool chosen = GetOpenFileNameW(&dialog) != FALSE;
    if (endModal() || !chosen) return false;
    path = chosenPath;
    return true;
}

void RoomWindow::sendPicture() {
    std::wstring path;
    const std::wstring filter = translateText(L"Pictures") +
                                std::wstring(kPictureFilter, sizeof kPictureFilter / sizeof(wchar_t) - 1);
    if (chooseFile(filter, path)) sendPictureFile(path);
}

void RoomWindow::switchToRoom(const Session& next) {
    pendingSession_ = next;
    switchRoom_ = true;
}

void RoomWindow::leaveRoom() {
    if (closed_) return;
    if (modalDepth_ >= 1) {
        leaveDeferred_ = true;
        vcl::endModalsOwnedBy(hwnd);
        return;
    }
    closed_ = true;
    vcl::setOwnerStaysEnabled(hwnd, false);
    closeGeneralProfile(*this);
    closeManageWindow(*this);
    closeVoteWindows(*this);
    app::closeCameraWindows(cameras_);
    if (talk_) talk_->shutdown();
    closeSession();
    killTimer(kStatePollTimer);
    killTimer(kRoomTickTimer);
    if (!ended_) api_.leave();
    hide();
    if (restartAfterLeave_ && restart_) restart_();
    if (!services_.postToUi) return;
    services_.postToUi(
        [this, done = closedTask_, switching = switchRoom_, next = pendingSession_, open = nextRoomOpener_] {
            const bool automated = Automation::roomWindow == this;
            if (deletesItself_) delete this;
            RoomWindow* opened = switching && open ? open(next, done) : nullptr;
            if (automated && switching) Automation::roomWindow = opened;
            if (!opened && done) done();
        });
}

}  // namespace app
