// The service's REST paths.
#pragma once

namespace app {

constexpr char kRoomLoginPath[] = "/api/v1/room/login";
// Followed by the percent-encoded session id (and "&after=" with the cursor).
constexpr char kRoomStatePath[] = "/api/v1/room/state?sessionId=";
constexpr char kRoomClearTextPath[] = "/api/v1/room/clear-text";
// Raw POST of a picture's bytes, the session id in the session header.
constexpr char kRoomImagePath[] = "/api/v1/room/image";
constexpr char kRoomUserActionPath[] = "/api/v1/room/user/action";
constexpr char kRoomStatusPath[] = "/api/v1/room/status";
constexpr char kRoomLeavePath[] = "/api/v1/room/leave";

}  // namespace app
