// The profile editor's requests: the own profile, the password change and
// the rights of page 3.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "core/text.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/label.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "forms/menus/dialogs.h"
#include "profile/permissions_page.h"
#include "profile/profile_editor.h"
#include "room/change_password_dialog.h"
#include "room/dialog_rules.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr char kRegisteredRequired[] = "registered-account-required";
constexpr char kProfileTooLong[] = "profile-too-long";
constexpr char kPasswordChangeFailed[] = "password-change-failed";
constexpr char kFixtureCode[] = "profile";

// A missing control reads as empty text, so callers can pass lookups that found nothing.
std::wstring editText(const vcl::Edit* edit) {
    return edit ? edit->getText() : std::wstring();
}

void setEditText(vcl::Edit* edit, const std::wstring& text) {
    if (edit) edit->setText(text);
}

// The flag stops a second save or password change while one is under way, since Enter keys and
// page messages can arrive without the button. Disabling the button only shows that state.
void setBusy(ProfileEditor& e, bool busy) {
    e.busy = busy;
    if (e.okButton) e.okButton->setEnabled(!busy);
}

// The service's refusal in a message over the editor.
void showRefusal(ProfileEditor& e, const std::string& code, const std::wstring& failedText) {
    // A missing account wins over the caller's own text, and the general text for the code comes
    // last.
    const std::wstring text =
        code == kRegisteredRequired ? e.registeredOnly : !failedText.empty() ? failedText : errorText(code);
    showMessageDialog(e.form.hwnd, text, L"");
}

// The record in the native controls.
void showRecord(ProfileEditor& e, const OwnProfile& record) {
    for (int i = 0; i < kOwnProfileFields; ++i) setEditText(e.fields[i], record.fields[i]);
    setEditText(e.about, record.about);
    setEditText(e.moodEdit, record.mood);
    // The style has no control of its own, so it stays in the editor, where typedRecord picks it
    // up again.
    e.style = record.style;
    for (int i = 0; i < kSocialLinks; ++i) {
        setEditText(e.links[i], utf8ToWide(record.links[i]));
        if (e.linkBoxes[i]) e.linkBoxes[i]->setChecked(record.enabled[i], false);
    }
}

// The controls are the source of a save, even with the HTML page in front: its values are first
// copied into them by onProfileEditorMessage.
OwnProfile typedRecord(const ProfileEditor& e) {
    OwnProfile typed;
    for (int i = 0; i < kOwnProfileFields; ++i) typed.fields[i] = editText(e.fields[i]);
    typed.about = editText(e.about);
    typed.mood = editText(e.moodEdit);
    typed.style = e.style;
    for (int i = 0; i < kSocialLinks; ++i) {
        typed.links[i] = wideToUtf8(editText(e.links[i]));
        // A link whose box is missing counts as switched off.
        typed.enabled[i] = e.linkBoxes[i] && e.linkBoxes[i]->checked;
    }
    return typed;
}

// The end of a save or password change: success closes with 1 and that
// saved kind, 401 closes for a resync, a test writes its failure line and
// closes; true when the editor closes, false for a refusal to show.
bool settleChange(ProfileEditor& e, const net::Reply& reply, int savedKind, const char* failLine) {
    // Busy ends first on every outcome, so a refusal leaves the editor ready for another try.
    setBusy(e, false);
    if (reply.ok()) {
        e.savedKind = savedKind;
        e.form.endModal(1);
        return true;
    }
    if (reply.status == 401) {
        // The flag outlives the modal loop: closeOutcome reads it after the dialog has ended and
        // resyncs the room before looking at anything else.
        e.resync = true;
        e.form.endModal(0);
        return true;
    }
    if (e.testCode.empty()) return false;
    writeProfileTestLine(e, std::string(failLine) + " " + std::to_string(reply.status) + " " + reply.errorCode());
    e.form.endModal(0);
    return true;
}

// The environment text wins over the current style; text that is not a number gives 0 from _wtoi.
int fixtureStyle(const ProfileEditor& e) {
    const std::wstring text = e.room.environment("ZUNA_PROFILE_STYLE");
    return text.empty() ? e.style : _wtoi(text.c_str());
}

}  // namespace

void loadOwnProfile(ProfileEditor& e) {
    // Loading happens once: repeated page changes end here while a request runs or after one
    // succeeded. A failed load sets neither flag, so opening the page again asks anew.
    if (e.profileLoaded || e.profileLoading || !e.registered || !e.room.services().get) return;
    e.profileLoading = true;
    // The callback refers to an editor on the stack of openProfileEditor, so e.alive goes with the
    // request; it turns false when the dialog is over.
    e.room.api().ownProfile([&e](const net::Reply& reply) { onOwnProfileReply(e, reply); }, e.alive);
}

