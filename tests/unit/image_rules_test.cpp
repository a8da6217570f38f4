/*
 * Checks the arithmetic and byte-level rules behind picture drawing: recognising names and file
 * signatures, editing PNG chunks, choosing animation frames, fitting pictures into areas and
 * comparing pixels. Inputs are small buffers and sizes built in the tests, so no image is decoded.
 * Several fitting functions look alike but differ in whether they enlarge and how they round, and
 * the tables keep them apart. Most cases sit directly on a limit, with one value on either side.
 */
#include "forms/draw/image_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The exact step of one holds only if nothing else draws a serial between the two calls.
TEST(ImageRules, SerialsAreNeverRepeated) {
    std::uint64_t a = vcl::newBitmapSerial();
    std::uint64_t b = vcl::newBitmapSerial();
    EXPECT_GT(a, 0u);
    EXPECT_EQ(b, a + 1);
}

// After the capital letter there must be digits and nothing else; leading zeros are accepted, so
// U054 counts as 54, the highest avatar. An emoticon id of 0 means that the name is not an
// emoticon. Accepted emoticon numbers have gaps: 192 and 324 pass while 193 does not. The number
// of twenty digits must not wrap into the valid range.
TEST(ImageRules, AvatarAndEmoticonNames) {
    struct Case {
        const char* name;
        bool avatar;
        int emoticon;
    } cases[] = {
        {"U0", true, 0},          {"U54", true, 0},
        {"U054", true, 0},        {"U55", false, 0},
        {"U", false, 0},          {"U1a", false, 0},
        {"u1", false, 0},         {"U99999999999999999999", false, 0},
        {"E5", false, 5},         {"E05", false, 5},
        {"E192", false, 192},     {"E193", false, 0},
        {"E324", false, 324},     {"Ex", false, 0},
        {"E", false, 0},          {"E5x", false, 0},
        {"ANDROID_U1", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vcl::isAvatarName(c.name), c.avatar) << c.name;
        EXPECT_EQ(vcl::emoticonIdOfName(c.name), c.emoticon) << c.name;
    }
}

// The pattern must fit, so at plus its length may not exceed size; the copy does no check. The
// filler 0x20 belongs to none of the signatures.
std::vector<std::uint8_t> bytesWith(std::size_t size, std::size_t at, const std::vector<std::uint8_t>& what) {
    std::vector<std::uint8_t> bytes(size, 0x20);
    std::memcpy(bytes.data() + at, what.data(), what.size());
    return bytes;
}

// Data may follow other bytes, so signatures are searched for, up to offset 63. The two letters of
// a bitmap occur easily by chance and are accepted at 20 but no longer at 30. The search also ends
// 8 bytes before the end: in 20 bytes, offset 12 is not tried although the PNG signature would
// just fit.
TEST(ImageRules, PictureDataSignatures) {
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF};
    const std::vector<std::uint8_t> bmp = {'B', 'M'};
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8'};
    const std::vector<std::uint8_t> icon = {5, 'T', 'I', 'c', 'o', 'n'};
    using M = vcl::PictureDataMatch;
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        M::Kind kind;
        std::size_t offset;
    } cases[] = {
        {"png at 0", bytesWith(100, 0, png), M::Encoded, 0},
        {"png after a class name", bytesWith(100, 13, png), M::Encoded, 13},
        {"jpeg", bytesWith(40, 5, jpeg), M::Encoded, 5},
        {"bmp at 20", bytesWith(100, 20, bmp), M::Encoded, 20},
        {"bmp at 30 is not a bitmap", bytesWith(100, 30, bmp), M::None, 0},
        {"gif", bytesWith(100, 63, gif), M::Encoded, 63},
        {"gif at 64 is past the search", bytesWith(100, 64, gif), M::None, 0},
        {"search stops 8 before the end", bytesWith(20, 12, png), M::None, 0},
        {"icon class", bytesWith(40, 0, icon), M::AppIcon, 0},
        {"too short", bytesWith(15, 0, png), M::None, 0},
        {"nothing", std::vector<std::uint8_t>(100, 0), M::None, 0},
    };
    for (const Case& c : cases) {
        M m = vcl::findPictureData(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(m.kind, c.kind) << c.label;
        // The offset has a meaning only for encoded data.
        if (c.kind == M::Encoded) {
            EXPECT_EQ(m.offset, c.offset) << c.label;
        }
    }
}

