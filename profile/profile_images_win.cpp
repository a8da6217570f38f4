/*
 * Turns downloaded image bytes into bitmaps that the caller owns: the bytes are decoded, scaled to
 * fit a box and copied with opaque pixels. A null result means that a step failed; freeBitmap
 * releases a bitmap made here.
 */
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "forms/draw/image.h"
#include "forms/draw/image_rules.h"
#include "profile/profile_images.h"

namespace app {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

}  // namespace

vcl::Bitmap* decodeThumbnail(const std::string& bytes, int maxWidth, int maxHeight) {
    const std::unique_ptr<vcl::Bitmap> decoded = vcl::decodeOutsideImage(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), maxWidth, maxHeight);
    if (!decoded) return nullptr;
    return scaleBitmapToFit(decoded.get(), maxWidth, maxHeight);
}

vcl::Bitmap* scaleBitmapToFit(const vcl::Bitmap* bitmap, int maxWidth, int maxHeight) {
    if (!bitmap || !bitmap->handle || bitmap->width <= 0 || bitmap->height <= 0) return nullptr;
    const vcl::FitSize size = vcl::fitWithin(bitmap->width, bitmap->height, maxWidth, maxHeight);
    const vcl::Bitmap* source = bitmap;
    if (size.width != bitmap->width || size.height != bitmap->height)
        source = vcl::scaleBitmap(bitmap, size.width, size.height);
    if (!source || !source->bits) return nullptr;
    std::unique_ptr<vcl::Bitmap> copy = vcl::createBitmap(size.width, size.height);
    if (!copy || !copy->bits) return nullptr;
    // GDI may still hold batched drawing for these bitmaps, so it has to finish before the pixels
    // are read and written directly.
    GdiFlush();
    const std::size_t pixels = static_cast<std::size_t>(size.width) * size.height;
    std::memcpy(copy->bits, source->bits, pixels * sizeof(std::uint32_t));
    auto* out = static_cast<std::uint32_t*>(copy->bits);
    // Setting the top byte makes the pixel opaque and keeps its colour: 0x00102030 becomes
    // 0xFF102030.
    for (std::size_t i = 0; i < pixels; ++i) out[i] |= kOpaque;
    return copy.release();
}

// Nulling the caller's own pointer lets a second call pass without effect, since deleting null
// does nothing.
void freeBitmap(vcl::Bitmap*& bitmap) {
    delete bitmap;
    bitmap = nullptr;
}

}  // namespace app
