// The identity of the logged-in user in one room: what a successful room
// login gives and every room request carries. A value record, copied freely.
#pragma once

#include <cstdint>
#include <string>

namespace app {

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

}  // namespace app
