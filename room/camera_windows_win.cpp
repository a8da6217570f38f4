/*
 * Tears down the camera windows, the viewers before the own camera.
 */
#include "room/camera_windows.h"

namespace app {

void closeCameraWindows(RoomCameras& cameras) {
    cameras.camViewers.clear();
    cameras.myCamWindow.reset();
}

}  // namespace app
