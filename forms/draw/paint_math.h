// Pixel arithmetic of the painted controls, on 32-bit top-down buffers of
// BGRA pixels (one std::uint32_t per pixel, 0xAARRGGBB) and on COLORREF-style
// colours (0x00BBGGRR): blending, the glossy button's fills, frames and
// shadow blur, and the gradient panel's "Vista" gradient.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text.h"

namespace vcl {

using app::ColorRef;

// One 8-bit channel: a + floor((b - a) * t / 256).
int blendChannel(int a, int b, int t);
// blendChannel on each of the three channels of two colours.
ColorRef blendRgb(ColorRef a, ColorRef b, int t);

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
int mulDiv(int a, int b, int c);

// A pixel buffer of width x height, rows top to bottom.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::uint32_t* pixels = nullptr;  // not owned

    ColorRef get(int x, int y) const;
    // Keeps the pixel's alpha byte.
    void set(int x, int y, ColorRef c);
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

ColorRef pixelToColor(std::uint32_t bgra);
std::uint32_t colorToPixel(ColorRef c, std::uint32_t alpha = 0xFF000000u);

// The glossy button's strength of the face fill: MulDiv(level * 255 / 100,
// 196, 255) with the level clamped to 0..100.
int glossAlpha(int glossyLevel);

// The mix of the four corner pixels of the buffer.
ColorRef cornerMix(const PixelBuffer& buf);

struct GlossStyle {
    bool glossy = false;
    bool altRender = false;
    int alpha = 0;  // glossAlpha of the button
};

// Fills the columns [x0, x1) of rows 1 .. height-2 (never the outer pixel
// ring) with `fill`: blended at the gloss strength, the upper half lighter and
// fading toward the middle. Nothing with altRender but not glossy.
void glossFill(PixelBuffer& buf, int x0, int x1, ColorRef fill, const GlossStyle& style);

// A glow toward `focus` over the bottom min(lightHeight, height) rows,
// strongest at the bottom middle.
void focusGlow(PixelBuffer& buf, int lightHeight, ColorRef focus);

// A one-pixel outline `inset` pixels in, its corners cut diagonally by `cut`
// pixels; with `soften` the pixels beside each cut blend half-way to the
// colour, which rounds the corners. Buffers under 6 x 6 get none.
void roundFrame(PixelBuffer& buf, int inset, int cut, ColorRef c, bool soften);

// The pressed look's inner bevel two pixels in over the columns [x0, x1):
// dark up the left edge and along the top, light down the right edge and
// along the bottom, each corner cut diagonally.
void pressedBevel(PixelBuffer& buf, int x0, int x1, ColorRef dark, ColorRef light);

// Three-pixel box blur (each pixel the mean of itself and its two neighbours,
// edges repeated), `horizontal` times along rows then `vertical` times down
// columns, on each colour channel.
void boxBlur(PixelBuffer& buf, int horizontal, int vertical);

// Mean of the three channels of a pixel.
int pixelLightness(std::uint32_t bgra);

// One channel of the "Vista" gradient at row y of h and column x of
// `columns`: the vertical value (c1 toward c2 in the upper half; from the
// step value s toward c2 below, s being clamp(c1 + trunc(7 (c2 - c1) / 2))
// when `stepUp`, else c2) averaged with the horizontal value (c3 toward c4).
int vistaChannel(int c1, int c2, int c3, int c4, bool stepUp, int x, int columns, int y, int h);

// The whole Vista gradient into a buffer; with `center` only the left
// (w + 1) / 2 columns are computed and mirrored onto the right half.
void vistaGradient(PixelBuffer& buf, ColorRef color1, ColorRef color2, ColorRef color3, ColorRef color4,
                   bool center);

// Per channel bg + floor((fg - bg) * opacity / 256), into `bg`.
void blendBuffers(PixelBuffer& bg, const PixelBuffer& fg, int opacity);

}  // namespace vcl
