// The sound devices under the voice threads: WinMM's waveIn and waveOut with
// event notification, 48 kHz mono 16-bit, on Windows. Other systems have no
// wave device: every open fails there as on a Windows without a sound driver.
#pragma once

#include <cstdint>
#include <functional>

namespace voice {

enum class ThreadPriority { Highest, AboveNormal };

// Raises the calling thread's priority.
void raiseThreadPriority(ThreadPriority priority);

// What the recording loop tells its capture; each runs on the capture thread.
struct WaveInHooks {
    // True while recording should go on.
    std::function<bool()> running;
    // The device records.
    std::function<void()> recording;
    // The device could not be opened or stopped working: one of the capture's
    // error codes. The loop ends after it.
    std::function<void(const char* code)> failed;
    // One whole recorded frame of kFrameSamples samples, changeable in place.
    std::function<void(std::int16_t* frame)> frame;
};

// Records from wave device `device` (negative: the default device; a device
// that fails to open falls back to the default once) in a ring of six 20 ms
// buffers until running() is false or the device fails.
void recordWaveIn(int device, const WaveInHooks& hooks);

// The capture's error code for a failed open with this MMRESULT.
const char* captureOpenError(unsigned result);

enum class WaveOutResult {
    Stopped = 0,
    OpenFailed = 1,
    // A write failed, or no buffer completed for more than 1500 ms.
    DeviceFailed = 2,
};

// What the output loop asks of its playback; each runs on the playback thread.
struct WaveOutHooks {
    std::function<bool()> running;
    // Fills kFrameSamples samples.
    std::function<void(std::int16_t* out)> fill;
};

// Plays on wave device `device` (negative: the default device; the default is
// tried once when that fails) from five 20 ms buffers until running() is false
// or the device fails.
WaveOutResult playWaveOut(int device, const WaveOutHooks& hooks);

}  // namespace voice
