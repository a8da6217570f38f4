#include "forms/draw/paint_math.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vcl::ColorRef;
using vcl::PixelBuffer;

struct Canvas {
    std::vector<std::uint32_t> pixels;
    PixelBuffer buf;
    Canvas(int w, int h, ColorRef fill) : pixels(static_cast<std::size_t>(w) * h, vcl::colorToPixel(fill)) {
        buf = {w, h, pixels.data()};
    }
    // One character per pixel: '#' for `ink`, '.' for anything else.
    std::string art(ColorRef ink) const {
        std::string s;
        for (int y = 0; y < buf.height; ++y) {
            for (int x = 0; x < buf.width; ++x) s += buf.get(x, y) == ink ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};

TEST(PaintMath, BlendFloorsTowardMinusInfinity) {
    struct Case {
        int a, b, t, out;
    } cases[] = {
        {0, 255, 256, 255}, {0, 255, 0, 0},   {0, 255, 128, 127}, {200, 100, 128, 150},
        {200, 101, 1, 199}, {10, 10, 77, 10}, {255, 0, 255, 0},   {0, 255, 127, 126},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::blendChannel(c.a, c.b, c.t), c.out) << c.a << " " << c.b << " " << c.t;
    EXPECT_EQ(vcl::blendRgb(0x000000, 0xFFFFFF, 128), 0x7F7F7Fu);
    EXPECT_EQ(vcl::blendRgb(0x0000FF, 0xFF0000, 128), 0x7F007Fu);
}

TEST(PaintMath, MulDivRoundsHalvesAwayFromZero) {
    EXPECT_EQ(vcl::mulDiv(94, 196, 255), 72);
    EXPECT_EQ(vcl::mulDiv(1, 1, 2), 1);
    EXPECT_EQ(vcl::mulDiv(-1, 1, 2), -1);
    EXPECT_EQ(vcl::mulDiv(1, 1, 3), 0);
    EXPECT_EQ(vcl::mulDiv(5, 5, 0), -1);
}

TEST(PaintMath, GlossAlphaClampsTheLevel) {
    EXPECT_EQ(vcl::glossAlpha(37), 72);
    EXPECT_EQ(vcl::glossAlpha(100), 196);
    EXPECT_EQ(vcl::glossAlpha(150), 196);
    EXPECT_EQ(vcl::glossAlpha(-5), 0);
}

TEST(PaintMath, CornerMixOfAUniformBufferIsItsColour) {
    Canvas c(5, 4, 0x336699);
    EXPECT_EQ(vcl::cornerMix(c.buf), vcl::blendRgb(0x336699, 0x336699, 127));
}

TEST(PaintMath, GlossFillLeavesTheRingAndLightensTheTop) {
    Canvas c(10, 12, 0x000000);
    const vcl::GlossStyle glossy{true, false, vcl::glossAlpha(37)};
    vcl::glossFill(c.buf, 0, 10, 0xFFFFFF, glossy);
    // The outer ring stays.
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(c.buf.get(x, 0), 0u);
        EXPECT_EQ(c.buf.get(x, 11), 0u);
    }
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(c.buf.get(0, y), 0u);
        EXPECT_EQ(c.buf.get(9, y), 0u);
    }
    // Upper half: 176 - r * step toward white (half 5, step (176 - 72) / 5 = 20).
    EXPECT_EQ(c.buf.get(4, 1), vcl::blendRgb(0, 0xFFFFFF, 176));
    EXPECT_EQ(c.buf.get(4, 5), vcl::blendRgb(0, 0xFFFFFF, 176 - 4 * 20));
    // Lower half: the plain gloss strength.
    EXPECT_EQ(c.buf.get(4, 6), vcl::blendRgb(0, 0xFFFFFF, 72));
    EXPECT_EQ(c.buf.get(4, 10), vcl::blendRgb(0, 0xFFFFFF, 72));

    Canvas alt(10, 12, 0x000000);
    vcl::glossFill(alt.buf, 0, 10, 0xFFFFFF, {false, true, 72});
    EXPECT_EQ(alt.buf.get(4, 1), 0u) << "alternative rendering without gloss fills nothing";

    Canvas part(10, 6, 0x000000);
    vcl::glossFill(part.buf, 3, 5, 0xFFFFFF, {false, false, 72});
    EXPECT_EQ(part.art(0), "##########\n###..#####\n###..#####\n###..#####\n###..#####\n##########\n");
}

