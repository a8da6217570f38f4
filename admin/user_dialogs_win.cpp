/*
 * Opens the moderator's dialogs, supplies the form helpers they share, and carries out the warning
 * and the user-information query. The helpers tolerate a form that lacks the control they look
 * for. The query runs in stages: requestUserInfo sends the command, onUserInfoReply checks the
 * reply and builds the text, and a posted task opens the box. Neither a warning nor a query is
 * sent once the room is closed.
 */
#include "admin/user_dialogs.h"

#include <windows.h>

#include "admin/admin_windows.h"
#include "admin/ban_user_dialog.h"
#include "admin/broadcast_dialog.h"
#include "admin/mute_user_dialog.h"
#include "admin/user_actions.h"
#include "admin/user_info_box.h"
#include "core/json.h"
#include "core/text.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/combo.h"
#include "forms/controls/image_ctl.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "room/chat_msg.h"
#include "room/room_host.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr char kInvalidUserAction[] = "invalid-user-action";
constexpr char kUserInfoCode[] = "GUIF";
constexpr char kRootRole[] = "root";
constexpr int kMaxWarningChars = 300;

void showPictureOf(vcl::Form& form, const char* target, const char* source) {
    auto* image = form.findChildAs<vcl::Image>(target);
    const auto* picture = form.findChildAs<vcl::Image>(source);
    // The source is an image control of the same form, used as a store of pictures; if either
    // control is missing, the target keeps what it shows.
    if (image && picture) image->setPicture(picture->picture);
}

}  // namespace

void endModalOnClick(vcl::Form& form, const char* name, int result) {
    // The handler holds the form by reference, so the form must outlive its control's clicks.
    if (vcl::Ctl* control = form.findChild(name))
        control->onClick = [&form, result](vcl::Ctl*) { form.endModal(result); };
}

bool isBoxChecked(vcl::Form& form, const char* name) {
    const auto* box = form.findChildAs<vcl::CheckBox>(name);
    return box && box->checked;
}

void showUserHeader(vcl::Form& form, const UserRecord& user) {
    if (auto* avatar = form.findChildAs<vcl::Image>("Avatar")) {
        avatar->center = true;
        avatar->setPicture(vcl::getPackImage("U" + std::to_string(user.avatar)));
    }
    if (vcl::Ctl* name = form.findChild("lblUN")) name->setCaption(user.displayName);
}

std::int32_t durationChoiceOf(vcl::Form& form) {
    const auto* combo = form.findChildAs<vcl::Combo>("cmbTime");
    return durationChoice(combo ? combo->itemIndex() : -1);
}

MuteKinds muteKindsOf(vcl::Form& form) {
    // The values fill MuteKinds by position, so the box names must stay in the order of its
    // fields: text, private messages, voice, webcam.
    return {isBoxChecked(form, kMuteKindBoxes[0]), isBoxChecked(form, kMuteKindBoxes[1]),
            isBoxChecked(form, kMuteKindBoxes[2]), isBoxChecked(form, kMuteKindBoxes[3])};
}

void updateMuteButton(vcl::Form& form) {
    vcl::Ctl* button = form.findChild("btnBan");
    if (!button) return;
    button->setEnabled(muteKindsOf(form).any());
}

void selectBanType(vcl::Form& form, bool machineId) {
    // Both toggles are set on each call, so no earlier choice lingers: true gives "chkGuest" I2
    // and "chkMember" I1, false the reverse.
    showPictureOf(form, "chkGuest", machineId ? "I2" : "I1");
    showPictureOf(form, "chkMember", machineId ? "I1" : "I2");
}

void showBanUser(RoomHost& host, UserRecord user) {
    BanUserDialog(host, std::move(user)).run();
}

void showMuteUser(RoomHost& host, UserRecord user) {
    MuteUserDialog(host, std::move(user)).run();
}

void showBroadcast(RoomHost& host) {
    BroadcastDialog(host).run();
}

void showUserInfoBox(RoomHost& host, const std::wstring& text) {
    UserInfoBox(host, text).run();
}

void sendWarning(RoomHost& host, UserRecord user) {
    RoomSession& room = host.roomSession();
    if (room.closed()) return;
    std::wstring answer;
    const std::wstring prompt = translateText(L"Warning message") + L" (" + user.displayName + L")";
    // The room is tested again after the prompt, because it may have closed while the prompt was
    // open.
    if (!host.promptText(resourceString("UnitMain_rsWarnTitle"), prompt, answer, false, kMaxWarningChars) ||
        room.closed())
        return;
    const std::string text = trimWhitespace(wideToUtf8(answer));
    // An answer of blanks only is empty after trimming and sends nothing.
    if (text.empty()) return;
    // The name is copied into the handler because `user` ends with this call, while the reply may
    // come later.
    room.api().warning(user.id, text, [&room, name = user.displayName](const net::Reply&) {
        room.addNotice(nullptr, translateText(L"Warning sent to") + L" " + name, kNoticeAlert,
                       kChatWarning);
    });
}

void requestUserInfo(RoomHost& host, UserRecord user) {
    RoomSession& room = host.roomSession();
    if (room.closed()) return;
    room.api().userCommand(kUserInfoCode, user.id, 0,
                           [&host, user](const net::Reply& reply) { onUserInfoReply(host, reply.json, user); });
}

void onUserInfoReply(RoomHost& host, const JsonValue& reply, const UserRecord& asked) {
    RoomSession& room = host.roomSession();
    const JsonValue* info = reply.find("userInfo");
    // A "userInfo" that is not an object is treated like a missing one, so userInfoText gets an
    // object to read.
    if (!info || info->kind != JsonKind::Object) {
        room.reportError(kInvalidUserAction);
        return;
    }
    const std::wstring text = userInfoText(*info, asked.displayName, room.session().role == kRootRole);
    // The box runs a modal dialog, so it is posted to let the reply handler return first; the text
    // travels by value.
    room.api().later([&host, text] { showUserInfoBox(host, text); });
}

}  // namespace app
