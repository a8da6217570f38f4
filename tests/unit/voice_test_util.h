// Real Opus packets and a frequency estimate for the voice tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/voice/dsp.h"
#include "media/voice/opus.h"

namespace voicetest {

using Packet = std::vector<std::uint8_t>;

// `frames` Opus packets of a tone at `hz` (0: silence) of amplitude 8000 times
// `scale`, from one encoder.
inline std::vector<Packet> tonePackets(double hz, int frames, int scale = 1) {
    voice::Encoder encoder;
    EXPECT_TRUE(encoder.open());
    voice::ToneSource tone(hz);
    std::vector<Packet> packets;
    for (int i = 0; i < frames; ++i) {
        std::int16_t frame[voice::kFrameSamples];
        tone.fill(frame);
        for (std::int16_t& v : frame) v = static_cast<std::int16_t>(v * scale);
        Packet p(voice::kMaxPacketBytes);
        const int n = encoder.encode(frame, static_cast<int>(voice::kFrameSamples), p.data(),
                                     static_cast<int>(p.size()));
        EXPECT_GT(n, 0);
        p.resize(n > 0 ? n : 0);
        packets.push_back(p);
    }
    return packets;
}

// The frequency of a signal from its rising zero crossings.
inline double frequencyOf(const std::vector<std::int16_t>& samples) {
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
    }
    return crossings * double(voice::kSampleRate) / samples.size();
}

}  // namespace voicetest
