/*
 * Runs one worker thread that takes frames from the wave device, or from the tone source in test
 * mode, and sends each through the encoder to the packet handler. start and stop control that
 * thread through running, while deviceState tells start how opening the device went. The handler,
 * device number and encoder are set up only while no worker is alive, so they need no lock; the
 * error text can be read at any moment and has the mutex.
 */
#include "media/voice/capture.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "media/voice/clock.h"
#include "media/voice/dsp.h"
#include "media/voice/env.h"
#include "media/voice/wave_io.h"

namespace voice {

namespace {
enum DeviceState : std::int32_t { kStarting = 0, kRecording = 1, kFailed = 2 };
// How start waits for the device: 300 polls 5 ms apart.
constexpr int kOpenPolls = 300;
constexpr std::chrono::milliseconds kOpenPollPeriod{5};
}  // namespace

struct Capture::Impl {
    explicit Impl(Capture& capture) : owner(capture) {}

    void setError(const char* code) {
        std::lock_guard<std::mutex> lock(mutex);
        error = code;
    }

    // The order matters to start, which stops polling once deviceState changes and then returns
    // running: with the state set first, it could report success for a failed device.
    void fail(const char* code) {
        setError(code);
        running = false;
        deviceState = kFailed;
    }

    void encodeFrame(std::int16_t* frame) {
        owner.level = encoder.encodeFrame(frame, owner.gainPercent.load(), owner.level.load(), onPacket);
    }

    void threadMain();
    void toneLoop();
    void captureLoop();

    Capture& owner;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<std::int32_t> deviceState{kStarting};
    PacketHandler onPacket;
    int device = -1;
    FrameEncoder encoder;
    mutable std::mutex mutex;
    std::string error;
};

void Capture::Impl::threadMain() {
    raiseThreadPriority(ThreadPriority::Highest);
    if (isTestMode()) {
        toneLoop();
    } else {
        captureLoop();
    }
    // Closing happens on the worker, so start must join an ended thread before it opens the
    // encoder again.
    encoder.close();
}

void Capture::Impl::toneLoop() {
    ToneSource tone(parseToneFrequency(envString("ZUNA_TEST_TONE")));
    FramePacer pacer;
    std::int16_t frame[kFrameSamples];
    while (running) {
        tone.fill(frame);
        encodeFrame(frame);
        pacer.wait();
    }
}

void Capture::Impl::captureLoop() {
    WaveInHooks hooks;
    hooks.running = [this] { return running.load(); };
    hooks.recording = [this] { deviceState = kRecording; };
    hooks.failed = [this](const char* code) { fail(code); };
    hooks.frame = [this](std::int16_t* frame) { encodeFrame(frame); };
    recordWaveIn(device, hooks);
}

Capture::Capture() : impl_(std::make_unique<Impl>(*this)) {}

Capture::~Capture() {
    stop();
}

bool Capture::start(PacketHandler onPacket, int device) {
    Impl& s = *impl_;
    if (s.running) return true;
    // A thread that ended on a failure is joined before another starts.
    if (s.thread.joinable()) s.thread.join();
    s.onPacket = std::move(onPacket);
    s.device = device;
    s.setError("");
    if (!s.encoder.open()) {
        s.setError(kOpusEncoderError);
        return false;
    }
    // Set before the thread exists, because the tone loop would otherwise see false and end at
    // once.
    s.running = true;
    s.deviceState = kStarting;
    s.thread = std::thread([&s] { s.threadMain(); });
    // The tone loop leaves deviceState at kStarting, so polling in test mode would waste the full
    // 1.5 s.
    if (!isTestMode()) {
        for (int i = 0; i < kOpenPolls && s.deviceState == kStarting; ++i)
            std::this_thread::sleep_for(kOpenPollPeriod);
    }
    return s.running;
}

void Capture::stop() {
    Impl& s = *impl_;
    s.running = false;
    if (s.thread.joinable()) s.thread.join();
    s.onPacket = nullptr;
}

std::string Capture::lastError() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->error;
}

}  // namespace voice
