/*
 * Captures on a worker thread: start launches runCapture, which either paints the synthetic
 * picture or opens a reader, settles on a media type and loops over its samples until stop raises
 * stopRequested. Both routes pace themselves with a FramePacer and hand pictures over through
 * Impl::deliver. Owner and worker share one Impl, whose atomics carry state and whose two mutexes
 * guard the strings and the callback. The worker sets finished last, and start, stop and
 * releaseThread rely on it to tell a thread they can join from one that is stuck.
 */
#include "media/video/capture.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "media/video/convert.h"
#include "media/video/test_pattern.h"
#include "media/voice/env.h"
#include "media/voice/log.h"

namespace cam {

const wchar_t* const kTestPatternId = L"zuna-test-pattern";

namespace {
constexpr const char* kTestSwitch = "ZUNA_CAM_TEST";
constexpr const wchar_t* kTestPatternName = L"Test pattern (synthetic)";
// Bounds the enumeration, so a reader that keeps answering without End cannot hold the capture
// thread there.
constexpr int kMaxNativeTypes = 400;
constexpr int kStopPolls = 100;
constexpr auto kStopPoll = std::chrono::milliseconds(10);
constexpr auto kPatternIdle = std::chrono::milliseconds(2);

}  // namespace

struct Capture::Impl {
    std::atomic<bool> stopRequested{false};
    // True before the first run, so the first start is not refused and a stop without a start does
    // not wait.
    std::atomic<bool> finished{true};
    std::atomic<std::int32_t> state{Idle};
    std::atomic<std::uint32_t> frames{0};
    mutable std::mutex stateLock;
    std::string lastError;
    std::string formatText;
    // Separate from stateLock, so a frame callback may ask for lastError or formatText. It must
    // not call stop, which takes this lock while deliver still holds it.
    std::mutex callbackLock;
    FrameHandler onFrame;

    // Records an error code (the first of a run is kept) and fails the run.
    void fail(const std::string& code) {
        {
            std::lock_guard<std::mutex> lock(stateLock);
            if (lastError.empty()) lastError = code;
        }
        log("capture failed: " + code);
        // Set after lastError, so whoever sees Failed also finds the code.
        state = Failed;
    }

    void setFormat(const std::string& text) {
        std::lock_guard<std::mutex> lock(stateLock);
        formatText = text;
    }

