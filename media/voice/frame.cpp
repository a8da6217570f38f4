/*
 * Joins the clean-up chain to the Opus encoder, with one packet buffer reused for every frame.
 */
#include "media/voice/frame.h"

namespace voice {

bool FrameEncoder::open() {
    dsp_ = DspState();
    return encoder_.open();
}

int FrameEncoder::encodeFrame(std::int16_t* frame, int gainPercent, int storedLevel,
                              const PacketHandler& onPacket) {
    const int level = processFrame(dsp_, frame, gainPercent, storedLevel);
    const int length = encoder_.encode(frame, static_cast<int>(kFrameSamples), packet_.data(),
                                       static_cast<int>(packet_.size()));
    if (length >= 1 && onPacket) {
        // The pointer leads into packet_, which the next frame overwrites, so a handler that keeps
        // the data must copy it.
        onPacket(packet_.data(), static_cast<unsigned>(length), static_cast<unsigned>(kFrameSamples));
    }
    return level;
}

}  // namespace voice
