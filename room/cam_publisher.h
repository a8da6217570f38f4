// The publisher of the own camera: captures it, asks the service for a video
// token, opens a media connection of its own as the user's ":camera"
// participant, publishes one VP8 track of 320x240 and sends every captured
// frame on it; tells the service when the camera is live, paused or stopped,
// reconnects by itself at most three times a minute and keeps the latest
// frame for the preview. The my-camera window owns it and runs its watchdog
// every 100 ms. UI thread only, except where a member says otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/video/capture.h"
#include "media/video/picture.h"
#include "media/video/vp8.h"

namespace lk {
class Client;
}

namespace app {

class RoomSession;

// Publisher states.
enum class PubState : std::int32_t { Idle = 0, Starting = 1, Live = 2, Failed = 3 };

// What the publisher shares with the capture thread's frame path.
struct PubCore {
    std::mutex frameLock;  // guards the next three
    std::vector<std::uint8_t> latestFrame;  // I420 320x240
    std::uint32_t frameSerial = 0;
    std::shared_ptr<lk::Client> client;  // the client to send on while live
    std::atomic<bool> publishing{false};
    std::atomic<bool> keyFrameRequested{false};
    std::mutex encoderLock;  // held while encoding and sending
    cam::Vp8Encoder encoder;
    std::int64_t firstTimestamp = -1;  // capture ms of the first encoded frame
    std::int64_t lastKeyFrameMs = 0;   // steady-clock ms; 0: none yet
    std::uint32_t sentFrames = 0;

    // One captured frame (capture thread): kept for the preview, and encoded
    // and sent while publishing. `nowMs` is the steady clock.
    void publishFrame(const std::uint8_t* i420, std::int64_t captureMs, std::int64_t nowMs);
};

// Closes the client on the camera closer, so that the caller lets go of it at
// once and the program's exit can still wait for the close.
void closeClientInBackground(std::shared_ptr<lk::Client> client);

class CamPublisher {
public:
    // For the room's session (its requests, services and own id); not owned.
    explicit CamPublisher(RoomSession& room);
    // Late replies are dropped; a running camera is stopped as by stop(false)
    // without its log line.
    ~CamPublisher();
    CamPublisher(const CamPublisher&) = delete;
    CamPublisher& operator=(const CamPublisher&) = delete;

    // Starts the capture of that camera and the publication; nothing while
    // starting or live.
    void start(const std::wstring& deviceId);
    // Stops capture and publication and tells the service, with the paused
    // flag when pausing; nothing when idle.
    void stop(bool pause);
    // The periodic check (every 100 ms): capture failures and stalls,
    // scheduled reconnections and starts that take too long.
    void watchdog();

    PubState state() const;
    const std::string& lastError() const;
    bool isReconnecting() const;
    // The latest frame as 320x240 BGRA when its serial differs from
    // `serial`, which then takes the new one; false when there is none new.
    bool takePreview(cam::Picture& picture, std::uint32_t& serial);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace app
