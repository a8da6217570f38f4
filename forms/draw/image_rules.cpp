/*
 * Holds the image layer's calculations, free of any Windows call: names to ids, signature search,
 * frame timing, fitting and pixel scans. Apart from the serial counter the functions keep no
 * state, and results depend on the arguments alone. An animation uses them in sequence:
 * frameDelays turns the raw property into milliseconds, frameAt picks a frame from those,
 * extendOpaqueBox gathers the bounds, and fitAnimated places them. Pixel functions trust the sizes
 * and strides they are given, so callers must pass buffers that really hold that many rows.
 */
#include "forms/draw/image_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/emoticons.h"

namespace vcl {
namespace {

constexpr int kLastAvatar = 54;
constexpr std::uint32_t kDefaultFrameDelayMs = 100;
constexpr std::uint32_t kShortestFrameDelayMs = 20;
constexpr double kBobPeriodMs = 1400.0;
// The bob swings one pixel up and one down, so two pixels of height are kept free for it.
constexpr int kBobHeightLoss = 2;
constexpr int kMarkThreshold = 24;
constexpr int kBrightThreshold = 24;
constexpr std::size_t kSignatureSearchEnd = 64;
constexpr std::size_t kBitmapSignatureLastOffset = 20;
constexpr std::size_t kMinPictureData = 16;

const std::uint8_t kPngSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
const std::uint8_t kJpegSignature[] = {0xFF, 0xD8, 0xFF};
// The first byte is the length of the class name that follows.
const std::uint8_t kIconClass[] = {5, 'T', 'I', 'c', 'o', 'n'};

// Counted up without a lock, which relies on bitmaps being made on one thread. The first serial is
// 1, so 0 can stand for no bitmap.
std::uint64_t serialCounter = 0;

// The value of a run of decimal digits, capped above `limit` to limit + 1; -1
// when the text is empty or holds anything else.
long long digitsValue(const std::string& text, std::size_t from, long long limit) {
    if (from >= text.size()) return -1;
    long long value = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        // Capping at each step keeps long digit runs from overflowing, and a value above the limit
        // stays above it. With limit 54, "999" goes 9, 55, 55. Leading zeros are accepted, so
        // "007" gives 7.
        value = std::min(value * 10 + (text[i] - '0'), limit + 1);
    }
    return value;
}

// Compares without a length check; the caller guarantees that `length` bytes are readable.
bool startsWith(const std::uint8_t* data, const std::uint8_t* signature, std::size_t length) {
    return std::memcmp(data, signature, length) == 0;
}

int roundHalfUp(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

}  // namespace

std::uint64_t newBitmapSerial() {
    return ++serialCounter;
}

bool isAvatarName(const std::string& name) {
    if (name.empty() || name[0] != 'U') return false;
    long long value = digitsValue(name, 1, kLastAvatar);
    return value >= 0 && value <= kLastAvatar;
}

int emoticonIdOfName(const std::string& name) {
    if (name.size() < 2 || name[0] != 'E') return 0;
    constexpr long long kLargestId = 1000000;
    long long value = digitsValue(name, 1, kLargestId);
    // The range is checked before the cast, so the value surely fits an int when isEmoticonId sees
    // it.
    if (value < 0 || value > kLargestId || !app::isEmoticonId(static_cast<int>(value))) return 0;
    return static_cast<int>(value);
}

PictureDataMatch findPictureData(const std::uint8_t* data, std::size_t size) {
    PictureDataMatch match;
    if (!data || size < kMinPictureData) return match;
    if (startsWith(data, kIconClass, sizeof kIconClass)) {
        match.kind = PictureDataMatch::AppIcon;
        return match;
    }
    // Stopping 8 bytes before the end leaves room for the longest signature at each offset tried.
    // The subtraction cannot wrap, since at least 16 bytes are present; with exactly 16, offsets 0
    // to 7 are tried.
    std::size_t end = std::min(size - 8, kSignatureSearchEnd);
    for (std::size_t i = 0; i < end; ++i) {
        const std::uint8_t* at = data + i;
        // Two letters match by chance far more easily than the longer signatures, so the BMP test
        // is confined to the first offsets. The lowest matching offset wins.
        bool found = startsWith(at, kPngSignature, sizeof kPngSignature) ||
                     startsWith(at, kJpegSignature, sizeof kJpegSignature) ||
                     (i <= kBitmapSignatureLastOffset && at[0] == 'B' && at[1] == 'M') ||
                     std::memcmp(at, "GIF8", 4) == 0;
        if (found) {
            match.kind = PictureDataMatch::Encoded;
            match.offset = i;
            return match;
        }
    }
    return match;
}

std::vector<std::uint8_t> withoutPngBackground(const std::uint8_t* data, std::size_t size) {
    const auto whole = [data, size] {
        return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
    };
    if (!data || size < sizeof kPngSignature || !startsWith(data, kPngSignature, sizeof kPngSignature))
        return whole();
    constexpr std::size_t kChunkFrame = 12;  // length, type and CRC
    std::vector<std::uint8_t> kept;
    kept.reserve(size);
    kept.assign(data, data + sizeof kPngSignature);
    std::size_t at = sizeof kPngSignature;
    while (at < size) {
        // Checked before the length is read, so the four length bytes and the type are inside the
        // data. Any misfit gives back the input unchanged, not a partly filtered picture.
        if (size - at < kChunkFrame) return whole();
        // Chunk lengths are big-endian. The top byte is widened first, because shifting a byte of
        // 128 or more by 24 would overflow an int.
        const std::uint64_t length = (static_cast<std::uint64_t>(data[at]) << 24) | (data[at + 1] << 16) |
                                     (data[at + 2] << 8) | data[at + 3];
        // Comparing with the bytes left avoids an overflowing sum. The first chunk of a PNG starts
        // at 8 and has 13 data bytes, so it ends at 8 + 12 + 13 = 33.
        if (length > size - at - kChunkFrame) return whole();
        const std::size_t end = at + kChunkFrame + static_cast<std::size_t>(length);
        // Chunks are copied whole with their own checksums, so leaving one out requires no
        // recalculation.
        if (std::memcmp(data + at + 4, "bKGD", 4) != 0) kept.insert(kept.end(), data + at, data + end);
        at = end;
    }
    return kept;
}

std::vector<std::uint32_t> frameDelays(int frameCount, const std::uint8_t* property,
                                       std::size_t propertySize) {
    std::vector<std::uint32_t> delays(static_cast<std::size_t>(std::max(frameCount, 1)),
                                      kDefaultFrameDelayMs);
    if (!property) return delays;
    // Frames beyond the end of the property keep the default, and surplus values are ignored.
    for (std::size_t i = 0; i < delays.size() && (i + 1) * 4 <= propertySize; ++i) {
        const std::uint8_t* v = property + i * 4;
        std::uint64_t value = v[0] | (v[1] << 8) | (v[2] << 16) | (static_cast<std::uint64_t>(v[3]) << 24);
        // The values count hundredths of a second: 5 becomes 50 ms, while 0 and 1 are raised to 20
        // ms. The product is formed in 64 bits and capped below, so huge values do not wrap to
        // short delays.
        std::uint64_t ms = std::max<std::uint64_t>(value * 10, kShortestFrameDelayMs);
        delays[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, UINT32_MAX));
    }
    return delays;
}

