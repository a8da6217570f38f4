/*
 * Computes a test picture from the frame number alone, with no state kept between calls, so the
 * same number and size give the same bytes. The luma ramp is laid first and the square is drawn
 * over it, while the chroma planes do not depend on the frame.
 */
#include "media/video/test_pattern.h"

#include <algorithm>

namespace cam {

namespace {
constexpr int kRampBase = 40;
constexpr int kRampSpan = 170;
constexpr int kRampPeriod = 180;
constexpr int kRampStep = 3;
constexpr int kSquareStep = 4;
constexpr int kSquareY = 235;
constexpr int kChromaLow = 64;
constexpr int kChromaHigh = 192;
constexpr int kChromaSpan = 128;
constexpr int kMinSquare = 8;
}  // namespace

void makeTestPattern(std::uint8_t* i420, int width, int height, std::uint32_t frame) {
    if (!i420 || width < 2 || height < 2) return;
    // 64 bits keep the products below from overflowing at high frame numbers.
    const std::int64_t f = frame;
    std::uint8_t* y = i420;
    const int rampWidth = std::max(width - 1, 1);
    for (int col = 0; col < width; ++col) {
        // The remainder is taken after the division, so values run from 40 to 219 and then
        // restart: at width 640, frame 0 ends at 40 + 170 = 210.
        const auto value = static_cast<std::uint8_t>(kRampBase + (col + kRampStep * f) * kRampSpan /
                                                                     rampWidth % kRampPeriod);
        for (int row = 0; row < height; ++row) y[static_cast<std::size_t>(row) * width + col] = value;
    }
    const int cw = width / 2, ch = height / 2;
    std::uint8_t* u = i420 + static_cast<std::size_t>(width) * height;
    std::uint8_t* v = u + static_cast<std::size_t>(cw) * ch;
    for (int row = 0; row < ch; ++row) {
        // V falls down the rows from 192 while U rises along the columns from 64.
        const auto vValue = static_cast<std::uint8_t>(kChromaHigh - row * kChromaSpan / std::max(ch, 1));
        for (int col = 0; col < cw; ++col) {
            u[static_cast<std::size_t>(row) * cw + col] =
                static_cast<std::uint8_t>(kChromaLow + col * kChromaSpan / std::max(cw, 1));
            v[static_cast<std::size_t>(row) * cw + col] = vValue;
        }
    }
    const int side = std::max(height / 6, kMinSquare);
    const std::int64_t range = std::max(width - side, 1);
    // A triangle wave: at 640x480 the side is 80 and the range 560, so frame 140 reaches the right
    // edge and frame 280 is back at the left.
    const std::int64_t p = kSquareStep * f % (2 * range);
    const int left = static_cast<int>(p < range ? p : 2 * range - p);
    const int top = height / 2 - side / 2;
    // The square is at least 8 high, which can exceed a tiny picture, so both loops clip it to the
    // luma plane.
    for (int row = std::max(top, 0); row < std::min(top + side, height); ++row) {
        for (int col = std::max(left, 0); col < std::min(left + side, width); ++col)
            y[static_cast<std::size_t>(row) * width + col] = kSquareY;
    }
}

}  // namespace cam
