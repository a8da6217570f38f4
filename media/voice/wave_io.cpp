#include "media/voice/wave_io.h"

#include "media/voice/capture.h"

namespace voice {

namespace {
// The MMRESULT values of a device that does not exist and of a missing driver.
constexpr unsigned kBadDeviceId = 2;
constexpr unsigned kNoDriver = 6;
}  // namespace

const char* captureOpenError(unsigned result) {
    return result == kBadDeviceId || result == kNoDriver ? kNoMicrophone : kMicrophoneOpenFailed;
}

#ifndef _WIN32
void raiseThreadPriority(ThreadPriority) {}

void recordWaveIn(int, const WaveInHooks& hooks) {
    hooks.failed(captureOpenError(kNoDriver));
}

WaveOutResult playWaveOut(int, const WaveOutHooks&) {
    return WaveOutResult::OpenFailed;
}
#endif

}  // namespace voice
