/*
 * Shows the mute form modally and turns its answer into one user command. The first duration is
 * preselected and the kind boxes start checked. After the dialog closes, the kinds and the
 * duration are read from the form, which must still exist then.
 */
#include "admin/mute_user_dialog.h"

#include "admin/admin_services.h"
#include "admin/user_actions.h"
#include "admin/user_dialogs.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/combo.h"
#include "forms/menus/dialog_frame.h"
#include "room/room_session.h"

namespace app {

void MuteUserDialog::run() {
    if (room_.closed()) return;
    vcl::Form form;
    if (!form.load("TFRMMUTEUSER", host_.window().hwnd)) return;
    initDialogTitleBar(&form, "Image8", "Image7");
    showUserHeader(form, user_);
    if (auto* time = form.findChildAs<vcl::Combo>("cmbTime")) time->setItemIndex(0);
    vcl::Form* f = &form;
    for (const char* name : kMuteKindBoxes) {
        auto* box = form.findChildAs<vcl::CheckBox>(name);
        if (!box) continue;
        box->setChecked(true, false);
        // The handler keeps a pointer to the local form, so it must not outlive this call.
        box->onCheckedChange = [f](vcl::Ctl*) { updateMuteButton(*f); };
    }
    updateMuteButton(form);
    endModalOnClick(form, "btnBan", 1);
    endModalOnClick(form, "btnCancel", 0);
    armDialogSnapshot(&form, true);
    const int result = host_.runModalDialog(form, nullptr);
    // The room can close while the modal dialog runs, so it is checked again before sending.
    if (result != 1 || room_.closed()) return;
    const std::string code = muteCode(muteKindsOf(form));
    if (code.empty()) return;
    sendUserCommand(room_, code, user_.id, durationChoiceOf(form));
}

}  // namespace app
