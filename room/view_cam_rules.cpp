/*
 * Computes the sizes, positions, texts and report picture of the camera viewer from plain values,
 * keeping no state. For a report the picture is first shrunk by a whole factor and then encoded at
 * falling quality until its Base64 text fits the limit. An empty result means that there is
 * nothing usable to send.
 */
#include "room/view_cam_rules.h"

#include <algorithm>

#include "core/base64.h"

namespace app {
namespace {

constexpr int kVideoUnitWidth = 176;
constexpr int kVideoUnitHeight = 144;
// Around the video: one pixel on each side, the title and tool rows above.
constexpr int kFrameWidth = 2;
constexpr int kFrameHeight = 63;
constexpr int kCascadeStep = 26;
constexpr std::size_t kCascadeSteps = 6;
constexpr int kReportQualities[] = {75, 55, 35};
constexpr int kBytesPerPixel = 4;

}  // namespace

// Zoom 2 gives a video of 352 x 288 and a client area of 354 x 351; zoom 5 is clamped to 3.
ViewSize viewSizeForZoom(int zoom) {
    ViewSize size;
    size.zoom = std::clamp(zoom, kMinViewZoom, kMaxViewZoom);
    size.videoWidth = kVideoUnitWidth * size.zoom;
    size.videoHeight = kVideoUnitHeight * size.zoom;
    size.clientWidth = size.videoWidth + kFrameWidth;
    size.clientHeight = size.videoHeight + kFrameHeight;
    return size;
}

int cascadeOffset(std::size_t viewersOpen) {
    // With 7 viewers open, 7 % 6 = 1, so the next one opens 26 pixels off the centre.
    return kCascadeStep * static_cast<int>(viewersOpen % kCascadeSteps);
}

bool requestIdsAgree(const std::string& stored, const std::string& received) {
    return stored.empty() || received.empty() || stored == received;
}

const wchar_t* closedWatchText(bool userInRoom, bool cameraPaused) {
    if (!userInRoom) return L"The user is no longer in the room.";
    return cameraPaused ? L"The user paused the webcam." : L"The user stopped the webcam.";
}

cam::Picture downscalePicture(const cam::Picture& picture, int maxSide) {
    const std::size_t needed =
        static_cast<std::size_t>(std::max(picture.width, 0)) * std::max(picture.height, 0) * kBytesPerPixel;
    if (picture.width < 1 || picture.height < 1 || maxSide < 1 || picture.pixels.size() < needed) return {};
    const int longest = std::max(picture.width, picture.height);
    // Rounded up, so the longest side ends within the limit: 1280 x 720 at 1024 gives (1280 +
    // 1023) / 1024 = 2 and a picture of 640 x 360.
    const int factor = (longest + maxSide - 1) / maxSide;
    if (factor <= 1) return picture;
    cam::Picture out;
    out.width = picture.width / factor;
    out.height = picture.height / factor;
    // A very thin picture can lose a whole side: 3000 x 1 has factor 3 and height 0.
    if (out.width < 1 || out.height < 1) return {};
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * kBytesPerPixel);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row =
            picture.pixels.data() + static_cast<std::size_t>(y) * factor * picture.width * kBytesPerPixel;
        std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * out.width * kBytesPerPixel;
        for (int x = 0; x < out.width; ++x)
            std::copy_n(row + static_cast<std::size_t>(x) * factor * kBytesPerPixel, kBytesPerPixel,
                        dst + static_cast<std::size_t>(x) * kBytesPerPixel);
    }
    return out;
}

std::string reportSnapshotText(const cam::Picture& picture, const JpegEncoder& encode, std::size_t maxChars) {
    for (int quality : kReportQualities) {
        std::vector<std::uint8_t> jpeg;
        // A failed encoding ends the search; lower qualities are tried just when the text is too
        // long. The default limit of 340000 characters holds 255000 bytes of JPEG.
        if (!encode || !encode(picture, quality, jpeg) || jpeg.empty()) return {};
        std::string text = base64Encode(jpeg.data(), jpeg.size());
        if (text.size() <= maxChars) return text;
    }
    return {};
}

}  // namespace app
