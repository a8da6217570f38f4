#include "media/media_services.h"

#include "media/lk/client.h"
#include "media/voice/log.h"

// The media closers and the exit wait for
// them are here; the camera probe is in camera_probe_win.cpp and the video
// self-tests in video_selftest_win.cpp.

namespace app {

namespace {
constexpr std::uint32_t kCleanupMs = 2000;
}  // namespace

Closer& voiceCloser() {
    static Closer closer;
    return closer;
}

Closer& cameraCloser() {
    static Closer closer;
    return closer;
}

void shutdownMedia() {
    if (!voiceCloser().shutdown(Closer::kExitDeadline)) voiceLog("exit: a voice close still runs");
    if (!cameraCloser().shutdown(Closer::kExitDeadline)) camLog("exit: a camera close still runs");
    lk::cleanup(kCleanupMs);
}

}  // namespace app