    // Holds callbackLock during the whole call: when stop clears onFrame, it waits for a callback
    // in progress and none can follow. A picture counts in frames even if the callback is already
    // gone.
    void deliver(const std::uint8_t* frame, std::int64_t ms) {
        ++frames;
        std::lock_guard<std::mutex> lock(callbackLock);
        if (onFrame) onFrame(frame, ms);
    }
};

namespace {

void runTestPattern(Capture::Impl& impl, int maxFps) {
    impl.setFormat("synthetic test pattern 320x240");
    std::vector<std::uint8_t> frame(i420Bytes(kFrameWidth, kFrameHeight));
    FramePacer pacer(maxFps);
    impl.state = Capture::Delivering;
    for (std::uint32_t n = 0; !impl.stopRequested;) {
        if (!pacer.due()) {
            std::this_thread::sleep_for(kPatternIdle);
            continue;
        }
        const std::int64_t ms = pacer.mark();
        makeTestPattern(frame.data(), kFrameWidth, kFrameHeight, n++);
        impl.deliver(frame.data(), ms);
    }
}

// Picks the cheapest native type that the reader takes, an MJPG one first
// as NV12, YUY2 or RGB32 from the reader's own decoder; `listing` gets the
// native types. False when none is taken.
bool chooseMediaType(SampleReader& reader, std::string& listing, MediaTypeInfo& chosen) {
    std::vector<MediaTypeInfo> types;
    // Native indexes parallel to `types`, needed because unusable types are skipped: if 0 and 2
    // are usable and 1 is not, types[1] belongs to native index 2, which setType needs.
    std::vector<int> indexes;
    for (int i = 0; i < kMaxNativeTypes; ++i) {
        MediaTypeInfo type;
        const SampleReader::TypeRead read = reader.nativeType(i, type);
        if (read == SampleReader::TypeRead::End) break;
        if (read == SampleReader::TypeRead::Unusable) continue;
        char line[96];
        std::snprintf(line, sizeof line, "native %s %dx%d %.1ffps; ", formatName(type.format), type.width,
                      type.height, type.fps);
        listing += line;
        types.push_back(type);
        indexes.push_back(i);
    }
    for (std::size_t index : mediaTypeOrder(types)) {
        const MediaTypeInfo& candidate = types[index];
        if (candidate.format == NativeFormat::Unknown) continue;
        // Unknown as a target asks setType for the native type unchanged. For MJPG that comes
        // last, and the samples then go through decodeJpeg in readSamples.
        std::vector<NativeFormat> tries{NativeFormat::Unknown};
        if (candidate.format == NativeFormat::MJPG)
            tries = {NativeFormat::NV12, NativeFormat::YUY2, NativeFormat::RGB32, NativeFormat::Unknown};
        for (NativeFormat format : tries) {
            MediaTypeInfo current;
            if (!reader.setType(indexes[index], format, current)) continue;
            chosen = current;
            // The rate is taken from the native type, since the one read back after setType may be
            // only the 30 fps default.
            chosen.fps = candidate.fps;
            return true;
        }
    }
    return false;
}

// Reads samples until stop is requested or the device fails: each sample
// that the pacer lets through is decoded or described, converted and
// delivered; a sample that cannot be is dropped.
void readSamples(Capture::Impl& impl, SampleReader& reader, MediaTypeInfo type, int maxFps) {
    std::vector<std::uint8_t> frame(i420Bytes(kFrameWidth, kFrameHeight));
    std::vector<std::uint8_t> decoded;
    FramePacer pacer(maxFps);
    bool first = true;
    while (!impl.stopRequested) {
        const ReadResult read = reader.read();
        // A read can block for a while, so stop is checked again: a failure that arrives after the
        // request is not recorded as an error.
        if (impl.stopRequested) break;
        if (read.status == ReadResult::Status::Failed) {
            log("ReadSample failed " + resultText(read.result));
            impl.fail(hresultToError(read.result, "camera-disconnected"));
            break;
        }
        if (read.status == ReadResult::Status::Ended) {
            log("stream ended/error flags");
            impl.fail("camera-disconnected");
            break;
        }
        // A change whose new type could not be read leaves the old description in force. The rate
        // is carried over in either case.
        if (read.typeChanged && read.changed.format != NativeFormat::Unknown) {
            const double fps = type.fps;
            type = read.changed;
            type.fps = fps;
            log("media type changed");
        }
        // Frames above the rate limit are skipped before locking, so they cost no decoding or
        // conversion.
        if (read.status != ReadResult::Status::Sample || !pacer.due()) continue;
        const std::uint8_t* data = nullptr;
        std::size_t length = 0;
        // Nothing is unlocked here: the next read or close lets go of the buffer, so `data` holds
        // only until then.
        if (!reader.lockSample(data, length)) continue;
        RawFrame raw;
        if (type.format == NativeFormat::MJPG) {
            int width = 0, height = 0;
            if (!reader.decodeJpeg(data, length, decoded, width, height)) continue;
            raw.format = PixelFormat::BGRA;
            raw.data = decoded.data();
            // Decoded pixels are four bytes each without padding: a width of 640 gives a stride of
            // 2560.
            raw.stride = width * 4;
            raw.width = width;
            raw.height = height;
        } else if (!describeSample(type, data, length, raw)) {
            continue;
        }
        if (!convertToI420(raw, frame.data(), kFrameWidth, kFrameHeight, false)) continue;
        // Marked only once a picture is ready, so the samples dropped above are not reported to
        // the pacer as frames.
        const std::int64_t ms = pacer.mark();
        if (first) {
            first = false;
            // The state stays Starting until a picture has really been converted, not merely until
            // the device opened.
            impl.state = Capture::Delivering;
            log("first frame");
        }
        impl.deliver(frame.data(), ms);
    }
}

// Each return closes the reader on this thread, the one that opened it, also after a failed open,
// which may have left part of its work done.
void runDevice(Capture::Impl& impl, SampleReader& reader, const std::wstring& id, int maxFps) {
    std::string deviceName;
    const std::string error = reader.open(id, deviceName);
    if (!error.empty()) {
        impl.fail(error);
        reader.close();
        return;
    }
    std::string listing;
    MediaTypeInfo type;
    if (!chooseMediaType(reader, listing, type)) {
        log("no usable format: " + listing);
        reader.close();
        impl.fail("camera-no-format");
        return;
    }
    log(listing);
    char format[128];
    std::snprintf(format, sizeof format, "%s %dx%d %.0ffps stride %ld", formatName(type.format), type.width,
                  type.height, type.fps, static_cast<long>(type.stride));
    const std::string formatText = deviceName + " - " + format;
    impl.setFormat(formatText);
    log("using " + formatText);
    readSamples(impl, reader, type, maxFps);
    reader.close();
}

// Takes everything by value, so an abandoned thread can outlive the Capture. Exceptions end here
// because one leaving a std::thread would terminate the process.
void runCapture(std::shared_ptr<Capture::Impl> impl, std::wstring id, int maxFps, ReaderFactory makeReader) {
    try {
        if (app::envFlag(kTestSwitch)) {
            runTestPattern(*impl, maxFps);
        } else if (std::unique_ptr<SampleReader> reader = makeReader ? makeReader() : nullptr) {
            runDevice(*impl, *reader, id, maxFps);
        } else {
            impl->fail("camera-open-failed");
        }
    } catch (...) {
        impl->fail("camera-open-failed");
    }
    // Failed is kept for the owner to read until stop or the next start. `finished` must come
    // last: after it the owner may join and reuse this Impl.
    if (impl->state != Capture::Failed) impl->state = Capture::Idle;
    impl->finished = true;
}

}  // namespace

Capture::Capture(ReaderFactory makeReader)
    : impl_(std::make_shared<Impl>()), makeReader_(std::move(makeReader)) {}

Capture::~Capture() {
    stop();
}

bool Capture::start(const std::wstring& id, int maxFps, FrameHandler onFrame) {
    // Only a run that nobody asked to stop refuses a new one. After stop gave up, finished is
    // false but stopRequested is true, so the call goes on.
    if (!impl_->finished && !impl_->stopRequested) return false;
    // Has to come before the new thread is assigned, as assigning to a joinable std::thread
    // terminates the process.
    releaseThread();
    if (!impl_->finished) {
        log("starting a new capture while the previous thread is still stuck");
        // The stuck thread keeps the old Impl, with its stop request set and its callback cleared,
        // so it cannot deliver into the new run.
        impl_ = std::make_shared<Impl>();
    }
    {
        std::lock_guard<std::mutex> lock(impl_->stateLock);
        impl_->lastError.clear();
        impl_->formatText.clear();
    }
    {
        std::lock_guard<std::mutex> lock(impl_->callbackLock);
        impl_->onFrame = std::move(onFrame);
    }
    impl_->frames = 0;
    impl_->stopRequested = false;
    // Set before the thread exists; set afterwards, it could overwrite the true of a run that
    // ended at once.
    impl_->finished = false;
    impl_->state = Starting;
    try {
        thread_ = std::thread(runCapture, impl_, id, maxFps, makeReader_);
    } catch (...) {
        // No thread will set this, so it is restored here; otherwise the next start would be
        // refused.
        impl_->finished = true;
        impl_->fail("camera-open-failed");
        return false;
    }
    return true;
}

void Capture::stop() {
    impl_->stopRequested = true;
    for (int i = 0; i < kStopPolls && !impl_->finished; ++i) std::this_thread::sleep_for(kStopPoll);
    if (!impl_->finished) log("capture thread did not stop in time (abandoned)");
    {
        std::lock_guard<std::mutex> lock(impl_->callbackLock);
        impl_->onFrame = nullptr;
    }
    // An abandoned capture keeps the state it last had.
    if (impl_->finished) impl_->state = Idle;
    releaseThread();
}

void Capture::releaseThread() {
    if (!thread_.joinable()) return;
    // A thread that has set `finished` is past its last use of the state, so
    // the join returns at once; one still stuck in the platform's reader
    // holds its own state and ends by itself.
    if (impl_->finished) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

std::int32_t Capture::state() const {
    return impl_->state;
}

std::uint32_t Capture::frameCount() const {
    return impl_->frames;
}

std::string Capture::lastError() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->lastError;
}

std::string Capture::formatText() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->formatText;
}

