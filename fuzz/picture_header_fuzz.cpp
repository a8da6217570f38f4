// Reads arbitrary bytes as the header of an outside picture. A told format
// comes with both sides, an untold one with none; outside GIF the pixels a
// decoder holds are the two sides' product; a picture within the bound has
// sides within it; a PNG's header survives the removal of its background
// chunks.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "forms/draw/image_rules.h"
#include "forms/draw/picture_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const vcl::PictureHeader h = vcl::readPictureHeader(bytes.data(), bytes.size());
    const bool told = h.format != vcl::PictureFormat::Unknown;
    if (told != (h.width > 0) || told != (h.height > 0)) __builtin_trap();
    if (told && h.format != vcl::PictureFormat::Gif &&
        h.decodedPixels != static_cast<std::uint64_t>(h.width) * h.height)
        __builtin_trap();
    if (vcl::outsidePictureFits(h) &&
        (h.width > vcl::kMaxOutsidePictureSide || h.height > vcl::kMaxOutsidePictureSide))
        __builtin_trap();
    if (h.format == vcl::PictureFormat::Png) {
        const std::vector<std::uint8_t> stripped = vcl::withoutPngBackground(bytes.data(), bytes.size());
        const vcl::PictureHeader s = vcl::readPictureHeader(stripped.data(), stripped.size());
        if (s.format != h.format || s.width != h.width || s.height != h.height) __builtin_trap();
    }
    return 0;
}
