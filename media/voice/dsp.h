// The clean-up chain of a captured voice frame (DC filter, noise floor,
// automatic gain, the user's gain, soft limiter, level meter) and the test
// tone that stands in for a microphone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace voice {

constexpr int kSampleRate = 48000;
// 20 ms of mono 16-bit audio.
constexpr std::size_t kFrameSamples = 960;
constexpr std::size_t kFrameBytes = kFrameSamples * 2;

// What the chain carries from one frame to the next.
struct DspState {
    double prevInput = 0.0;
    double prevOutput = 0.0;
    double autoGain = 1.0;
    // An RMS in sample units.
    double noiseFloor = 120.0;
};

// Moves the noise floor, then the automatic gain, by one frame whose filtered
// signal has RMS `rms`.
void adaptGain(DspState& state, double rms);

// A sample after the gain, through the soft limiter above +-24000, clamped to
// the int16 range and truncated towards zero.
std::int16_t limitSample(double value);

// The meter after a frame whose largest absolute sample is `peak`: up to the
// new value at once, else down by 4 from `stored`, never below 0.
int nextLevel(int peak, int stored);

// Runs the whole chain over kFrameSamples samples in place with the user's
// gain in percent; returns the level meter's new value (0..100).
int processFrame(DspState& state, std::int16_t* frame, int gainPercent, int storedLevel);

// The tone frequency of a text: leading digits with an optional fraction;
// 0 when the text does not begin with a digit.
double parseToneFrequency(const std::string& text);

// A sine of amplitude 8000 at a fixed frequency, frame after frame; a
// frequency of 0 or below gives silence.
class ToneSource {
public:
    explicit ToneSource(double hz) : hz_(hz) {}
    // Writes the next kFrameSamples samples.
    void fill(std::int16_t* frame);

private:
    double hz_;
    double phase_ = 0.0;
};

}  // namespace voice