// A PNG chunk: its big-endian length and type, then that many payload bytes
// and four CRC bytes, all the type's first letter (the CRC is never checked).
std::vector<std::uint8_t> pngChunk(const char* type, std::uint32_t length) {
    // The 12 extra bytes are four each for length, type and CRC.
    std::vector<std::uint8_t> chunk(12 + length, static_cast<std::uint8_t>(type[0]));
    for (int i = 0; i < 4; ++i) {
        // The shifts run 24, 16, 8, 0, so the highest byte comes first: a length of 13 is stored
        // as 0, 0, 0, 13.
        chunk[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
        chunk[4 + i] = static_cast<std::uint8_t>(type[i]);
    }
    return chunk;
}

std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The function works all or nothing. If the chunks can be followed to the end, every bKGD chunk is
// removed wherever it stands; otherwise the input comes back unchanged, background included.
TEST(ImageRules, PngWithoutBackgroundChunks) {
    const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const auto header = pngChunk("IHDR", 13);
    const auto background = pngChunk("bKGD", 6);
    const auto data = pngChunk("IDAT", 40);
    const auto end = pngChunk("IEND", 0);
    const auto plain = joined({signature, header, data, end});
    auto cut = joined({signature, header, background, data});
    // The last chunk takes 12 + 40 = 52 bytes. Cutting 5 removes its CRC and one payload byte, so
    // its stated length now points past the end.
    cut.resize(cut.size() - 5);
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {"background dropped", joined({signature, header, background, data, end}), plain},
        {"every background dropped", joined({signature, background, header, data, background, end}), plain},
        {"no background", plain, plain},
        {"a chunk that runs past the end", cut, cut},
        {"bytes after the last chunk shorter than a chunk", joined({signature, header, background, {0, 0}}),
         joined({signature, header, background, {0, 0}})},
        {"not a png", joined({{0xFF, 0xD8, 0xFF, 0xE0}, background}),
         joined({{0xFF, 0xD8, 0xFF, 0xE0}, background})},
        {"signature only", signature, signature},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::withoutPngBackground(c.bytes.data(), c.bytes.size()), c.expected) << c.label;
    EXPECT_TRUE(vcl::withoutPngBackground(nullptr, 10).empty());
}

TEST(ImageRules, FrameDelaysAndFrameAt) {
    // No property: 100 ms each; zero delays: 20 ms; values past the property
    // keep 100 ms.
    EXPECT_EQ(vcl::frameDelays(3, nullptr, 0), (std::vector<std::uint32_t>{100, 100, 100}));
    const std::uint8_t zeros[8] = {};
    EXPECT_EQ(vcl::frameDelays(2, zeros, 8), (std::vector<std::uint32_t>{20, 20}));
    // Delays are four-byte little-endian numbers in units of 10 ms: 6 gives 60, and the bytes 1,
    // 1, 0, 0 are 257, giving 2570. The third frame has no value.
    const std::uint8_t some[] = {6, 0, 0, 0, 1, 1, 0, 0};
    EXPECT_EQ(vcl::frameDelays(3, some, 8), (std::vector<std::uint32_t>{60, 2570, 100}));
    // Even a count of zero yields one delay.
    EXPECT_EQ(vcl::frameDelays(0, nullptr, 0).size(), 1u);

    // One round lasts 600 ms. Time 650 wraps to 50 and shows frame 0, and a frame starts exactly
    // when the one before it is over, so 100 already belongs to frame 1. An empty list or a total
    // of zero gives frame 0, as there is no round to divide by.
    std::vector<std::uint32_t> delays = {100, 200, 300};
    EXPECT_EQ(vcl::frameAt(delays, 650), 0);
    EXPECT_EQ(vcl::frameAt(delays, 250), 1);
    EXPECT_EQ(vcl::frameAt(delays, 99), 0);
    EXPECT_EQ(vcl::frameAt(delays, 100), 1);
    EXPECT_EQ(vcl::frameAt(delays, 599), 2);
    EXPECT_EQ(vcl::frameAt({}, 5), 0);
    EXPECT_EQ(vcl::frameAt({0, 0}, 5), 0);
}

