// The microphone of a talking user: a thread of its own records 20 ms frames
// (or, in voice test mode, makes the test tone), cleans them up, encodes them
// with Opus and hands every packet to a callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "media/voice/frame.h"

namespace voice {

// The capture's error codes besides kOpusEncoderError.
constexpr const char* kNoMicrophone = "no-microphone";
constexpr const char* kMicrophoneOpenFailed = "microphone-open-failed";
constexpr const char* kMicrophoneLost = "microphone-lost";

class Capture {
public:
    Capture();
    // Stops the capture.
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Starts the capture thread on wave device `device` (negative: the
    // default device) with `onPacket` called on that thread for every packet.
    // True while the capture runs: a device that fails to open within 1.5 s
    // gives false with lastError() set; a running capture stays as it is.
    // UI thread.
    bool start(PacketHandler onPacket, int device);
    // Stops and joins the capture thread and drops the callback; the error
    // code stays. Safe when not running.
    void stop();
    // The last error code; empty while nothing failed.
    std::string lastError() const;

    // The user's gain in percent (0..400), read once per frame.
    std::atomic<std::int32_t> gainPercent{100};
    // The input level meter (0..100), written after every frame.
    std::atomic<std::int32_t> level{0};

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace voice
