/*
 * Loads, caches, scales and draws the program's pictures, using GDI+ to decode and resample and
 * GDI to blend onto a device context. Encoded bytes go through a memory stream into a GDI+ bitmap,
 * and copyGdiplusPixels moves the pixels into a Bitmap, which owns a 32-bit DIB section with
 * premultiplied alpha. Three caches hold results by pack name, by data address and by source
 * serial with size; pointers taken from them are borrowed and must not be deleted. initGraphics
 * has to run before any decoding, and blend shares one memory DC among all callers.
 */
#include <map>
#include <string>

#include "forms/draw/image_gdiplus_win.h"
#include "forms/draw/image_rules.h"
#include "forms/draw/picture_header.h"
#include "forms/draw/scaled_cache.h"
#include "forms/draw/scratch_dc.h"
#include "forms/pack/form_stream.h"
#include "forms/pack/pack.h"

namespace vcl {
namespace {

constexpr int kStatusGlyphSize = 24;
constexpr int kAvatarSize = 28;
const char kPackPicture[] = "P:";
const char kSecondStyle[] = "ANDROID_";

// Filled in by GdiplusStartup and handed back to GdiplusShutdown.
ULONG_PTR gdiplusToken = 0;
bool gdiplusStarted = false;
// Created on first use by sharedMemoryDc. Whoever selects a bitmap into it must put the old one
// back.
HDC memoryDc = nullptr;

// The caches are never destroyed: their pictures live until the process ends.
ScaledCopyCache<Bitmap>& scaledCopies() {
    static auto* cache = new ScaledCopyCache<Bitmap>;
    return *cache;
}

// The key is the address of the encoded bytes, not their content, so the data must stay in place
// and unchanged for as long as it is looked up.
std::map<const std::uint8_t*, Bitmap*>& decodeCache() {
    static auto* cache = new std::map<const std::uint8_t*, Bitmap*>;
    return *cache;
}

// Also keeps null for names that gave no picture, so a failed search is not repeated.
std::map<std::string, Bitmap*>& packCache() {
    static auto* cache = new std::map<std::string, Bitmap*>;
    return *cache;
}

// The cached decoding of a pack entry; null when the pack has no such entry.
Bitmap* decodePackEntry(const std::string& entry) {
    std::uint32_t size = 0;
    const std::uint8_t* data = app::findPackEntry(entry, &size);
    return data ? decodeImage(data, size, true) : nullptr;
}

// A GDI+ bitmap read from a pack entry; null when it is missing or unreadable.
// The stream must outlive the bitmap.
std::unique_ptr<Gdiplus::Bitmap> readPackBitmap(const std::string& entry, IStream** stream) {
    std::uint32_t size = 0;
    const std::uint8_t* data = app::findPackEntry(entry, &size);
    *stream = data ? streamOfBytes(data, size) : nullptr;
    if (!*stream) return nullptr;
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(*stream, FALSE);
    // The stream stays set on this path too, so the caller has to release it even when it gets
    // null.
    if (bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0) return nullptr;
    return bitmap;
}

// The airplane status glyph: the bright part of the pack's airplane picture
// drawn into a 24 x 24 circle.
Bitmap* makeAirplaneGlyph() {
    IStream* stream = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> picture = readPackBitmap("P:ANDROID_AIRPLANE", &stream);
    std::unique_ptr<Bitmap> result;
    if (picture) {
        Gdiplus::Rect all(0, 0, picture->GetWidth(), picture->GetHeight());
        Gdiplus::BitmapData data;
        PixelRect box;
        // Read without premultiplied alpha, whatever the format of the picture itself. If the lock
        // fails, box keeps its default and no pixels are searched.
        if (picture->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
            box =
                brightBox(static_cast<const std::uint8_t*>(data.Scan0), data.Width, data.Height, data.Stride);
            picture->UnlockBits(&data);
        }
        if (!box.empty()) {
            Gdiplus::Bitmap glyph(kStatusGlyphSize, kStatusGlyphSize, PixelFormat32bppPARGB);
            {
                Gdiplus::Graphics g(&glyph);
                g.Clear(Gdiplus::Color(0, 0, 0, 0));
                g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
                g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
                Gdiplus::GraphicsPath circle;
                circle.AddEllipse(0, 0, kStatusGlyphSize, kStatusGlyphSize);
                // Only the circle receives pixels; the corners of the square stay transparent from
                // the Clear above.
                g.SetClip(&circle);
                g.DrawImage(picture.get(), Gdiplus::Rect(0, 0, kStatusGlyphSize, kStatusGlyphSize), box.x,
                            box.y, box.width, box.height, Gdiplus::UnitPixel);
            }
            result = copyGdiplusPixels(glyph);
        }
    }
    // The bitmap reads from the stream, so it has to go first.
    picture.reset();
    if (stream) stream->Release();
    return result.release();
}

bool isStatusGlyph(const Bitmap* b) {
    return b && b->bits && b->width == kStatusGlyphSize && b->height == kStatusGlyphSize;
}

// The airplane glyph with the "off" mark of S1X: where S1X differs from S1 the
// S1X pixel, elsewhere the S7 pixel. S7 itself when a part is missing.
Bitmap* makeAirplaneOffGlyph() {
    Bitmap* airplane = getPackImage("S7");
    Bitmap* plain = getPackImage("S1");
    Bitmap* marked = getPackImage("S1X");
    // The merge reads 24 * 24 = 576 pixels from each picture, so all three must have exactly that
    // size and readable bits. Returning airplane makes S7X share the S7 bitmap in the cache.
    if (!isStatusGlyph(airplane) || !isStatusGlyph(plain) || !isStatusGlyph(marked)) return airplane;
    std::unique_ptr<Bitmap> result = createBitmap(kStatusGlyphSize, kStatusGlyphSize);
    if (!result) return airplane;
    mergeMarkedPixels(static_cast<const std::uint32_t*>(plain->bits),
                      static_cast<const std::uint32_t*>(marked->bits),
                      static_cast<const std::uint32_t*>(airplane->bits),
                      static_cast<std::uint32_t*>(result->bits), kStatusGlyphSize * kStatusGlyphSize);
    return result.release();
}

// Drops the first character of the name and tries the second style first: X12 looks for
// P:ANDROID_U12, then for P:X12. A picture of another size is replaced by its 28 x 28 copy, which
// belongs to the scaled cache.
Bitmap* loadAvatar(const std::string& name) {
    std::string digits = name.substr(1);
    Bitmap* picture = decodePackEntry(kPackPicture + std::string(kSecondStyle) + "U" + digits);
    if (!picture) picture = decodePackEntry(kPackPicture + name);
    if (picture && (picture->width != kAvatarSize || picture->height != kAvatarSize))
        picture = scaleBitmap(picture, kAvatarSize, kAvatarSize);
    return picture;
}

std::unique_ptr<Bitmap> makeScaledCopy(const Bitmap& source, int width, int height) {
    if (width < 1 || height < 1 || !source.bits || source.width < 1 || source.height < 1) return nullptr;
    // Wraps the source pixels without copying them, so source must outlive wrapped.
    Gdiplus::Bitmap wrapped(source.width, source.height, source.width * 4, PixelFormat32bppPARGB,
                            static_cast<BYTE*>(source.bits));
    if (wrapped.GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Bitmap scaled(width, height, PixelFormat32bppPARGB);
    if (scaled.GetLastStatus() != Gdiplus::Ok) return nullptr;
    {
        Gdiplus::Graphics g(&scaled);
        g.Clear(Gdiplus::Color(0, 0, 0, 0));
        // Source copy writes color and alpha straight into the target instead of blending them
        // over it, which keeps the transparency of the source.
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        if (!drawResampled(g, wrapped, Gdiplus::Rect(0, 0, width, height), source.width, source.height))
            return nullptr;
    }
    return copyGdiplusPixels(scaled);
}

// Draws the whole image into the given rectangle, stretching if the sizes differ. AC_SRC_ALPHA
// expects premultiplied pixels, and alpha fades the picture as a whole on top of its own
// transparency.
void blend(HDC dc, const Bitmap* image, int x, int y, int width, int height, std::uint8_t alpha) {
    HDC mem = sharedMemoryDc();
    if (!mem) return;
    HGDIOBJ old = SelectObject(mem, image->handle);
    BLENDFUNCTION how = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, width, height, mem, 0, 0, image->width, image->height, how);
    // A bitmap still selected into a DC cannot be deleted, so ~Bitmap depends on this step.
    SelectObject(mem, old);
}

}  // namespace

// Resamples the top left srcWidth x srcHeight part of the picture into target. It changes the
// interpolation and pixel offset modes of g and leaves them changed.
bool drawResampled(Gdiplus::Graphics& g, Gdiplus::Image& picture, const Gdiplus::Rect& target, int srcWidth,
                   int srcHeight) {
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
    Gdiplus::ImageAttributes edges;
    // The bicubic filter also reads beyond the border. Mirroring the picture there keeps the edges
    // from mixing with transparent black, which would show as a faint outline.
    edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    return g.DrawImage(&picture, target, 0, 0, srcWidth, srcHeight, Gdiplus::UnitPixel, &edges) == Gdiplus::Ok;
}

// Takes ownership of the section. GetObjectW fills a whole DIBSECTION only for a DIB section; for
// another kind of bitmap bits is not set here, and users of the pixels test it.
Bitmap::Bitmap(HBITMAP section, int w, int h)
    : handle(section), width(w), height(h), serial(newBitmapSerial()) {
    DIBSECTION dib;
    if (section && GetObjectW(section, sizeof dib, &dib) == sizeof dib) bits = dib.dsBm.bmBits;
}

Bitmap::~Bitmap() {
    // Scaled copies are filed under the serial, so they are dropped together with their source.
    scaledCopies().dropSource(serial);
    if (handle) DeleteObject(handle);
}

std::unique_ptr<Bitmap> createBitmap(int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    void* bits = nullptr;
    HBITMAP section = createDibSection32(width, height, &bits);
    if (!section) return nullptr;
    return std::make_unique<Bitmap>(section, width, height);
}

IStream* streamOfBytes(const std::uint8_t* data, std::uint32_t size) {
    if (!data || size == 0) return nullptr;
    // CreateStreamOnHGlobal needs a movable block. The stream gets its own copy of the bytes, so
    // data may go away after the call.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return nullptr;
    void* copy = GlobalLock(block);
    if (!copy) {
        GlobalFree(block);
        return nullptr;
    }
    memcpy(copy, data, size);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
        // Only a created stream frees the block by itself; until then it has to be freed by hand.
        GlobalFree(block);
        return nullptr;
    }
    return stream;
}