// The two functions differ for pictures smaller than the cell: one keeps their size, the other
// enlarges them. 10x6 in a 16x16 cell stays 10x6 at (3, 5), or becomes 16 wide and 9.6 high, cut
// to 9, at (0, 3). A side never shrinks to nothing: 1000x1 keeps a height of 1.
TEST(ImageRules, FitInCells) {
    struct Case {
        int w, h, cw, ch;
        vcl::PixelRect own, native;
    } cases[] = {
        {32, 16, 16, 16, {0, 4, 16, 8}, {0, 4, 16, 8}},    {16, 16, 16, 16, {0, 0, 16, 16}, {0, 0, 16, 16}},
        {10, 6, 16, 16, {3, 5, 10, 6}, {0, 3, 16, 9}},     {6, 10, 16, 16, {5, 3, 6, 10}, {3, 0, 9, 16}},
        {400, 48, 28, 28, {0, 12, 28, 3}, {0, 12, 28, 3}}, {1000, 1, 16, 16, {0, 7, 16, 1}, {0, 7, 16, 1}},
        {3, 2, 2, 2, {0, 0, 2, 1}, {0, 0, 2, 1}},
    };
    for (const Case& c : cases) {
        vcl::PixelRect own = vcl::fitInCell(c.w, c.h, c.cw, c.ch);
        vcl::PixelRect native = vcl::fitInNativeCell(c.w, c.h, c.cw, c.ch);
        EXPECT_EQ((std::vector<int>{own.x, own.y, own.width, own.height}),
                  (std::vector<int>{c.own.x, c.own.y, c.own.width, c.own.height}))
            << c.w << "x" << c.h;
        EXPECT_EQ((std::vector<int>{native.x, native.y, native.width, native.height}),
                  (std::vector<int>{c.native.x, c.native.y, c.native.width, c.native.height}))
            << c.w << "x" << c.h;
    }
}

TEST(ImageRules, FitAnimated) {
    // Animations are enlarged too: the scale is 2, giving 40x20, and the spare height of 20 is
    // halved and added to the top, 7 + 10 = 17.
    vcl::PlacedRect r = vcl::fitAnimated(20, 10, 5, 7, 40, 40, false, 0.0);
    EXPECT_DOUBLE_EQ(r.width, 40);
    EXPECT_DOUBLE_EQ(r.height, 20);
    EXPECT_DOUBLE_EQ(r.x, 5);
    EXPECT_DOUBLE_EQ(r.y, 17);
    // A bobbing emoticon fits into 2 pixels less height and moves.
    r = vcl::fitAnimated(10, 10, 0, 0, 52, 52, true, 0.5);
    EXPECT_DOUBLE_EQ(r.height, 50);
    // The centred top is (52 - 50) / 2 = 1, and the offset of 0.5 is added. The 2 pixels held back
    // leave room for the movement.
    EXPECT_DOUBLE_EQ(r.y, 1.5);
    EXPECT_NEAR(vcl::bobOffset(350), 1.0, 1e-9);
    EXPECT_NEAR(vcl::bobOffset(1400), 0.0, 1e-9);
}

// A BGRA picture of w x h with the given pixels set.
struct Picture {
    int w, h;
    std::vector<std::uint8_t> px;
    // Pixels start as transparent black, so those not set count neither as opaque nor as bright.
    // Widening before the multiplication keeps the byte count from overflowing an int.
    Picture(int width, int height)
        : w(width), h(height), px(static_cast<std::size_t>(width) * height * 4, 0) {}
    // Coordinates are not checked and must lie inside the picture.
    void set(int x, int y, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
        std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
    }
};

