/*
 * Turns a short error code into text to show the user. A fixed table pairs codes with English
 * texts; errorText looks a code up there and passes the text through translateText. Some cases are
 * handled apart from the table: a code with a resource string of its own, an empty code, codes
 * that begin with "http-", and unlisted codes, which are shown as they are. findRow decides which
 * row counts for a code, and knownErrorCodes relies on it too, so both agree on repeated codes.
 */
#include "core/errors.h"

#include "core/text.h"
#include "forms/lang/translate.h"

namespace app {
namespace {

// One row of the table. Both pointers refer to string literals, which live as long as the program,
// so rows can be handed out by address and codes as views without copying. The text is the English
// wording given to translateText, so editing it also changes what translateText receives.
struct ErrorRow {
    const char* code;
    const wchar_t* text;
};

// Looked up in order; the first equal code wins, so the later rows of a
// repeated code are never shown.
constexpr ErrorRow kErrorTable[] = {
    {"network-error", L"Cannot reach the server. Check your connection."},
    {"invalid-room-key", L"Invalid room key."},
    {"room-not-found", L"The room was not found."},
    {"room-expired", L"This room has expired."},
    {"room-locked", L"This room is locked."},
    {"invalid-room-password", L"Wrong room password."},
    {"room-capacity-reached", L"The room is full."},
    {"username-already-in-room", L"This name is already in the room."},
    {"invalid-username-character", L"The name contains an invalid character."},
    {"username-too-short", L"The name is too short."},
    {"username-too-long", L"The name is too long."},
    {"empty-username", L"Please enter a name."},
    {"invalid-avatar", L"Invalid avatar."},
    {"invalid-mode", L"Invalid login mode."},
    {"invalid-client-id", L"Invalid client id."},
    {"user-banned-from-room", L"You are banned from this room."},
    {"ip-banned-from-room", L"You are banned from this room."},
    {"client-banned-from-room", L"You are banned from this room."},
    {"registered-account-required", L"This name is registered. Log in as a member with its password."},
    {"registered-required", L"This room accepts registered users only."},
    {"member-required", L"This room accepts members only."},
    {"guest-password-not-allowed", L"Guests cannot use a password."},
    {"machine-lock-requires-account", L"This account is locked to a device."},
    {"machine-locked-to-another-device", L"This account is locked to another device."},
    {"room-session-expired", L"The session has expired."},
    {"text-sending-disabled", L"Text sending is disabled."},
    {"public-message-not-allowed", L"You are not allowed to write in the public chat."},
    {"private-messages-disabled", L"Private messages are disabled."},
    {"recipient-not-in-room", L"The user is not in the room."},
    {"invalid-message", L"Invalid message."},
    {"master-authentication-failed", L"Wrong master password."},
    {"role-account-limit-reached", L"The account limit for this role was reached."},
    {"clear-text-not-allowed", L"You are not allowed to clear the text."},
    {"invalid-room-status", L"Invalid status."},
    {"wrong-password", L"Wrong password."},
    {"invalid-password", L"Invalid password."},
    {"password-required", L"Please enter the password."},
    {"password-mismatch", L"The passwords do not match."},
    {"account-not-found", L"Account not found."},
    {"account-exists", L"This name is already registered."},
    {"room-list-unavailable", L"The room list is unavailable."},
    {"room-state-unavailable", L"The room is unavailable."},
    {"user-action-not-allowed", L"You are not allowed to do this."},
    {"unban-not-allowed", L"You are not allowed to lift this ban."},
    {"invalid-user-action", L"Invalid action."},
    {"invalid-duration", L"Invalid duration."},
    {"invalid-warning", L"The warning is not valid."},
    {"target-not-found-or-protected", L"The user was not found or is protected."},
    {"higher-role-protected", L"You cannot do this to a user with a higher role."},
    {"master-user-protected", L"This user is protected."},
    {"broadcast-not-allowed", L"You are not allowed to broadcast."},
    {"warning-not-allowed", L"You are not allowed to send warnings."},
    {"invalid-warning-message", L"Invalid warning message."},
    {"no-admin-recipients", L"No administrators are in the room."},
    {"active-user-not-found", L"The user is no longer in the room."},
    {"member-password-required", L"Please enter the member password."},
    {"root-credentials-or-room-grant-invalid", L"The login details or the room grant are not valid."},
    {"invalid-name-credentials", L"The name or its password is wrong."},
    {"invalid-member-credentials", L"The member name or its password is wrong."},
    {"invalid-name-code", L"The account code is incorrect."},
    {"name-code-required", L"Account Code is required."},
    {"too-many-password-attempts", L"Too many attempts. Please try again in 15 minutes."},
    {"registered-passwords-mismatch", L"The passwords of the registered name do not match."},
    {"image-sending-disabled", L"Sending pictures is disabled in this room."},
    {"voice-moderator-required", L"You are not allowed to manage the microphone."},
    {"invalid-voice-action", L"Invalid action."},
    {"microphone-occupied", L"The microphone is occupied."},
    {"livekit-recovery-pending", L"The voice service is restarting. Try again shortly."},
    {"livekit-not-configured", L"The voice service is not available on this server."},
    {"voice-not-connected", L"The voice connection is not ready yet. Try again in a moment."},
    {"voice-not-allowed", L"You are not allowed to talk in this room."},
    {"no-microphone", L"No microphone was found."},
    {"microphone-open-failed", L"Cannot open the microphone."},
    {"microphone-lost", L"The microphone stopped working."},
    {"voice-publish-failed", L"Could not start sending your voice."},
    {"voice-publish-permission-timeout", L"The server did not allow talking in time. Try again."},
    {"voice-token-unavailable", L"The voice service is not available."},
    {"message-too-long", L"The message is too long (max 300 characters)."},
    {"camera-start-not-allowed", L"You are not allowed to use the webcam in this room."},
    {"camera-not-allowed", L"You are not allowed to use the webcam in this room."},
    {"camera-access-denied", L"Access to the camera was denied."},
    {"camera-busy", L"The camera is being used by another program."},
    {"camera-disconnected", L"The camera was disconnected."},
    {"camera-unsupported", L"Camera capture is not supported on this system."},
    {"camera-open-failed", L"Cannot open the camera."},
    {"camera-not-found", L"No webcam found"},
    {"camera-no-format", L"The camera does not offer a usable video format."},
    {"camera-publish-failed", L"Could not send your webcam."},
    {"camera-no-video", L"No video was received from the webcam."},
    {"livekit-not-ready", L"The video service is not ready yet. Try again in a moment."},
    {"livekit-camera-token-unavailable", L"The video service is not available."},
    {"livekit-camera-stop-failed", L"Could not stop the webcam."},
    {"camera-not-running", L"The webcam is not running."},
    {"camera-request-already-pending", L"A request for this webcam is already pending."},
    {"target-camera-not-allowed", L"This user is not allowed to use the webcam."},
    {"camera-request-target-not-in-room", L"The user is not in the room."},
    {"camera-request-expired-or-not-found", L"The webcam request has expired."},
    {"camera-request-responder-mismatch", L"You cannot answer this request."},
    {"camera-requester-left-room", L"The user who asked for your webcam has left the room."},
    {"camera-request-already-handled", L"This request was already answered."},
    {"invalid-camera-response", L"The webcam answer is not valid."},
    {"invalid-camera-snapshot", L"The picture could not be sent."},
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
    {"account-role-management-not-allowed", L"You are not allowed to manage accounts of this type."},
    {"account-permission-delegation-not-allowed", L"You cannot grant permissions you do not have."},
    {"adding-master-not-allowed", L"Adding master accounts is not allowed."},
    {"master-account-protected", L"This account is protected."},
    {"invalid-username", L"Invalid username."},
    {"invalid-account-role", L"Invalid account type."},
    {"invalid-account-flags", L"Invalid permissions."},
    {"invalid-account-password", L"Invalid password."},
    {"device-ban-not-allowed", L"You are not allowed to ban machines or IP addresses."},
    {"invalid-ip-address", L"Invalid IP address."},
    {"invalid-ban-kind", L"Invalid ban type."},
    {"primary-master-only", L"Only the primary master can change this setting."},
    {"room-settings-not-allowed", L"You are not allowed to change the room settings."},
    {"room-lock-password-required", L"Enter a password for the room."},
    {"invalid-room-color", L"Invalid room color."},
    {"invalid-room-capacity", L"Invalid room capacity."},
    {"invalid-talking-duration", L"Invalid talking duration."},
    {"invalid-room-lock-mode", L"Invalid room lock mode."},
    {"invalid-title", L"Enter the room title."},
    {"clear-login-history-not-allowed", L"Only the primary master can clear the log history."},
    {"invalid-current-password", L"The current password is wrong."},
    {"new-password-too-short", L"The new password is too short."},
    {"password-confirmation-mismatch", L"The new password and its confirmation differ."},
    {"invalid-password-fields", L"The password fields are not valid."},
    {"password-too-long", L"The password is too long."},
    {"invalid-password-character", L"The password contains a character that is not allowed."},
    {"password-change-failed", L"The password could not be changed."},
    {"own-profile-only", L"You can only change your own profile."},
    {"user-not-in-room", L"The user is not in the room."},
    {"invalid-profile", L"Invalid profile."},
    {"invalid-profile-field", L"One of the profile fields is invalid."},
    {"invalid-profile-style", L"Invalid name style."},
    {"invalid-profile-social", L"One of the social links is invalid."},
    {"profile-too-long", L"The profile is too long."},
    {"invalid-profile-character", L"The profile contains an invalid character."},
    {"profile-save-failed", L"The profile could not be saved."},
    {"premium-profile-feature-required", L"This feature is for premium accounts only."},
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
    {"error-loading-photos", L"The photos could not be loaded."},
    {"private-message-rejected", L"This user does not accept private messages."},
    {"invalid-vote-packet", L"The vote is not valid."},
    {"vote-not-allowed", L"You are not allowed to start a vote."},
    {"vote-sender-mismatch", L"This vote belongs to another user."},
    {"invalid-vote-question", L"The question is invalid (5 characters at least)."},
    {"vote-not-active", L"There is no vote running."},
    {"vote-question-mismatch", L"This answer is for another question."},
};

// This code also has a table row. errorText answers before reaching it, but the row keeps the code
// in the list of knownErrorCodes.
constexpr char kPrivateMessageRejected[] = "private-message-rejected";
// Shown instead of the table row of "private-message-rejected".
constexpr char kPrivateMessagesRefusedKey[] = "UnitMain_rsNOPVT";
constexpr char kHttpPrefix[] = "http-";

// Walks the table from the top and returns the address of the first row with this code, or null
// when there is none. The address matters as much as the content: knownErrorCodes compares it to
// tell the first row of a code from its repeats. Row order decides the result only where a code
// occurs twice: for "invalid-current-password" the row with "Wrong password." comes first and
// hides the one with "The current password is wrong."
const ErrorRow* findRow(std::string_view code) {
    for (const ErrorRow& row : kErrorTable) {
        // The view is compared with the whole literal, length included and case respected: neither
        // "camera" nor "Camera-Busy" finds "camera-busy".
        if (code == row.code) return &row;
    }
    return nullptr;
}

}  // namespace

// Tries its cases in a fixed order, and the first that fits returns: the refused private message,
// the empty code, the table, the "http-" prefix, then the bare code. The private message case has
// to stay ahead of the table, since that code has a row there which would otherwise win. The
// result is a string of its own, so the caller's code need not outlive the call.
std::wstring errorText(std::string_view code) {
    // The text comes from a resource string found by key, not from English wording put through
    // translateText as with the table rows.
    if (code == kPrivateMessageRejected) return resourceString(kPrivateMessagesRefusedKey);
    // Without this line an empty code would match no row and no prefix and come back as an empty
    // text, leaving a message box blank.
    if (code.empty()) return translateText(L"Unknown error");
    // The table precedes the prefix test, so a row added for one "http-" code would replace the
    // general server error for that code alone.
    if (const ErrorRow* row = findRow(code)) return translateText(row->text);
    const std::string_view prefix = kHttpPrefix;
    // substr clips at the end of the view, so a code shorter than the prefix does not throw:
    // "http" differs from "http-" and is returned unchanged. An unlisted code such as
    // "some-new-code" also leaves here, untranslated, so the user still sees something.
    if (code.substr(0, prefix.size()) != prefix) return utf8ToWide(code);
    // For "http-503" the prefix is cut off and "503" is appended to the translated words. The test
    // above guarantees at least five characters, so substr cannot start past the end; a bare
    // "http-" leaves nothing to append. The blank after "error" is part of the text passed to
    // translateText and separates the words from the rest, so a translation has to keep it.
    return translateText(L"Server error ") + utf8ToWide(code.substr(prefix.size()));
}

// Lists each code of the table once, in table order. The views point at the literals of the table,
// so they stay valid after the call, while the vector belongs to the caller. Codes that errorText
// handles without a row, such as the empty one, are not in the list.
std::vector<std::string_view> knownErrorCodes() {
    std::vector<std::string_view> codes;
    for (const ErrorRow& row : kErrorTable) {
        // A row is taken only if the search for its own code ends at that same row. The second
        // "own-profile-only" row finds the first one, the addresses differ, and it is left out.
        // With one search per row the work grows with the square of the row count.
        if (findRow(row.code) == &row) codes.push_back(row.code);
    }
    return codes;
}

}  // namespace app
