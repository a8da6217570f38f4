/*
 * Plays the mixed voices on a thread of its own. The media library's thread pushes packets into
 * the shared SpeakerMix, and the playback thread pulls one frame at a time out of it, paced by the
 * wave device or, in test mode, by a FramePacer. The running flag ends either loop, and start and
 * stop take turns under one mutex.
 */
#include "media/voice/playback.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "media/voice/clock.h"
#include "media/voice/dsp.h"
#include "media/voice/dump.h"
#include "media/voice/env.h"
#include "media/voice/jitter.h"
#include "media/voice/wave_io.h"

namespace voice {

namespace {
constexpr std::chrono::milliseconds kRetryPeriod{50};
// Periods of 50 ms before the device is opened again.
constexpr int kRetryAfterOpenFailed = 40;
constexpr int kRetryAfterDeviceFailed = 10;
}  // namespace

struct Playback::Impl {
    explicit Impl(Playback& playback) : owner(playback) {}

    // Pulls the next frame from all speakers. Mute and volume are read anew for each frame, so a
    // change is heard without restarting the thread.
    void mix(std::int16_t* out) {
        speakers.mix(out, kFrameSamples, monotonicMs(), owner.muted.load(), owner.volumePercent.load());
    }

    void threadMain();
    void runOutput();
    void testSink();

    Playback& owner;
    SpeakerMix speakers;
    // Serialises start and stop, which may come from the UI thread and a
    // closing worker.
    std::mutex control;
    std::thread thread;
    std::atomic<bool> running{false};
    int device = -1;
};

void Playback::Impl::threadMain() {
    raiseThreadPriority(ThreadPriority::AboveNormal);
    if (isTestMode()) {
        testSink();
    } else {
        runOutput();
    }
}

void Playback::Impl::runOutput() {
    WaveOutHooks hooks;
    hooks.running = [this] { return running.load(); };
    hooks.fill = [this](std::int16_t* out) { mix(out); };
    // A device failure does not end playback: the device is opened again after 40 * 50 = 2000 ms
    // when opening failed, or 10 * 50 = 500 ms when it stopped working.
    while (running) {
        const WaveOutResult result = playWaveOut(device, hooks);
        if (result == WaveOutResult::Stopped) return;
        const int periods =
            result == WaveOutResult::OpenFailed ? kRetryAfterOpenFailed : kRetryAfterDeviceFailed;
        // The pause is cut into 50 ms steps that check running, because stop joins this thread and
        // would otherwise wait out the whole pause.
        for (int i = 0; i < periods && running; ++i) std::this_thread::sleep_for(kRetryPeriod);
    }
}

void Playback::Impl::testSink() {
    WavDump dump;
    const std::string path = envString("ZUNA_VOICE_DUMP");
    if (!path.empty()) dump.open(path);
    FramePacer pacer;
    std::int16_t frame[kFrameSamples];
    while (running) {
        mix(frame);
        dump.append(frame, kFrameSamples);
        pacer.wait();
    }
    dump.finish();
}

Playback::Playback() : impl_(std::make_unique<Impl>(*this)) {}

Playback::~Playback() {
    stop();
}

bool Playback::start(int device) {
    Impl& s = *impl_;
    std::lock_guard<std::mutex> lock(s.control);
    if (s.running) return true;
    s.device = device;
    // Set before the thread starts, since its loops would end at once on a false flag.
    s.running = true;
    s.thread = std::thread([&s] { s.threadMain(); });
    return true;
}

void Playback::stop() {
    Impl& s = *impl_;
    std::lock_guard<std::mutex> lock(s.control);
    if (!s.running) return;
    s.running = false;
    // Joining while holding control is possible because the playback thread never takes that
    // mutex.
    s.thread.join();
    // Cleared after the join, when the playback thread can no longer be mixing.
    s.speakers.clear();
}

void Playback::push(const std::string& speakerKey, std::uint16_t seq, const std::uint8_t* data,
                    std::uint32_t length) {
    impl_->speakers.push(speakerKey, seq, data, length, monotonicMs());
}

}  // namespace voice
