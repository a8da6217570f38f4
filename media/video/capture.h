// The camera capture: reads a camera on a thread of its own and hands every
// accepted frame, converted to I420 320x240, to a frame callback; lists the
// cameras; and stands in a synthetic test picture for the camera when
// ZUNA_CAM_TEST is set. Everything it reports also goes to the camera log.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/video/sample_reader.h"

namespace cam {

// One captured picture: I420 320x240 (115200 bytes, owned by the capture
// thread and reused: copy what you keep) and the ms since the capture
// started. Called on the capture thread.
using FrameHandler = std::function<void(const std::uint8_t* i420, std::int64_t ms)>;

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;

// One camera: its display name and identifier (the device's symbolic link,
// or kTestPatternId).
struct Device {
    std::wstring name;
    std::wstring id;
};

extern const wchar_t* const kTestPatternId;

// True when the platform's camera libraries load (tested once per process;
// they stay loaded).
bool loadMediaFoundation();

class Capture {
public:
    // States, as state() reports them.
    enum : std::int32_t { Idle = 0, Starting = 1, Delivering = 2, Failed = 3 };

    explicit Capture(ReaderFactory makeReader = makePlatformReader);
    // Stops first.
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Starts capturing camera `id` (empty: the first one) at most `maxFps`
    // frames a second. False while a capture of this object runs, or when no
    // thread could be made ("camera-open-failed"). A capture whose thread
    // was abandoned by stop starts afresh.
    bool start(const std::wstring& id, int maxFps, FrameHandler onFrame);
    // Ends the capture, waiting about one second for its thread; a thread
    // that does not end in time is abandoned. No frame callback runs after
    // stop returns.
    void stop();

    std::int32_t state() const;
    std::uint32_t frameCount() const;
    // The first error code of the run, empty when none.
    std::string lastError() const;
    // The format captured, for reports.
    std::string formatText() const;

    // The cameras of the machine; only the test picture when ZUNA_CAM_TEST
    // is set. `error` (optional) gets the error code of a failed listing.
    static std::vector<Device> listDevices(std::string* error = nullptr);

    // The state shared with the capture thread, which holds it too, so that
    // an abandoned thread keeps its own.
    struct Impl;

private:
    // Joins the capture thread once it has finished; lets go of one that
    // stop gave up on.
    void releaseThread();

    std::shared_ptr<Impl> impl_;
    ReaderFactory makeReader_;
    std::thread thread_;
};

// The cameras of the platform (ZUNA_CAM_TEST not considered).
std::vector<Device> listPlatformDevices(std::string* error);

}  // namespace cam