int frameAt(const std::vector<std::uint32_t>& delays, std::uint32_t tick) {
    std::uint64_t total = 0;
    for (std::uint32_t d : delays) total += d;
    if (total == 0) return 0;
    // With delays 100, 50 and 200 the total is 350; tick 480 leaves 130, the first frame takes off
    // 100, and the remaining 30 lies within the second, so the result is 1.
    std::uint64_t t = tick % total;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        if (t < delays[i]) return static_cast<int>(i);
        t -= delays[i];
    }
    return 0;
}

double bobOffset(std::uint32_t tick) {
    const double kPi = 3.14159265358979323846;
    // Runs from -1 to 1 once per period: tick 0 gives 0, tick 350 gives 1 (lowest on screen) and
    // tick 1050 gives -1.
    return std::sin(2.0 * kPi * tick / kBobPeriodMs);
}

PixelRect fitInCell(int imageWidth, int imageHeight, int cellWidth, int cellHeight) {
    PixelRect r;
    if (imageWidth < 1 || imageHeight < 1) return r;
    r.width = imageWidth;
    r.height = imageHeight;
    // Smaller pictures are not enlarged here. A 32 x 20 picture in a 16 x 16 cell gets the ratio
    // 0.5, becomes 16 x 10 and lies at (0, 3).
    if (imageWidth > cellWidth || imageHeight > cellHeight) {
        double s = std::min(static_cast<double>(cellWidth) / imageWidth,
                            static_cast<double>(cellHeight) / imageHeight);
        r.width = std::max(1, roundHalfUp(imageWidth * s));
        r.height = std::max(1, roundHalfUp(imageHeight * s));
    }
    r.x = (cellWidth - r.width) / 2;
    r.y = (cellHeight - r.height) / 2;
    return r;
}