TEST(ImageRules, PixelBoxes) {
    Picture pic(10, 8);
    pic.set(2, 3, 0, 0, 0, 17);       // opaque enough, dark
    pic.set(7, 1, 0, 0, 0, 16);       // not opaque enough
    pic.set(6, 6, 200, 0, 0, 255);    // bright
    pic.set(8, 2, 24, 24, 24, 255);   // not bright
    pic.set(9, 7, 255, 255, 255, 0);  // transparent
    vcl::PixelRect box;
    vcl::extendOpaqueBox(box, pic.px.data(), pic.w, pic.h, pic.w * 4, 16);
    // The alpha limit of 16 is exclusive, so the counted pixels are (2,3), (6,6) and (8,2).
    // Columns 2 to 8 give a width of 7 and rows 2 to 6 a height of 5.
    EXPECT_EQ((std::vector<int>{box.x, box.y, box.width, box.height}), (std::vector<int>{2, 2, 7, 5}));
    // A second frame widens the box.
    Picture second(10, 8);
    second.set(0, 0, 0, 0, 0, 255);
    vcl::extendOpaqueBox(box, second.px.data(), second.w, second.h, second.w * 4, 16);
    EXPECT_EQ((std::vector<int>{box.x, box.y, box.width, box.height}), (std::vector<int>{0, 0, 9, 7}));
    vcl::PixelRect none;
    // The temporary picture lives until the end of the statement, so its data pointer is still
    // valid during the call.
    vcl::extendOpaqueBox(none, Picture(4, 4).px.data(), 4, 4, 16, 16);
    EXPECT_TRUE(none.empty());

    // One strong channel is enough, as with blue at 200, but a transparent pixel is ignored even
    // if it is white.
    vcl::PixelRect bright = vcl::brightBox(pic.px.data(), pic.w, pic.h, pic.w * 4);
    EXPECT_EQ((std::vector<int>{bright.x, bright.y, bright.width, bright.height}),
              (std::vector<int>{6, 6, 1, 1}));
    EXPECT_TRUE(vcl::brightBox(Picture(4, 4).px.data(), 4, 4, 16).empty());
}

TEST(ImageRules, MergeMarkedPixels) {
    const std::uint32_t plain[] = {0xFF102030, 0xFF102030, 0xFF102030, 0x00000000};
    const std::uint32_t marked[] = {0xFF102030, 0xFF102048, 0xFF102049, 0x19000000};
    // Small values that occur in neither of the other pictures show at once which source a result
    // came from.
    const std::uint32_t base[] = {1, 2, 3, 4};
    std::uint32_t out[4];
    vcl::mergeMarkedPixels(plain, marked, base, out, 4);
    EXPECT_EQ(out[0], 1u);           // same
    EXPECT_EQ(out[1], 2u);           // differs by 24
    EXPECT_EQ(out[2], 0xFF102049u);  // differs by 25
    EXPECT_EQ(out[3], 0x19000000u);  // alpha differs by 25
}

// The longer side is brought down to the maximum and the other follows: 3000 * 1280 / 4000 = 960.
// Smaller pictures keep their size, and 5000x1 gets a height of 1 where the ratio alone gives 0.2.
// Orientation 2 is a mirror image, so it has no rotation.
TEST(ImageRules, JpegSizeQualityAndOrientation) {
    struct Case {
        int w, h, maxSide, ow, oh;
    } cases[] = {
        {4000, 3000, 1280, 1280, 960}, {100, 50, 1280, 100, 50}, {3000, 4000, 1280, 960, 1280},
        {5000, 1, 1000, 1000, 1},      {3, 2, 2, 2, 1},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        vcl::jpegTargetSize(c.w, c.h, c.maxSide, &w, &h);
        EXPECT_EQ(w, c.ow) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.oh) << c.w << "x" << c.h;
    }
    EXPECT_EQ(vcl::clampJpegQuality(5), 10);
    EXPECT_EQ(vcl::clampJpegQuality(150), 100);
    EXPECT_EQ(vcl::clampJpegQuality(85), 85);
    EXPECT_EQ(vcl::exifRotation(1), 0);
    EXPECT_EQ(vcl::exifRotation(3), 180);
    EXPECT_EQ(vcl::exifRotation(6), 90);
    EXPECT_EQ(vcl::exifRotation(8), 270);
    EXPECT_EQ(vcl::exifRotation(2), 0);
}

// Fractions are not cut off here: 10 * 151 / 1000 = 1.51 gives 2, and 75.5 gives 76. A side of
// zero makes both results zero.
TEST(FitWithin, PicturesOnlyEverShrink) {
    struct Case {
        int w, h, ew, eh;
    } cases[] = {{1000, 10, 151, 2}, {1, 1000, 1, 151}, {100, 100, 100, 100}, {302, 151, 151, 76}, {0, 5, 0, 0}};
    for (const Case& c : cases) {
        const vcl::FitSize size = vcl::fitWithin(c.w, c.h, 151, 151);
        EXPECT_EQ(size.width, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(size.height, c.eh) << c.w << "x" << c.h;
    }
}

}  // namespace
