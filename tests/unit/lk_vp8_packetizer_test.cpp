/*
 * Feeds frames of known size to the VP8 packetizer and inspects the payloads that come back. Each
 * payload is a 4-byte descriptor followed by a slice of the frame. One test checks sizes, start
 * flag and rejoined data; the other reads the picture id, which lives in the packetizer object and
 * so depends on the number of earlier fragment calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "media/lk/vp8_packetizer.h"

namespace {

rtc::binary frame(size_t n) {
    rtc::binary f(n);
    // The value repeats only every 256 bytes, so a wrong cut or swapped pieces show up in the
    // joined data.
    for (size_t i = 0; i < n; ++i) f[i] = static_cast<std::byte>(i * 7);
    return f;
}

std::shared_ptr<rtc::RtpPacketizationConfig> videoConfig() {
    return std::make_shared<rtc::RtpPacketizationConfig>(1234, "c", 96, 90000);
}

TEST(LkVp8Packetizer, FramesAreCutIntoEvenPiecesOfAtMost1100Bytes) {
    // 2500 bytes need three pieces; 2500 / 3 rounded up is 834, which leaves 832 for the last. An
    // empty frame still yields one payload, the bare descriptor.
    struct Case {
        size_t frameBytes;
        std::vector<size_t> pieces;
    } const cases[] = {
        {0, {0}}, {1, {1}}, {1100, {1100}}, {1101, {551, 550}}, {2200, {1100, 1100}}, {2500, {834, 834, 832}},
    };
    for (const Case& c : cases) {
        lk::Vp8Packetizer p(videoConfig());
        rtc::binary f = frame(c.frameBytes);
        std::vector<rtc::binary> out = p.fragment(f);
        ASSERT_EQ(out.size(), c.pieces.size()) << c.frameBytes;
        rtc::binary joined;
        for (size_t k = 0; k < out.size(); ++k) {
            ASSERT_EQ(out[k].size(), 4 + c.pieces[k]) << c.frameBytes << " piece " << k;
            // Bit 0x10 marks the start of the frame and may be set on the first piece only.
            EXPECT_EQ(out[k][0], std::byte{static_cast<uint8_t>(k == 0 ? 0x90 : 0x80)});
            EXPECT_EQ(out[k][1], std::byte{0x80});
            joined.insert(joined.end(), out[k].begin() + 4, out[k].end());
        }
        EXPECT_EQ(joined, f) << c.frameBytes;
    }
}

TEST(LkVp8Packetizer, PictureIdCountsFramesAndWrapsAt15Bits) {
    lk::Vp8Packetizer p(videoConfig());
    auto idOf = [](const rtc::binary& payload) {
        EXPECT_EQ(std::to_integer<int>(payload[2]) & 0x80, 0x80);
        return ((std::to_integer<int>(payload[2]) & 0x7F) << 8) | std::to_integer<int>(payload[3]);
    };
    std::vector<rtc::binary> first = p.fragment(frame(2500));
    for (const rtc::binary& payload : first) EXPECT_EQ(idOf(payload), 0);
    EXPECT_EQ(idOf(p.fragment(frame(10))[0]), 1);
    // Ids 0 and 1 are used up, so this loop takes 2 to 32766 and the next call gets the highest
    // 15-bit value.
    for (int i = 2; i < 32767; ++i) p.fragment({});
    EXPECT_EQ(idOf(p.fragment({})[0]), 32767);
    EXPECT_EQ(idOf(p.fragment({})[0]), 0);
    EXPECT_EQ(idOf(p.fragment({})[0]), 1);

    lk::Vp8Packetizer from100(videoConfig(), 100);
    EXPECT_EQ(idOf(from100.fragment(frame(10))[0]), 100);
    EXPECT_EQ(idOf(from100.fragment(frame(10))[0]), 101);
}

}  // namespace
