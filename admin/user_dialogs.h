// The window side of the moderator's actions on a user: the ban, mute and
// broadcast dialogs, the warning, and the user-information query and its box.
// Each dialog is a class of its own (admin/*_dialog.h); these are the pieces
// they share and the reply handling of the query. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "admin/user_actions.h"
#include "core/session.h"

namespace vcl {
struct Form;
}

namespace app {

class RoomHost;
struct JsonValue;

// The user strip of the ban and mute dialogs: "Avatar" shows the pack picture
// "U" and the avatar number, centred; "lblUN" the display name.
void showUserHeader(vcl::Form& form, const UserRecord& user);
// A click on the named control ends the form's modal loop with `result`;
// nothing without the control.
void endModalOnClick(vcl::Form& form, const char* name, int result);
// True when the form's check box of that name is there and checked.
bool isBoxChecked(vcl::Form& form, const char* name);
// The duration choice of the form's "cmbTime" (1 without it).
std::int32_t durationChoiceOf(vcl::Form& form);
// The mute dialog's kind boxes, in the order of the kind letters.
inline constexpr const char* kMuteKindBoxes[] = {"chkText", "chkPrivate", "chkVoice", "chkWebcam"};
// The kinds the mute dialog's boxes choose.
MuteKinds muteKindsOf(vcl::Form& form);
// Enables the mute dialog's "btnBan" exactly while one of its four kind boxes
// is checked.
void updateMuteButton(vcl::Form& form);
// The ban-type toggles: the chosen one shows I2's picture, the other I1's.
void selectBanType(vcl::Form& form, bool machineId);
// An ok reply of the user-information query about `asked`: its lines shown by
// a posted task, or "invalid-user-action" in the room without "userInfo".
void onUserInfoReply(RoomHost& host, const JsonValue& reply, const UserRecord& asked);
// The information box over the room window, with a button that copies the
// text.
void showUserInfoBox(RoomHost& host, const std::wstring& text);

}  // namespace app
