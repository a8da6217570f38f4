/*
 * Cleans up captured frames in place and makes the test tone. processFrame filters a whole frame
 * before scaling it, because the gain depends on the RMS of all its samples; adaptGain derives
 * that gain, limitSample fits each scaled sample to 16 bits and nextLevel meters the result. One
 * DspState must follow a stream from frame to frame, or the filter would jump at the frame borders
 * and the gain would start over.
 */
#include "media/voice/dsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace voice {

namespace {
constexpr double kHighPass = 0.9895;
constexpr double kMinSpeechRms = 150.0;
constexpr double kSpeechOverFloor = 2.5;
constexpr double kTargetRms = 3500.0;
constexpr double kMinAutoGain = 0.4;
constexpr double kMaxAutoGain = 4.0;
constexpr double kLimiterKnee = 24000.0;
constexpr double kLimiterSoftness = 8000.0;
constexpr int kLevelFall = 4;
constexpr double kToneAmplitude = 8000.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kMaxPhase = 1000000.0;
}  // namespace

void adaptGain(DspState& state, double rms) {
    // The floor falls quickly but rises very slowly, so speech hardly lifts it. From the initial
    // state an RMS of 1000 moves it from 120 to 120.44, which puts the speech threshold at 301.1;
    // the target gain is 3.5 and autoGain goes from 1 to 1.075.
    if (state.noiseFloor > rms) {
        state.noiseFloor = state.noiseFloor * 0.9 + rms * 0.1;
    } else {
        state.noiseFloor = state.noiseFloor * 0.9995 + rms * 0.0005;
    }
    const double threshold = std::max(kMinSpeechRms, state.noiseFloor * kSpeechOverFloor);
    if (rms > threshold) {
        const double target = std::clamp(kTargetRms / rms, kMinAutoGain, kMaxAutoGain);
        const double rate = state.autoGain > target ? 0.25 : 0.03;
        state.autoGain += (target - state.autoGain) * rate;
    } else {
        // Without speech the gain drifts back to 1, so pauses do not keep a boost.
        state.autoGain += (1.0 - state.autoGain) * 0.002;
    }
}

std::int16_t limitSample(double v) {
    if (v > kLimiterKnee) {
        // Squeezes the part above the knee towards 8000: an input of 32000 is 8000 over, which is
        // halved to 4000 and gives 28000.
        v = (v - kLimiterKnee) / ((v - kLimiterKnee) / kLimiterSoftness + 1) + kLimiterKnee;
    } else if (v < -kLimiterKnee) {
        v = (v + kLimiterKnee) / ((-v - kLimiterKnee) / kLimiterSoftness + 1) - kLimiterKnee;
    }
    return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

int nextLevel(int peak, int stored) {
    // A peak of 16384 reads as 50; with 80 stored, the meter shows 76.
    const int fresh = peak * 100 / 32768;
    return fresh > stored ? fresh : std::max(stored - kLevelFall, 0);
}

int processFrame(DspState& state, std::int16_t* frame, int gainPercent, int storedLevel) {
    std::array<double, kFrameSamples> filtered;
    double sumSquares = 0.0;
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
        const double x = frame[i];
        // A constant offset cancels out in x - prevInput, leaving an output that decays towards
        // zero.
        const double y = kHighPass * (state.prevOutput + x - state.prevInput);
        state.prevInput = x;
        state.prevOutput = y;
        filtered[i] = y;
        sumSquares += y * y;
    }
    adaptGain(state, std::sqrt(sumSquares / kFrameSamples));
    const double gain = gainPercent * state.autoGain / 100.0;
    int peak = 0;
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
        frame[i] = limitSample(gain * filtered[i]);
        peak = std::max(peak, std::abs(static_cast<int>(frame[i])));
    }
    return nextLevel(peak, storedLevel);
}

double parseToneFrequency(const std::string& text) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return 0.0;
    double value = 0.0;
    std::size_t i = 0;
    // Parsing stops at the first character that does not fit, so "440.5x" gives 440.5.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
            value += (text[i] - '0') * scale;
        }
    }
    return value;
}

void ToneSource::fill(std::int16_t* frame) {
    const double step = kTwoPi * hz_ / kSampleRate;
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
        frame[i] = hz_ > 0 ? static_cast<std::int16_t>(std::sin(phase_) * kToneAmplitude) : 0;
        phase_ += step;
    }
    // Removing whole turns keeps the sine continuous while the phase stays small enough for
    // precise steps.
    if (phase_ > kMaxPhase) phase_ = std::fmod(phase_, kTwoPi);
}

}  // namespace voice
