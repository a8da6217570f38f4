// The header of a picture that came from outside (a download, another
// user's upload): its format and the size it declares, read before any
// decoder sees the bytes, and the bound beyond which such a picture is not
// decoded at all.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vcl {

enum class PictureFormat { Unknown, Png, Jpeg, Gif, Bmp };

struct PictureHeader {
    PictureFormat format = PictureFormat::Unknown;
    std::uint32_t width = 0;  // the size a decoder makes; both 0 when Unknown
    std::uint32_t height = 0;
    // Pixels a decoder may hold for the picture: width x height, for a GIF
    // the sum over the screen and every frame (some decoders keep them all).
    std::uint64_t decodedPixels = 0;
};

// The bound on outside pictures: a side above 8192 pixels, more than 16 Mi
// pixels (64 MiB of BGRA), or a GIF whose screen and frames hold more than
// 64 Mi pixels in all, is not decoded and shows as a picture that could not
// be loaded.
inline constexpr std::uint32_t kMaxOutsidePictureSide = 8192;
inline constexpr std::uint64_t kMaxOutsidePicturePixels = 16u * 1024 * 1024;
inline constexpr std::uint64_t kMaxOutsideDecodedPixels = 64u * 1024 * 1024;

// The format and declared size of PNG (IHDR), JPEG (first frame header),
// GIF (logical screen and every image descriptor) or BMP (info header)
// bytes; Unknown for anything else, for a declared side of 0, and for bytes
// that end before the size is told.
PictureHeader readPictureHeader(const std::uint8_t* data, std::size_t size);

// True when a picture from outside with this header may be decoded: a known
// format within the bounds above.
bool outsidePictureFits(const PictureHeader& header);

}  // namespace vcl
