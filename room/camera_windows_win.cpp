#include "room/camera_windows.h"

#include "room/room_window.h"

namespace app {

// The camera windows are not part of this build yet: opening one reports why
// it cannot open, and there is never a window to close or prune.

void openMyCamWindow(RoomWindow& room) {
    if (room.closed) return;
    room.reportError(room.session.permissions.sendCamera ? "livekit-camera-token-unavailable"
                                                         : "camera-start-not-allowed");
}

void openCamViewer(RoomWindow& room, UserRecord user) {
    if (room.closed || room.api.isOwn(user.id)) return;
    room.reportError(room.session.permissions.sendCamera ? "livekit-camera-token-unavailable"
                                                         : "camera-start-not-allowed");
}

void closeCameraWindows(RoomWindow& room) {
    room.camViewers.clear();
    room.myCamWindow.reset();
}

void pruneCameraViewers(RoomWindow&) {}

}  // namespace app