TEST(PaintMath, FramesCutAndSoftenTheCorners) {
    Canvas outer(8, 7, 0xFFFFFF);
    vcl::roundFrame(outer.buf, 0, 2, 0x000000, true);
    EXPECT_EQ(outer.art(0),
              "..####..\n"
              ".#....#.\n"
              "#......#\n"
              "#......#\n"
              "#......#\n"
              ".#....#.\n"
              "..####..\n");
    EXPECT_EQ(outer.buf.get(1, 0), vcl::blendRgb(0xFFFFFF, 0, 127)) << "softened beside the cut";
    EXPECT_EQ(outer.buf.get(0, 1), vcl::blendRgb(0xFFFFFF, 0, 127));

    Canvas inner(8, 7, 0xFFFFFF);
    vcl::roundFrame(inner.buf, 1, 1, 0x000000, false);
    EXPECT_EQ(inner.art(0),
              "........\n"
              "..####..\n"
              ".#....#.\n"
              ".#....#.\n"
              ".#....#.\n"
              "..####..\n"
              "........\n");

    Canvas small(5, 9, 0xFFFFFF);
    vcl::roundFrame(small.buf, 0, 2, 0x000000, true);
    EXPECT_EQ(small.art(0).find('#'), std::string::npos) << "buttons under 6 x 6 get no frame";
}

TEST(PaintMath, BoxBlurSpreadsAnImpulse) {
    Canvas c(5, 1, 0x000000);
    c.buf.set(2, 0, 0xFFFFFF);
    vcl::boxBlur(c.buf, 1, 0);
    EXPECT_EQ(vcl::pixelLightness(c.pixels[1]), 85);
    EXPECT_EQ(vcl::pixelLightness(c.pixels[2]), 85);
    EXPECT_EQ(vcl::pixelLightness(c.pixels[3]), 85);
    EXPECT_EQ(vcl::pixelLightness(c.pixels[0]), 0);

    Canvas edge(3, 3, 0xFFFFFF);
    edge.buf.set(0, 0, 0x000000);
    vcl::boxBlur(edge.buf, 0, 1);
    // Column 0: (0 repeated + 0 + 255) / 3 at the top edge, then (0 + 255 + 255) / 3.
    EXPECT_EQ(vcl::pixelLightness(edge.pixels[0]), 85);
    EXPECT_EQ(vcl::pixelLightness(edge.pixels[3]), 170);
    EXPECT_EQ(vcl::pixelLightness(edge.pixels[6]), 255);
    EXPECT_EQ(vcl::pixelLightness(edge.pixels[1]), 255) << "other columns untouched";
}

TEST(PaintMath, VistaGradientValues) {
    // White over 0xE1: the step value is 255 + trunc(7 * -30 / 2) = 150.
    struct Case {
        int x, columns, y, h, out;
    } cases[] = {
        {0, 10, 0, 20, (255 + 225) / 2},
        {0, 10, 5, 20, (255 + (225 - 255) * 5 / 10 + 225) / 2},
        {0, 10, 10, 20, (150 + (225 - 150) * 10 / 20 + 225) / 2},
        {0, 10, 19, 20, (150 + (225 - 150) * 19 / 20 + 225) / 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::vistaChannel(255, 225, 225, 225, true, c.x, c.columns, c.y, c.h), c.out) << c.y;
    EXPECT_EQ(vcl::vistaChannel(100, 200, 0, 100, false, 5, 10, 10, 20), (200 + 50) / 2)
        << "without the step the lower half starts from color2";
    EXPECT_EQ(vcl::vistaChannel(0, 255, 0, 0, true, 0, 1, 15, 20), (255 + 0) / 2) << "the step is clamped";
}

TEST(PaintMath, CentredVistaGradientIsMirrored) {
    Canvas c(7, 4, 0);
    vcl::vistaGradient(c.buf, 0xFFFFFF, 0xE1E1E1, 0x000000, 0xFFFFFF, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(c.buf.get(x, y), c.buf.get(6 - x, y)) << x << "," << y;
    EXPECT_NE(c.buf.get(0, 0), c.buf.get(3, 0)) << "the horizontal colours still change toward the middle";
}

TEST(PaintMath, OpacityBlendsOverTheBackground) {
    Canvas bg(2, 1, 0x000000);
    Canvas fg(2, 1, 0xFFFFFF);
    vcl::blendBuffers(bg.buf, fg.buf, 64);
    EXPECT_EQ(bg.buf.get(0, 0), 0x3F3F3Fu);
}

}  // namespace
