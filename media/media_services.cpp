#include "media/media_services.h"

#include <chrono>
#include <thread>

#include "media/lk/client.h"

// The camera and video code is not part of this build yet: both checks report
// failure rather than a result they did not measure, and camera events change
// nothing. The exit wait for the media clients' background closes is here.

namespace app {

std::atomic<int> talkClosers{0};
std::atomic<int> cameraClosers{0};

namespace {
constexpr int kCloserPolls = 60;
constexpr auto kCloserPoll = std::chrono::milliseconds(50);
constexpr std::uint32_t kCleanupMs = 2000;

void waitWhileClosing(const std::atomic<int>& closers) {
    for (int i = 0; i < kCloserPolls && closers.load() >= 1; ++i) std::this_thread::sleep_for(kCloserPoll);
}
}  // namespace

void waitCameraTeardown() {
    waitWhileClosing(cameraClosers);
}

void shutdownMedia() {
    waitWhileClosing(talkClosers);
    waitCameraTeardown();
    lk::cleanup(kCleanupMs);
}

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
