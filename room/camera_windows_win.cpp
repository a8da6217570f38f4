#include "room/camera_windows.h"

#include "room/room_session.h"

namespace app {

// The own-camera window is not part of this build yet: opening it reports why
// it cannot open.

void openMyCamWindow(RoomSession& room, RoomCameras&) {
    if (room.closed()) return;
    room.reportError(room.session().permissions.sendCamera ? "livekit-camera-token-unavailable"
                                                         : "camera-start-not-allowed");
}

void closeCameraWindows(RoomCameras& cameras) {
    cameras.camViewers.clear();
    cameras.myCamWindow.reset();
}

}  // namespace app
