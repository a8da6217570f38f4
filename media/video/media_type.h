// The camera capture's portable rules: the native formats a camera offers,
// the cost that ranks its media types, the pacing of accepted frames, the
// error codes of platform results and the description of one sample's bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/video/picture.h"

namespace cam {

// A media type's format, from its subtype.
enum class NativeFormat : std::int32_t {
    Unknown = 0,
    NV12 = 1,
    YUY2 = 2,
    UYVY = 3,
    I420 = 4,  // also the IYUV subtype
    YV12 = 5,
    RGB32 = 6,  // also the ARGB32 subtype
    RGB24 = 7,
    MJPG = 8,
};

// "NV12", "YUY2", ..., "MJPG"; "?" for Unknown.
const char* formatName(NativeFormat format);

// What is read from one media type.
struct MediaTypeInfo {
    NativeFormat format = NativeFormat::Unknown;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Bytes from one row to the next; negative for bottom-up rows, 0 when the
    // type does not say.
    std::int32_t stride = 0;
    double fps = 0;
};

// The cost of capturing in this type; lower is better: the format's rank,
// the distance of the size from 320x240 (far more below it), the distance of
// the aspect from 4:3 and a penalty below 14.5 frames a second.
std::int64_t scoreMediaType(const MediaTypeInfo& type);

// The order in which to try the types: by cost, equal costs in the order
// given.
std::vector<std::size_t> mediaTypeOrder(const std::vector<MediaTypeInfo>& types);

// The error code of a platform result: access denied, busy or sharing
// violation have their own; anything else is `fallback`.
std::string hresultToError(std::uint32_t result, const std::string& fallback);

// A platform result as the camera log writes it: "0x%08X".
std::string resultText(std::uint32_t result);

// The error code of a camera that did not open: `result` of the open, and
// whether it gave a source. Not found, or no camera at all, is
// "camera-not-found"; else as hresultToError with "camera-open-failed".
std::string openSourceError(std::uint32_t result, bool gotSource);

// Lets through at most one frame per interval of max(1, 1000 / max(fps, 1) - 4)
// ms; the first frame is always due.
class FramePacer {
public:
    explicit FramePacer(int fps);
    // True when at least the interval has passed since the last marked frame.
    bool due() const;
    // Records now as the last accepted frame; the ms since the pacer began.
    std::int64_t mark();
    std::int64_t intervalMs() const { return intervalMs_; }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_;
    Clock::time_point last_;
    std::int64_t intervalMs_;
};

// Describes a locked sample of `type` (any format but MJPG and Unknown) as a
// frame to convert: the stride of the type, or the format's default when the
// type gives none (bottom-up for RGB32 and RGB24); for the planar formats the
// luma rows of a buffer padded below the picture. False when the bytes are
// too few for the picture at that stride, or the format has no layout. A
// stride below one row of the layout passes here: convertToI420 refuses it.
bool describeSample(const MediaTypeInfo& type, const std::uint8_t* data, std::size_t length, RawFrame& frame);

}  // namespace cam
