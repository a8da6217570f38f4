#include "admin/mute_user_dialog.h"

#include "admin/admin_services.h"
#include "admin/user_actions.h"
#include "admin/user_dialogs.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/combo.h"
#include "forms/menus/dialog_frame.h"
#include "room/room_window.h"

namespace app {
namespace {

bool isChecked(const vcl::CheckBox* box) {
    return box && box->checked;
}

}  // namespace

void MuteUserDialog::run() {
    if (room_.closed) return;
    vcl::Form form;
    if (!form.load("TFRMMUTEUSER", room_.hwnd)) return;
    initDialogTitleBar(&form, "Image8", "Image7");
    showUserHeader(form, user_);
    if (auto* time = form.findChildAs<vcl::Combo>("cmbTime")) time->setItemIndex(0);
    vcl::Form* f = &form;
    auto* text = form.findChildAs<vcl::CheckBox>("chkText");
    auto* privateMessages = form.findChildAs<vcl::CheckBox>("chkPrivate");
    auto* voice = form.findChildAs<vcl::CheckBox>("chkVoice");
    auto* webcam = form.findChildAs<vcl::CheckBox>("chkWebcam");
    for (vcl::CheckBox* box : {text, privateMessages, voice, webcam}) {
        if (!box) continue;
        box->setChecked(true, false);
        box->onCheckedChange = [f](vcl::Ctl*) { updateMuteButton(*f); };
    }
    updateMuteButton(form);
    if (vcl::Ctl* mute = form.findChild("btnBan")) mute->onClick = [f](vcl::Ctl*) { f->endModal(1); };
    if (vcl::Ctl* cancel = form.findChild("btnCancel")) cancel->onClick = [f](vcl::Ctl*) { f->endModal(0); };
    armDialogSnapshot(&form, true);
    const int result = room_.runModalDialog(form, nullptr);
    if (result != 1 || room_.closed) return;
    const std::string code =
        muteCode({isChecked(text), isChecked(privateMessages), isChecked(voice), isChecked(webcam)});
    if (code.empty()) return;
    sendUserCommand(room_, code, user_.id, durationChoiceOf(form));
}

}  // namespace app
