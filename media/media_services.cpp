#include "media/media_services.h"

// The camera and video code is not part of this build yet: both checks report
// failure rather than a result they did not measure, and camera events change
// nothing.

namespace app {

bool runCameraProbe(const std::wstring&, bool) {
    return false;
}

void onCameraEvent(RoomSession&, const JsonValue&) {}

}  // namespace app

namespace cam {

bool runVideoSelfTests(const std::wstring&) {
    return false;
}

}  // namespace cam
