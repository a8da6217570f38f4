/*
 * Turns a captured picture into I420 of a fixed size, and I420 into pixels for painting. A capture
 * passes its checks before the first write; then its size is rounded down to even and a centred
 * crop is computed. YUV layouts are merely described as three strided views and scaled plane by
 * plane, while RGB layouts are scaled first and turned into luma and chroma afterwards. The way
 * back to pixels is independent of this and reads a constant clamp table.
 */
#include "media/video/convert.h"

#include <algorithm>
#include <array>
#include <vector>

#include "media/video/scale.h"

namespace cam {

namespace {

// The crop window in luma units: the centre of a width x height source with
// the destination's aspect.
struct Crop {
    double x = 0, y = 0, width = 0, height = 0;
};

// Cross-multiplying compares the two aspects without a division. For 1280 x 720 into 320 x 240,
// 307200 > 230400, so the width shrinks to 320 * 720 / 240 = 960 and x becomes 160. With equal
// aspects the other branch yields the full height and y = 0.
Crop centreCrop(int width, int height, int dstWidth, int dstHeight) {
    Crop c{0, 0, static_cast<double>(width), static_cast<double>(height)};
    if (static_cast<double>(width) * dstHeight > static_cast<double>(dstWidth) * height) {
        c.width = static_cast<double>(dstWidth) * height / dstHeight;
        c.x = (width - c.width) * 0.5;
    } else {
        c.height = static_cast<double>(dstHeight) * width / dstWidth;
        c.y = (height - c.height) * 0.5;
    }
    return c;
}

// Bytes of one stored row of the layout at this width: the least stride.
int rowBytes(PixelFormat format, int width) {
    switch (format) {
        case PixelFormat::YUY2:
        case PixelFormat::UYVY:
            return width * 2;
        case PixelFormat::BGRA:
            return width * 4;
        case PixelFormat::BGR24:
            return width * 3;
        default:
            return width;
    }
}

bool isPlanar(PixelFormat format) {
    return format == PixelFormat::NV12 || format == PixelFormat::I420 || format == PixelFormat::YV12;
}

// 0..255 for every value that the I420 to BGRA sums can take, -277..534.
struct ClampTable {
    // Index of the value 0, so the 1024 entries serve -384..639, wider than the sums need on both
    // sides.
    static constexpr int kBelow = 384;
    std::array<std::uint8_t, 1024> bytes{};
    constexpr ClampTable() {
        for (int i = 0; i < 1024; ++i) bytes[i] = static_cast<std::uint8_t>(std::clamp(i - kBelow, 0, 255));
    }
};
constexpr ClampTable kClamp;

// Scales the three YUV planes of the source into the destination's planes.
void convertYuv(const RawFrame& s, int w, int h, const Crop& c, std::uint8_t* dst, int dstW, int dstH,
                bool mirror) {
    // The chroma offset depends on the rows really stored, so it uses s.rows or the unrounded
    // s.height, not h. With a stride of 640 and 488 rows for a height of 480, chroma starts at
    // byte 312320.
    const int rows = s.rows > 0 ? s.rows : s.height;
    const std::uint8_t* d = s.data;
    const std::uint8_t* chroma = d + static_cast<std::ptrdiff_t>(s.stride) * rows;
    const int half = s.stride / 2;
    PlaneView y{d, s.stride, 1, w, h}, u, v;
    switch (s.format) {
        case PixelFormat::NV12:
            u = {chroma, s.stride, 2, w / 2, h / 2};
            v = {chroma + 1, s.stride, 2, w / 2, h / 2};
            break;
        case PixelFormat::YUY2:
            y.step = 2;
            u = {d + 1, s.stride, 4, w / 2, h};
            v = {d + 3, s.stride, 4, w / 2, h};
            break;
        case PixelFormat::UYVY:
            y = {d + 1, s.stride, 2, w, h};
            u = {d, s.stride, 4, w / 2, h};
            v = {d + 2, s.stride, 4, w / 2, h};
            break;
        default: {
            // Both chroma planes have half the stride and half the rows; the two layouts differ
            // only in order, YV12 storing V first.
            const std::uint8_t* second = chroma + static_cast<std::ptrdiff_t>(half) * (rows / 2);
            const bool yv12 = s.format == PixelFormat::YV12;
            u = {yv12 ? second : chroma, half, 1, w / 2, h / 2};
            v = {yv12 ? chroma : second, half, 1, w / 2, h / 2};
            break;
        }
    }
    std::uint8_t* dstU = dst + static_cast<std::ptrdiff_t>(dstW) * dstH;
    std::uint8_t* dstV = dstU + static_cast<std::ptrdiff_t>(dstW / 2) * (dstH / 2);
    // The crop and w x h stay in luma units for all three planes, although the chroma views are
    // smaller.
    scaleI420(y, c.x, c.y, c.width, c.height, w, h, dst, dstW, dstW, dstH, mirror, false);
    scaleI420(u, c.x, c.y, c.width, c.height, w, h, dstU, dstW / 2, dstW / 2, dstH / 2, mirror, false);
    scaleI420(v, c.x, c.y, c.width, c.height, w, h, dstV, dstW / 2, dstW / 2, dstH / 2, mirror, false);
}

// Scales the B, G and R samples of a packed RGB source, then derives luma per
// pixel and chroma per 2 x 2 block from the rounded block averages.
void convertRgb(const RawFrame& s, int w, int h, const Crop& c, std::uint8_t* dst, int dstW, int dstH,
                bool mirror) {
    const int step = s.format == PixelFormat::BGRA ? 4 : 3;
    // The taps are computed once and serve all three samples. Mirroring concerns the columns
    // alone; a bottom-up source is left to the flag given to scalePlane.
    const ScaleTaps columns = makeScaleTaps(dstW, w, c.x, c.width, 1.0, mirror);
    const ScaleTaps rows = makeScaleTaps(dstH, h, c.y, c.height, 1.0, false);
    const std::size_t n = static_cast<std::size_t>(dstW) * dstH;
    std::vector<std::uint8_t> bgr(3 * n);
    for (int k = 0; k < 3; ++k)
        scalePlane(PlaneView{s.data + k, s.stride, step, w, h}, columns, rows, s.bottomUp, bgr.data() + k * n,
                   dstW);
    const std::uint8_t* b = bgr.data();
    const std::uint8_t* g = b + n;
    const std::uint8_t* r = g + n;
    // The weights add up to 220, so black gives 16 and white gives 219 + 16 = 235, which fits a
    // byte without clamping.
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = static_cast<std::uint8_t>(((66 * r[i] + 129 * g[i] + 25 * b[i] + 128) >> 8) + 16);
    std::uint8_t* u = dst + n;
    std::uint8_t* v = u + n / 4;
    for (int y = 0; y < dstH / 2; ++y) {
        for (int x = 0; x < dstW / 2; ++x) {
            const std::size_t i = static_cast<std::size_t>(2 * y) * dstW + 2 * x;
            const std::size_t j = i + dstW;
            const int bb = (b[i] + b[i + 1] + b[j] + b[j + 1] + 2) >> 2;
            const int gg = (g[i] + g[i + 1] + g[j] + g[j + 1] + 2) >> 2;
            const int rr = (r[i] + r[i + 1] + r[j] + r[j + 1] + 2) >> 2;
            const std::size_t o = static_cast<std::size_t>(y) * (dstW / 2) + x;
            // The three weights add up to zero, so greys give 128. The extremes are 16 and 240, so
            // no clamp is needed, but the sum can be negative and the shift has to keep its sign.
            u[o] = static_cast<std::uint8_t>(((112 * bb - 74 * gg - 38 * rr + 128) >> 8) + 128);
            v[o] = static_cast<std::uint8_t>(((112 * rr - 94 * gg - 18 * bb + 128) >> 8) + 128);
        }
    }
}

}  // namespace

bool convertToI420(const RawFrame& source, std::uint8_t* dst, int dstWidth, int dstHeight, bool mirror) {
    const int format = static_cast<int>(source.format);
    if (!source.data || !dst || source.width < 2 || source.height < 2 || dstWidth < 2 || dstHeight < 2 ||
        dstWidth % 2 != 0 || dstHeight % 2 != 0 || format < 0 || format > 6)
        return false;
    // An odd last column or row is left out, 641 x 481 being read as 640 x 480, so that chroma has
    // whole samples.
    const int w = source.width & ~1;
    const int h = source.height & ~1;
    if (source.stride < rowBytes(source.format, w)) return false;
    if (isPlanar(source.format) && source.rows > 0 && source.rows < source.height) return false;
    const Crop crop = centreCrop(w, h, dstWidth, dstHeight);
    if (isPlanar(source.format) || source.format == PixelFormat::YUY2 || source.format == PixelFormat::UYVY)
        convertYuv(source, w, h, crop, dst, dstWidth, dstHeight, mirror);
    else
        convertRgb(source, w, h, crop, dst, dstWidth, dstHeight, mirror);
    return true;
}

void i420ToBgra(const std::uint8_t* y, int yStride, const std::uint8_t* u, int uStride, const std::uint8_t* v,
                int vStride, int width, int height, std::uint8_t* dst, int dstStride) {
    const std::uint8_t* clamp = kClamp.bytes.data() + ClampTable::kBelow;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* ly = y + static_cast<std::ptrdiff_t>(row) * yStride;
        const std::uint8_t* lu = u + static_cast<std::ptrdiff_t>(row / 2) * uStride;
        const std::uint8_t* lv = v + static_cast<std::ptrdiff_t>(row / 2) * vStride;
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(row) * dstStride;
        auto put = [&](int x, int b, int g, int r) {
            // Equals 298 * (Y - 16) + 128, where the 128 rounds the later shift by 8. Without
            // chroma, Y = 16 gives 0 and Y = 235 gives 255.
            const int k = 298 * ly[x] - 4640;
            std::uint8_t* p = out + 4 * x;
            p[0] = clamp[(k + b) >> 8];
            p[1] = clamp[(k + g) >> 8];
            p[2] = clamp[(k + r) >> 8];
            p[3] = 255;
        };
        // The two pixels of a chroma sample share its three terms.
        for (int x = 0; x < width; x += 2) {
            const int cu = lu[x >> 1] - 128;
            const int cv = lv[x >> 1] - 128;
            // Chroma weights in 1/256. Y 82, U 90, V 240 give k = 19796 and r = 45808; their sum
            // shifted by 8 is 256, which the table brings down to 255.
            const int b = 516 * cu, g = -100 * cu - 208 * cv, r = 409 * cv;
            put(x, b, g, r);
            // With an odd width the last chroma sample has one pixel; a second would land past the
            // row.
            if (x + 1 < width) put(x + 1, b, g, r);
        }
    }
}

}  // namespace cam
