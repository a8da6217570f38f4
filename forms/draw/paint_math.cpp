/*
 * Does the pixel arithmetic for buttons, frames, glows and gradients in plain integers on a
 * PixelBuffer, without calling the system. Colors pass through get and set, which convert between
 * ColorRef, with red in the low byte, and pixels, with blue there, and leave the stored alpha
 * alone. Nearly every effect comes down to blendRgb, whose weight runs from 0 for the first color
 * to 256 for the second. Effects change the buffer in place, so the order in which a caller
 * applies them matters.
 */
#include "forms/draw/paint_math.h"

#include <algorithm>
#include <cstdlib>

namespace vcl {

namespace {

// Rounds down also for negative values, where C++ division rounds toward zero: -255 / 256 gives -1
// here, not 0.
int floorDiv(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int red(ColorRef c) {
    return static_cast<int>(c & 0xFF);
}
int green(ColorRef c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
int blue(ColorRef c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// Masks each channel and does not clamp it: 256 would wrap to 0, so callers must stay within 0 to
// 255.
ColorRef rgb(int r, int g, int b) {
    return static_cast<ColorRef>(r & 0xFF) | (static_cast<ColorRef>(g & 0xFF) << 8) |
           (static_cast<ColorRef>(b & 0xFF) << 16);
}

constexpr ColorRef kWhite = 0xFFFFFF;

}  // namespace

// A weight of 255 is not quite full: from 0 to 255 it gives 254, while from 255 to 0 rounding down
// gives 0.
int blendChannel(int a, int b, int t) {
    return a + floorDiv((b - a) * t, 256);
}

ColorRef blendRgb(ColorRef a, ColorRef b, int t) {
    return rgb(blendChannel(red(a), red(b), t), blendChannel(green(a), green(b), t),
               blendChannel(blue(a), blue(b), t));
}

// Computes a * b / c in 64 bits, rounding halves away from zero: 5 * 1 / 2 gives 3 and -5 * 1 / 2
// gives -3. A zero divisor gives -1.
int mulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const long long ap = p < 0 ? -p : p;
    const long long ac = c < 0 ? -static_cast<long long>(c) : c;
    const long long q = (ap + ac / 2) / ac;
    return static_cast<int>(negative ? -q : q);
}

ColorRef pixelToColor(std::uint32_t bgra) {
    return rgb(static_cast<int>((bgra >> 16) & 0xFF), static_cast<int>((bgra >> 8) & 0xFF),
               static_cast<int>(bgra & 0xFF));
}

// Only the top byte of alpha counts, so set can pass the whole old pixel to keep its alpha.
std::uint32_t colorToPixel(ColorRef c, std::uint32_t alpha) {
    return (alpha & 0xFF000000u) | (static_cast<std::uint32_t>(red(c)) << 16) |
           (static_cast<std::uint32_t>(green(c)) << 8) | static_cast<std::uint32_t>(blue(c));
}

// Neither get nor set checks its coordinates; callers have to keep them inside the buffer.
ColorRef PixelBuffer::get(int x, int y) const {
    return pixelToColor(pixels[static_cast<std::size_t>(y) * width + x]);
}

void PixelBuffer::set(int x, int y, ColorRef c) {
    std::uint32_t& p = pixels[static_cast<std::size_t>(y) * width + x];
    p = colorToPixel(c, p);
}

// Maps a level of 0 to 100 onto a weight of 0 to 196: level 50 becomes 127 and then 98.
int glossAlpha(int glossyLevel) {
    return mulDiv(std::clamp(glossyLevel, 0, 100) * 255 / 100, 196, 255);
}

// Blends the four corner pixels in nearly equal parts, each corner entering twice. An empty buffer
// gives 0, which is black.
ColorRef cornerMix(const PixelBuffer& buf) {
    if (buf.width < 1 || buf.height < 1) return 0;
    const ColorRef tl = buf.get(0, 0);
    const ColorRef tr = buf.get(buf.width - 1, 0);
    const ColorRef bl = buf.get(0, buf.height - 1);
    const ColorRef br = buf.get(buf.width - 1, buf.height - 1);
    return blendRgb(blendRgb(blendRgb(br, bl, 127), blendRgb(br, tr, 127), 127),
                    blendRgb(blendRgb(tr, tl, 127), blendRgb(tl, bl, 127), 127), 127);
}

// Fills columns x0 up to but not including x1, leaving the outermost pixel on every side
// untouched.
void glossFill(PixelBuffer& buf, int x0, int x1, ColorRef fill, const GlossStyle& style) {
    if (style.altRender && !style.glossy) return;
    const int h = buf.height;
    const int half = (h - 2) / 2;
    // The weight falls from 176 at the top toward style.alpha at the middle. With height 22 and
    // alpha 96, half is 10 and step 8, so the upper rows run from 176 to 104 and the lower ones
    // stay at 96. Very low buffers make half zero, hence the test before dividing.
    const int step = (h - 2 < 2) ? 0 : (176 - style.alpha) / half;
    const int from = std::max(x0, 1);
    const int to = std::min(x1, buf.width - 1);
    for (int row = 1; row <= h - 2; ++row) {
        const int r = row - 1;
        const bool lower = r >= half;
        for (int col = from; col < to; ++col) {
            ColorRef p = buf.get(col, row);
            if (style.altRender || !style.glossy || lower) {
                p = blendRgb(p, fill, style.alpha);
                // The alternative rendering fills evenly first and then lays a white shine over
                // the upper half, fading downward.
                if (style.altRender && !lower) p = blendRgb(p, kWhite, 176 - r * step);
            } else {
                p = blendRgb(p, fill, 176 - r * step);
            }
            buf.set(col, row, p);
        }
    }
}

void focusGlow(PixelBuffer& buf, int lightHeight, ColorRef focus) {
    const int w = buf.width;
    const int band = std::min(lightHeight, buf.height);
    if (band < 1 || w < 1) return;
    const int top = buf.height - band;
    const int halfWidth = (w + 1) / 2;
    for (int rb = 0; rb < band; ++rb) {
        for (int col = 0; col < w; ++col) {
            // Zero at the left and right edge and largest in the middle, so the glow narrows
            // toward the sides.
            const int strength = mulDiv(255, std::min(col, w - 1 - col), halfWidth);
            // This is the weight of the existing pixel, so a lower value means more focus color.
            // With width 100 and band 10, column 49 has strength 250; its first row gets 255 and
            // its last 30, almost all glow.
            const int alpha = 255 - mulDiv(strength, rb, band);
            buf.set(col, top + rb, blendRgb(focus, buf.get(col, top + rb), alpha));
        }
    }
}

void roundFrame(PixelBuffer& buf, int inset, int cut, ColorRef c, bool soften) {
    if (buf.width < 6 || buf.height < 6) return;
    const int l = inset;
    const int t = inset;
    const int r = buf.width - 1 - inset;
    const int b = buf.height - 1 - inset;
    // With less room than two cuts per side, the straight edges would turn around, so nothing is
    // drawn.
    if (r - l < 2 * cut || b - t < 2 * cut) return;
    for (int x = l + cut; x <= r - cut; ++x) {
        buf.set(x, t, c);
        buf.set(x, b, c);
    }
    for (int y = t + cut; y <= b - cut; ++y) {
        buf.set(l, y, c);
        buf.set(r, y, c);
    }
    // Joins the straight edges by diagonals. With inset 0 and cut 2 the top edge starts at x = 2
    // and the corner gets the single pixel (1, 1).
    for (int i = 1; i < cut; ++i) {
        buf.set(l + i, t + cut - i, c);
        buf.set(r - i, t + cut - i, c);
        buf.set(l + i, b - cut + i, c);
        buf.set(r - i, b - cut + i, c);
    }
    if (!soften) return;
    // Two pixels beside each corner, such as (1, 0) and (0, 1) at inset 0, get about half the
    // color to smooth the step.
    const int corners[4][4] = {
        {l + 1, t, l, t + 1}, {r - 1, t, r, t + 1}, {l + 1, b, l, b - 1}, {r - 1, b, r, b - 1}};
    for (const auto& k : corners) {
        buf.set(k[0], k[1], blendRgb(buf.get(k[0], k[1]), c, 127));
        buf.set(k[2], k[3], blendRgb(buf.get(k[2], k[3]), c, 127));
    }
}

// Draws a dark left and top line and a light right and bottom line, two pixels inside the area.
// The four corner pixels are left out.
void pressedBevel(PixelBuffer& buf, int x0, int x1, ColorRef dark, ColorRef light) {
    const int l = std::max(x0, 0) + 2;
    const int r = std::min(x1, buf.width) - 3;
    const int t = 2;
    const int b = buf.height - 3;
    if (r - l < 2 || b - t < 2) return;
    for (int y = b - 1; y > t; --y) buf.set(l, y, dark);
    for (int x = l + 1; x < r; ++x) buf.set(x, t, dark);
    for (int y = t + 1; y < b; ++y) buf.set(r, y, light);
    for (int x = l + 1; x < r; ++x) buf.set(x, b, light);
}

// Replaces each channel by the average of itself and its two neighbors, first along the rows, then
// along the columns, as many times as the two counts say. Alpha is not blurred.
void boxBlur(PixelBuffer& buf, int horizontal, int vertical) {
    const int w = buf.width;
    const int h = buf.height;
    if (w < 1 || h < 1) return;
    std::vector<int> line;
    auto pass = [&](int count, int length, int lines, auto index) {
        for (int n = 0; n < count; ++n) {
            for (int ln = 0; ln < lines; ++ln) {
                for (int shift = 0; shift < 24; shift += 8) {
                    line.resize(static_cast<std::size_t>(length));
                    // Works from a copy of the line, since the buffer is overwritten while
                    // neighbors still need the old values.
                    for (int i = 0; i < length; ++i) line[i] = (buf.pixels[index(ln, i)] >> shift) & 0xFF;
                    for (int i = 0; i < length; ++i) {
                        const int a = line[std::max(i - 1, 0)];
                        const int c = line[std::min(i + 1, length - 1)];
                        const std::uint32_t v = static_cast<std::uint32_t>((a + line[i] + c) / 3);
                        std::uint32_t& p = buf.pixels[index(ln, i)];
                        p = (p & ~(0xFFu << shift)) | (v << shift);
                    }
                }
            }
        }
    };
    pass(horizontal, w, h, [&](int row, int col) { return static_cast<std::size_t>(row) * w + col; });
    pass(vertical, h, w, [&](int col, int row) { return static_cast<std::size_t>(row) * w + col; });
}

int pixelLightness(std::uint32_t bgra) {
    return static_cast<int>(((bgra >> 16) & 0xFF) + ((bgra >> 8) & 0xFF) + (bgra & 0xFF)) / 3;
}

int vistaChannel(int c1, int c2, int c3, int c4, bool stepUp, int x, int columns, int y, int h) {
    const int half = h / 2;
    int vertical;
    // Reached only when half is at least 1, so the division below is valid even for a height of 1.
    if (y < half) {
        vertical = c1 + (c2 - c1) * y / half;
    } else {
        // With stepUp the lower half starts from a value pushed 3.5 times the difference past c1,
        // which makes a visible break. For c1 200, c2 180 and height 20, s is 130: row 9 has 182,
        // row 10 drops to 155 and row 19 is back at 177.
        const int s = stepUp ? std::clamp(c1 + 7 * (c2 - c1) / 2, 0, 255) : c2;
        vertical = s + (c2 - s) * y / h;
    }
    const int horizontal = columns > 0 ? c3 + (c4 - c3) * x / columns : c3;
    return (vertical + horizontal) / 2;
}

void vistaGradient(PixelBuffer& buf, ColorRef color1, ColorRef color2, ColorRef color3, ColorRef color4,
                   bool center) {
    const int w = buf.width;
    const int h = buf.height;
    if (w < 1 || h < 1) return;
    // When centered, only the left half is computed and then mirrored. Rounding up includes the
    // middle column: width 5 computes columns 0 to 2.
    const int columns = center ? (w + 1) / 2 : w;
    // Decided once from red and used for all three channels.
    const bool stepUp = red(color1) >= red(color2);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < columns; ++x) {
            const ColorRef c = rgb(
                vistaChannel(red(color1), red(color2), red(color3), red(color4), stepUp, x, columns, y, h),
                vistaChannel(green(color1), green(color2), green(color3), green(color4), stepUp, x, columns,
                             y, h),
                vistaChannel(blue(color1), blue(color2), blue(color3), blue(color4), stepUp, x, columns, y,
                             h));
            buf.set(x, y, c);
            if (center) buf.set(w - 1 - x, y, c);
        }
    }
}

// Blends the area both buffers share, aligned at the top left. The alpha of fg is ignored and bg
// keeps its own; only opacity sets the mix.
void blendBuffers(PixelBuffer& bg, const PixelBuffer& fg, int opacity) {
    const int w = std::min(bg.width, fg.width);
    const int h = std::min(bg.height, fg.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bg.set(x, y, blendRgb(bg.get(x, y), fg.get(x, y), opacity));
}

}  // namespace vcl
