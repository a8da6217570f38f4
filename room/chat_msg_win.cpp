// The pictures of chat rows: bitmaps as PNG data URLs through GDI+, and the
// program's own image source (pack pictures, the avatar list, line pictures).
#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>

#include <gdiplus.h>

#include <map>

#include "forms/image.h"
#include "forms/image_registry.h"
#include "room/chat_msg.h"

namespace app {

namespace {

const CLSID kPngEncoderId = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// Encodes the premultiplied pixels as PNG into `png`; false when no memory
// stream could be made, true with an empty `png` when encoding failed.
bool encodePng(const vcl::Bitmap& bitmap, std::string& png) {
    IStream* stream = SHCreateMemStream(nullptr, 0);
    if (!stream) return false;
    Gdiplus::Bitmap picture(bitmap.width, bitmap.height, bitmap.width * 4, PixelFormat32bppPARGB,
                            static_cast<BYTE*>(bitmap.bits));
    STATSTG info = {};
    if (picture.GetLastStatus() == Gdiplus::Ok &&
        picture.Save(stream, &kPngEncoderId, nullptr) == Gdiplus::Ok &&
        SUCCEEDED(stream->Stat(&info, STATFLAG_NONAME)) && info.cbSize.QuadPart > 0 &&
        info.cbSize.QuadPart < 0x7FFFFFFF) {
        png.resize(static_cast<std::size_t>(info.cbSize.QuadPart));
        LARGE_INTEGER start = {};
        ULONG read = 0;
        if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
            FAILED(stream->Read(png.data(), static_cast<ULONG>(png.size()), &read)))
            read = 0;
        png.resize(read);
    }
    stream->Release();
    return true;
}

struct PackChatImages : ChatImageSource {
    std::string packImageUrl(const std::string& name) override {
        return bitmapDataUrl(vcl::getPackImage(name));
    }
    std::string avatarUrl(int index) override {
        static vcl::ImageList* avatars = vcl::findImageList("Avatars");
        if (!avatars) avatars = vcl::findImageList("Avatars");
        if (!avatars || index < 0 || index >= static_cast<int>(avatars->images.size())) return std::string();
        return bitmapDataUrl(avatars->images[static_cast<std::size_t>(index)]);
    }
    std::string pictureUrl(const vcl::Bitmap* picture) override { return bitmapDataUrl(picture); }
};

}  // namespace

std::string bitmapDataUrl(const vcl::Bitmap* bitmap) {
    static PictureUrlCache cache;
    if (!bitmap || !bitmap->bits) return std::string();
    return cache.dataUrl(bitmap->width, bitmap->height, bitmap->width * 4,
                         static_cast<const std::uint8_t*>(bitmap->bits),
                         [bitmap](std::string& png) { return encodePng(*bitmap, png); });
}

std::string imgTag(const vcl::Bitmap* bitmap, const std::string& cssClass, const std::string& extra) {
    return imgTagFromUrl(bitmapDataUrl(bitmap), cssClass, extra);
}

ChatImageSource& packChatImages() {
    static PackChatImages images;
    return images;
}

std::string renderMessageHtml(const ChatMsg& line, bool classic) {
    return renderChatRow(line, classic, packChatImages());
}

}  // namespace app
