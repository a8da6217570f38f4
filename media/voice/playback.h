// The voices of the room: received Opus packets go into one reorder buffer
// and decoder per speaker, and a thread of its own mixes them, applies the
// user's volume and mute and plays the result on a wave device (in voice test
// mode: at the same pace into the optional ZUNA_VOICE_DUMP file).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace voice {

class Playback {
public:
    Playback();
    // Stops the playback.
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Starts the playback thread on wave device `device` (negative: the
    // default device); always true. A device that cannot be opened is tried
    // again every 2 s. When already running nothing changes. UI thread.
    bool start(int device);
    // Stops and joins the playback thread, then removes every speaker. Does
    // nothing when not running. Any thread.
    void stop();
    // One received Opus payload of the speaker `speakerKey` with its RTP
    // sequence number; empty payloads and payloads over 1500 bytes are
    // ignored. Any thread (the media library's).
    void push(const std::string& speakerKey, std::uint16_t seq, const std::uint8_t* data,
              std::uint32_t length);

    std::atomic<bool> muted{false};
    // The output volume in percent (0..200).
    std::atomic<std::int32_t> volumePercent{100};

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace voice