PixelRect fitInNativeCell(int imageWidth, int imageHeight, int cellWidth, int cellHeight) {
    PixelRect r;
    if (imageWidth < 1 || imageHeight < 1) return r;
    if (imageWidth == cellWidth && imageHeight == cellHeight) {
        r.width = cellWidth;
        r.height = cellHeight;
        return r;
    }
    long long w = imageWidth, h = imageHeight;
    // Cross-multiplying compares the proportions without division, in 64 bits so the products do
    // not overflow. For 8 x 4 in a 16 x 16 cell, 128 > 64 makes the width 16 and the height 4 * 16
    // / 8 = 8, at (0, 4).
    if (w * cellHeight > h * cellWidth) {
        r.width = cellWidth;
        r.height = static_cast<int>(h * cellWidth / w);
    } else {
        r.height = cellHeight;
        r.width = static_cast<int>(w * cellHeight / h);
    }
    // Integer division can reach 0 for very thin pictures: 100 x 1 in a 16 x 16 cell gives a
    // height of 16 / 100.
    r.width = std::max(r.width, 1);
    r.height = std::max(r.height, 1);
    r.x = (cellWidth - r.width) / 2;
    r.y = (cellHeight - r.height) / 2;
    return r;
}

PlacedRect fitAnimated(int boundsWidth, int boundsHeight, int x, int y, int width, int height, bool bobbing,
                       double yOffset) {
    PlacedRect r;
    if (boundsWidth < 1 || boundsHeight < 1) return r;
    // For bounds of 20 x 20 bobbing in a 28 x 28 box, usable is 26 and the scale min(1.4, 1.3) =
    // 1.3, so the picture is 26 x 26 with its top at 1 + yOffset. Offsets from -1 to 1 keep it
    // inside the box.
    double usable = bobbing ? height - kBobHeightLoss : height;
    double s = std::min(static_cast<double>(width) / boundsWidth, usable / boundsHeight);
    r.width = boundsWidth * s;
    r.height = boundsHeight * s;
    r.x = (width - r.width) / 2 + x;
    r.y = (height - r.height) / 2 + y + yOffset;
    return r;
}

void extendOpaqueBox(PixelRect& box, const std::uint8_t* bgra, int width, int height, int stride,
                     std::uint8_t minAlpha) {
    // The edges start inside out, so the first pixel found sets all four; a right edge still at -1
    // means that none was found.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        // The row offset is computed in pointer width, which also lets a negative stride walk
        // upwards.
        const std::uint8_t* row = bgra + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            if (row[x * 4 + 3] <= minAlpha) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // A fully transparent frame leaves the box gathered from earlier frames untouched.
    if (right < 0) return;
    if (!box.empty()) {
        left = std::min(left, box.x);
        top = std::min(top, box.y);
        // Edges are inclusive during the scan, hence the 1 taken off here and added back for the
        // final width and height.
        right = std::max(right, box.x + box.width - 1);
        bottom = std::max(bottom, box.y + box.height - 1);
    }
    box = {left, top, right - left + 1, bottom - top + 1};
}

PixelRect brightBox(const std::uint8_t* bgra, int width, int height, int stride) {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bgra + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * 4;
            // The alpha test skips fully transparent pixels whatever colour they hold; the colours
            // are compared as stored, without undoing any premultiplication.
            if (p[3] == 0 || std::max({p[0], p[1], p[2]}) <= kBrightThreshold) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

void mergeMarkedPixels(const std::uint32_t* plain, const std::uint32_t* marked, const std::uint32_t* base,
                       std::uint32_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        bool differs = false;
        // Channels are compared one by one and the loop ends at the first clear difference. A
        // difference of exactly 24 still takes the base pixel.
        for (int shift = 0; shift < 32 && !differs; shift += 8) {
            int a = (plain[i] >> shift) & 0xFF;
            int b = (marked[i] >> shift) & 0xFF;
            differs = std::abs(a - b) > kMarkThreshold;
        }
        out[i] = differs ? marked[i] : base[i];
    }
}

FitSize fitWithin(int width, int height, int maxWidth, int maxHeight) {
    if (width <= 0 || height <= 0) return {};
    // The 1.0 keeps small pictures from being enlarged. For 400 x 300 in a 100 x 100 box the scale
    // is min(1, 0.25, 0.33) = 0.25, giving 100 x 75.
    const double scale =
        std::min({1.0, static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height});
    return {std::max(static_cast<int>(width * scale + 0.5), 1),
            std::max(static_cast<int>(height * scale + 0.5), 1)};
}

void jpegTargetSize(int width, int height, int maxSide, int* outWidth, int* outHeight) {
    // A 4000 x 3000 picture with maxSide 1600 gets 0.4 and becomes 1600 x 1200; one whose longer
    // side already fits keeps its size.
    double s = std::min(1.0, static_cast<double>(maxSide) / std::max(width, height));
    *outWidth = std::max(1, static_cast<int>(std::lround(width * s)));
    *outHeight = std::max(1, static_cast<int>(std::lround(height * s)));
}

int clampJpegQuality(int quality) {
    return std::clamp(quality, 10, 100);
}

// Turning by 90 or 270 swaps width and height, so sizes that depend on the orientation have to be
// taken after the turn.
int exifRotation(int orientation) {
    switch (orientation) {
        case 3:
            return 180;
        case 6:
            return 90;
        case 8:
            return 270;
        default:
            return 0;
    }
}

}  // namespace vcl
