/*
 * Runs the ban dialog and turns its choices into one user command. The handlers only change the
 * controls; the form is read after the modal loop ends, and the command goes out only for result 1
 * in a room that is still open.
 */
#include "admin/ban_user_dialog.h"

#include "admin/admin_services.h"
#include "admin/user_actions.h"
#include "admin/user_dialogs.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/combo.h"
#include "forms/menus/dialog_frame.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr char kRootRole[] = "root";

}  // namespace

void BanUserDialog::run() {
    if (room_.closed()) return;
    vcl::Form form;
    if (!form.load("TFRMBANUSER", host_.window().hwnd)) return;
    initDialogTitleBar(&form, "Image2", "Image3");
    showUserHeader(form, user_);
    vcl::Form* f = &form;
    // Makes one click handler per ban type, so a box and its label do the same. The handlers point
    // to the local form, which outlives the modal loop.
    const auto choose = [f](bool machineId) { return [f, machineId](vcl::Ctl*) { selectBanType(*f, machineId); }; };
    for (const char* name : {"chkGuest", "Label3"})
        if (vcl::Ctl* control = form.findChild(name)) control->onClick = choose(true);
    for (const char* name : {"chkMember", "Label4"})
        if (vcl::Ctl* control = form.findChild(name)) control->onClick = choose(false);
    selectBanType(form, true);
    if (auto* time = form.findChildAs<vcl::Combo>("cmbTime")) time->setItemIndex(0);
    auto* serverBan = form.findChildAs<vcl::CheckBox>("chkSvrBan");
    if (serverBan) {
        serverBan->setChecked(false, false);
        serverBan->setVisible(room_.session().role == kRootRole);
    }
    endModalOnClick(form, "btnBan", 1);
    endModalOnClick(form, "btnCancel", 0);
    armDialogSnapshot(&form, true);
    const int result = host_.runModalDialog(form, nullptr);
    if (result != 1 || room_.closed()) return;
    // The visible test keeps a session without the root role from sending a server ban, whatever
    // state the hidden box has.
    const bool server = serverBan && serverBan->visible && serverBan->checked;
    const UserCommand command = banCommand(server, durationChoiceOf(form));
    sendUserCommand(room_, command.code, user_.id, command.option);
}

}  // namespace app
