/*
 * Runs the change-password dialog from loading to result. run finds the controls, wires the two
 * tasks submit and end to the buttons and keys, waits in the modal loop and then acts on how it
 * ended. submit checks the fields locally, sends one request, and its reply either closes the
 * dialog or shows an error and lets the user try again. The handlers share one PasswordForm, whose
 * alive token goes along with the request and is cleared when the dialog is over.
 */
#include "room/change_password_dialog.h"

#include <windows.h>

#include <memory>
#include <string>

#include "core/errors.h"
#include "core/net.h"
#include "core/saved_logins.h"
#include "core/text.h"
#include "forms/base/create_ctl.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/controls/label.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "forms/menus/dialogs.h"
#include "room/dialog_rules.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr int kAccountCodeRoom = 31;
constexpr int kCodeLabelLeft = 15;
constexpr int kCodeLabelTop = 107;
constexpr int kCodeLabelWidth = 95;
constexpr int kCodeLabelHeight = 16;
constexpr wchar_t kMask = L'*';
constexpr char kChangeFailed[] = "password-change-failed";

// The dialog's four edits and the state its handlers share.
struct PasswordForm {
    vcl::Form form;
    vcl::Edit* current = nullptr;
    vcl::Edit* fresh = nullptr;
    vcl::Edit* confirmation = nullptr;
    vcl::Edit* code = nullptr;
    // The one control that may be missing; the edits then stay masked.
    vcl::CheckBox* show = nullptr;
    vcl::Ctl* ok = nullptr;
    // True from sending until the reply, so that a second submit does nothing.
    bool busy = false;
    // Set on a 401 reply, because the modal result 0 is also what cancelling gives.
    bool expired = false;
    net::AliveToken alive = net::makeAliveToken();
};

// Masks the four edits, or shows them while "Show passwords" is checked.
void applyMask(PasswordForm& dialog) {
    // A mask of 0 makes an edit show its text as typed.
    const wchar_t mask = dialog.show && dialog.show->checked ? 0 : kMask;
    for (vcl::Edit* edit : {dialog.current, dialog.fresh, dialog.confirmation, dialog.code}) {
        // The field is set even while the edit has no window, when there is nothing to send the
        // message to.
        edit->passwordChar = mask;
        if (!edit->hwnd) continue;
        SendMessageW(edit->hwnd, EM_SETPASSWORDCHAR, mask, 0);
        InvalidateRect(edit->hwnd, nullptr, TRUE);
    }
}

// Room for the account code: the form grows, the code's panel shows, and a
// label made here names it.
void showAccountCode(PasswordForm& dialog) {
    vcl::Form& form = dialog.form;
    form.setClientSize(form.clientWidth, form.clientHeight + kAccountCodeRoom);
    if (vcl::Ctl* panel = form.findChild("pnlRcode")) panel->setVisible(true);
    // The user has to type the code, so the edit mustn't be read-only.
    dialog.code->setReadOnly(false);
    vcl::Label* label =
        vcl::createLabel(&form, kCodeLabelLeft, kCodeLabelTop, kCodeLabelWidth, kCodeLabelHeight);
    label->transparent = true;
    // Without this the label could leave the fixed 95 x 16 box given above.
    label->autoSize = false;
    label->setCaption(translateFormKey("TfrmProfile", "P3.Label11.Caption", L"Account Code :"));
    form.relayoutTree();
}

}  // namespace

void adoptChangedPassword(RoomSession& room, const std::string& secret) {
    room.setNameSecret(secret);
    // The session takes the secret as UTF-8, the saved logins as wide text; room key and user name
    // tell which login is meant.
    updateSavedNameSecret(room.session().roomKey, utf8ToWide(room.session().username), utf8ToWide(secret));
}

void RoomWindow::openChangePasswordDialog() {
    ChangePasswordDialog(*this).run();
}

