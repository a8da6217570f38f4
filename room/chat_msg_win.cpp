// The pictures of chat rows: bitmaps as PNG data URLs (GDI+ encodes), and the
// program's own pack pictures and avatar list.
#include "forms/draw/image.h"
#include "forms/draw/image_registry.h"
#include "room/chat_msg.h"

namespace app {

namespace {

struct PackChatImages : ChatPackImages {
    std::string packImageUrl(const std::string& name) override {
        return bitmapDataUrl(vcl::getPackImage(name));
    }
    std::string avatarUrl(int index) override {
        const vcl::ImageList* avatars = vcl::findImageList("Avatars");
        // Lines without an avatar carry -1, and an index may exceed the loaded list, so the range
        // is checked before the entry is read.
        if (!avatars || index < 0 || index >= avatars->count()) return std::string();
        return bitmapDataUrl(avatars->image(index));
    }
};

// The encoder holds only the pointer, so the bitmap must be non-null and outlive it. Both callers
// check for null first and run the encoder before they return.
PngEncoder pngOf(const vcl::Bitmap* bitmap) {
    return [bitmap](std::string& png) { return vcl::encodeBitmapPng(*bitmap, png); };
}

}  // namespace

std::string bitmapDataUrl(const vcl::Bitmap* bitmap) {
    // One cache serves pack pictures, avatars and imgTag, so equal pixels are encoded once
    // whichever way they come.
    static PictureUrlCache cache;
    if (!bitmap || !bitmap->bits) return std::string();
    return cache.dataUrl(bitmap->width, bitmap->height, bitmap->width * 4,
                         static_cast<const std::uint8_t*>(bitmap->bits), pngOf(bitmap));
}

// The result of pngDataUrl can be ignored because it clears the URL first and leaves it empty on
// failure.
std::string pictureDataUrl(const vcl::Bitmap* bitmap) {
    std::string url;
    if (bitmap && bitmap->bits) pngDataUrl(bitmap->width, bitmap->height, pngOf(bitmap), url);
    return url;
}

std::string imgTag(const vcl::Bitmap* bitmap, const std::string& cssClass, const std::string& extra) {
    return imgTagFromUrl(bitmapDataUrl(bitmap), cssClass, extra);
}

ChatPackImages& packChatImages() {
    static PackChatImages images;
    return images;
}

}  // namespace app
