// The camera probe: a plain-text report of Media Foundation and the cameras,
// and on request four seconds of capture with the last frame as a JPEG.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "core/program_win.h"
#include "core/text.h"
#include "media/media_services.h"
#include "media/video/capture.h"
#include "media/video/convert.h"
#include "media/video/jpeg.h"
#include "media/video/picture.h"

namespace app {

namespace {
constexpr int kProbeFps = 18;
constexpr DWORD kGrabMs = 4000;
constexpr DWORD kGrabPollMs = 50;
constexpr int kJpegQuality = 90;

// The capture's last frame, kept under a lock while the capture runs.
struct LastFrame {
    std::mutex lock;
    std::vector<std::uint8_t> i420;
};

// Converts the kept frame to a JPEG at `path`; true when the file was written.
bool saveFrame(const std::vector<std::uint8_t>& i420, const std::wstring& path) {
    const int w = cam::kFrameWidth, h = cam::kFrameHeight;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    const std::uint8_t* y = i420.data();
    const std::uint8_t* u = y + w * h;
    const std::uint8_t* v = u + (w / 2) * (h / 2);
    cam::i420ToBgra(y, w, u, w / 2, v, w / 2, w, h, pixels.data(), w * 4);
    std::vector<std::uint8_t> jpeg;
    if (!cam::encodeJpeg(pixels.data(), w, h, kJpegQuality, jpeg)) return false;
    std::FILE* file = openFile(path, L"wb");
    if (!file) return false;
    const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
    return std::fclose(file) == 0 && written;
}

// Captures from `id` for four seconds (or until it fails) and reports it.
void grab(std::FILE* report, const std::wstring& id, const std::wstring& outPath) {
    std::fprintf(report, "capturing from the first device for 4 seconds...\r\n");
    std::fflush(report);
    LastFrame last;
    cam::Capture capture;
    capture.start(id, kProbeFps, [&last](const std::uint8_t* frame, std::int64_t) {
        std::lock_guard<std::mutex> lock(last.lock);
        last.i420.assign(frame, frame + cam::i420Bytes(cam::kFrameWidth, cam::kFrameHeight));
    });
    const DWORD started = GetTickCount();
    while (GetTickCount() - started < kGrabMs && capture.state() != cam::Capture::Failed) Sleep(kGrabPollMs);
    capture.stop();
    std::fprintf(report, "state=%d frames=%u error=%s\r\n", static_cast<int>(capture.state()),
                 static_cast<unsigned>(capture.frameCount()), capture.lastError().c_str());
    std::fprintf(report, "format: %s\r\n", capture.formatText().c_str());
    const std::wstring picture = outPath + L".jpg";
    if (!last.i420.empty() && saveFrame(last.i420, picture))
        std::fprintf(report, "last frame saved to %s\r\n", wideToUtf8(picture).c_str());
}
}  // namespace

bool runCameraProbe(const std::wstring& outPath, bool grabFrames) {
    std::FILE* report = openFile(outPath, L"wb");
    if (!report) return false;
    std::fprintf(report, "zuna camera probe\r\n");
    std::fprintf(report, "media foundation: %s\r\n", cam::loadMediaFoundation() ? "available" : "MISSING");
    std::string error;
    const std::vector<cam::Device> devices = cam::Capture::listDevices(&error);
    std::fprintf(report, "devices: %d %s\r\n", static_cast<int>(devices.size()), error.c_str());
    for (const cam::Device& device : devices) {
        std::fprintf(report, "  - %s\r\n", wideToUtf8(device.name).c_str());
        std::fprintf(report, "    %s\r\n", wideToUtf8(device.id).c_str());
    }
    if (grabFrames && !devices.empty()) grab(report, devices.front().id, outPath);
    std::fclose(report);
    return true;
}

}  // namespace app
