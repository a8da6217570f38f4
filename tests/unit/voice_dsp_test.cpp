/*
 * Checks the voice path from raw samples to Opus packets, and the settings helpers around it. Many
 * tests are tables of inputs and expected results for the limiter, the gain, the level meter,
 * environment switches and device numbers. The frame tests send a tone through FrameEncoder,
 * decode each packet inside the callback and measure the frequency that comes out. DspState, the
 * level and the codecs carry over from one frame to the next, so frames have to be processed in
 * order.
 */
#include <gtest/gtest.h>

#include <opus.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "media/audio_devices.h"
#include "media/voice/dsp.h"
#include "media/voice/env.h"
#include "media/voice/frame.h"
#include "media/voice/wave_io.h"
#include "voice_test_util.h"

namespace {

using voice::kFrameSamples;

// Values up to 24000 pass unchanged. The excess e above that is squeezed to 8000 * e / (e + 8000),
// so the output approaches 32000 without reaching it: 40000 has e = 16000, which becomes 5333,
// giving 29333. Fractions are cut towards zero, and negative input mirrors positive.
TEST(VoiceDsp, SoftLimiter) {
    struct Case {
        double in;
        int out;
    } cases[] = {
        {40000, 29333}, {-40000, -29333}, {24000, 24000},  {-24000, -24000}, {23999.9, 23999},
        {32000, 28000}, {1e9, 31999},     {-1e12, -31999}, {0.9, 0},         {-0.9, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(voice::limitSample(c.in), c.out) << c.in;
}

// The floor follows rms slowly upwards, by 0.05% of the distance, and quickly downwards, by 10%,
// so speech hardly raises it: 120 + 0.0005 * 6880 = 123.44, but 120 - 0.1 * 20 = 118. The gain
// moves only a part of the way to its target in each call: 1.0 + 0.03 * (4.0 - 1.0) = 1.09.
TEST(VoiceDsp, NoiseFloorAndAutomaticGain) {
    struct Case {
        const char* name;
        double floor, gain, rms;
        double newFloor, newGain;
    } cases[] = {
        {"loud speech falls a quarter of the way to 0.5", 120, 1.0, 7000, 123.44, 0.875},
        {"quiet speech rises 3% towards the 4.0 limit", 60, 1.0, 200, 60.07, 1.09},
        {"silence drifts 0.2% back to 1.0", 120, 2.0, 100, 118, 1.998},
        {"rms at the 150 minimum is not speech", 10, 0.5, 150, 10.07, 0.501},
        {"below 2.5 times the floor is not speech", 100, 3.0, 200, 100.05, 2.996},
        {"very loud speech is limited to 0.4", 120, 0.4, 20000, 129.94, 0.4},
    };
    for (const Case& c : cases) {
        // A new state for each case keeps one row's floor and gain out of the next.
        voice::DspState s;
        s.noiseFloor = c.floor;
        s.autoGain = c.gain;
        voice::adaptGain(s, c.rms);
        EXPECT_NEAR(s.noiseFloor, c.newFloor, 1e-9) << c.name;
        EXPECT_NEAR(s.autoGain, c.newGain, 1e-9) << c.name;
    }
}

// The result is the larger of the peak's percentage, rounded down, and the stored level less 4,
// never below 0. A peak of 16384 is 50%: it replaces 49 at once, but a stored 60 falls only to 56.
TEST(VoiceDsp, LevelMeterJumpsUpAndFallsByFour) {
    struct Case {
        int peak, stored, level;
    } cases[] = {
        {32768, 0, 100}, {32767, 0, 99}, {16384, 49, 50}, {16384, 60, 56}, {0, 50, 46}, {0, 3, 0}, {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voice::nextLevel(c.peak, c.stored), c.level) << c.peak << " " << c.stored;
}

TEST(VoiceDsp, ChainRemovesDirectCurrent) {
    voice::DspState s;
    std::int16_t frame[kFrameSamples];
    for (int i = 0; i < 20; ++i) {
        // processFrame works in place, so the constant has to be written again for each round.
        // Only the last frame is examined, after the filter has had twenty frames to settle.
        std::fill(frame, frame + kFrameSamples, 10000);
        voice::processFrame(s, frame, 100, 0);
    }
    EXPECT_TRUE(std::all_of(frame, frame + kFrameSamples, [](std::int16_t v) { return v == 0; }));
}

TEST(VoiceDsp, ChainKeepsLoudInputInRangeAndZeroGainSilent) {
    voice::DspState s;
    voice::ToneSource tone(1000);
    std::int16_t frame[kFrameSamples];
    int level = 0;
    for (int i = 0; i < 10; ++i) {
        tone.fill(frame);
        // The tone peaks at 8000, so four times that is 32000 and still fits in 16 bits.
        for (std::int16_t& v : frame) v = static_cast<std::int16_t>(v * 4);
        level = voice::processFrame(s, frame, 400, level);
        const auto [lo, hi] = std::minmax_element(frame, frame + kFrameSamples);
        EXPECT_GE(*lo, -32000);
        EXPECT_LE(*hi, 32000);
    }
    EXPECT_GE(level, 85);
    tone.fill(frame);
    // The level is taken after the gain: silenced output has peak 0, so the meter just falls by
    // its 4.
    EXPECT_EQ(voice::processFrame(s, frame, 0, level), level - 4);
    EXPECT_TRUE(std::all_of(frame, frame + kFrameSamples, [](std::int16_t v) { return v == 0; }));
}

// Reads leading digits with an optional fraction and ignores what follows. Text that starts with a
// sign, a blank or a point gives 0, which ToneSource turns into silence.
TEST(VoiceDsp, ToneFrequencyText) {
    struct Case {
        const char* text;
        double hz;
    } cases[] = {
        {"440", 440}, {"440.5", 440.5}, {"440Hz", 440}, {"12.25x", 12.25}, {"7.", 7}, {"0", 0},
        {"", 0},      {"abc", 0},       {"-5", 0},      {" 440", 0},       {".5", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(voice::parseToneFrequency(c.text), c.hz) << c.text;
}

TEST(VoiceDsp, ToneIsASineOfAmplitude8000OrSilence) {
    voice::ToneSource tone(440), none(0);
    std::vector<std::int16_t> second;
    std::int16_t frame[kFrameSamples];
    for (int i = 0; i < 50; ++i) {
        // The phase has to run on from one call to the next; restarting at each frame would break
        // the sine and shift the measured frequency.
        tone.fill(frame);
        second.insert(second.end(), frame, frame + kFrameSamples);
    }
    EXPECT_EQ(second[0], 0);
    EXPECT_EQ(*std::max_element(second.begin(), second.end()), 8000);
    EXPECT_NEAR(voicetest::frequencyOf(second), 440, 1);
    none.fill(frame);
    EXPECT_TRUE(std::all_of(frame, frame + kFrameSamples, [](std::int16_t v) { return v == 0; }));
}

TEST(VoiceOpus, EncoderTakesItsSettings) {
    voice::Encoder encoder;
    ASSERT_TRUE(encoder.open());
    struct Case {
        int request;
        opus_int32 value;
    } cases[] = {
        {OPUS_GET_APPLICATION_REQUEST, OPUS_APPLICATION_VOIP},
        {OPUS_GET_BITRATE_REQUEST, 40000},
        {OPUS_GET_VBR_REQUEST, 1},
        {OPUS_GET_COMPLEXITY_REQUEST, 9},
        {OPUS_GET_SIGNAL_REQUEST, OPUS_SIGNAL_VOICE},
        {OPUS_GET_INBAND_FEC_REQUEST, 1},
        {OPUS_GET_PACKET_LOSS_PERC_REQUEST, 8},
        {OPUS_GET_DTX_REQUEST, 0},
        {OPUS_GET_SAMPLE_RATE_REQUEST, 48000},
    };
    for (const Case& c : cases) {
        // None of the expected settings is -1, so a request that leaves the value unwritten fails
        // the comparison.
        opus_int32 value = -1;
        ASSERT_EQ(opus_encoder_ctl(encoder.handle(), c.request, &value), OPUS_OK) << c.request;
        EXPECT_EQ(value, c.value) << c.request;
    }
}

TEST(VoiceFrame, ToneBecomesPacketsThatDecodeToItsFrequency) {
    voice::FrameEncoder chain;
    ASSERT_TRUE(chain.open());
    voice::ToneSource tone(440);
    voice::Decoder decoder;
    ASSERT_TRUE(decoder.open());
    std::vector<std::int16_t> decoded;
    int packets = 0;
    int level = 0;
    for (int i = 0; i < 50; ++i) {
        std::int16_t frame[kFrameSamples];
        tone.fill(frame);
        // The returned level goes back in with the next frame, which lets the meter fall
        // gradually.
        level = chain.encodeFrame(
            frame, 100, level, [&](const std::uint8_t* data, unsigned length, unsigned samples) {
                ++packets;
                EXPECT_EQ(samples, kFrameSamples);
                EXPECT_LE(length, voice::kMaxPacketBytes);
                std::int16_t pcm[voice::kMaxDecodeSamples];
                const int n = decoder.decode(data, length, pcm, voice::kMaxDecodeSamples, false);
                // A failed ASSERT returns from the callback only: this packet's samples are left
                // out, but the outer loop goes on.
                ASSERT_EQ(n, int(kFrameSamples));
                // Only the second half is measured, away from the codec's start and the first gain
                // changes.
                if (i >= 25) decoded.insert(decoded.end(), pcm, pcm + n);
            });
    }
    EXPECT_EQ(packets, 50);
    EXPECT_GT(level, 0);
    EXPECT_NEAR(voicetest::frequencyOf(decoded), 440, 2);
}

// The encoder has DTX off, so silent frames make packets like any others: five frames in, five
// packets out.
TEST(VoiceFrame, SilenceIsStillSentEveryFrame) {
    voice::FrameEncoder chain;
    ASSERT_TRUE(chain.open());
    int packets = 0;
    for (int i = 0; i < 5; ++i) {
        std::int16_t frame[kFrameSamples] = {};
        EXPECT_EQ(
            chain.encodeFrame(frame, 100, 0, [&](const std::uint8_t*, unsigned, unsigned) { ++packets; }), 0);
    }
    EXPECT_EQ(packets, 5);
}

// The lambda owns a copy of the map, so it stays valid after the argument is gone. An unset name
// returns false and leaves value alone; a name set to "" returns true.
voice::EnvLookup envOf(std::map<std::string, std::string> vars) {
    return [vars](const char* name, std::string& value) {
        auto it = vars.find(name);
        if (it == vars.end()) return false;
        value = it->second;
        return true;
    };
}

TEST(VoiceEnv, StringsOfOneTo511Characters) {
    const std::string longest(511, 'a');
    const auto env =
        envOf({{"EMPTY", ""}, {"LONGEST", longest}, {"TOO_LONG", longest + "a"}, {"X", "dump.wav"}});
    EXPECT_EQ(voice::envString("UNSET", env), "");
    EXPECT_EQ(voice::envString("EMPTY", env), "");
    EXPECT_EQ(voice::envString("LONGEST", env), longest);
    // 512 characters count as unset; the value is not cut to 511.
    EXPECT_EQ(voice::envString("TOO_LONG", env), "");
    EXPECT_EQ(voice::envString("X", env), "dump.wav");
}

// Seven characters are accepted and eight are not, even when they begin alike. Unlike the flag
// switch below, "yes" does not turn this one on.
TEST(VoiceEnv, TestModeSwitch) {
    struct Case {
        const char* value;
        bool testMode;
    } cases[] = {
        {"1", true},  {"1x", true}, {"1234567", true}, {"12345678", false},
        {"0", false}, {"", false},  {"yes", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voice::readTestMode(envOf({{"ZUNA_VOICE_TEST", c.value}})), c.testMode) << c.value;
    EXPECT_FALSE(voice::readTestMode(envOf({})));
}

// The first character decides: "0yes" is off and "yes" is on, again with at most seven characters.
TEST(VoiceEnv, FlagSwitch) {
    struct Case {
        const char* value;
        bool set;
    } cases[] = {
        {"1", true},  {"yes", true},   {"1234567", true}, {"12345678", false},
        {"0", false}, {"0yes", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::envFlag("ZUNA_CAM_TEST", envOf({{"ZUNA_CAM_TEST", c.value}})), c.set) << c.value;
    EXPECT_FALSE(app::envFlag("ZUNA_CAM_TEST", envOf({{"OTHER", "1"}})));
}

// Settings count devices from 1 and wave devices count from 0, so 3 gives 2. Zero and negative
// settings give -1, the default device, and are sorted out first, so subtracting 1 cannot
// overflow.
TEST(AudioDevices, SettingGivesTheWaveDeviceOrTheDefault) {
    const struct {
        int setting, device;
    } cases[] = {{0, -1}, {-5, -1}, {1, 0}, {3, 2}, {2147483647, 2147483646}};
    for (const auto& c : cases) EXPECT_EQ(voice::deviceFromSetting(c.setting), c.device) << c.setting;
}

// Results 2 and 6 share the code for a missing microphone; the other failures listed share the
// general one.
TEST(AudioDevices, FailedMicrophoneOpenGivesItsErrorCode) {
    const struct {
        unsigned result;
        std::string code;
    } cases[] = {{2, "no-microphone"},
                 {6, "no-microphone"},
                 {1, "microphone-open-failed"},
                 {4, "microphone-open-failed"},
                 {32, "microphone-open-failed"}};
    for (const auto& c : cases) EXPECT_EQ(voice::captureOpenError(c.result), c.code) << c.result;
}

}  // namespace
