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
#include "room/room_window.h"

namespace app {
namespace {

constexpr char kInvalidUserAction[] = "invalid-user-action";
constexpr char kUserInfoCode[] = "GUIF";
constexpr char kRootRole[] = "root";
constexpr int kMaxWarningChars = 300;

void showPictureOf(vcl::Form& form, const char* target, const char* source) {
    auto* image = form.findChildAs<vcl::Image>(target);
    const auto* picture = form.findChildAs<vcl::Image>(source);
    if (image && picture) image->setPicture(picture->picture);
}

}  // namespace

void endModalOnClick(vcl::Form& form, const char* name, int result) {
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
    return {isBoxChecked(form, kMuteKindBoxes[0]), isBoxChecked(form, kMuteKindBoxes[1]),
            isBoxChecked(form, kMuteKindBoxes[2]), isBoxChecked(form, kMuteKindBoxes[3])};
}

void updateMuteButton(vcl::Form& form) {
    vcl::Ctl* button = form.findChild("btnBan");
    if (!button) return;
    button->setEnabled(muteKindsOf(form).any());
}

void selectBanType(vcl::Form& form, bool machineId) {
    showPictureOf(form, "chkGuest", machineId ? "I2" : "I1");
    showPictureOf(form, "chkMember", machineId ? "I1" : "I2");
}

void showBanUser(RoomWindow& room, UserRecord user) {
    BanUserDialog(room, std::move(user)).run();
}

void showMuteUser(RoomWindow& room, UserRecord user) {
    MuteUserDialog(room, std::move(user)).run();
}

void showBroadcast(RoomWindow& room) {
    BroadcastDialog(room).run();
}

void showUserInfoBox(RoomWindow& room, const std::wstring& text) {
    UserInfoBox(room, text).run();
}

void sendWarning(RoomWindow& room, UserRecord user) {
    if (room.closed()) return;
    std::wstring answer;
    const std::wstring prompt = translateText(L"Warning message") + L" (" + user.displayName + L")";
    if (!room.promptText(resourceString("UnitMain_rsWarnTitle"), prompt, answer, false, kMaxWarningChars) ||
        room.closed())
        return;
    const std::string text = trimWhitespace(wideToUtf8(answer));
    if (text.empty()) return;
    room.api().warning(user.id, text, [&room, name = user.displayName](const net::Reply&) {
        room.addNotice(nullptr, translateText(L"Warning sent to") + L" " + name, kNoticeAlert,
                       kChatWarning);
    });
}

void requestUserInfo(RoomWindow& room, UserRecord user) {
    if (room.closed()) return;
    room.api().userCommand(kUserInfoCode, user.id, 0,
                         [&room, user](const net::Reply& reply) { onUserInfoReply(room, reply.json, user); });
}

void onUserInfoReply(RoomWindow& room, const JsonValue& reply, const UserRecord& asked) {
    const JsonValue* info = reply.find("userInfo");
    if (!info || info->kind != JsonKind::Object) {
        room.reportError(kInvalidUserAction);
        return;
    }
    const std::wstring text = userInfoText(*info, asked.displayName, room.session().role == kRootRole);
    room.api().later([&room, text] { showUserInfoBox(room, text); });
}

}  // namespace app