std::unique_ptr<Bitmap> copyGdiplusPixels(Gdiplus::Bitmap& source) {
    int width = static_cast<int>(source.GetWidth());
    int height = static_cast<int>(source.GetHeight());
    std::unique_ptr<Bitmap> out = createBitmap(width, height);
    if (!out || !out->bits) return nullptr;
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data;
    // The lock converts to premultiplied 32-bit pixels if the source has another format.
    if (source.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        return nullptr;
    // Copied row by row because Stride may be larger than width * 4, or negative for a bottom-up
    // bitmap. The signed offset makes both work, and the target rows are packed without gaps.
    for (int y = 0; y < height; ++y) {
        memcpy(static_cast<std::uint8_t*>(out->bits) + static_cast<std::size_t>(y) * width * 4,
               static_cast<const std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
               static_cast<std::size_t>(width) * 4);
    }
    source.UnlockBits(&data);
    return out;
}

HDC sharedMemoryDc() {
    if (!memoryDc) {
        HDC screen = GetDC(nullptr);
        memoryDc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
    }
    return memoryDc;
}

// May be called again: a running GDI+ is left alone and a failed start is retried. The result
// tells only about GDI+, not about the memory DC.
bool initGraphics() {
    if (!gdiplusStarted) {
        Gdiplus::GdiplusStartupInput input;
        gdiplusStarted = Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr) == Gdiplus::Ok;
    }
    sharedMemoryDc();
    return gdiplusStarted;
}

