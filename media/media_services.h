// What the rest of the program calls of the voice, camera and media layer.
#pragma once

#include <atomic>
#include <string>

namespace app {

// The number of background closes of voice clients still running.
extern std::atomic<int> talkClosers;
// The number of background closes of camera clients still running.
extern std::atomic<int> cameraClosers;

// At exit: waits while cameraClosers is at least 1, every 50 ms, at most 3 s.
void waitCameraTeardown();

// At exit, after the message loop: waits at most 3 s for the background
// closes of voice clients, then for the camera's, then cleans up the media
// layer within 2 s. A close still running after that is abandoned.
void shutdownMedia();

class RoomSession;
struct JsonValue;

// A room event of type "cameraRequest" or "cameraRequestResult" for the
// camera windows of the room.
void onCameraEvent(RoomSession& room, const JsonValue& event);

// The camera probe: writes a text report on Media Foundation and the video
// devices to `outPath` (with `grab`, also a 4 s capture and a JPEG of the last
// frame). False when the report could not be written.
bool runCameraProbe(const std::wstring& outPath, bool grab);

}  // namespace app

namespace cam {

// The video conversion, VP8, JPEG and RTP tests; true when none failed.
bool runVideoSelfTests(const std::wstring& outPath);

}  // namespace cam
