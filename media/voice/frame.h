// A talking user's frames from samples to Opus packets: the clean-up chain
// and the encoder, as the capture thread runs them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "media/voice/dsp.h"
#include "media/voice/opus.h"

namespace voice {

// One encoded voice packet (data, length, samples), on the capture thread.
using PacketHandler = std::function<void(const std::uint8_t* data, unsigned length, unsigned samples)>;

// The capture's error code when the encoder cannot be made.
constexpr const char* kOpusEncoderError = "opus-encoder";

class FrameEncoder {
public:
    // Resets the chain's state and creates the encoder; false when the
    // encoder cannot be made.
    bool open();
    void close() { encoder_.close(); }
    // Processes kFrameSamples samples in place and encodes them; a packet of
    // at least one byte goes to `onPacket` (when set), a failed encode is
    // dropped. Returns the level meter's new value given the stored one.
    int encodeFrame(std::int16_t* frame, int gainPercent, int storedLevel, const PacketHandler& onPacket);

private:
    DspState dsp_;
    Encoder encoder_;
    std::array<std::uint8_t, kMaxPacketBytes> packet_{};
};

}  // namespace voice