void shutdownGraphics() {
    // Has to come before the shutdown, since GDI+ objects must not be released after it.
    freeAnimatedImages();
    if (gdiplusStarted) Gdiplus::GdiplusShutdown(gdiplusToken);
    gdiplusStarted = false;
}

// With useCache the cache owns the result and repeated calls for the same address return the same
// bitmap. Without it the caller owns the result and must delete it.
Bitmap* decodeImage(const std::uint8_t* data, std::uint32_t size, bool useCache) {
    if (useCache) {
        auto it = decodeCache().find(data);
        if (it != decodeCache().end()) return it->second;
    }
    std::unique_ptr<Bitmap> result;
    const std::vector<std::uint8_t> bytes = withoutPngBackground(data, size);
    if (IStream* stream = streamOfBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) {
        {
            // The inner block destroys the GDI+ bitmap before its stream is released.
            Gdiplus::Bitmap picture(stream, FALSE);
            if (picture.GetLastStatus() == Gdiplus::Ok && picture.GetWidth() > 0)
                result = copyGdiplusPixels(picture);
        }
        stream->Release();
    }
    if (!useCache) return result.release();
    Bitmap* kept = result.release();
    // A failed decoding is stored as null, so it is not tried again for this address.
    decodeCache()[data] = kept;
    return kept;
}