void ChangePasswordDialog::run() {
    if (room_.closed()) return;
    auto dialog = std::make_shared<PasswordForm>();
    vcl::Form& form = dialog->form;
    if (!form.load("TFRMCHANGEPW", host_.window().hwnd)) return;
    dialog->current = form.findChildAs<vcl::Edit>("txtcPass");
    dialog->fresh = form.findChildAs<vcl::Edit>("txtnPass");
    dialog->confirmation = form.findChildAs<vcl::Edit>("txtnPass2");
    dialog->code = form.findChildAs<vcl::Edit>("txtRcode");
    dialog->show = form.findChildAs<vcl::CheckBox>("CheckBox1");
    dialog->ok = form.findChild("btnOK");
    vcl::Ctl* cancel = form.findChild("btnCancel");
    // The handlers use these pointers unchecked, so a form that lacks one of them is not shown at
    // all.
    if (!dialog->current || !dialog->fresh || !dialog->confirmation || !dialog->code || !dialog->ok ||
        !cancel)
        return;
    showAccountCode(*dialog);
    for (vcl::Edit* edit : {dialog->current, dialog->fresh, dialog->confirmation, dialog->code}) {
        edit->maxLength = kMaxPasswordChars;
        if (edit->hwnd) SendMessageW(edit->hwnd, EM_LIMITTEXT, kMaxPasswordChars, 0);
    }
    applyMask(*dialog);
    if (dialog->show) {
        dialog->show->setChecked(false, false);
        // Captures a plain pointer: a shared one would be stored in the form it owns, a cycle that
        // would never be freed.
        dialog->show->onClick = [d = dialog.get()](vcl::Ctl*) { applyMask(*d); };
    }

    PasswordForm* d = dialog.get();
    Task submit = [this, d] {
        if (d->busy) return;
        const std::wstring current = d->current->getText();
        const std::wstring fresh = d->fresh->getText();
        const std::wstring confirmation = d->confirmation->getText();
        const std::wstring code = d->code->getText();
        // A local error is shown and nothing is sent; busy is still false, so the user can correct
        // the fields and submit again.
        const std::string error = passwordCheckError(current, code, fresh, confirmation);
        if (!error.empty()) {
            host_.showMessageBox(errorText(error), L"", d->form.hwnd);
            return;
        }
        // The disabled button alone wouldn't be enough, since the key bindings of the edits call
        // submit directly.
        d->busy = true;
        d->ok->setEnabled(false);
        // The reply gets its own copy, so what is adopted is the password that was sent, whatever
        // the edit holds by then.
        const std::string secret = wideToUtf8(fresh);
        auto reply = [this, d, secret](const net::Reply& r) {
            // Undone before the reply is examined, so that after an error the dialog can be used
            // again.
            d->busy = false;
            d->ok->setEnabled(true);
            if (r.ok()) {
                adoptChangedPassword(room_, secret);
                d->form.endModal(1);
            } else if (r.status == 401) {
                // Only noted here; the resync follows after the modal loop has ended.
                d->expired = true;
                d->form.endModal(0);
            } else {
                // This one code has a text of its own; the others go through errorText.
                const std::string code = r.errorCode();
                host_.showMessageBox(
                    code == kChangeFailed ? resourceString("UnitChangePW_rsErrPW") : errorText(code), L"",
                    d->form.hwnd);
            }
        };
        room_.api().changePassword(current, fresh, confirmation, code, reply, d->alive);
    };
    Task end = [d] { d->form.endModal(0); };
    dialog->ok->onClick = [submit](vcl::Ctl*) { submit(); };
    cancel->onClick = [end](vcl::Ctl*) { end(); };
    for (vcl::Edit* edit : {dialog->current, dialog->fresh, dialog->confirmation, dialog->code})
        bindDialogKeys(edit, submit, end);
    form.onKeyDown = [end](int key) {
        if (key != VK_ESCAPE) return false;
        end();
        return true;
    };
    form.onShow = [d] { d->current->setFocus(); };
    armDialogSnapshot(&form, true);
    // Holds run here until the dialog ends, which keeps `dialog` alive for the plain pointers in
    // the handlers. The token is cleared straight afterwards, before anything else is done.
    const int result = host_.runModalDialog(form, nullptr);
    *dialog->alive = false;
    // The room may have closed while the dialog was up; then there is nothing left to resync or to
    // tell.
    if (room_.closed()) return;
    if (dialog->expired)
        room_.resync();
    else if (result == 1)
        showToast(resourceString("UnitMain_rsPWChg"));
}

}  // namespace app
