#include "room/camera_windows.h"

#include "room/room_session.h"

namespace app {

// The camera windows are not part of this build yet: opening one reports why
// it cannot open, and there is never a window to close or prune.

void openCamViewer(RoomSession& room, RoomCameras&, UserRecord user) {
    if (room.closed() || room.api().isOwn(user.id)) return;
    room.reportError(room.session().permissions.sendCamera ? "livekit-camera-token-unavailable"
                                                         : "camera-start-not-allowed");
}

void closeCameraWindows(RoomCameras& cameras) {
    cameras.camViewers.clear();
    cameras.myCamWindow.reset();
}

void pruneCameraViewers(RoomSession&, RoomCameras&) {}

}  // namespace app