std::unique_ptr<Bitmap> decodeOutsideImage(const std::uint8_t* data, std::size_t size, int maxWidth,
                                           int maxHeight) {
    // Checks the header before decoding, so a picture with unacceptable dimensions never gets its
    // pixels allocated. The size limit keeps the cast to 32 bits below from cutting it.
    if (size > UINT32_MAX || !outsidePictureFits(readPictureHeader(data, size))) return nullptr;
    std::unique_ptr<Bitmap> decoded(decodeImage(data, static_cast<std::uint32_t>(size), false));
    if (!decoded) return nullptr;
    const FitSize fit = fitWithin(decoded->width, decoded->height, maxWidth, maxHeight);
    // A picture that already fits is handed on as it is, without a resampling pass.
    if (fit.width == decoded->width && fit.height == decoded->height) return decoded;
    return makeScaledCopy(*decoded, fit.width, fit.height);
}

// Finds the picture inside a binary form value. Encoded data may start behind a prefix, so offset
// is skipped and taken off the size: 1000 bytes with offset 28 leave 972. The result belongs to a
// cache.
Bitmap* decodePictureData(const FormValue& value) {
    if (value.kind != FormValueKind::Binary) return nullptr;
    const FormBinary& bytes = value.binary;
    PictureDataMatch match = findPictureData(bytes.data, bytes.size);
    switch (match.kind) {
        case PictureDataMatch::AppIcon:
            return getPackImage("APPICON");
        case PictureDataMatch::Encoded:
            return decodeImage(bytes.data + match.offset,
                               static_cast<std::uint32_t>(bytes.size - match.offset), true);
        case PictureDataMatch::None:
            break;
    }
    return nullptr;
}

// Builds a picture on the first request and returns the same pointer afterwards. S7X calls back
// into this function for its parts; the map is searched again when storing, so nothing depends on
// an iterator from before.
Bitmap* getPackImage(const std::string& name) {
    auto& cache = packCache();
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    Bitmap* picture = nullptr;
    if (name == "S7") {
        picture = makeAirplaneGlyph();
    } else if (name == "S7X") {
        picture = makeAirplaneOffGlyph();
    } else if (isAvatarName(name)) {
        picture = loadAvatar(name);
    } else {
        picture = decodePackEntry(kPackPicture + name);
        // The plain name goes first here and the second style is only the fallback, the reverse of
        // loadAvatar.
        if (!picture) picture = decodePackEntry(kPackPicture + std::string(kSecondStyle) + name);
        int emoticon = emoticonIdOfName(name);
        if (picture && emoticon) picture->emoticonId = emoticon;
    }
    cache[name] = picture;
    return picture;
}

Bitmap* scaleBitmap(const Bitmap* source, int width, int height) {
    if (!source) return nullptr;
    auto& cache = scaledCopies();
    Bitmap* copy = nullptr;
    if (cache.find(source->serial, width, height, &copy)) return copy;
    // Multiplied as 64-bit: 50000 x 50000 would not fit an int. Earlier large copies of this
    // source are evicted before the new one is made.
    if (static_cast<long long>(width) * height > ScaledCopyCache<Bitmap>::kLargeArea)
        cache.evictLarge(source->serial);
    return cache.store(source->serial, width, height, makeScaledCopy(*source, width, height));
}

void drawImage(HDC dc, const Bitmap* image, int x, int y, std::uint8_t alpha, bool animate) {
    if (!dc || !image || !image->handle) return;
    // Emoticons are drawn by the animation code, which gets no alpha; animate matters only there.
    if (image->emoticonId) {
        drawAnimatedFrame(dc, image->emoticonId, x, y, image->width, image->height, animate);
        return;
    }
    blend(dc, image, x, y, image->width, image->height, alpha);
}

void drawImageScaled(HDC dc, const Bitmap* image, int x, int y, int width, int height, std::uint8_t alpha,
                     bool animate) {
    if (!dc || !image || !image->handle || width < 1 || height < 1) return;
    if (image->emoticonId) {
        drawAnimatedFrame(dc, image->emoticonId, x, y, width, height, animate);
        return;
    }
    const Bitmap* source = image;
    if (image->width != width || image->height != height) {
        // If scaling fails, the original stays the source and blend stretches it.
        if (const Bitmap* scaled = scaleBitmap(image, width, height)) source = scaled;
    }
    int oldMode = SetStretchBltMode(dc, HALFTONE);
    POINT oldOrigin;
    // Windows asks for the brush origin to be set again after switching to HALFTONE. Both settings
    // belong to the caller's DC and are restored below.
    SetBrushOrgEx(dc, 0, 0, &oldOrigin);
    blend(dc, source, x, y, width, height, alpha);
    SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    // SetStretchBltMode returns 0 on failure, and then there is no old mode to restore.
    if (oldMode) SetStretchBltMode(dc, oldMode);
}

}  // namespace vcl
