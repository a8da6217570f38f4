/*
 * Builds small PNG, JPEG, GIF and BMP byte strings by hand and checks what readPictureHeader finds
 * in them without decoding any pixels. The helpers write single fields and blocks, and the tables
 * join them into whole, cut or contradictory pictures. A header that cannot be read completely
 * must come out as Unknown with zero sizes. The second test feeds the same kind of headers to
 * outsidePictureFits, which judges the sides and the number of pixels to decode.
 */
#include "forms/draw/picture_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using vcl::PictureFormat;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// PNG stores its numbers with the high byte first; the le16 and le32 helpers serve GIF and BMP,
// which store the low byte first.
Bytes be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

Bytes le16(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

Bytes le32(std::uint32_t v) {
    return cat({le16(v & 0xFFFF), le16(v >> 16)});
}

// n must not exceed the size of bytes, since the end iterator is not checked.
Bytes prefix(const Bytes& bytes, std::size_t n) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// Leaves out the terminating zero, which would shift the fields that follow.
Bytes text(const char* s) {
    return Bytes(s, s + std::char_traits<char>::length(s));
}

// Width and height occupy bytes 16 to 23, so a prefix of 23 bytes lacks the last byte of the
// height. The checksum is written as 0, and the cases still expect a size, so the reader must not
// depend on it.
Bytes png(std::uint32_t width, std::uint32_t height) {
    return cat({{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
                be32(13),
                text("IHDR"),
                be32(width),
                be32(height),
                {8, 0, 0, 0, 0},
                be32(0)});
}

// A JPEG segment: marker, length and body.
Bytes segment(std::uint8_t marker, const Bytes& body) {
    // A JPEG segment length counts its own two bytes but not the marker, so a body of 14 is stored
    // as 16 and any value below 2 is impossible.
    const std::size_t length = body.size() + 2;
    return cat(
        {{0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)}, body});
}

// A JPEG frame stores the height before the width, after one byte of sample precision; swapping
// them would show in the 640 by 480 case.
Bytes frame(std::uint8_t marker, std::uint32_t width, std::uint32_t height) {
    return segment(marker,
                   {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                    static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 1, 1, 0x11, 0});
}

const Bytes kSoi = {0xFF, 0xD8};

// The top bit of flags announces a colour table of 2^(n + 1) entries of three bytes, with n in the
// low three bits. 0x81 therefore needs 12 bytes after the screen, and 0x87 needs 768.
Bytes gifScreen(std::uint32_t width, std::uint32_t height, std::uint8_t flags) {
    return cat({text("GIF89a"), le16(width), le16(height), {flags, 0, 0}});
}

// An image descriptor with a short LZW stream.
Bytes gifImage(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height) {
    // The last six bytes are flags without a local table, the code size, a block length of 2, its
    // two data bytes and the 0 that ends the blocks.
    return cat({{0x2C}, le16(left), le16(top), le16(width), le16(height), {0, 2, 2, 0x4C, 0x01, 0}});
}

// An animation control block, which a reader has to step over to reach the frame behind it.
const Bytes kGifControl = {0x21, 0xF9, 4, 0, 10, 0, 0, 0};

// The size field starts at byte 18. It holds two 32-bit numbers for the larger headers but two
// 16-bit ones for the 12-byte header, so the caller passes it ready made.
Bytes bmp(std::uint32_t infoSize, const Bytes& size) {
    return cat({text("BM"), le32(0), le32(0), le32(54), le32(infoSize), size, Bytes(32, 0)});
}

// For a GIF the expected pixels are the screen plus each frame: a 2 by 2 screen with a 3 by 4
// frame gives 4 + 12 = 16. Its size grows to cover frames outside the screen, so a frame at 65535
// of width 65535 gives 131070. A negative BMP height means rows stored top down and is reported as
// its magnitude, including 0x80000000, which has no positive signed 32-bit counterpart.
TEST(PictureHeader, FormatAndDeclaredSize) {
    Bytes cutGif = cat({gifScreen(20, 10, 0), kGifControl, gifImage(0, 0, 20, 10)});
    // Cuts off both data bytes and the end of the blocks, leaving a block length with nothing
    // behind it. The frame's size is already known by then, so it still counts.
    cutGif.resize(cutGif.size() - 3);
    struct Case {
        const char* label;
        Bytes bytes;
        PictureFormat format;
        std::uint32_t width, height;
        std::uint64_t decodedPixels;
    } cases[] = {
        {"png", png(8000, 8000), PictureFormat::Png, 8000, 8000, 64000000},
        {"png of the largest sides", png(0xFFFFFFFF, 3), PictureFormat::Png, 0xFFFFFFFF, 3, 0x2FFFFFFFDull},
        {"png cut in its height", prefix(png(10, 10), 23), PictureFormat::Unknown, 0, 0, 0},
        {"png whose first chunk is no header", cat({prefix(png(1, 1), 12), text("IDAT"), be32(5), be32(5)}),
         PictureFormat::Unknown, 0, 0, 0},
        {"png of width 0", png(0, 10), PictureFormat::Unknown, 0, 0, 0},
        {"baseline jpeg after app segments",
         cat({kSoi, segment(0xE0, Bytes(14, 1)), segment(0xDB, Bytes(65, 2)), frame(0xC0, 640, 480)}),
         PictureFormat::Jpeg, 640, 480, 307200},
        {"progressive jpeg", cat({kSoi, frame(0xC2, 4032, 3024)}), PictureFormat::Jpeg, 4032, 3024, 12192768},
        {"jpeg with fill bytes and stray bytes before its frame",
         cat({kSoi, {0x12, 0xFF, 0xFF}, segment(0xE1, {1, 2}), {0xFF, 0xD0}, frame(0xC1, 16383, 16383)}),
         PictureFormat::Jpeg, 16383, 16383, 268402689},
        {"jpeg whose huffman table comes first", cat({kSoi, segment(0xC4, Bytes(30, 0)), frame(0xC0, 3, 2)}),
         PictureFormat::Jpeg, 3, 2, 6},
        {"jpeg scan before any frame", cat({kSoi, segment(0xDA, Bytes(10, 0)), frame(0xC0, 3, 2)}),
         PictureFormat::Unknown, 0, 0, 0},
        {"jpeg that ends inside a segment", cat({kSoi, {0xFF, 0xE0, 0x40, 0x00, 1, 2}}),
         PictureFormat::Unknown, 0, 0, 0},
        {"jpeg segment length below 2", cat({kSoi, {0xFF, 0xE0, 0x00, 0x01}, frame(0xC0, 3, 2)}),
         PictureFormat::Unknown, 0, 0, 0},
        {"jpeg frame of height 0 (told later)", cat({kSoi, frame(0xC0, 100, 0)}), PictureFormat::Unknown, 0,
         0, 0},
        {"jpeg frame cut short", prefix(cat({kSoi, frame(0xC0, 100, 100)}), 8), PictureFormat::Unknown, 0, 0,
         0},
        {"gif of one frame", cat({gifScreen(20, 10, 0), kGifControl, gifImage(0, 0, 20, 10), {0x3B}}),
         PictureFormat::Gif, 20, 10, 400},
        {"gif whose second frame overflows the screen",
         cat({gifScreen(20, 10, 0x81),
              Bytes(12, 0),
              gifImage(0, 0, 20, 10),
              gifImage(65535, 5, 65535, 65535),
              {0x3B}}),
         PictureFormat::Gif, 131070, 65540, 400 + 4294836225ull},
        {"gif with a local colour table",
         cat({gifScreen(2, 2, 0),
              {0x2C},
              le16(0),
              le16(0),
              le16(3),
              le16(4),
              {0x80},
              Bytes(6, 0),
              {2, 1, 0, 0},
              {0x3B}}),
         PictureFormat::Gif, 3, 4, 16},
        {"gif cut inside its frame data counts the frame", cutGif, PictureFormat::Gif, 20, 10, 400},
        {"gif without a frame", cat({gifScreen(20, 10, 0), {0x3B}}), PictureFormat::Unknown, 0, 0, 0},
        {"gif whose colour table runs past the end", gifScreen(20, 10, 0x87), PictureFormat::Unknown, 0, 0,
         0},
        {"gif87a", cat({text("GIF87a"), le16(5), le16(6), {0, 0, 0}, gifImage(0, 0, 5, 6)}),
         PictureFormat::Gif, 5, 6, 60},
        {"bmp bottom-up", bmp(40, cat({le32(300), le32(200)})), PictureFormat::Bmp, 300, 200, 60000},
        {"bmp top-down", bmp(124, cat({le32(300), le32(static_cast<std::uint32_t>(-200))})),
         PictureFormat::Bmp, 300, 200, 60000},
        {"bmp of the most negative height", bmp(40, cat({le32(1), le32(0x80000000u)})), PictureFormat::Bmp, 1,
         0x80000000u, 0x80000000ull},
        {"bmp core header", bmp(12, cat({le16(640), le16(480)})), PictureFormat::Bmp, 640, 480, 307200},
        {"bmp of negative width", bmp(40, cat({le32(static_cast<std::uint32_t>(-5)), le32(5)})),
         PictureFormat::Unknown, 0, 0, 0},
        {"bmp of an unknown header size", bmp(8, cat({le32(5), le32(5)})), PictureFormat::Unknown, 0, 0, 0},
        {"bmp cut in its height", prefix(bmp(40, cat({le32(5), le32(5)})), 24), PictureFormat::Unknown, 0, 0,
         0},
        {"webp", cat({text("RIFF"), le32(30), text("WEBPVP8 "), Bytes(20, 0)}), PictureFormat::Unknown, 0, 0,
         0},
        {"icon", cat({{0, 0, 1, 0, 1, 0, 16, 16}, Bytes(30, 0)}), PictureFormat::Unknown, 0, 0, 0},
        {"three bytes", {0xFF, 0xD8, 0xFF}, PictureFormat::Unknown, 0, 0, 0},
        {"nothing", {}, PictureFormat::Unknown, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const vcl::PictureHeader h = vcl::readPictureHeader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(h.format, c.format) << c.label;
        EXPECT_EQ(h.width, c.width) << c.label;
        EXPECT_EQ(h.height, c.height) << c.label;
        EXPECT_EQ(h.decodedPixels, c.decodedPixels) << c.label;
    }
    // A null pointer has to be refused before the length is believed.
    EXPECT_EQ(vcl::readPictureHeader(nullptr, 100).format, PictureFormat::Unknown);
}

// A side may reach 8192 and the area 4096 * 4096 = 16777216, and both must hold: 8193 by 1 fails
// on its side, 4097 by 4096 on its area. Frames are limited too. With the screen counted once,
// three full frames decode to 64 Mi pixels and pass, while four make 80 Mi and do not. An unknown
// format never fits.
TEST(PictureHeader, OutsideBound) {
    const auto fits = [](const Bytes& b) {
        return vcl::outsidePictureFits(vcl::readPictureHeader(b.data(), b.size()));
    };
    struct Case {
        const char* label;
        Bytes bytes;
        bool fits;
    } cases[] = {
        {"a phone photo", cat({kSoi, frame(0xC0, 4032, 3024)}), true},
        {"8192 wide", png(8192, 2048), true},
        {"16 Mi pixels", png(4096, 4096), true},
        {"a side over 8192", png(8193, 1), false},
        {"over 16 Mi pixels", png(4097, 4096), false},
        {"8000 x 8000", png(8000, 8000), false},
        {"a gif whose frames hold too much",
         [] {
             Bytes b = gifScreen(4096, 4096, 0);
             for (int i = 0; i < 4; ++i) b = cat({b, gifImage(0, 0, 4096, 4096)});
             return b;
         }(),
         false},
        {"a gif of three full frames",
         cat({gifScreen(4096, 4096, 0), gifImage(0, 0, 4096, 4096), gifImage(0, 0, 4096, 4096),
              gifImage(0, 0, 4096, 4096)}),
         true},
        {"not a picture", text("not a picture at all"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(fits(c.bytes), c.fits) << c.label;
}

}  // namespace
