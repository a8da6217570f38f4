/*
 * Draws test pictures into I420 buffers and checks single bytes against values worked out by hand.
 * A buffer holds the brightness plane first and then the two quarter-size colour planes, and the
 * tests index straight into it, so the order and sizes of the planes matter. The square's place
 * and the ramp's shift follow from the frame number alone, so a test can draw one frame without
 * those before it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/video/test_pattern.h"

namespace {

constexpr int kW = 320, kH = 240;
constexpr int kSide = kH / 6;

std::vector<std::uint8_t> pattern(std::uint32_t frame, int w = kW, int h = kH) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(w) * h * 3 / 2, 0);
    cam::makeTestPattern(buffer.data(), w, h, frame);
    return buffer;
}

// The left column of the white square on the middle row; -1 when none.
int squareLeft(const std::vector<std::uint8_t>& p) {
    const std::uint8_t* row = p.data() + static_cast<std::size_t>(kH / 2) * kW;
    // The ramp on frame 0 runs from 40 to 210, so the first 235 on the row is the square's left
    // edge and not background.
    for (int x = 0; x < kW; ++x)
        if (row[x] == 235) return x;
    return -1;
}

TEST(CamTestPattern, TheSquareBouncesBetweenTheEdges) {
    // The square moves 4 px a frame over 320 - 40 = 280 px: frame 70 touches the right edge, 71 is
    // back at 276 and 140 at 0.
    const int range = kW - kSide;
    struct Case {
        std::uint32_t frame;
        int left;
    } cases[] = {{0, 0},
                 {1, 4},
                 {10, 40},
                 {static_cast<std::uint32_t>(range / 4), range},
                 {static_cast<std::uint32_t>(range / 4 + 1), range - 4},
                 {static_cast<std::uint32_t>(range / 2), 0}};
    for (const Case& c : cases) EXPECT_EQ(squareLeft(pattern(c.frame)), c.left) << "frame " << c.frame;
    const auto p = pattern(0);
    const int top = kH / 2 - kSide / 2;
    EXPECT_EQ(p[static_cast<std::size_t>(top) * kW + kSide - 1], 235);
    EXPECT_NE(p[static_cast<std::size_t>(top) * kW + kSide], 235) << "the square is side pixels wide";
    EXPECT_NE(p[static_cast<std::size_t>(top - 1) * kW], 235);
    EXPECT_NE(p[static_cast<std::size_t>(top + kSide) * kW], 235) << "and side rows high";
}

TEST(CamTestPattern, TheRampScrollsAndTheChromaIsFixed) {
    const auto p0 = pattern(0);
    const auto p1 = pattern(1);
    EXPECT_EQ(p0[0], 40);
    EXPECT_EQ(p0[kW - 1], 40 + 170 % 180);
    EXPECT_EQ(p0[100], 40 + 100 * 170 / 319);
    EXPECT_EQ(p1[100], p0[103]) << "3 pixels a frame";
    EXPECT_EQ(p0[kW * 10 + 100], p0[100]) << "every row of the ramp alike";
    // The first colour plane starts at byte 76800, the second 160 x 120 = 19200 bytes later.
    const std::uint8_t* u = p0.data() + kW * kH;
    const std::uint8_t* v = u + (kW / 2) * (kH / 2);
    EXPECT_EQ(u[0], 64);
    EXPECT_EQ(u[159], 64 + 159 * 128 / 160);
    EXPECT_EQ(v[0], 192);
    EXPECT_EQ(v[119 * 160], 192 - 119 * 128 / 120);
    EXPECT_EQ(std::vector<std::uint8_t>(p0.begin() + kW * kH, p0.end()),
              std::vector<std::uint8_t>(p1.begin() + kW * kH, p1.end()));
}

TEST(CamTestPattern, SmallPicturesKeepAnEightPixelSquareInside) {
    // A sixth of 12 rows would be 2 px, so the minimum side of 8 applies: 8 x 8 = 64 white pixels.
    const auto p = pattern(1000, 16, 12);
    ASSERT_EQ(p.size(), 16u * 12 * 3 / 2);
    int white = 0;
    for (int i = 0; i < 16 * 12; ++i) white += p[i] == 235;
    EXPECT_EQ(white, 64);
}

}  // namespace
