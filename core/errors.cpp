#include "core/errors.h"

#include "core/text.h"

namespace app {
namespace {

struct ErrorRow {
    const char* code;
    const wchar_t* text;
};

// Looked up in order; the first equal code wins, so the later rows of a
// repeated code are never shown.
constexpr ErrorRow kErrorTable[] = {
    {"network-error", L"Cannot reach the server. Check your connection."},
    {"invalid-room-key", L"The room key is not valid."},
    {"room-not-found", L"The room was not found."},
    {"room-expired", L"This room has expired."},
    {"room-locked", L"The room is locked."},
    {"invalid-room-password", L"The room password is wrong."},
    {"room-capacity-reached", L"The room is full."},
    {"username-already-in-room", L"This name is already in the room."},
    {"invalid-username-character", L"The name contains a character that is not allowed."},
    {"username-too-short", L"The name is too short."},
    {"username-too-long", L"The name is too long."},
    {"empty-username", L"Please enter a name."},
    {"invalid-avatar", L"The avatar is not valid."},
    {"invalid-mode", L"The login mode is not valid."},
    {"invalid-client-id", L"This client could not be identified."},
    {"user-banned-from-room", L"You are banned from this room."},
    {"ip-banned-from-room", L"You are banned from this room."},
    {"client-banned-from-room", L"You are banned from this room."},
    {"registered-account-required", L"This name is registered. Log in as a member with its password."},
    {"registered-required", L"Only registered names may enter this room."},
    {"member-required", L"Only members may enter this room."},
    {"guest-password-not-allowed", L"Guests may not enter with a password."},
    {"machine-lock-requires-account", L"This account must log in from its own device."},
    {"machine-locked-to-another-device", L"This account is locked to another device."},
    {"room-session-expired", L"The session has expired."},
    {"text-sending-disabled", L"Sending text is disabled."},
    {"public-message-not-allowed", L"You are not allowed to write in the room."},
    {"private-messages-disabled", L"Private messages are disabled."},
    {"recipient-not-in-room", L"The recipient is not in the room."},
    {"invalid-message", L"The message is not valid."},
    {"master-authentication-failed", L"The master login failed."},
    {"role-account-limit-reached", L"The limit of accounts for this role has been reached."},
    {"clear-text-not-allowed", L"You are not allowed to clear the text."},
    {"invalid-room-status", L"The room status is not valid."},
    {"wrong-password", L"Wrong password."},
    {"invalid-password", L"The password is not valid."},
    {"password-required", L"A password is required."},
    {"password-mismatch", L"The passwords do not match."},
    {"account-not-found", L"The account was not found."},
    {"account-exists", L"This account already exists."},
    {"room-list-unavailable", L"The room list is not available right now."},
    {"room-state-unavailable", L"The room state is not available right now."},
    {"user-action-not-allowed", L"You are not allowed to do this to this user."},
    {"unban-not-allowed", L"You are not allowed to lift this ban."},
    {"invalid-user-action", L"This action is not valid."},
    {"invalid-duration", L"The duration is not valid."},
    {"invalid-warning", L"The warning is not valid."},
    {"target-not-found-or-protected", L"The user was not found or is protected."},
    {"higher-role-protected", L"This user has a higher role and is protected."},
    {"master-user-protected", L"This master user is protected."},
    {"broadcast-not-allowed", L"You are not allowed to send a broadcast."},
    {"warning-not-allowed", L"You are not allowed to send a warning."},
    {"invalid-warning-message", L"The warning message is not valid."},
    {"no-admin-recipients", L"There is no administrator to receive this."},
    {"active-user-not-found", L"The user is no longer in the room."},
    {"member-password-required", L"The member password is required."},
    {"root-credentials-or-room-grant-invalid", L"The login details or the room grant are not valid."},
    {"invalid-name-credentials", L"The name or its password is wrong."},
    {"invalid-member-credentials", L"The member name or its password is wrong."},
    {"invalid-name-code", L"The Account Code is wrong."},
    {"name-code-required", L"Account Code is required."},
    {"too-many-password-attempts", L"Too many attempts. Please try again in 15 minutes."},
    {"registered-passwords-mismatch", L"The passwords of the registered name do not match."},
    {"image-sending-disabled", L"Sending pictures is disabled."},
    {"voice-moderator-required", L"Only a moderator may do this."},
    {"invalid-voice-action", L"This voice action is not valid."},
    {"microphone-occupied", L"Someone else is talking."},
    {"livekit-recovery-pending", L"The voice service is restarting. Try again shortly."},
    {"livekit-not-configured", L"The voice service is not set up."},
    {"voice-not-connected", L"Voice is not connected."},
    {"voice-not-allowed", L"You are not allowed to talk."},
    {"no-microphone", L"No microphone was found."},
    {"microphone-open-failed", L"The microphone could not be opened."},
    {"microphone-lost", L"The microphone was lost."},
    {"voice-publish-failed", L"Your voice could not be sent."},
    {"voice-publish-permission-timeout", L"The voice permission did not arrive in time."},
    {"voice-token-unavailable", L"The voice service is not available right now."},
    {"message-too-long", L"The message is too long (max 300 characters)."},
    {"camera-start-not-allowed", L"You are not allowed to start your webcam."},
    {"camera-not-allowed", L"Webcams are not allowed."},
    {"camera-access-denied", L"Access to the webcam was denied."},
    {"camera-busy", L"The webcam is in use by another program."},
    {"camera-disconnected", L"The webcam was disconnected."},
    {"camera-unsupported", L"This webcam is not supported."},
    {"camera-open-failed", L"The webcam could not be opened."},
    {"camera-not-found", L"No webcam found"},
    {"camera-no-format", L"The webcam offers no usable picture format."},
    {"camera-publish-failed", L"Your webcam could not be sent."},
    {"camera-no-video", L"The webcam sends no picture."},
    {"livekit-not-ready", L"The media service is not ready yet."},
    {"livekit-camera-token-unavailable", L"The webcam service is not available right now."},
    {"livekit-camera-stop-failed", L"The webcam could not be stopped."},
    {"camera-not-running", L"The webcam is not running."},
    {"camera-request-already-pending", L"A webcam request is already waiting."},
    {"target-camera-not-allowed", L"This user's webcam may not be viewed."},
    {"camera-request-target-not-in-room", L"The user is not in the room."},
    {"camera-request-expired-or-not-found", L"The webcam request has expired."},
    {"camera-request-responder-mismatch", L"This webcam request is for another user."},
    {"camera-requester-left-room", L"The user who asked has left the room."},
    {"camera-request-already-handled", L"The webcam request was already answered."},
    {"invalid-camera-response", L"The webcam answer is not valid."},
    {"invalid-camera-snapshot", L"The webcam picture is not valid."},
    {"target-not-found", L"The user was not found."},
    {"bad-request", L"Invalid request."},
    {"invalid-current-password", L"Wrong password."},
    {"new-password-too-short", L"The new password must be at least 6 characters."},
    {"password-confirmation-mismatch", L"The passwords do not match."},
    {"invalid-password-character", L"This character is not allowed in the password."},
    {"password-too-long", L"The password is too long."},
    {"invalid-password-fields", L"Invalid request."},
    {"own-profile-only", L"You are not allowed to do this."},
    {"password-change-failed", L"Error Changing Password"},
    {"room-management-not-allowed", L"You are not allowed to manage this room."},
    {"account-management-not-allowed", L"You are not allowed to manage accounts."},
    {"account-role-management-not-allowed", L"You are not allowed to change this role."},
    {"account-permission-delegation-not-allowed", L"You are not allowed to give this permission."},
    {"adding-master-not-allowed", L"You are not allowed to add a master."},
    {"master-account-protected", L"This master account is protected."},
    {"invalid-username", L"The user name is not valid."},
    {"invalid-account-role", L"The account role is not valid."},
    {"invalid-account-flags", L"The account options are not valid."},
    {"invalid-account-password", L"The account password is not valid."},
    {"device-ban-not-allowed", L"You are not allowed to ban devices."},
    {"invalid-ip-address", L"The IP address is not valid."},
    {"invalid-ban-kind", L"The kind of ban is not valid."},
    {"primary-master-only", L"Only the primary master may do this."},
    {"room-settings-not-allowed", L"You are not allowed to change the room settings."},
    {"room-lock-password-required", L"A password is required to lock the room."},
    {"invalid-room-color", L"The room colour is not valid."},
    {"invalid-room-capacity", L"The room capacity is not valid."},
    {"invalid-talking-duration", L"The talking time is not valid."},
    {"invalid-room-lock-mode", L"The room lock mode is not valid."},
    {"invalid-title", L"The title is not valid."},
    {"clear-login-history-not-allowed", L"You are not allowed to clear the login history."},
    {"invalid-current-password", L"The current password is wrong."},
    {"new-password-too-short", L"The new password is too short."},
    {"password-confirmation-mismatch", L"The new password and its confirmation differ."},
    {"invalid-password-fields", L"The password fields are not valid."},
    {"password-too-long", L"The password is too long."},
    {"invalid-password-character", L"The password contains a character that is not allowed."},
    {"password-change-failed", L"The password could not be changed."},
    {"own-profile-only", L"You can only change your own profile."},
    {"user-not-in-room", L"The user is not in the room."},
    {"invalid-profile", L"The profile is not valid."},
    {"invalid-profile-field", L"A profile field is not valid."},
    {"invalid-profile-style", L"The profile style is not valid."},
    {"invalid-profile-social", L"A social link is not valid."},
    {"profile-too-long", L"The profile is too long."},
    {"invalid-profile-character", L"The profile contains a character that is not allowed."},
    {"profile-save-failed", L"The profile could not be saved."},
    {"premium-profile-feature-required", L"This profile feature needs a premium account."},
    {"profile-album-full", L"The album is full."},
    {"photo-caption-too-long", L"The caption is too long."},
    {"invalid-photo-caption", L"The caption is not valid."},
    {"invalid-profile-jpeg", L"The picture is not a valid JPEG file."},
    {"profile-photo-must-fit-640", L"The picture must fit in 640 x 640."},
    {"upload-too-large", L"The file is too large."},
    {"profile-photo-upload-failed", L"The picture could not be uploaded."},
    {"invalid-photo-id", L"The picture is not valid."},
    {"own-photo-not-found", L"The picture was not found."},
    {"photo-set-failed", L"The picture could not be set."},
    {"photo-delete-failed", L"The picture could not be deleted."},
    {"private-message-rejected", L"This user does not accept private messages."},
    {"invalid-vote-packet", L"The vote is not valid."},
    {"vote-not-allowed", L"You are not allowed to start a vote."},
    {"vote-sender-mismatch", L"This vote belongs to another user."},
    {"invalid-vote-question", L"The question is invalid (5 characters at least)."},
    {"vote-not-active", L"There is no vote running."},
    {"vote-question-mismatch", L"This answer is for another question."},
};

constexpr char kPrivateMessageRejected[] = "private-message-rejected";
constexpr char kHttpPrefix[] = "http-";

const ErrorRow* findRow(std::string_view code) {
    for (const ErrorRow& row : kErrorTable) {
        if (code == row.code) return &row;
    }
    return nullptr;
}

// The English text in the current language; English is the only language
// until the translation tables are built.
std::wstring translated(const wchar_t* english) {
    return english;
}

// The resource string UnitMain_rsNOPVT; until resource strings exist, the
// English text of its table row.
std::wstring privateMessagesRefusedText() {
    return findRow(kPrivateMessageRejected)->text;
}

}  // namespace

std::wstring errorText(std::string_view code) {
    if (code == kPrivateMessageRejected) return privateMessagesRefusedText();
    if (code.empty()) return translated(L"Unknown error");
    if (const ErrorRow* row = findRow(code)) return translated(row->text);
    const std::string_view prefix = kHttpPrefix;
    if (code.substr(0, prefix.size()) != prefix) return utf8ToWide(code);
    return translated(L"Server error ") + utf8ToWide(code.substr(prefix.size()));
}

}  // namespace app
