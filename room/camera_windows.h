// The camera windows of a room window: the own camera and the viewers of
// other users' cameras, and what the room window calls of them.
#pragma once

#include "core/session.h"
#include "forms/base/form.h"

namespace app {

struct RoomWindow;

// The own-camera window (form TFRMMYCAM).
struct MyCamWindow : vcl::Form {};

// One camera viewer window (form TFRMVIEWCAM).
struct ViewCamWindow : vcl::Form {};

// Opens the own-camera window or brings the open one forward; nothing while
// the room window is closing; without the camera permission an error line.
void openMyCamWindow(RoomWindow& room);
// Opens a viewer of that user's camera or brings the open one forward;
// nothing while the room window is closing or for the own user.
void openCamViewer(RoomWindow& room, UserRecord user);
// Deletes the own-camera window and every viewer of the room window.
void closeCameraWindows(RoomWindow& room);
// Drops the viewers whose user left or whose window closed; every room tick.
void pruneCameraViewers(RoomWindow& room);

}  // namespace app
