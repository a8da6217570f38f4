// The arithmetic and choices of the camera viewer window, without the
// window: its size at each zoom, where successive viewers open, which text
// ends a watch the owner closed, when an answer belongs to the request, and
// the picture of an abuse report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/video/picture.h"

namespace app {

constexpr int kMinViewZoom = 1;
constexpr int kMaxViewZoom = 3;
// The longest side of a report's picture.
constexpr int kMaxReportSide = 1024;
// The longest Base64 text of a report's picture.
constexpr std::size_t kMaxReportChars = 340000;

// The viewer's video area and client area at one zoom.
struct ViewSize {
    int zoom = kMinViewZoom;
    int videoWidth = 0;
    int videoHeight = 0;
    int clientWidth = 0;
    int clientHeight = 0;
};

// The sizes at zoom n, n clamped to 1..3: video 176n x 144n, client
// (176n + 2) x (144n + 63).
ViewSize viewSizeForZoom(int zoom);

// How far right and down a new viewer opens from the centre of the room
// window, given the number of viewers already open: 26 pixels a step, six
// steps, then from the start again.
int cascadeOffset(std::size_t viewersOpen);

// True when an answer carrying `received` belongs to the request `stored`:
// unless both are known, any answer does.
bool requestIdsAgree(const std::string& stored, const std::string& received);

// The English text that ends a watch the camera's owner closed: the user
// left the room, paused the camera or stopped it.
const wchar_t* closedWatchText(bool userInRoom, bool cameraPaused);

// The picture shrunk by the smallest whole factor that brings both sides to
// at most `maxSide`, each pixel taken from (x f, y f); a picture within the
// limit as it is; an empty picture for one without a valid size or buffer.
cam::Picture downscalePicture(const cam::Picture& picture, int maxSide = kMaxReportSide);

// JPEG bytes of top-down B, G, R, X pixels at a quality; false on failure.
using JpegEncoder = std::function<bool(const cam::Picture& picture, int quality, std::vector<std::uint8_t>& out)>;

// The report's picture as standard Base64: the JPEG at quality 75, 55, then
// 35, the first whose text has at most `maxChars` characters. Empty when an
// encoding fails or none is short enough.
std::string reportSnapshotText(const cam::Picture& picture, const JpegEncoder& encode,
                               std::size_t maxChars = kMaxReportChars);

}  // namespace app
