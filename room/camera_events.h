// The room events of the camera requests between users: "cameraRequest" to
// a camera's owner and "cameraRequestResult" to the user who asked to watch.
// The session's dispatch calls onCameraEvent; it reaches the camera windows
// through the session's hooks cameraViewRequested and cameraRequestResult.
#pragma once

namespace app {

class RoomSession;
struct JsonValue;

// Ignores (and logs) an event not addressed to the own user or sent by the
// own user; logs the others and hands a request ("requested") with the
// requester's name, or a result of any action, to the room's hooks.
void onCameraEvent(RoomSession& room, const JsonValue& event);

}  // namespace app
