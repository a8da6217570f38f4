// The camera windows of a room window: the own camera and the viewers of
// other users' cameras, and what the room window calls of them.
#pragma once

#include <memory>
#include <vector>

#include "core/session.h"
#include "forms/base/form.h"
#include "room/my_cam_window.h"
#include "room/view_cam_window.h"

namespace lk {
class Client;
}

namespace app {

// The camera windows of one room window and the media clients they use.
struct RoomCameras {
    std::unique_ptr<MyCamWindow> myCamWindow;
    std::vector<std::unique_ptr<ViewCamWindow>> camViewers;  // oldest first
    std::vector<std::shared_ptr<lk::Client>> camClients;
};

// Deletes the own-camera window and every viewer of the room window.
void closeCameraWindows(RoomCameras& cameras);

}  // namespace app
