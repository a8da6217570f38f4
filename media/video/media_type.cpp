/*
 * Helps to choose a camera format, pace its frames and describe its samples. Formats are given a
 * cost from layout, size, aspect and frame rate, and are ordered with the lowest first. A
 * delivered sample is checked against its length and turned into the description that the
 * conversion to I420 reads. Failure codes become fixed error texts. Only the pacer keeps state,
 * namely its start and the time of its last mark.
 */
#include "media/video/media_type.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cam {

namespace {
// One rank weighs as much as 160000 extra pixels, so YUY2 at 320 x 240 (40000) beats NV12 at 640 x
// 480 (57600).
constexpr std::int64_t kRankWeight = 40000;
constexpr std::int64_t kTargetPixels = 320 * 240;
constexpr std::int64_t kSmallPenalty = 300000;
constexpr double kAspectWeight = 20000;
// Slightly below 15, so that a rate such as 14.99 is not penalised.
constexpr double kSlowFps = 14.5;
constexpr std::int64_t kSlowPenalty = 200000;
constexpr double kSlowPerFps = 5000;
constexpr std::int64_t kPacerSlackMs = 4;
constexpr int kMaxPaddingRows = 128;

constexpr std::uint32_t kAccessDenied = 0x80070005;
constexpr std::uint32_t kHardwareStartFailed = 0xC00D3704;
constexpr std::uint32_t kSharingViolation = 0x80070020;
constexpr std::uint32_t kBusy = 0x800700AA;
constexpr std::uint32_t kNotFound = 0xC00D36D5;
constexpr std::uint32_t kFailureBit = 0x80000000;

// The conversion's layout of a native format.
struct Layout {
    PixelFormat format = PixelFormat::I420;
    bool planar = false;
    bool packedRgb = false;
};

// False, with layout unchanged, for formats that have no direct layout, MJPG among them;
// describeSample() then refuses the sample.
bool layoutOf(NativeFormat native, Layout& layout) {
    switch (native) {
        case NativeFormat::NV12:
            layout = {PixelFormat::NV12, true, false};
            return true;
        case NativeFormat::I420:
            layout = {PixelFormat::I420, true, false};
            return true;
        case NativeFormat::YV12:
            layout = {PixelFormat::YV12, true, false};
            return true;
        case NativeFormat::YUY2:
            layout = {PixelFormat::YUY2, false, false};
            return true;
        case NativeFormat::UYVY:
            layout = {PixelFormat::UYVY, false, false};
            return true;
        case NativeFormat::RGB32:
            layout = {PixelFormat::BGRA, false, true};
            return true;
        case NativeFormat::RGB24:
            layout = {PixelFormat::BGR24, false, true};
            return true;
        default:
            return false;
    }
}

int formatRank(NativeFormat format) {
    switch (format) {
        case NativeFormat::NV12:
            return 0;
        case NativeFormat::YUY2:
        case NativeFormat::I420:
        case NativeFormat::YV12:
            return 1;
        case NativeFormat::UYVY:
            return 2;
        case NativeFormat::RGB32:
        case NativeFormat::RGB24:
            return 3;
        case NativeFormat::MJPG:
            return 5;
        default:
            return 9;
    }
}
}  // namespace

const char* formatName(NativeFormat format) {
    switch (format) {
        case NativeFormat::NV12:
            return "NV12";
        case NativeFormat::YUY2:
            return "YUY2";
        case NativeFormat::UYVY:
            return "UYVY";
        case NativeFormat::I420:
            return "I420";
        case NativeFormat::YV12:
            return "YV12";
        case NativeFormat::RGB32:
            return "RGB32";
        case NativeFormat::RGB24:
            return "RGB24";
        case NativeFormat::MJPG:
            return "MJPG";
        default:
            return "?";
    }
}

// Lower is better. At 30 fps, NV12 costs 300000 + 57600 / 4 = 314400 at 160 x 120, but 211200 for
// size plus 8888 for aspect at 1280 x 720, so too small loses to too large.
std::int64_t scoreMediaType(const MediaTypeInfo& type) {
    std::int64_t cost = kRankWeight * formatRank(type.format);
    const std::int64_t pixels = static_cast<std::int64_t>(type.width) * type.height;
    if (type.width >= 320 && type.height >= 240)
        cost += (pixels - kTargetPixels) / 4;
    else
        cost += kSmallPenalty + (kTargetPixels - pixels) / 4;
    if (type.height != 0) {
        const double aspect = static_cast<double>(type.width) / type.height;
        cost += static_cast<std::int64_t>(std::fabs(aspect - 4.0 / 3.0) * kAspectWeight);
    }
    if (type.fps < kSlowFps) cost += kSlowPenalty + static_cast<std::int64_t>((15 - type.fps) * kSlowPerFps);
    return cost;
}

