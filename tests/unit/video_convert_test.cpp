/*
 * Checks pixel layout conversion and plane scaling against pictures computed in memory. A
 * synthetic I420 picture is rewritten by `store` into another source layout, with chosen padding
 * and row order, and `convert` turns that back into I420 at the wanted size, so one expected
 * picture can serve for many layouts. YUV layouts must match byte for byte, RGB ones within a PSNR
 * limit. The scaler tests compare with tables and with a plainly written formula instead. A
 * `RawFrame` here carries a bare pointer into a buffer held elsewhere, so the picture or `Layout`
 * behind it must outlive the call that reads it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "media/video/convert.h"
#include "media/video/scale.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using cam::PixelFormat;

// An I420 picture with its planes, rows without gaps.
struct I420 {
    // Both sizes are even in the pictures built here, because each chroma plane takes half of them
    // in integer division.
    int width = 0, height = 0;
    Bytes bytes;
    // Each plane starts where the one before it ends, which lets callers use `u()` as the end of
    // luma and `v()` as the end of U. The pointers go stale if `bytes` reallocates.
    std::uint8_t* y() { return bytes.data(); }
    std::uint8_t* u() { return y() + width * height; }
    std::uint8_t* v() { return u() + (width / 2) * (height / 2); }
    // Plane 0 is Y, 1 is U and 2 is V. In a 4 x 4 picture `at(2, 1, 1)` starts at 16 + 1 * 2 * 2 =
    // 20 and adds 1 * 2 + 1, giving byte 23, the last of 24.
    std::uint8_t at(int plane, int x, int row) const {
        const int w = plane == 0 ? width : width / 2;
        const std::size_t offset = plane == 0 ? 0 : width * height + (plane - 1) * (width / 2) * (height / 2);
        return bytes[offset + static_cast<std::size_t>(row) * w + x];
    }
};

// The 0xAB fill makes destination bytes that a conversion did not write stand out from the
// expected picture.
I420 blank(int width, int height) {
    return {width, height, Bytes(cam::i420Bytes(width, height), 0xAB)};
}

// Smooth ramps with a bright square left of centre, chroma kept near grey so
// that a trip through RGB loses nothing to clamping.
I420 reference(int width, int height) {
    // At 640 x 480 the square covers columns 128 to 207 and rows 160 to 239. Being off centre, it
    // makes a mirrored or flipped result differ from the right one.
    I420 p = blank(width, height);
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) {
            const bool square =
                x >= width / 5 && x < width / 5 + width / 8 && r >= height / 3 && r < height / 2;
            // The ramp runs from 40 to 189 at 640 x 480, since (639 + 479) * 150 / 1120 is 149 in
            // integers, so it stays clear of the ends of the byte range.
            p.y()[r * width + x] =
                static_cast<std::uint8_t>(square ? 230 : 40 + (x + r) * 150 / (width + height));
        }
    for (int r = 0; r < height / 2; ++r)
        for (int x = 0; x < width / 2; ++x) {
            // U rises from 100 to 124 across the picture and V falls from 150 to 126 down it. The
            // two differ in direction and nearly everywhere in value, so swapped chroma planes
            // show up.
            p.u()[r * (width / 2) + x] = static_cast<std::uint8_t>(100 + x * 50 / width);
            p.v()[r * (width / 2) + x] = static_cast<std::uint8_t>(150 - r * 50 / height);
        }
    return p;
}

// The frame borrows the bytes of `p`, with the stride equal to the width. The last member, the
// number of stored luma rows, is 0 when there are no more of them than the height.
cam::RawFrame i420Frame(I420& p) {
    return {PixelFormat::I420, p.bytes.data(), p.width, p.width, p.height, false, 0};
}

// The reference stored in another layout: `padBytes` more at the end of every
// row, `padRows` more luma rows before the chroma (planar layouts), the rows
// of packed RGB bottom first when asked. The padding is 0x55.
struct Layout {
    // `frame.data` points into `bytes`. Moving a `Layout` keeps that pointer good because the
    // vector hands over its buffer; a copy would still point into the original.
    Bytes bytes;
    cam::RawFrame frame;
};

Layout store(I420& ref, PixelFormat format, int padBytes, int padRows, bool bottomUp) {
    const int w = ref.width, h = ref.height;
    Layout out;
    cam::RawFrame& f = out.frame;
    // Pointer and stride are placeholders until the layout is chosen below. The stored row count
    // is given only when there are padding rows, so the tests cover both 0 and an explicit count.
    f = {format, nullptr, 0, w, h, bottomUp, padRows ? h + padRows : 0};
    const int rows = h + padRows;
    switch (format) {
        case PixelFormat::NV12:
        case PixelFormat::I420:
        case PixelFormat::YV12: {
            f.stride = w + padBytes;
            // Luma takes stride * rows bytes and chroma half as much again. With 32 padding bytes
            // and 8 padding rows, 640 x 480 becomes 672 * 488 * 3 / 2 = 491904 bytes.
            out.bytes.assign(static_cast<std::size_t>(f.stride) * rows * 3 / 2, 0x55);
            for (int r = 0; r < h; ++r)
                for (int x = 0; x < w; ++x) out.bytes[r * f.stride + x] = ref.at(0, x, r);
            // Chroma begins after the padding rows, here at 672 * 488 = 327936. A converter that
            // used the picture height instead would read 0x55 padding as colour.
            std::uint8_t* chroma = out.bytes.data() + f.stride * rows;
            const int half = f.stride / 2;
            for (int r = 0; r < h / 2; ++r)
                for (int x = 0; x < w / 2; ++x) {
                    const std::uint8_t u = ref.at(1, x, r), v = ref.at(2, x, r);
                    if (format == PixelFormat::NV12) {
                        // NV12 interleaves U and V, so a chroma row has the full luma stride,
                        // while the planar layouts use half of it.
                        chroma[r * f.stride + 2 * x] = u;
                        chroma[r * f.stride + 2 * x + 1] = v;
                    } else {
                        const bool yv12 = format == PixelFormat::YV12;
                        chroma[r * half + x] = yv12 ? v : u;
                        // The second chroma plane follows rows / 2 rows of the first, so half of
                        // the padding rows lie between the two. YV12 differs from I420 only in
                        // putting V first.
                        chroma[(rows / 2) * half + r * half + x] = yv12 ? u : v;
                    }
                }
            break;
        }
        case PixelFormat::YUY2:
        case PixelFormat::UYVY: {
            f.stride = 2 * w + padBytes;
            out.bytes.assign(static_cast<std::size_t>(f.stride) * h, 0x55);
            const bool yuy2 = format == PixelFormat::YUY2;
            for (int r = 0; r < h; ++r)
                for (int x = 0; x < w; x += 2) {
                    std::uint8_t* q = &out.bytes[r * f.stride + 2 * x];
                    const std::uint8_t y0 = ref.at(0, x, r), y1 = ref.at(0, x + 1, r);
                    // Packed 4:2:2 has a chroma pair on every row; r / 2 repeats each I420 chroma
                    // row twice. No new colour values arise, which is why an exact match can be
                    // asked for later.
                    const std::uint8_t u = ref.at(1, x / 2, r / 2), v = ref.at(2, x / 2, r / 2);
                    const std::uint8_t packed[4] = {yuy2 ? y0 : u, yuy2 ? u : y0, yuy2 ? y1 : v,
                                                    yuy2 ? v : y1};
                    std::copy(packed, packed + 4, q);
                }
            break;
        }
        case PixelFormat::BGRA:
        case PixelFormat::BGR24: {
            const int bpp = format == PixelFormat::BGRA ? 4 : 3;
            // Rows are rounded up to a multiple of 4 bytes before padding is added: 5 pixels of
            // BGR24 take 15 bytes and are stored in 16.
            f.stride = (w * bpp + 3) / 4 * 4 + padBytes;
            out.bytes.assign(static_cast<std::size_t>(f.stride) * h, 0x55);
            Bytes bgra(static_cast<std::size_t>(w) * h * 4);
            // The RGB pixels come from the library's own inverse conversion, so these layouts test
            // a round trip. `I420ToBgraColours` pins that inverse to fixed values.
            cam::i420ToBgra(ref.y(), w, ref.u(), w / 2, ref.v(), w / 2, w, h, bgra.data(), w * 4);
            for (int r = 0; r < h; ++r) {
                // For bottom-up storage picture row 0 goes last, to row 479 of 480. The data
                // pointer still marks the start of the buffer, not the top picture row.
                const int stored = bottomUp ? h - 1 - r : r;
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < bpp; ++k)
                        out.bytes[stored * f.stride + x * bpp + k] = bgra[(r * w + x) * 4 + k];
            }
            break;
        }
    }
    // Taken only now, because each `assign` above may move the buffer.
    f.data = out.bytes.data();
    return out;
}

I420 convert(const cam::RawFrame& f, int width, int height, bool mirror) {
    I420 out = blank(width, height);
    // An `EXPECT` is used because `ASSERT` macros need a function that returns void. After a
    // refusal the caller goes on with the 0xAB picture.
    EXPECT_TRUE(cam::convertToI420(f, out.bytes.data(), width, height, mirror));
    return out;
}

// Peak signal-to-noise ratio in dB for 8-bit samples, with 65025 = 255 * 255. Equal inputs would
// divide by zero, so they score a fixed 99. The limit of 35 used below allows a mean squared error
// of about 20.6, or some 4.5 levels per sample.
double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += (a[i] - b[i]) * double(a[i] - b[i]);
    return sum == 0 ? 99.0 : 10 * std::log10(65025.0 * n / sum);
}

TEST(VideoConvert, EveryLayoutMatchesTheI420Conversion) {
    I420 ref = reference(640, 480);
    // The unpadded I420 source is the yardstick for the other layouts, so this test shows
    // agreement between layouts, not that the shared result is right.
    const I420 expected = convert(i420Frame(ref), 320, 240, false);
    struct Case {
        const char* label;
        PixelFormat format;
        int padBytes, padRows;
        bool bottomUp;
        bool exact;  // YUV layouts sample the same values; RGB ones pass through rounding
    } const cases[] = {
        {"NV12", PixelFormat::NV12, 0, 0, false, true},
        {"NV12 padded", PixelFormat::NV12, 32, 8, false, true},
        {"I420 padded", PixelFormat::I420, 32, 8, false, true},
        {"YV12", PixelFormat::YV12, 0, 0, false, true},
        {"YV12 padded", PixelFormat::YV12, 32, 8, false, true},
        {"YUY2", PixelFormat::YUY2, 0, 0, false, true},
        {"YUY2 padded", PixelFormat::YUY2, 32, 0, false, true},
        {"UYVY", PixelFormat::UYVY, 0, 0, false, true},
        {"UYVY padded", PixelFormat::UYVY, 32, 0, false, true},
        {"BGRA", PixelFormat::BGRA, 0, 0, false, false},
        {"BGRA bottom-up", PixelFormat::BGRA, 0, 0, true, false},
        {"BGR24", PixelFormat::BGR24, 0, 0, false, false},
        {"BGR24 bottom-up padded", PixelFormat::BGR24, 32, 0, true, false},
    };
    const std::size_t luma = 320 * 240;
    for (const Case& c : cases) {
        // The layout needs a name here, since `l.frame` points into `l.bytes` while `convert`
        // reads it.
        Layout l = store(ref, c.format, c.padBytes, c.padRows, c.bottomUp);
        const I420 got = convert(l.frame, 320, 240, false);
        if (c.exact) {
            EXPECT_EQ(got.bytes, expected.bytes) << c.label;
            continue;
        }
        EXPECT_GT(psnr(got.bytes.data(), expected.bytes.data(), luma), 35.0) << c.label;
        // luma / 2 = 38400 bytes span both chroma planes of 160 * 120 each, scored as one block.
        EXPECT_GT(psnr(got.bytes.data() + luma, expected.bytes.data() + luma, luma / 2), 35.0) << c.label;
    }
}

TEST(VideoConvert, PaddingAndRowOrderChangeNothing) {
    I420 ref = reference(640, 480);
    for (PixelFormat format : {PixelFormat::BGRA, PixelFormat::BGR24}) {
        // The temporary `Layout` lives until the end of the full expression, so its bytes are
        // still there while `convert` runs. The results must be equal to the byte, since padding
        // and row order change only where a pixel is stored.
        const I420 plain = convert(store(ref, format, 0, 0, false).frame, 320, 240, false);
        EXPECT_EQ(convert(store(ref, format, 32, 0, true).frame, 320, 240, false).bytes, plain.bytes)
            << static_cast<int>(format);
    }
}

TEST(VideoConvert, EachLayoutKeepsItsColours) {
    // A uniform source of each layout: Y 81, U 90, V 240 (red) stored as such,
    // or B 0, G 0, R 255 for the RGB layouts, which give Y 82.
    struct Case {
        PixelFormat format;
        Bytes unit;  // the bytes of one 2 x 1 pixel pair (packed) or of one sample
        std::uint8_t y;
    } const cases[] = {
        {PixelFormat::YUY2, {81, 90, 81, 240}, 81},
        {PixelFormat::UYVY, {90, 81, 240, 81}, 81},
        {PixelFormat::BGRA, {0, 0, 255, 7, 0, 0, 255, 7}, 82},
        {PixelFormat::BGR24, {0, 0, 255, 0, 0, 255}, 82},
    };
    const int w = 64, h = 48;
    for (const Case& c : cases) {
        Bytes bytes;
        for (int i = 0; i < w * h / 2; ++i) bytes.insert(bytes.end(), c.unit.begin(), c.unit.end());
        // A unit covers two pixels, so a row has 32 of them: 128 bytes for YUY2, 256 for BGRA and
        // 192 for BGR24.
        const int stride = static_cast<int>(c.unit.size()) * w / 2;
        const I420 out = convert({c.format, bytes.data(), stride, w, h, false, 0}, 32, 24, false);
        EXPECT_EQ(out.at(0, 5, 7), c.y) << static_cast<int>(c.format);
        EXPECT_EQ(out.at(1, 5, 7), 90) << static_cast<int>(c.format);
        EXPECT_EQ(out.at(2, 5, 7), 240) << static_cast<int>(c.format);
    }
    for (PixelFormat format : {PixelFormat::NV12, PixelFormat::I420, PixelFormat::YV12}) {
        I420 red = blank(w, h);
        std::fill(red.y(), red.u(), 81);
        std::fill(red.u(), red.v(), 90);
        std::fill(red.v(), red.bytes.data() + red.bytes.size(), 240);
        Layout l = store(red, format, 0, 0, false);
        const I420 out = convert(l.frame, 32, 24, false);
        // The last sample of each plane is read, at 31, 23 for luma and 15, 11 for chroma, so a
        // wrong plane size or offset is likely to show.
        EXPECT_EQ(out.at(0, 31, 23), 81) << static_cast<int>(format);
        EXPECT_EQ(out.at(1, 15, 11), 90) << static_cast<int>(format);
        EXPECT_EQ(out.at(2, 15, 11), 240) << static_cast<int>(format);
    }
}

TEST(VideoConvert, MirrorIsTheExactLeftRightImageAndTwiceTheSource) {
    I420 src = reference(320, 240);
    I420 once = convert(i420Frame(src), 320, 240, true);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? 320 : 160, h = plane == 0 ? 240 : 120;
        // At equal size no blending is needed, so column x must equal column w - 1 - x of the
        // source in every plane. `ASSERT` stops at the first difference instead of reporting
        // thousands.
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(once.at(plane, x, r), src.at(plane, w - 1 - x, r)) << plane << " " << x << "," << r;
    }
    // Makes sure that the picture is not its own mirror image, without which the double mirror
    // below would prove nothing.
    EXPECT_NE(once.bytes, src.bytes);
    EXPECT_EQ(convert(i420Frame(once), 320, 240, true).bytes, src.bytes);
}

TEST(VideoConvert, WideSourceLosesItsSidesNeverStretched) {
    // 1280 x 720: a band of 160 columns on each side falls outside 4:3.
    I420 wide = blank(1280, 720);
    // A 4:3 window of full height is 720 * 4 / 3 = 960 columns wide, from 160 to 1119. The dark
    // bands lie just outside it, so even one blended border column would pull a sample below 200.
    for (int r = 0; r < 720; ++r)
        for (int x = 0; x < 1280; ++x) wide.y()[r * 1280 + x] = x < 160 || x >= 1120 ? 16 : 200;
    std::fill(wide.u(), wide.bytes.data() + wide.bytes.size(), 128);
    const I420 out = convert(i420Frame(wide), 320, 240, false);
    for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(out.bytes[i], 200) << i;
}

TEST(VideoConvert, UpscalesASmallSource) {
    I420 small = reference(160, 120);
    const I420 out = convert(i420Frame(small), 320, 240, false);
    // When doubling, the corner samples fall a quarter pixel outside the source and are clamped,
    // so the corners come through unblended.
    EXPECT_EQ(out.at(0, 0, 0), small.at(0, 0, 0));
    EXPECT_EQ(out.at(0, 319, 239), small.at(0, 159, 119));
}

TEST(VideoConvert, RefusesWhatCannotBeConverted) {
    I420 src = reference(320, 240);
    Layout yuy2 = store(src, PixelFormat::YUY2, 0, 0, false);
    struct Case {
        const char* label;
        cam::RawFrame frame;
        int width, height;
    } const cases[] = {
        {"destination 321 wide", i420Frame(src), 321, 240},
        {"destination 241 high", i420Frame(src), 320, 241},
        {"destination 0 wide", i420Frame(src), 0, 240},
        {"source 1 wide", {PixelFormat::I420, src.y(), 320, 1, 240, false, 0}, 320, 240},
        {"source 1 high", {PixelFormat::I420, src.y(), 320, 320, 1, false, 0}, 320, 240},
        {"no data", {PixelFormat::I420, nullptr, 320, 320, 240, false, 0}, 320, 240},
        {"unknown layout", {static_cast<PixelFormat>(7), src.y(), 320, 320, 240, false, 0}, 320, 240},
        {"YUY2 stride below one row",
         {PixelFormat::YUY2, yuy2.bytes.data(), 16, 320, 240, false, 0},
         320,
         240},
        {"BGRA stride below one row", {PixelFormat::BGRA, src.y(), 320 * 4 - 1, 320, 60, false, 0}, 320, 240},
        {"I420 stride below one row", {PixelFormat::I420, src.y(), 319, 320, 240, false, 0}, 320, 240},
        {"fewer stored rows than the height",
         {PixelFormat::NV12, src.y(), 320, 320, 240, false, 239},
         320,
         240},
    };
    for (const Case& c : cases) {
        // Larger than any destination asked for, so that a converter which wrongly went ahead
        // would change bytes that the comparison below can see. A refusal has to come before the
        // first write.
        Bytes dst(cam::i420Bytes(322, 242), 0xAB);
        EXPECT_FALSE(cam::convertToI420(c.frame, dst.data(), c.width, c.height, false)) << c.label;
        EXPECT_EQ(dst, Bytes(dst.size(), 0xAB)) << c.label;
    }
}

TEST(VideoConvert, I420ToBgraColours) {
    struct Case {
        std::uint8_t y, u, v;
        std::uint8_t b, g, r;
    } const cases[] = {
        {16, 128, 128, 0, 0, 0},  {235, 128, 128, 255, 255, 255}, {82, 90, 240, 0, 1, 255},
        {145, 54, 34, 0, 255, 0}, {41, 240, 110, 255, 0, 0},      {126, 128, 128, 128, 128, 128},
    };
    for (const Case& c : cases) {
        const std::uint8_t y[4] = {c.y, c.y, c.y, c.y};
        std::uint8_t out[16] = {};
        // A 2 x 2 picture has a single sample in each chroma plane, so the address of one byte
        // serves as a plane with stride 1. All four pixels must then come out alike, with alpha
        // 255.
        cam::i420ToBgra(y, 2, &c.u, 1, &c.v, 1, 2, 2, out, 8);
        for (int p = 0; p < 4; ++p) {
            EXPECT_NEAR(out[4 * p], c.b, 1) << int(c.y);
            EXPECT_NEAR(out[4 * p + 1], c.g, 1) << int(c.y);
            EXPECT_NEAR(out[4 * p + 2], c.r, 1) << int(c.y);
            EXPECT_EQ(out[4 * p + 3], 255);
        }
    }
}

// The expected values fit a sample position of (start + (i + 0.5) * length / count) * scale - 0.5,
// with its fraction in 256ths. Doubling gives -0.25, 0.25, 0.75 and 1.25: the first and last are
// clamped to pixels 0 and 1 with fraction 0, the middle two get 64 and 192. Mirroring reverses the
// order of the entries.
TEST(VideoScale, TapsFollowTheCropWindowAndClampAtTheEdges) {
    struct Case {
        const char* label;
        int count, size;
        double start, length, scale;
        bool mirror;
        std::vector<int> first, second, fraction;
    } const cases[] = {
        {"halving", 2, 4, 0, 4, 1, false, {0, 2}, {1, 3}, {128, 128}},
        {"halving mirrored", 2, 4, 0, 4, 1, true, {2, 0}, {3, 1}, {128, 128}},
        {"doubling clamps both ends", 4, 2, 0, 2, 1, false, {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 64, 192, 0}},
        {"crop window at half scale", 2, 4, 4, 4, 0.5, false, {2, 3}, {3, 3}, {0, 0}},
    };
    for (const Case& c : cases) {
        const cam::ScaleTaps t = cam::makeScaleTaps(c.count, c.size, c.start, c.length, c.scale, c.mirror);
        EXPECT_EQ(t.first, c.first) << c.label;
        EXPECT_EQ(t.second, c.second) << c.label;
        EXPECT_EQ(t.fraction, c.fraction) << c.label;
    }
}

// The blend of every destination sample, written out as one sum.
Bytes scaledByTheFormula(const cam::PlaneView& plane, const cam::ScaleTaps& columns,
                         const cam::ScaleTaps& rows, bool verticalFlip) {
    Bytes out;
    for (std::size_t y = 0; y < rows.first.size(); ++y) {
        // A flip mirrors the row numbers but keeps the fraction with its tap: of 72 rows, taps 0
        // and 1 become 71 and 70.
        const int r0 = verticalFlip ? plane.height - 1 - rows.first[y] : rows.first[y];
        const int r1 = verticalFlip ? plane.height - 1 - rows.second[y] : rows.second[y];
        const int fy = rows.fraction[y];
        for (std::size_t x = 0; x < columns.first.size(); ++x) {
            auto at = [&](int r, int c) { return plane.base[r * plane.stride + c * plane.step]; };
            const int c0 = columns.first[x], c1 = columns.second[x], fx = columns.fraction[x];
            // The four weights add up to 256 * 256 = 65536, and 32768 rounds to nearest. For 100
            // and 201 blended half and half in one row the exact value is 150.5 and the result
            // 151. A tap of weight 0 is still read, so it too must lie inside the plane.
            const int sum = ((at(r1, c0) * (256 - fx) + at(r1, c1) * fx) * fy) +
                            ((at(r0, c0) * (256 - fx) + at(r0, c1) * fx) * (256 - fy)) + 32768;
            out.push_back(static_cast<std::uint8_t>(sum >> 16));
        }
    }
    return out;
}

TEST(VideoScale, EveryShortcutGivesTheBlendOfTheFormula) {
    const int w = 96, h = 72;
    Bytes source(4 * w * h);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    struct Case {
        const char* label;
        int step, dstW, dstH;
        double x0, y0, cropW, cropH;
        bool mirror, flip;
    } const cases[] = {
        {"same size", 1, 96, 72, 0, 0, 96, 72, false, false},
        {"same size, mirrored and flipped", 1, 96, 72, 0, 0, 96, 72, true, true},
        {"packed luma, halved", 2, 48, 36, 0, 0, 96, 72, false, false},
        {"a third of a crop window", 4, 24, 24, 12, 0, 72, 72, false, false},
        {"doubled", 1, 192, 144, 0, 0, 96, 72, false, false},
        {"odd ratio", 2, 70, 50, 3.5, 1.25, 90, 70, true, false},
        {"whole columns, blended rows", 1, 96, 36, 0, 0, 96, 72, false, false},
        {"blended columns, whole rows", 1, 48, 72, 0, 0, 96, 72, false, true},
    };
    for (const Case& c : cases) {
        // The row stride is 4 * 96 bytes whatever the step, so every step up to 4 stays within its
        // row; smaller steps leave the rest of the row unused.
        const cam::PlaneView plane{source.data(), 4 * w, c.step, w, h};
        const cam::ScaleTaps columns = cam::makeScaleTaps(c.dstW, w, c.x0, c.cropW, 1.0, c.mirror);
        // Rows are never mirrored through their taps; the vertical flip goes to `scalePlane` on
        // its own.
        const cam::ScaleTaps rows = cam::makeScaleTaps(c.dstH, h, c.y0, c.cropH, 1.0, false);
        Bytes got(static_cast<std::size_t>(c.dstW) * c.dstH);
        cam::scalePlane(plane, columns, rows, c.flip, got.data(), c.dstW);
        EXPECT_EQ(got, scaledByTheFormula(plane, columns, rows, c.flip)) << c.label;
    }
}

}  // namespace
