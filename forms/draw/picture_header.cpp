/*
 * Reads the format and declared size of a picture from its raw bytes without decoding it, then
 * judges whether that size is acceptable. readPictureHeader picks a parser by the leading
 * signature; each parser checks the remaining length before it reads and hands its numbers to
 * sized, which turns a zero side into the Unknown header. The GIF parser walks on through the
 * frames, because they add to the pixel count that outsidePictureFits tests. No state is kept
 * between calls.
 */
#include "forms/draw/picture_header.h"

#include <algorithm>
#include <cstring>

namespace vcl {
namespace {

const std::uint8_t kPngSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kPngSizeEnd = 24;  // signature, IHDR length and type, width, height
constexpr std::size_t kGifScreenEnd = 13;
constexpr std::size_t kGifDescriptorBytes = 9;
constexpr std::uint8_t kGifExtension = 0x21;
constexpr std::uint8_t kGifImage = 0x2C;
constexpr std::uint8_t kGifTrailer = 0x3B;
constexpr std::size_t kBmpInfoSizeAt = 14;
constexpr std::size_t kBmpWidthAt = 18;
constexpr std::uint32_t kBmpCoreHeader = 12;

std::uint32_t be16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}

std::uint32_t be32(const std::uint8_t* p) {
    return be16(p) << 16 | be16(p + 2);
}

std::uint32_t le16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

std::uint32_t le32(const std::uint8_t* p) {
    return le16(p + 2) << 16 | le16(p);
}

// The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and slip under
// the pixel bound.
PictureHeader sized(PictureFormat format, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return {};
    return {format, width, height, static_cast<std::uint64_t>(width) * height};
}

// The signature fills bytes 0 to 7 and the chunk length 8 to 11, so the type stands at 12, the
// width at 16 and the height at 20.
PictureHeader pngHeader(const std::uint8_t* data, std::size_t size) {
    if (size < kPngSizeEnd || std::memcmp(data + 12, "IHDR", 4) != 0) return {};
    return sized(PictureFormat::Png, be32(data + 16), be32(data + 20));
}

// C4, C8 and CC lie inside the range of frame markers but stand for Huffman tables, a reserved
// extension and arithmetic coding conditions, so no size can be read from them.
bool isJpegFrameMarker(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments before the first scan as a decoder does (bytes between
// segments skipped, fill bytes too) to the first frame header.
PictureHeader jpegHeader(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kFrameSizeEnd = 7;  // length, precision, height, width
    std::size_t at = 2;
    while (at < size) {
        while (at < size && data[at] != 0xFF) ++at;
        while (at < size && data[at] == 0xFF) ++at;
        if (at >= size) return {};
        const std::uint8_t marker = data[at++];
        // A stuffed zero, TEM, the restart markers and SOI have no length field after them;
        // reading one would throw the walk off.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (marker == 0xD9 || marker == 0xDA || size - at < 2) return {};
        const std::size_t length = be16(data + at);
        if (length < 2) return {};
        if (isJpegFrameMarker(marker)) {
            // The length counts its own two bytes, so a frame header has at least 8: the 7 read
            // here and the component count.
            if (length < kFrameSizeEnd + 1 || size - at < kFrameSizeEnd) return {};
            return sized(PictureFormat::Jpeg, be16(data + at + 5), be16(data + at + 3));
        }
        if (size - at < length) return {};
        at += length;
    }
    return {};
}

// Moves `at` past a run of GIF sub-blocks and its terminator; false when the
// bytes end first.
bool skipGifBlocks(const std::uint8_t* data, std::size_t size, std::size_t& at) {
    while (at < size) {
        const std::size_t length = data[at++];
        if (length == 0) return true;
        if (size - at < length) return false;
        at += length;
    }
    return false;
}

// The low three bits n give 2^(n+1) colours of three bytes each: flags 0x81 means 3 << 2 = 12
// bytes.
std::size_t gifColourTableBytes(std::uint8_t flags) {
    return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0;
}

// The logical screen grown to hold every frame; pixels counted over the
// screen and all frames. A file cut short counts the frames read so far.
PictureHeader gifHeader(const std::uint8_t* data, std::size_t size) {
    if (size < kGifScreenEnd) return {};
    std::uint32_t width = le16(data + 6), height = le16(data + 8);
    std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    bool framed = false;
    std::size_t at = kGifScreenEnd + gifColourTableBytes(data[10]);
    while (at < size) {
        const std::uint8_t block = data[at++];
        if (block == kGifExtension) {
            if (at >= size) break;
            ++at;  // label
            if (!skipGifBlocks(data, size, at)) break;
        } else if (block == kGifImage) {
            if (size - at < kGifDescriptorBytes) break;
            const std::uint32_t left = le16(data + at), top = le16(data + at + 2);
            const std::uint32_t frameWidth = le16(data + at + 4), frameHeight = le16(data + at + 6);
            const std::uint8_t flags = data[at + 8];
            // A frame may reach past the screen: one 10 wide at left 5 on a screen 10 wide makes
            // the width 15.
            width = std::max(width, left + frameWidth);
            height = std::max(height, top + frameHeight);
            pixels += static_cast<std::uint64_t>(frameWidth) * frameHeight;
            framed = true;
            at += kGifDescriptorBytes;
            const std::size_t table = gifColourTableBytes(flags);
            // The subtraction cannot wrap, as the descriptor was checked above. Equality breaks
            // too, because the code size byte must follow the table.
            if (size - at <= table) break;
            at += table + 1;  // colour table, LZW code size
            if (!skipGifBlocks(data, size, at)) break;
        } else {
            break;  // the trailer, or bytes no decoder reads on
        }
    }
    if (!framed) return {};
    PictureHeader header = sized(PictureFormat::Gif, width, height);
    if (header.format != PictureFormat::Unknown) header.decodedPixels = pixels;
    return header;
}

PictureHeader bmpHeader(const std::uint8_t* data, std::size_t size) {
    if (size < kBmpWidthAt) return {};
    const std::uint32_t infoSize = le32(data + kBmpInfoSizeAt);
    if (infoSize == kBmpCoreHeader) {
        if (size < kBmpWidthAt + 4) return {};
        return sized(PictureFormat::Bmp, le16(data + kBmpWidthAt), le16(data + kBmpWidthAt + 2));
    }
    if (infoSize < 16 || size < kBmpWidthAt + 8) return {};
    const auto width = static_cast<std::int32_t>(le32(data + kBmpWidthAt));
    // A negative height marks rows stored top to bottom. It is widened first, so that even
    // -2147483648 can be negated.
    const auto height = static_cast<std::int64_t>(static_cast<std::int32_t>(le32(data + kBmpWidthAt + 4)));
    if (width <= 0) return {};
    return sized(PictureFormat::Bmp, static_cast<std::uint32_t>(width),
                 static_cast<std::uint32_t>(height < 0 ? -height : height));
}

}  // namespace

PictureHeader readPictureHeader(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 4) return {};
    if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
        return pngHeader(data, size);
    if (data[0] == 0xFF && data[1] == 0xD8) return jpegHeader(data, size);
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return gifHeader(data, size);
    if (data[0] == 'B' && data[1] == 'M') return bmpHeader(data, size);
    return {};
}

// The sides are multiplied again because decodedPixels also counts GIF frames. The side bound
// alone would let 8192 x 8192 = 64 Mi pixels through. A 4096 x 4096 GIF screen with three full
// frames makes exactly 64 Mi and passes; a fourth frame is refused.
bool outsidePictureFits(const PictureHeader& header) {
    return header.format != PictureFormat::Unknown && header.width <= kMaxOutsidePictureSide &&
           header.height <= kMaxOutsidePictureSide &&
           static_cast<std::uint64_t>(header.width) * header.height <= kMaxOutsidePicturePixels &&
           header.decodedPixels <= kMaxOutsideDecodedPixels;
}

}  // namespace vcl