std::vector<Device> Capture::listDevices(std::string* error) {
    // The same switch as in runCapture, so the listing and the picture captured agree.
    if (app::envFlag(kTestSwitch)) return {{kTestPatternName, kTestPatternId}};
    return listPlatformDevices(error);
}

#ifndef _WIN32
namespace {
// Without Media Foundation no camera opens.
class NoCameraReader : public SampleReader {
public:
    // This error makes runDevice return before it asks for types or samples; the other methods
    // only complete the interface.
    std::string open(const std::wstring&, std::string&) override { return "camera-unsupported"; }
    TypeRead nativeType(int, MediaTypeInfo&) override { return TypeRead::End; }
    bool setType(int, NativeFormat, MediaTypeInfo&) override { return false; }
    ReadResult read() override {
        ReadResult ended;
        ended.status = ReadResult::Status::Ended;
        return ended;
    }
    bool lockSample(const std::uint8_t*&, std::size_t&) override { return false; }
    bool decodeJpeg(const std::uint8_t*, std::size_t, std::vector<std::uint8_t>&, int&, int&) override {
        return false;
    }
    void close() override {}
};
}  // namespace

std::unique_ptr<SampleReader> makePlatformReader() {
    return std::make_unique<NoCameraReader>();
}

std::vector<Device> listPlatformDevices(std::string* error) {
    if (error) *error = "camera-unsupported";
    return {};
}

bool loadMediaFoundation() {
    return false;
}
#endif

}  // namespace cam
