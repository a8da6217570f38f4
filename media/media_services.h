// What the rest of the program calls of the voice, camera and media layer.
#pragma once

#include <string>

#include "core/closer.h"

namespace app {

// The background closes of voice connections and their playback.
Closer& voiceCloser();
// The background closes of camera clients.
Closer& cameraCloser();

// At exit, after the message loop: waits at most 3 s for the voice closer,
// then for the camera closer, then cleans up the media layer within 2 s. A
// close still running after that is abandoned, and the voice log says so.
void shutdownMedia();

// The camera probe: writes a text report on Media Foundation and the video
// devices to `outPath` (with `grab`, also a 4 s capture and a JPEG of the last
// frame). False when the report could not be written.
bool runCameraProbe(const std::wstring& outPath, bool grab);

}  // namespace app

namespace cam {

// The video checks (conversions, VP8, RTP depacketizer, JPEG) with their
// report at `outPath`; true when the report was written and none failed.
bool runVideoSelfTests(const std::wstring& outPath);

}  // namespace cam