void onOwnProfileReply(ProfileEditor& e, const net::Reply& reply) {
    e.profileLoading = false;
    if (reply.status == 401) {
        e.resync = true;
        e.form.endModal(0);
        return;
    }
    // A failed reply, an unparsed body and a body without a profile object all end in the same
    // failure branch below.
    const JsonValue* profile = reply.ok() && reply.parsed ? reply.json.find("profile") : nullptr;
    if (!profile || profile->kind != JsonKind::Object) {
        const std::string code = reply.errorCode();
        if (!e.testCode.empty()) {
            writeProfileTestLine(e, "load-fail " + code);
            e.form.endModal(0);
            return;
        }
        // The native pages come back before the message, so the editor behind it is usable;
        // viewFailed keeps this from running twice.
        if (e.view && !e.viewFailed) fallBackToNativePages(e);
        showRefusal(e, code, L"");
        takeDialogSnapshot(&e.form, true);
        return;
    }
    // The controls must be filled before renderProfileEditor, which builds the page's model from
    // them and not from the reply.
    showRecord(e, readOwnProfile(*profile));
    const std::wstring expiry = formatExpiry(profile->getString("expiresAt"));
    if (e.expiryLabel) e.expiryLabel->setCaption(expiry);
    e.expiry = wideToUtf8(expiry);
    // Set before the rendering call, which returns at once while this is false.
    e.profileLoaded = true;
    renderProfileEditor(e);
    if (e.testCode == kFixtureCode) {
        if (!e.testServer) return;
        showRecord(e, profileTestFixture(fixtureStyle(e)));
        // The save is posted, so it starts after this reply handler has returned. The editor may
        // have closed by then, hence the copied flag that is tested before e is touched.
        net::postToUi([&e, alive = e.alive] {
            if (*alive) saveOwnProfile(e);
        });
    } else if (e.testCode.empty() && (!e.view || e.viewFailed)) {
        // With a working view the snapshot is taken from the page instead, after its
        // editorSnapshotReady message.
        takeDialogSnapshot(&e.form, true);
    }
}

void saveOwnProfile(ProfileEditor& e) {
    // Before the load has succeeded the controls don't hold the stored profile, and a save would
    // overwrite it with their contents.
    if (!e.profileLoaded || e.busy || !e.okButton) return;
    const OwnProfile record = profileToSave(typedRecord(e), e.premium);
    // The measured record is the very one that is sent; a measure equal to the limit still passes.
    if (profileMeasure(record) > kMaxProfileMeasure) {
        showMessageDialog(e.form.hwnd, errorText(kProfileTooLong), L"");
        return;
    }
    setBusy(e, true);
    e.room.api().saveOwnProfile(
        record, [&e](const net::Reply& reply) { onOwnProfileSaved(e, reply); }, e.alive);
}

void onOwnProfileSaved(ProfileEditor& e, const net::Reply& reply) {
    if (settleChange(e, reply, 1, "save-fail")) return;
    showRefusal(e, reply.errorCode(), L"");
}

void submitPasswordChange(ProfileEditor& e) {
    if (e.busy || !e.okButton || !e.currentPassword || !e.accountCode || !e.newPassword || !e.confirmation) return;
    const std::wstring current = e.currentPassword->getText();
    const std::wstring code = e.accountCode->getText();
    const std::wstring fresh = e.newPassword->getText();
    const std::wstring confirmation = e.confirmation->getText();
    // The local check comes before busy is set, so a rejected entry needs no unlocking and sends
    // nothing.
    const std::string error = passwordCheckError(current, code, fresh, confirmation);
    if (!error.empty()) {
        showMessageDialog(e.form.hwnd, errorText(error), L"");
        return;
    }
    setBusy(e, true);
    // The reply handler needs the password that was sent, so it is captured by value and does not
    // depend on what the field holds later.
    const std::string secret = wideToUtf8(fresh);
    // The account code goes last here, while passwordCheckError takes it second; all four are wide
    // strings, so a swap would compile.
    e.room.api().changePassword(
        current, fresh, confirmation, code,
        [&e, secret](const net::Reply& reply) { onPasswordChanged(e, secret, reply); }, e.alive);
}

void onPasswordChanged(ProfileEditor& e, const std::string& secret, const net::Reply& reply) {
    // The room takes over the new password before settleChange ends the dialog.
    if (reply.ok()) adoptChangedPassword(e.room, secret);
    if (settleChange(e, reply, 2, "pw-fail")) return;
    const std::string code = reply.errorCode();
    showRefusal(e, code, code == kPasswordChangeFailed ? resourceString("UnitChangePW_rsErrPW") : std::wstring());
}

void loadMyPermissions(ProfileEditor& e) {
    if (e.permissionsLoaded || e.permissionsInFlight) return;
    e.permissionsInFlight = true;
    requestMyPermissions(e.room, [&e](const net::Reply& reply) { onMyPermissionsReply(e, reply); }, e.alive);
}

void onMyPermissionsReply(ProfileEditor& e, const net::Reply& reply) {
    e.permissionsInFlight = false;
    if (reply.status == 401) {
        e.resync = true;
        e.form.endModal(0);
        return;
    }
    // Any reply but 401 settles the question for this editor, and the rights are not asked for
    // again.
    e.permissionsLoaded = true;
    e.rights = showGrantedRights(e.form, repliedRights(reply));
    // The page height depends on the number of rights, so it is laid out again. The loaded flag
    // has to be set by now, or this call would send another request and keep the provisional
    // height.
    if (e.page == 3) setProfileEditorPage(e, 3);
    takeDialogSnapshot(&e.form, true);
}

}  // namespace app
