// Pictures of the profile window: downloaded bytes as the data URLs that the
// pages take, and as small bitmaps that the native grid and photo view show.
#pragma once

#include <string>

namespace vcl {
struct Bitmap;
}

namespace app {

// Bodies above this many bytes are never turned into a data URL.
inline constexpr std::size_t kMaxDataUrlBytes = 8388608;

// "data:" + the picture type told from the first bytes (PNG, JPEG, GIF) +
// ";base64," + the Base64 of every byte; "" for no bytes, more than
// kMaxDataUrlBytes, too few bytes or another type.
std::string imageDataUrl(const std::string& bytes);

// The picture in the bytes, made to fit the box; null when the bytes hold no
// picture or one beyond the outside bound (vcl::decodeOutsideImage). The
// caller owns the result (freeBitmap).
vcl::Bitmap* decodeThumbnail(const std::string& bytes, int maxWidth, int maxHeight);
// A new opaque copy of the bitmap made to fit the box (never larger); null for
// a null or empty bitmap or when the copy cannot be made.
vcl::Bitmap* scaleBitmapToFit(const vcl::Bitmap* bitmap, int maxWidth, int maxHeight);
// Deletes the bitmap and sets the pointer to null; a null pointer stays.
void freeBitmap(vcl::Bitmap*& bitmap);

}  // namespace app
