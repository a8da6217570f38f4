// Pictures: decoded once into 32-bit top-down DIB sections of premultiplied
// BGRA and blended onto device contexts with per-pixel alpha. Pack pictures,
// decoded bytes and scaled copies are cached for the whole run; emoticons
// (possibly animated GIFs) are drawn frame by frame; image lists give the
// pictures of list views, tab strips, buttons and menus. GDI+ does all
// decoding and encoding. UI thread only.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/draw/image_registry.h"

struct IStream;
namespace Gdiplus {
class Bitmap;
}

namespace vcl {

struct FormValue;

// A 32-bit top-down DIB section of premultiplied BGRA pixels. Pictures handed
// out by the caches belong to them; a bitmap of `decodeImage` without caching
// belongs to its caller, who deletes it.
struct Bitmap {
    HBITMAP handle = nullptr;
    int width = 0;
    int height = 0;
    void* bits = nullptr;        // the section's pixels, rows of width x 4 bytes
    const std::uint64_t serial;  // given once per bitmap, never reused
    int emoticonId = 0;          // not 0: a pack emoticon, drawn frame by frame

    // Adopts a top-down 32-bit DIB section of that size.
    Bitmap(HBITMAP section, int width, int height);
    // Deletes the section and the scaled copies made from this bitmap.
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
};

// A new bitmap of that size, every pixel transparent; null when either side is
// below 1 or the section cannot be made.
std::unique_ptr<Bitmap> createBitmap(int width, int height);

// An emoticon kept as a GDI+ image for frame-by-frame drawing.
struct AnimatedImage {
    Gdiplus::Bitmap* image = nullptr;
    IStream* stream = nullptr;  // the bytes the image is read from
    std::vector<std::uint32_t> delays;
    int frameCount = 1;
    std::uint64_t totalMs = 0;
    int boundsX = 0;
    int boundsY = 0;
    int boundsWidth = 0;
    int boundsHeight = 0;
    bool boundsComputed = false;

    AnimatedImage() = default;
    ~AnimatedImage();
    AnimatedImage(const AnimatedImage&) = delete;
    AnimatedImage& operator=(const AnimatedImage&) = delete;

    // Bounds of the pixels whose alpha exceeds 16 over all frames; the whole
    // picture when there are none.
    void computeBounds();
};

// A named list of pictures drawn centred in cells. An entry may be given as a
// way to make its picture, which then runs when the picture is first needed.
// The pictures belong to the image cache (an entry may be null); the native
// list is made on first use.
struct ImageList {
    std::string name;
    int cellWidth = 16;
    int cellHeight = 16;

    ImageList() = default;
    // Destroys the native list and leaves the image-list registry.
    ~ImageList();
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;

    // Appends a picture (may be null).
    void add(Bitmap* image);
    // Appends an entry whose picture `make` returns when it is first needed.
    void addDeferred(std::function<Bitmap*()> make);
    // The number of entries.
    int count() const;
    // The picture of entry `index`, made now if it was deferred; null for a
    // bad index or an entry without a picture.
    Bitmap* image(int index) const;

    // Draws entry `index` centred in the cell at (x, y), scaled down when it is
    // larger than the cell; nothing for a bad index or a null entry.
    void draw(HDC dc, int index, int x, int y, std::uint8_t alpha) const;
    // The native image list of the pictures, built on the first call.
    HIMAGELIST handle();
    // Appends a picture to a list whose native list may be in use: a new
    // native list of all pictures replaces the old one, which is destroyed.
    // Controls that show the list must be given handle() again at once.
    void append(Bitmap* image);

private:
    struct Entry {
        Bitmap* image = nullptr;
        std::function<Bitmap*()> make;  // empty once the picture is made
    };
    mutable std::vector<Entry> entries_;
    HIMAGELIST native_ = nullptr;
};

// Starts GDI+ and makes the shared memory DC. False when GDI+ did not start.
bool initGraphics();
// Frees the animated emoticons and stops GDI+. The bitmap caches stay.
void shutdownGraphics();

// Decodes PNG, JPEG, GIF (first frame), BMP or ICO bytes. With useCache the
// result (null too) is kept under the address of `data`, whose bytes must
// never move; without it the caller owns the result. Null when the bytes are
// not a picture or the picture is empty.
Bitmap* decodeImage(const std::uint8_t* data, std::uint32_t size, bool useCache);

// A picture that came from outside (downloaded bytes): decoded only when its
// header names a PNG, JPEG, GIF or BMP within the outside bound
// (forms/draw/picture_header.h), then made no larger than maxWidth x maxHeight,
// keeping its proportions and alpha. Null when the bytes hold no such picture;
// the caller owns the result.
std::unique_ptr<Bitmap> decodeOutsideImage(const std::uint8_t* data, std::size_t size, int maxWidth,
                                           int maxHeight);

// The picture of a form's binary picture property; null when there is none.
Bitmap* decodePictureData(const FormValue& value);

// The cached pack picture "P:" + name; null (cached too) when there is none.
// "U0" to "U54" prefer "P:ANDROID_U..." and come 28 x 28; other names fall
// back to "P:ANDROID_" + name; "S7" and "S7X" are made by the program.
Bitmap* getPackImage(const std::string& name);

// A cached copy of source scaled to width x height; null when the source is
// null or unreadable or the size is below 1. Keeps at most one copy larger
// than 16384 pixels per source.
Bitmap* scaleBitmap(const Bitmap* source, int width, int height);

// Blends the picture at its size with its top-left corner at (x, y). Emoticons
// are drawn frame by frame (moving only with `animate`).
void drawImage(HDC dc, const Bitmap* image, int x, int y, std::uint8_t alpha, bool animate);
// Blends the picture into the width x height rectangle at (x, y).
void drawImageScaled(HDC dc, const Bitmap* image, int x, int y, int width, int height, std::uint8_t alpha,
                     bool animate);

// Draws the emoticon's current frame fitted into the rectangle; nothing
// without an image or with an empty rectangle.
void drawAnimatedFrame(HDC dc, int emoticonId, int x, int y, int width, int height, bool animate);

// The animation of "P:E" + id, loaded on first request; null (remembered) when
// it cannot be read.
AnimatedImage* getAnimatedImage(int emoticonId);
// A new animation read from the pack entry of that emoticon, or null.
std::unique_ptr<AnimatedImage> loadAnimatedImage(int emoticonId);
// Frame count of the emoticon's animation; 0 without one.
int animationFrameCount(int emoticonId);
// The frame shown at a tick count; 0 without an animation.
int animationFrameAt(int emoticonId, std::uint32_t tick);

// A native image list of cellWidth x cellHeight cells, one per entry (a null
// entry leaves its cell empty), each picture fitted proportionally.
HIMAGELIST buildImageList(const std::vector<Bitmap*>& images, int cellWidth, int cellHeight);

// Saves the bitmap as a PNG file; failures are not reported.
void saveBitmapPng(HBITMAP bitmap, const wchar_t* path);

// The bitmap's premultiplied pixels as PNG bytes in `png` (empty when the
// encoding failed); false when no memory stream could be made.
bool encodeBitmapPng(const Bitmap& bitmap, std::string& png);

}  // namespace vcl

namespace app {

// Reads a picture file, applies its EXIF orientation, scales it down so that
// its longer side is at most maxSide, flattens it on white and encodes it as
// JPEG of the given quality (10 to 100). False when the file is no picture or
// the encoding fails; width and height are then not written.
bool encodeJpegFile(const wchar_t* path, int maxSide, int quality, std::string& jpegBytes, int& width,
                    int& height);

}  // namespace app
