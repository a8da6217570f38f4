// A sender of the moving test picture for the viewer's tests: 320x240 VP8
// frames cut into RTP packets as a sender's packetizer does (payload type 96,
// a one-byte descriptor with the start bit on a frame's first piece, the
// marker on its last).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "media/video/picture.h"
#include "media/video/test_pattern.h"
#include "media/video/vp8.h"

namespace testvideo {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A 64-byte key frame whose header declares width x height, zeros after it.
inline Bytes keyFrameDeclaring(int width, int height) {
    Bytes frame(64, 0);
    const unsigned firstPartition = 54;
    frame[0] = static_cast<std::uint8_t>(0x10 | (firstPartition & 7) << 5);  // key frame, version 0, shown
    frame[1] = static_cast<std::uint8_t>(firstPartition >> 3);
    frame[2] = static_cast<std::uint8_t>(firstPartition >> 11);
    frame[3] = 0x9D;
    frame[4] = 0x01;
    frame[5] = 0x2A;
    frame[6] = static_cast<std::uint8_t>(width);
    frame[7] = static_cast<std::uint8_t>(width >> 8);
    frame[8] = static_cast<std::uint8_t>(height);
    frame[9] = static_cast<std::uint8_t>(height >> 8);
    return frame;
}

// The RTP packets of one encoded frame, pieces of at most `piece` bytes.
inline std::vector<Bytes> packetize(const Bytes& frame, std::uint16_t& seq, std::uint32_t timestamp,
                                    std::size_t piece) {
    std::vector<Bytes> packets;
    for (std::size_t at = 0; at < frame.size(); at += piece) {
        const std::size_t size = std::min(piece, frame.size() - at);
        const bool last = at + size == frame.size();
        Bytes p = {0x80, static_cast<std::uint8_t>((last ? 0x80 : 0) | 96), static_cast<std::uint8_t>(seq >> 8),
                   static_cast<std::uint8_t>(seq), static_cast<std::uint8_t>(timestamp >> 24),
                   static_cast<std::uint8_t>(timestamp >> 16), static_cast<std::uint8_t>(timestamp >> 8),
                   static_cast<std::uint8_t>(timestamp), 0x11, 0x22, 0x33, 0x44,
                   static_cast<std::uint8_t>(at == 0 ? 0x10 : 0x00)};
        p.insert(p.end(), frame.begin() + at, frame.begin() + at + size);
        packets.push_back(std::move(p));
        ++seq;
    }
    return packets;
}

// The moving test picture, one frame a call, as RTP packets.
class Stream {
public:
    explicit Stream(std::size_t piece = 400) : piece_(piece) {
        EXPECT_TRUE(encoder_.open(kWidth, kHeight, 15, 300));
    }
    // The next frame's packets; a key frame when asked.
    std::vector<Bytes> next(bool key = false) {
        Bytes i420(cam::i420Bytes(kWidth, kHeight));
        cam::makeTestPattern(i420.data(), kWidth, kHeight, frame_ * 7);
        Bytes out;
        bool isKey = false;
        EXPECT_TRUE(encoder_.encode(i420.data(), i420.size(), key, frame_ * 66, out, isKey));
        return packetize(out, seq_, 90000 + 6000 * frame_++, piece_);
    }

private:
    cam::Vp8Encoder encoder_;
    std::size_t piece_;
    std::uint16_t seq_ = 1000;
    std::uint32_t frame_ = 0;
};

}  // namespace testvideo
