/*
 * Feeds hand-built RTP packets to the VP8 depacketizer and checks what each call gives back:
 * finished frames, sequence numbers to ask for again, and key frame requests. `rtp` writes a
 * packet and `Feed` passes it on with a time chosen by the test, so timeouts are exact and need no
 * waiting. State builds up inside one `Feed`, which makes the order of pushes and ticks part of
 * each test. The descriptor parser and the NACK builder are tested by themselves, the latter also
 * by reading its packets back with the RTCP parser.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/rtc/rtp/rtcp.h"
#include "media/video/depacketizer.h"
#include "media/video/nack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Output = cam::Vp8Depacketizer::Output;

constexpr std::uint32_t kSsrc = 0x11223344;

// One RTP packet of a VP8 stream as the sender's packetizer writes it: a
// 4-byte descriptor (start bit on a frame's first packet), then `body`.
Bytes rtp(std::uint16_t seq, std::uint32_t timestamp, bool start, bool marker, const Bytes& body,
          std::uint32_t ssrc = kSsrc) {
    // 12 bytes of RTP header and 4 of VP8 descriptor come before the body.
    Bytes p(16 + body.size());
    // The first word holds version 2, the marker bit, payload type 96 and the sequence number. The
    // two descriptor words differ only in the start bit, 0x10 of the first byte; both carry a
    // 15-bit picture id.
    const std::uint32_t words[] = {0x80000000u | (marker ? 0x800000u : 0) | (96u << 16) | seq, timestamp,
                                   ssrc, (start ? 0x90808007u : 0x80808007u)};
    // Writes each word with its highest byte first, the network order, whatever the byte order of
    // the machine.
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) p[4 * w + b] = static_cast<std::uint8_t>(words[w] >> (24 - 8 * b));
    std::copy(body.begin(), body.end(), p.begin() + 16);
    return p;
}

// Bodies whose first byte marks a key frame (bit 0 clear) or a delta frame.
const Bytes kKey = {0x10, 0xAA};
const Bytes kDelta = {0x11, 0xBB};

// Each call starts from an empty `Output`, so a test sees only what that one packet or tick
// produced. Times are in milliseconds.
struct Feed {
    cam::Vp8Depacketizer d;
    Output push(const Bytes& packet, std::int64_t now) {
        Output out;
        d.push(packet.data(), packet.size(), now, out);
        return out;
    }
    Output tick(std::int64_t now) {
        Output out;
        d.tick(now, out);
        return out;
    }
    // A frame of one packet at `seq`.
    Output frame(std::uint16_t seq, const Bytes& body, std::int64_t now) {
        // The timestamp follows from the sequence number, so frames with different numbers get
        // different timestamps. Start and marker are both set, which makes the packet a whole
        // frame.
        return push(rtp(seq, seq * 100u, true, true, body), now);
    }
};

// `start` is true only for the start bit together with partition 0, so 0x11 does not count. The
// longest descriptor has 1 byte, 1 for the extension flags, 2 for the picture id, 1 for TL0PICIDX
// and 1 shared by TID and KEYIDX, 6 in all. At least one payload byte must follow, or the packet
// is invalid.
TEST(VideoDescriptor, ReadsEveryFieldLength) {
    struct Case {
        const char* label;
        Bytes payload;
        bool valid;
        std::size_t length;
        bool start;
    } const cases[] = {
        {"no extension, start", {0x10, 1}, true, 1, true},
        {"no extension, middle", {0x00, 1}, true, 1, false},
        {"start of partition 1", {0x11, 1}, true, 1, false},
        {"start, non-reference", {0x30, 1}, true, 1, true},
        {"15-bit picture id", {0x90, 0x80, 0x80, 0x01, 1}, true, 4, true},
        {"7-bit picture id", {0x80, 0x80, 0x05, 1}, true, 3, false},
        {"TL0PICIDX", {0x90, 0x40, 0x00, 1}, true, 3, true},
        {"TID", {0x90, 0x20, 0x00, 1}, true, 3, true},
        {"KEYIDX", {0x90, 0x10, 0x00, 1}, true, 3, true},
        {"TID and KEYIDX share a byte", {0x90, 0x30, 0x00, 1}, true, 3, true},
        {"everything", {0x90, 0xF0, 0x80, 0x01, 0x02, 0x03, 1}, true, 6, true},
        {"one byte", {0x10}, false, 0, false},
        {"picture id cut off", {0x90, 0x80}, false, 0, false},
        {"descriptor fills the payload", {0x90, 0x80, 0x80, 0x01}, false, 0, false},
        {"extension byte fills the payload", {0x90, 0x00}, false, 0, false},
        {"15-bit id over a 3-byte payload", {0x90, 0x80, 0x80}, false, 0, false},
    };
    for (const Case& c : cases) {
        std::size_t length = 0;
        bool start = false;
        ASSERT_EQ(cam::parseVp8Descriptor(c.payload.data(), c.payload.size(), length, start), c.valid)
            << c.label;
        // The outputs of a failed parse are not looked at; the tests promise nothing about them.
        if (!c.valid) continue;
        EXPECT_EQ(length, c.length) << c.label;
        EXPECT_EQ(start, c.start) << c.label;
    }
}

TEST(VideoDepacketizer, WhatIsNotAVp8PacketLeavesTheStateAlone) {
    Feed f;
    ASSERT_TRUE(f.frame(10, kKey, 1000).frames.size() == 1);
    // Leaves a frame open with one stored packet, so that a wrongly accepted packet would show in
    // the count or as a finished frame.
    f.push(rtp(11, 7, true, false, kDelta), 1000);
    ASSERT_EQ(f.d.storedPackets(), 1u);
    // Each would be the frame's last packet, under another SSRC.
    const Bytes other = rtp(12, 7, false, true, kDelta, 99);
    Bytes version1 = other, senderReport = other, type72 = other, padded = other;
    version1[0] = 0x40;
    // 200 is the RTCP packet type of a sender report. In an RTP header the same byte would read as
    // marker plus payload type 72, which is why the next case tries 72 with the marker clear.
    senderReport[1] = 200;
    type72[1] = 72;
    padded[0] |= 0x20;
    // The last byte of a padded packet gives the padding length; 40 is more than the whole 18-byte
    // packet.
    padded.back() = 40;
    const Bytes badDescriptor(other.begin(), other.begin() + 16);
    struct Case {
        const char* label;
        Bytes packet;
    } const cases[] = {
        {"11 bytes", Bytes(other.begin(), other.begin() + 11)},
        {"version 1", version1},
        {"RTCP sender report", senderReport},
        {"payload type 72", type72},
        {"padding past the header", padded},
        {"header only", Bytes(other.begin(), other.begin() + 12)},
        {"descriptor without payload", badDescriptor},
    };
    for (const Case& c : cases) {
        const Output out = f.push(c.packet, 1001);
        EXPECT_TRUE(out.frames.empty() && out.nacks.empty() && !out.keyFrameRequested) << c.label;
        // An ignored packet leaves the reported SSRC at 0, while an accepted one reports the
        // stream's own.
        EXPECT_EQ(out.ssrc, 0u) << c.label << ": the other SSRC reset nothing";
        EXPECT_EQ(f.d.storedPackets(), 1u) << c.label;
    }
    const Output out = f.push(rtp(12, 7, false, true, kDelta), 1002);
    ASSERT_EQ(out.frames.size(), 1u);
    // Both bodies are joined in sequence order with the headers and descriptors removed.
    EXPECT_EQ(out.frames[0].data, Bytes({0x11, 0xBB, 0x11, 0xBB}));
    EXPECT_EQ(out.ssrc, kSsrc);
}

TEST(VideoDepacketizer, AFrameAcrossTheSequenceWrapIsOneFrame) {
    Feed f;
    const std::uint16_t seqs[] = {65534, 65535, 0, 1};
    // The first packet sets where the stream starts; the others come out of
    // order, and the frame is whole only with the last of them.
    const int order[] = {0, 3, 2, 1};
    Output out;
    for (int k : order) {
        // The bodies begin with 0, 2, 4 and 6, so the joined data shows the order, and the clear
        // bit 0 of the first byte marks a key frame.
        out = f.push(rtp(seqs[k], 4000000000u, k == 0, k == 3, {static_cast<std::uint8_t>(k * 2), 0x55}),
                     10 + k);
        if (k != 1) {
            EXPECT_TRUE(out.frames.empty()) << k;
        }
    }
    ASSERT_EQ(out.frames.size(), 1u);
    EXPECT_TRUE(out.frames[0].keyFrame);
    EXPECT_EQ(out.frames[0].rtpTimestamp, 4000000000u);
    EXPECT_EQ(out.frames[0].data, Bytes({0, 0x55, 2, 0x55, 4, 0x55, 6, 0x55}));
    EXPECT_EQ(f.d.storedPackets(), 0u);
    EXPECT_EQ(f.frame(2, kDelta, 20).frames.size(), 1u) << "numbering continues past 65535";
}

TEST(VideoDepacketizer, AJumpOfMoreThan3000StartsTheStreamOver) {
    for (int jump : {3000, 3001, -3000, -3001}) {
        Feed f;
        ASSERT_EQ(f.frame(10000, kKey, 100).frames.size(), 1u);
        // Counted from 10000, numbers 13000 and 7000 still belong to the stream, while 13001 and
        // 6999 start it over. A restart drops the delta frame, because a key frame has to come
        // first.
        const Output out = f.frame(static_cast<std::uint16_t>(10000 + jump), kDelta, 200);
        const bool restarted = jump == 3001 || jump == -3001;
        EXPECT_EQ(f.d.waitingForKeyFrame(), restarted) << jump;
        EXPECT_TRUE(out.frames.empty()) << jump;
        // Without a restart the packet ahead waits behind a hole; one behind is late.
        EXPECT_EQ(f.d.storedPackets(), jump == 3000 ? 1u : 0u) << jump;
    }
}

TEST(VideoDepacketizer, WaitsForAKeyFrameFirst) {
    Feed f;
    Output out = f.frame(1, kDelta, 100);
    EXPECT_TRUE(out.frames.empty());
    EXPECT_TRUE(out.keyFrameRequested);
    // Number 2 is delivered without a hole before it, so the refused delta frame still moved the
    // numbering on.
    out = f.frame(2, kKey, 200);
    ASSERT_EQ(out.frames.size(), 1u);
    EXPECT_TRUE(out.frames[0].keyFrame);
    EXPECT_FALSE(f.d.waitingForKeyFrame());
    out = f.frame(3, kDelta, 300);
    ASSERT_EQ(out.frames.size(), 1u);
    EXPECT_FALSE(out.frames[0].keyFrame);
    EXPECT_FALSE(out.keyFrameRequested);
}

TEST(VideoDepacketizer, KeyFrameRequestsAreThrottled) {
    Feed f;
    struct Step {
        std::int64_t now;
        bool tick;
        bool requested;
    } const steps[] = {
        {1000, false, true},                         // a delta frame while waiting
        {1500, false, false},                        // 500 ms later
        {1700, false, true},                         // 700 ms after the first
        {2600, true, false},                         // the tick's repeat waits 1000 ms
        {2700, true, true},   {2800, false, false},  // and throttles the next delta frame
        {1000, true, true},                          // a clock that went back counts as long ago
    };
    std::uint16_t seq = 1;
    for (const Step& s : steps) {
        // Only one branch runs, so ticks use up no sequence number and the delta frames arrive
        // without holes.
        const Output out = s.tick ? f.tick(s.now) : f.frame(seq++, kDelta, s.now);
        EXPECT_EQ(out.keyFrameRequested, s.requested) << s.now;
        EXPECT_TRUE(out.frames.empty()) << s.now;
    }
}

TEST(VideoDepacketizer, AHoleIsAskedForAfter8MsThenEvery45MsAtMost6Times) {
    Feed f;
    ASSERT_EQ(f.frame(9, kKey, 90).frames.size(), 1u);
    f.push(rtp(10, 7, true, false, kDelta), 100);
    // Packet 12 reveals that 11 is missing, but the request waits, which leaves time for packets
    // that are merely out of order.
    EXPECT_TRUE(f.push(rtp(12, 7, false, true, kDelta), 100).nacks.empty());
    struct Step {
        std::int64_t now;
        bool nacked;
    } const steps[] = {{107, false}, {108, true}, {130, false}, {152, false}, {153, true}, {198, true},
                       {243, true},  {288, true}, {333, true},  {378, false}, {500, false}};
    for (const Step& s : steps) {
        const Output out = f.tick(s.now);
        EXPECT_EQ(out.nacks, s.nacked ? std::vector<std::uint16_t>{11} : std::vector<std::uint16_t>{})
            << s.now;
        // At 500 the hole is 400 ms old. It is no longer asked for but not yet given up, so the
        // late packet below can still fill it.
        EXPECT_FALSE(out.keyFrameRequested) << s.now;
        EXPECT_EQ(out.ssrc, kSsrc);
    }
    // The retransmission completes the frame.
    const Output out = f.push(rtp(11, 7, false, false, kDelta), 510);
    EXPECT_EQ(out.frames.size(), 1u);
}

TEST(VideoDepacketizer, AnOldHoleIsGivenUpForTheNextFrameStart) {
    Feed f;
    ASSERT_EQ(f.frame(9, kKey, 90).frames.size(), 1u);
    f.push(rtp(10, 7, true, false, kDelta), 100);  // 11 never comes
    f.push(rtp(12, 7, false, true, kDelta), 100);
    // This key frame is complete on arrival but held back, since frames are delivered in order and
    // 11 is still missing.
    f.push(rtp(13, 8, true, true, kKey), 101);
    EXPECT_TRUE(f.tick(550).frames.empty()) << "450 ms is not yet too old";
    const Output out = f.tick(551);
    ASSERT_EQ(out.frames.size(), 1u);
    EXPECT_EQ(out.frames[0].rtpTimestamp, 8u);
    // A key frame is requested even though one was just delivered, because packets were lost for
    // good.
    EXPECT_TRUE(out.keyFrameRequested);
    EXPECT_EQ(f.d.storedPackets(), 0u);
    EXPECT_TRUE(f.push(rtp(11, 7, false, false, kDelta), 560).frames.empty());
    EXPECT_EQ(f.d.storedPackets(), 0u) << "a packet skipped past is late";
}

TEST(VideoDepacketizer, WithoutAFrameStartEverythingGoesAndNumberingGoesOn) {
    Feed f;
    ASSERT_EQ(f.frame(9, kKey, 90).frames.size(), 1u);
    f.push(rtp(10, 7, true, false, kDelta), 100);
    f.push(rtp(12, 7, false, false, kDelta), 100);
    f.push(rtp(14, 7, false, false, kDelta), 100);
    // Frame 10 has its start before the hole, and neither 12 nor 14 has a start bit, so there is
    // no point after the hole to go on from.
    const Output out = f.tick(551);
    EXPECT_TRUE(out.frames.empty());
    EXPECT_TRUE(out.keyFrameRequested);
    EXPECT_EQ(f.d.storedPackets(), 0u);
    // The next number after the highest stored is where frames start again.
    EXPECT_EQ(f.frame(15, kKey, 600).frames.size(), 1u);
}

TEST(VideoDepacketizer, MoreThan600PacketsBehindAHoleAreGivenUp) {
    Feed f;
    ASSERT_EQ(f.frame(9, kKey, 90).frames.size(), 1u);
    bool requested = false;
    // 10 is missing; the frame 11..611 never completes.
    for (std::uint16_t seq = 11; seq <= 612; ++seq) {
        // Time stands still at 100, so only the packet count can cause the giving up, not the age
        // of the hole.
        const Output out =
            f.push(rtp(seq, 7, seq == 11 || seq == 612, seq == 612, seq == 612 ? kKey : kDelta), 100);
        ASSERT_LE(f.d.storedPackets(), cam::Vp8Depacketizer::kMaxStored + 1) << seq;
        // Collected over all pushes, because the request appears in the output of the one call
        // that gave up.
        requested |= out.keyFrameRequested;
    }
    EXPECT_TRUE(requested);
}

TEST(VideoDepacketizer, AFrameThatNeverEndsCannotGrowTheStore) {
    Feed f;
    bool requested = false;
    std::size_t most = 0;
    for (int k = 0; k < 700; ++k) {
        // Numbers run on without a gap and no marker ever comes. With no hole there is nothing to
        // ask for and no age to run out, so only the limit on stored packets can end it.
        const Output out = f.push(rtp(static_cast<std::uint16_t>(500 + k), 7, k == 0, false, kKey), 100 + k);
        EXPECT_TRUE(out.nacks.empty());
        requested |= out.keyFrameRequested;
        most = std::max(most, f.d.storedPackets());
    }
    EXPECT_LE(most, 601u);
    EXPECT_TRUE(requested);
    // Only the first packet had a start bit, so although each body looks like a key frame, none of
    // the later ones can begin a frame.
    EXPECT_TRUE(f.d.waitingForKeyFrame());
}

TEST(VideoDepacketizer, BrokenFramesTurnIntoKeyFrameRequests) {
    {
        Feed f;  // the marker packet of the first frame was lost
        f.push(rtp(10, 1, true, false, kKey), 100);
        // 10 and 11 are consecutive, so no hole shows the loss. The new start under another
        // timestamp does: the unfinished frame goes, the complete one is delivered.
        const Output out = f.push(rtp(11, 2, true, true, kKey), 101);
        ASSERT_EQ(out.frames.size(), 1u);
        EXPECT_EQ(out.frames[0].rtpTimestamp, 2u);
        EXPECT_TRUE(out.keyFrameRequested);
    }
    {
        Feed f;  // a stream joined in the middle of a frame
        ASSERT_EQ(f.frame(9, kKey, 90).frames.size(), 1u);
        // Packet 10 follows 9 directly but lacks the start bit, so its frame can never be whole.
        // It is dropped, and the stream waits for a key frame again.
        const Output out = f.push(rtp(10, 1, false, true, kDelta), 100);
        EXPECT_TRUE(out.frames.empty());
        EXPECT_TRUE(out.keyFrameRequested);
        EXPECT_TRUE(f.d.waitingForKeyFrame());
        EXPECT_EQ(f.d.storedPackets(), 0u);
    }
}

TEST(VideoDepacketizer, ANewSsrcOrAResetStartsOver) {
    Feed f;
    ASSERT_EQ(f.frame(9, kKey, 90).frames.size(), 1u);
    Output out = f.push(rtp(10, 7, true, true, kDelta, 0xABCD), 100);
    EXPECT_TRUE(out.frames.empty()) << "a new stream waits for its key frame";
    EXPECT_EQ(out.ssrc, 0xABCDu);
    EXPECT_EQ(f.tick(200).ssrc, 0xABCDu);
    f.d.reset();
    EXPECT_TRUE(f.d.waitingForKeyFrame());
    EXPECT_EQ(f.tick(300).ssrc, 0xABCDu) << "the SSRC stays";
    // After a reset the next key frame may carry any number; nothing is expected to follow on from
    // 10.
    EXPECT_EQ(f.push(rtp(40000, 9, true, true, kKey, 0xABCD), 400).frames.size(), 1u);
}

TEST(VideoNack, GroupsNumbersIntoPidAndBitmask) {
    // The numbers are sorted first. 5 becomes the base, and 6 and 8 set bits 0 and 2 of its mask,
    // bit n standing for base + 1 + n, hence the value 5. 30 lies beyond the 16 bits and gets its
    // own pair. The length field counts 32-bit words less one: 20 bytes give 4.
    EXPECT_EQ(cam::buildNackPacket(1, 0x11223344, {30, 8, 6, 5}),
              Bytes({0x81, 205, 0, 4, 0, 0, 0, 1, 0x11, 0x22, 0x33, 0x44, 0, 5, 0, 5, 0, 30, 0, 0}));
    EXPECT_TRUE(cam::buildNackPacket(1, 2, {}).empty());
}

// The cases sit on the edges of the 16-bit mask: 116 is the last number that 100 can cover and 117
// needs a new entry, just as 18 does after 1. The others bring the wrap past 65535 and a
// duplicate.
TEST(VideoNack, TheTransportReadsBackWhatWasAsked) {
    const std::vector<std::vector<std::uint16_t>> cases = {
        {5},           {5, 6, 8, 30}, {100, 116, 117},
        {65535, 0, 3}, {7, 7, 9},     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
    };
    for (const auto& asked : cases) {
        const Bytes packet = cam::buildNackPacket(1, 99, asked);
        rtc::impl::RtcpCompound compound;
        ASSERT_TRUE(
            rtc::impl::parseRtcp(reinterpret_cast<const std::byte*>(packet.data()), packet.size(), compound));
        std::vector<std::uint16_t> got;
        for (const auto& nack : compound.nacks) {
            EXPECT_EQ(nack.senderSsrc, 1u);
            EXPECT_EQ(nack.mediaSsrc, 99u);
            got.insert(got.end(), nack.sequences.begin(), nack.sequences.end());
        }
        std::vector<std::uint16_t> want = asked;
        // Both lists are sorted by plain value and stripped of duplicates, so the test asks for
        // the same set of numbers, not for an order or for how they are grouped.
        std::sort(want.begin(), want.end());
        want.erase(std::unique(want.begin(), want.end()), want.end());
        std::sort(got.begin(), got.end());
        got.erase(std::unique(got.begin(), got.end()), got.end());
        EXPECT_EQ(got, want);
    }
}

}  // namespace
