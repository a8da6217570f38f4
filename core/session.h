// The identity of the logged-in user in one room (what a successful room
// login gives and every room request carries) and of each user the room
// lists. Value records, copied freely.
#pragma once

#include <cstdint>
#include <string>

namespace app {

struct JsonValue;

// Avatar indexes of the room run 0..54.
constexpr int kMaxRoomAvatar = 54;
// Role codes the service may send in place of the role's rank.
constexpr int kMaxRoleCode = 6;

// The rights of a session.
struct Permissions {
    bool sendText = true;
    bool sendPrivate = true;
    bool sendVoice = true;
    bool sendPublic = true;
    bool clearText = false;
    bool sendPhoto = false;
    bool manageRoom = false;
    bool sendCamera = true;
};

// Texts are UTF-8 unless wide.
struct Session {
    std::string sessionId;
    std::string roomKey;
    std::string username;
    std::string role;
    std::string roomSecret;
    std::string nameSecret;
    std::string clientId;
    std::int32_t roomId = 0;
    std::int32_t avatar = 0;
    std::uint32_t color = 0;  // 0x00BBGGRR
    Permissions permissions;
    std::wstring roomDisplayName;
    std::int32_t loginMode = 0;
    std::string identityKind;
};

// One user of the room as the room state lists it. Texts are UTF-8 unless
// wide.
struct UserRecord {
    std::string id;  // the user's session id
    std::string username;
    std::string role;
    std::wstring displayName;
    std::int32_t avatar = 0;  // 0..54
    std::int32_t status = 0;
    std::int32_t roleRank = 0;
    std::uint32_t color = 0;  // 0x00BBGGRR
    bool sendText = true;
    bool sendVoice = true;
    bool sendPrivate = true;
    bool cameraPublishing = false;
    bool sourceFlag2 = false;  // the second flag character is '2'
    std::string identityKind;
    std::string sourceFlags;
    std::string profilePhotoUrl;
    std::int32_t nameStyle = 0;
    std::wstring profileMood;
};

// The permission flags of a "permissions" object: the send flags are true
// unless present and not true, the other three true only when true.
void readPermissions(const JsonValue& permissions, Permissions& out);

// Reads one user element of the room state (or a user object of an event).
// Never fails: a missing member leaves the record's default.
UserRecord parseUserRecord(const JsonValue& element);

// An avatar number truncated and clamped to 0..54.
std::int32_t roomAvatar(double number);

}  // namespace app
