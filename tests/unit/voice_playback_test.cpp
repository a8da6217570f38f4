/*
 * Drives SpeakerMix with real Opus packets and a hand-moved clock, so that buffering, loss,
 * overflow and timeouts can be checked without waiting or sound hardware. The fixture's tests push
 * packets under chosen sequence numbers, mix one 20 ms frame at a time, and then compare a copy of
 * the speaker's state. The last two tests use their own mixers and compare output samples for
 * volume and summing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/voice/dsp.h"
#include "media/voice/jitter.h"
#include "voice_test_util.h"

namespace {

using voice::kFrameSamples;
using Numbers = std::vector<std::int64_t>;

const std::string kKey = "0/000000ff";
// TOC byte of a code-3 packet without its frame count: Opus rejects it.
const voicetest::Packet kUndecodable = {0x03};

// GoogleTest builds a new fixture for each test, so the mixer and clock start afresh, while the
// encoded tone is shared and must stay unchanged.
class Playback : public ::testing::Test {
protected:
    // Encoded once for all tests: encoding is the slow part under emulation.
    static const std::vector<voicetest::Packet>& tone() {
        static const std::vector<voicetest::Packet> packets = voicetest::tonePackets(440, 16);
        return packets;
    }

    // Pushes packet `index` of the tone under the sequence number `seq`.
    void push(std::uint16_t seq, int index = 0, std::uint64_t at = 0) {
        // The index picks the sound and wraps after 16 packets; it is independent of the sequence
        // number. An arrival time of 0 means the current clock.
        const voicetest::Packet& p = tone()[index % tone().size()];
        mix_->push(kKey, seq, p.data(), p.size(), at ? at : now_);
    }
    void pushAll(std::initializer_list<int> seqs) {
        int i = 0;
        for (int s : seqs) push(static_cast<std::uint16_t>(s), i++);
    }
    // One 20 ms output buffer; true when it holds sound.
    bool mixFrame(bool muted = false, int volume = 100) {
        // The clock moves before mixing, so a packet pushed just before this call is already 20 ms
        // old.
        now_ += 20;
        out_.assign(kFrameSamples, 0);
        mix_->mix(out_.data(), kFrameSamples, now_, muted, volume);
        return std::any_of(out_.begin(), out_.end(), [](std::int16_t v) { return v != 0; });
    }
    struct State {
        bool playing = false;
        int depth = 0;
        std::int64_t nextSeq = 0, highestSeq = 0;
        Numbers buffered;
        voice::DecodeCounts counts;
    };
    static State snapshot(const voice::Speaker& s) {
        return {s.playing(), s.depth(), s.nextSeq(), s.highestSeq(), s.buffered(), s.counts()};
    }
    State state() const {
        State st;
        // Fails the test if the speaker doesn't exist. The callback copies the values out, so they
        // can be compared after the mixer has moved on.
        EXPECT_TRUE(mix_->inspect(kKey, [&](const voice::Speaker& s) { st = snapshot(s); }));
        return st;
    }

    std::unique_ptr<voice::SpeakerMix> mix_ = std::make_unique<voice::SpeakerMix>();
    std::uint64_t now_ = 1000;
    std::vector<std::int16_t> out_;
};

TEST_F(Playback, WaitsForThreePacketsThenPlaysFromTheOldest) {
    pushAll({10, 11});
    EXPECT_FALSE(mixFrame());
    EXPECT_FALSE(state().playing);
    push(12, 2);
    EXPECT_TRUE(mixFrame());
    EXPECT_TRUE(state().playing);
    EXPECT_EQ(state().buffered, (Numbers{11, 12}));
}

TEST_F(Playback, ReordersWhileFilling) {
    push(10, 0);
    push(12, 2);
    push(11, 1);
    Numbers nextAfterEachFrame;
    for (int i = 0; i < 3; ++i) {
        mixFrame();
        nextAfterEachFrame.push_back(state().nextSeq);
        // One packet is used per frame, leaving 2, 1 and then 0.
        EXPECT_EQ(state().buffered.size(), 2u - i);
    }
    EXPECT_EQ(nextAfterEachFrame, (Numbers{11, 12, 13}));
    EXPECT_EQ(state().counts.normal, 3);
    EXPECT_EQ(state().counts.recovered + state().counts.concealed, 0);
}

// Up to eight missing packets are filled in: the last is recovered and those before it are
// concealed. With 2 lost, 103 is concealed and 104 recovered before 105 plays. From nine on, the
// gap is jumped over and counts as one skip, however long it is.
TEST_F(Playback, LossIsRebuiltConcealedOrSkipped) {
    struct Case {
        int lost;
        int recovered, concealed, skipped;
    } cases[] = {{1, 1, 0, 0}, {2, 1, 1, 0}, {8, 1, 7, 0}, {9, 0, 0, 1}, {20, 0, 0, 1}};
    for (const Case& c : cases) {
        mix_ = std::make_unique<voice::SpeakerMix>();
        pushAll({100, 101, 102});
        const int after = 103 + c.lost;
        push(static_cast<std::uint16_t>(after), 3);
        push(static_cast<std::uint16_t>(after + 1), 4);
        while (state().counts.normal < 5) ASSERT_TRUE(mixFrame()) << c.lost;
        const State s = state();
        EXPECT_EQ(s.counts.recovered, c.recovered) << c.lost;
        EXPECT_EQ(s.counts.concealed, c.concealed) << c.lost;
        EXPECT_EQ(s.counts.skipped, c.skipped) << c.lost;
        EXPECT_EQ(s.nextSeq, after + 2) << c.lost;
        EXPECT_TRUE(s.playing) << c.lost;
    }
}

TEST_F(Playback, SequenceWrapKeepsCounting) {
    pushAll({65534, 65535, 0, 1});
    // The 16-bit number 0 after 65535 is kept as 65536, so ordering and gap sizes still work
    // across the wrap.
    EXPECT_EQ(state().buffered, (Numbers{65534, 65535, 65536, 65537}));
    for (int i = 0; i < 4; ++i) mixFrame();
    EXPECT_EQ(state().counts.normal, 4);
    EXPECT_EQ(state().counts.concealed, 0);
}

TEST_F(Playback, JumpOf5000StartsAfresh) {
    pushAll({10, 11, 12});
    mixFrame();
    // 5012 is 5000 past the highest number, 12. The speaker drops 11 and 12, stops, and files the
    // packet as 13, the next number of its own count. It then waits for three packets again.
    push(5012, 3);
    State s = state();
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(s.buffered, (Numbers{13}));
    EXPECT_EQ(s.highestSeq, 13);
    EXPECT_FALSE(mixFrame());
    push(5013, 4);
    push(5014, 5);
    EXPECT_EQ(state().buffered, (Numbers{13, 14, 15}));
    EXPECT_TRUE(mixFrame());
    EXPECT_EQ(state().nextSeq, 14);
}

// Running dry and resuming in under 400 ms raises the depth from 3 to 5; a longer pause leaves it
// at 3.
TEST_F(Playback, UnderrunRaisesTheDepthOnAQuickReturn) {
    struct Case {
        std::uint64_t returnAfterMs;
        int depth;
    } cases[] = {{100, 5}, {399, 5}, {400, 3}, {2000, 3}};
    for (const Case& c : cases) {
        mix_ = std::make_unique<voice::SpeakerMix>();
        pushAll({10, 11, 12});
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(mixFrame()) << "three packets, two concealed frames";
        EXPECT_FALSE(mixFrame()) << "the third miss stops the speaker";
        EXPECT_FALSE(state().playing);
        EXPECT_EQ(state().counts.concealed, 2);
        // 13 and 14 were concealed, so 15 is the next number due. Its arrival is counted from the
        // mix that stopped the speaker.
        push(15, 3, now_ + c.returnAfterMs);
        EXPECT_EQ(state().depth, c.depth) << c.returnAfterMs;
    }
}

TEST_F(Playback, OverflowTrimsToTheNewestFive) {
    for (int i = 0; i < 14; ++i) push(static_cast<std::uint16_t>(10 + i), i);
    EXPECT_EQ(state().buffered.size(), 14u);
    // Fourteen packets may wait; the fifteenth cuts the buffer down to the newest five, and
    // playback goes on from 20 without counting the dropped ones as lost.
    push(24, 14);
    EXPECT_EQ(state().buffered, (Numbers{20, 21, 22, 23, 24}));
    mixFrame();
    EXPECT_EQ(state().buffered, (Numbers{21, 22, 23, 24}));
    EXPECT_EQ(state().counts.normal, 1);
}

TEST_F(Playback, LatePacketsAndBadLengthsAreDropped) {
    pushAll({10, 11, 12});
    mixFrame();
    push(10, 0);
    EXPECT_EQ(state().buffered, (Numbers{11, 12}));
    // One byte over the limit, and below a length of zero: neither may create a speaker under the
    // new key.
    const std::vector<std::uint8_t> big(voice::kMaxPacketBytes + 1, 0);
    mix_->push("other", 1, big.data(), big.size(), now_);
    mix_->push("other", 2, big.data(), 0, now_);
    EXPECT_EQ(mix_->speakerCount(), 1u);
}

// A failed decode skips one more number; the packet it passes over is dropped,
// so a later gap is concealed as a gap and not counted as misses.
TEST_F(Playback, PacketsPassedByAFailedDecodeAreDropped) {
    voice::Decoder probe;
    ASSERT_TRUE(probe.open());
    // Makes sure the decoder really refuses the packet, since the rest of the test depends on
    // that.
    std::int16_t pcm[voice::kMaxDecodeSamples];
    ASSERT_LT(probe.decode(kUndecodable.data(), kUndecodable.size(), pcm, voice::kMaxDecodeSamples, false),
              0);

    push(10, 0);
    mix_->push(kKey, 11, kUndecodable.data(), kUndecodable.size(), now_);
    push(12, 2);
    push(15, 5);
    push(16, 6);
    // The first frame plays 10. The second fails on 11, passes over 12 and conceals 13. The three
    // frames further down recover 14 and play 15 and 16, which makes three normal decodes with 10.
    mixFrame();
    mixFrame();
    State s = state();
    EXPECT_EQ(s.counts.failed, 1);
    EXPECT_EQ(s.nextSeq, 14) << "13 concealed after 11 failed and 12 was passed";
    for (std::int64_t n : s.buffered) EXPECT_GE(n, s.nextSeq);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(mixFrame());
    s = state();
    EXPECT_EQ(s.counts.normal, 3);
    EXPECT_EQ(s.counts.concealed, 1);
    EXPECT_EQ(s.counts.recovered, 1);
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(s.nextSeq, 17);
}

TEST_F(Playback, MuteDropsBuffersAndUnmuteRefills) {
    pushAll({10, 11, 12});
    // A muted mix empties the buffer, so after unmuting the speaker needs three new packets before
    // it sounds.
    EXPECT_FALSE(mixFrame(true));
    EXPECT_TRUE(state().buffered.empty());
    push(13, 3);
    push(14, 4);
    EXPECT_FALSE(mixFrame());
    push(15, 5);
    EXPECT_TRUE(mixFrame());
}

TEST_F(Playback, SpeakerSilentForFourSecondsIsRemoved) {
    pushAll({10, 11, 12});
    // The packets arrived at 1000. The next mix runs at 5000, exactly 4000 ms later, and keeps the
    // speaker; the one at 5020 removes it. The packet pushed afterwards starts a new speaker.
    now_ += 4000 - 20;
    mixFrame();
    EXPECT_EQ(mix_->speakerCount(), 1u);
    mixFrame();
    EXPECT_EQ(mix_->speakerCount(), 0u);
    push(13, 3);
    EXPECT_FALSE(state().playing);
    EXPECT_EQ(state().buffered, (Numbers{13}));
}

TEST(PlaybackMix, VolumeScalesAndClips) {
    const auto loud = voicetest::tonePackets(440, 10, 3);
    std::vector<std::vector<std::int16_t>> outs;
    for (int volume : {100, 0, 200}) {
        voice::SpeakerMix mix;
        std::vector<std::int16_t> all;
        for (std::size_t i = 0; i < loud.size(); ++i) {
            mix.push("a", static_cast<std::uint16_t>(i), loud[i].data(), loud[i].size(), 1000);
            // Holds mixing back until three packets are waiting, so the first mix already has
            // sound. Ten packets give eight frames.
            if (i < 2) continue;
            std::vector<std::int16_t> out(kFrameSamples);
            mix.mix(out.data(), out.size(), 1000, false, volume);
            all.insert(all.end(), out.begin(), out.end());
        }
        outs.push_back(all);
    }
    const auto& full = outs[0];
    EXPECT_TRUE(std::all_of(outs[1].begin(), outs[1].end(), [](std::int16_t v) { return v == 0; }));
    bool clipped = false;
    for (std::size_t i = 0; i < full.size(); ++i) {
        // The tone's amplitude is 24000, so doubling it passes 32767 and has to clip instead of
        // wrapping round.
        const int doubled = std::clamp(2 * full[i], -32768, 32767);
        ASSERT_EQ(outs[2][i], doubled) << i;
        clipped = clipped || doubled != 2 * full[i];
    }
    EXPECT_TRUE(clipped);
}

TEST(PlaybackMix, SpeakersAreSummed) {
    const auto a = voicetest::tonePackets(440, 6), b = voicetest::tonePackets(300, 6);
    voice::SpeakerMix both, onlyA, onlyB;
    std::vector<std::int16_t> outBoth(kFrameSamples), outA(kFrameSamples), outB(kFrameSamples);
    for (std::uint16_t i = 0; i < 6; ++i) {
        both.push("a", i, a[i].data(), a[i].size(), 1000);
        both.push("b", i, b[i].data(), b[i].size(), 1000);
        onlyA.push("a", i, a[i].data(), a[i].size(), 1000);
        onlyB.push("b", i, b[i].data(), b[i].size(), 1000);
    }
    for (int f = 0; f < 3; ++f) {
        both.mix(outBoth.data(), kFrameSamples, 1000, false, 100);
        onlyA.mix(outA.data(), kFrameSamples, 1000, false, 100);
        onlyB.mix(outB.data(), kFrameSamples, 1000, false, 100);
        // The sum is taken as int. Two tones of amplitude 8000 stay well inside the 16-bit range,
        // so clipping can't blur the comparison.
        for (std::size_t i = 0; i < kFrameSamples; ++i) ASSERT_EQ(outBoth[i], outA[i] + outB[i]);
    }
}

}  // namespace