std::vector<std::size_t> mediaTypeOrder(const std::vector<MediaTypeInfo>& types) {
    std::vector<std::int64_t> costs;
    for (const MediaTypeInfo& t : types) costs.push_back(scoreMediaType(t));
    std::vector<std::size_t> order(types.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so types of equal cost keep the order in which they were listed.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return costs[a] < costs[b]; });
    return order;
}

std::string hresultToError(std::uint32_t result, const std::string& fallback) {
    if (result == kAccessDenied) return "camera-access-denied";
    if (result == kHardwareStartFailed || result == kSharingViolation || result == kBusy)
        return "camera-busy";
    return fallback;
}

std::string resultText(std::uint32_t result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

std::string openSourceError(std::uint32_t result, bool gotSource) {
    // A success code without a source also counts as no camera.
    if (result == kNotFound || (!(result & kFailureBit) && !gotSource)) return "camera-not-found";
    return hresultToError(result, "camera-open-failed");
}

// Dating the last mark an hour back makes the first due() true. At 15 fps the interval is 66 - 4 =
// 62 ms, so a frame that comes slightly early still passes; the outer max keeps it at 1 ms or more
// for high rates.
FramePacer::FramePacer(int fps)
    : start_(Clock::now()),
      last_(start_ - std::chrono::hours(1)),
      intervalMs_(std::max<std::int64_t>(1, 1000 / std::max(fps, 1) - kPacerSlackMs)) {}

// Changes nothing: the interval restarts only with mark(), which the caller has to call for a
// frame it takes.
bool FramePacer::due() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_).count() >= intervalMs_;
}

std::int64_t FramePacer::mark() {
    last_ = Clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(last_ - start_).count();
}

// The frame is filled before the length is checked, so its contents count only when the result is
// true.
bool describeSample(const MediaTypeInfo& type, const std::uint8_t* data, std::size_t length,
                    RawFrame& frame) {
    const int width = type.width, height = type.height;
    if (!data || width <= 0 || height <= 0) return false;
    Layout layout;
    if (!layoutOf(type.format, layout)) return false;
    std::int64_t signedStride = type.stride;
    // Without a given stride, RGB is taken as bottom-up, hence the minus, and 24-bit rows are
    // padded to 4 bytes: a width of 322 gives 966 bytes and a stride of -968.
    if (signedStride == 0) {
        if (layout.format == PixelFormat::YUY2 || layout.format == PixelFormat::UYVY)
            signedStride = width * 2;
        else if (layout.format == PixelFormat::BGR24)
            signedStride = -((width * 3 + 3) / 4 * 4);
        else if (layout.format == PixelFormat::BGRA)
            signedStride = -width * 4;
        else
            signedStride = width;
    }
    const std::int64_t stride = std::llabs(signedStride);
    frame.format = layout.format;
    frame.data = data;
    frame.stride = static_cast<int>(stride);
    frame.width = width;
    frame.height = height;
    // Only RGB can be bottom-up; for YUV a negative stride counts by its size alone.
    frame.bottomUp = layout.packedRgb && signedStride < 0;
    frame.rows = 0;
    const auto bytes = static_cast<std::int64_t>(length);
    if (layout.planar) {
        // Solves bytes = stride * rows * 3 / 2 for rows, to detect padding rows between luma and
        // chroma. A 1920 x 1080 NV12 sample with stride 1920 and 3133440 bytes gives 1088. A
        // result outside height..height + 128 is ignored and the height is used.
        const std::int64_t q = 2 * bytes / (3 * stride);
        const std::int64_t rows = q >= height && q <= height + kMaxPaddingRows ? q : height;
        frame.rows = static_cast<int>(rows);
        return bytes >= stride * rows * 3 / 2;
    }
    return bytes >= static_cast<std::int64_t>(height) * stride;
}

}  // namespace cam
