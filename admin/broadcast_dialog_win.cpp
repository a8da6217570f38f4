/*
 * Runs the broadcast dialog and sends its message to the room. OK stays disabled until
 * broadcastText yields something, and the same function prepares the text that is sent, so button
 * and message follow one rule.
 */
#include "admin/broadcast_dialog.h"

#include <windows.h>

#include "admin/user_actions.h"
#include "admin/user_dialogs.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/menus/dialog_frame.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr int kMaxBroadcastChars = 300;

}  // namespace

void BroadcastDialog::run() {
    if (room_.closed()) return;
    vcl::Form form;
    if (!form.load("TFRMBROADCAST", host_.window().hwnd)) return;
    initDialogTitleBar(&form, "Image2", "Image3");
    if (auto* popup = form.findChildAs<vcl::CheckBox>("CheckBox1")) {
        popup->setVisible(true);
        popup->setChecked(false, false);
    }
    if (auto* onlyAdmins = form.findChildAs<vcl::CheckBox>("CheckBox2")) onlyAdmins->setChecked(false, false);
    auto* memo = form.findChildAs<vcl::Edit>("txtMessage");
    vcl::Ctl* ok = form.findChild("btnOK");
    if (ok) ok->setEnabled(false);
    endModalOnClick(form, "btnOK", 1);
    endModalOnClick(form, "btnCancel", 0);
    if (memo) {
        memo->maxLength = kMaxBroadcastChars;
        // EM_LIMITTEXT limits what the user types or pastes into a window that already exists; the
        // field above holds the same limit on the control.
        if (memo->hwnd) SendMessageW(memo->hwnd, EM_LIMITTEXT, kMaxBroadcastChars, 0);
        memo->onChange = [memo, ok](vcl::Ctl*) {
            if (ok) ok->setEnabled(!broadcastText(memo->getText()).empty());
        };
        form.onShow = [memo] { memo->setFocus(); };
    }
    armDialogSnapshot(&form, true);
    const int result = host_.runModalDialog(form, nullptr);
    // The room can close while the dialog is open, so it is tested again before sending.
    if (result != 1 || room_.closed() || !memo) return;
    const std::string text = broadcastText(memo->getText());
    if (text.empty()) return;
    // The poll follows any reply, whether the broadcast succeeded or not.
    room_.api().broadcast(text, isBoxChecked(form, "CheckBox1"), isBoxChecked(form, "CheckBox2"),
                        [&room = room_](const net::Reply&) { room.pollState(); });
}

}  // namespace app
