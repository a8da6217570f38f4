// The portable rules of the image layer: which pack entry a picture name
// means, where picture data starts inside a form property, emoticon frame
// timing, how pictures are fitted into cells and boxes, pixel scans of
// premultiplied BGRA rows, and the size rules of JPEG re-encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

// A fresh bitmap serial number: 1, 2, 3 ... in the order asked, never repeated
// in a run.
std::uint64_t newBitmapSerial();

// True for "U" followed by one or more decimal digits whose value is at most 54.
bool isAvatarName(const std::string& name);

// The emoticon id of "E" followed by the decimal digits of an emoticon id; 0
// for any other name.
int emoticonIdOfName(const std::string& name);

// Where the picture of a form stream's binary picture property lies.
struct PictureDataMatch {
    enum Kind { None, AppIcon, Encoded } kind = None;
    std::size_t offset = 0;  // start of the encoded picture, for Encoded
};

// Classifies picture property bytes: at least 16 bytes; byte 5 then "TIcon"
// is the application icon; otherwise the first offset below min(size - 8, 64)
// holding a PNG, JPEG, BMP (offsets up to 20 only) or GIF signature.
PictureDataMatch findPictureData(const std::uint8_t* data, std::size_t size);

// A PNG's bytes without its background-colour chunks (bKGD), which painting
// never uses and whose reading makes the first decoding of a run tens of
// milliseconds slower under Wine; bytes that are not a PNG whose chunks all
// fit are returned as they are.
std::vector<std::uint8_t> withoutPngBackground(const std::uint8_t* data, std::size_t size);

// The frame delays in milliseconds of an animation of frameCount frames (at
// least 1): 100 each, replaced by max(10 x value, 20) for every frame whose
// 4-byte little-endian value lies inside the frame-delay property bytes.
std::vector<std::uint32_t> frameDelays(int frameCount, const std::uint8_t* property,
                                       std::size_t propertySize);

// The frame shown at a tick count: 0 without delays or with a total of 0;
// else the frame whose span holds tick modulo the total.
int frameAt(const std::vector<std::uint32_t>& delays, std::uint32_t tick);

// The vertical bob of emoticons 321 and 323 at a tick count, in pixels.
double bobOffset(std::uint32_t tick);

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// A picture of imageWidth x imageHeight placed in a cell of an image list
// drawn by the program: at its size when it fits, else scaled by the smaller
// ratio (rounded half up, at least 1), centred with truncated halves.
// Coordinates are relative to the cell's top-left corner.
PixelRect fitInCell(int imageWidth, int imageHeight, int cellWidth, int cellHeight);

// The same picture in a cell of a native image list: unchanged when it has the
// cell's size, else scaled proportionally up or down to touch the cell's sides
// (integer division, at least 1), centred with truncated halves.
PixelRect fitInNativeCell(int imageWidth, int imageHeight, int cellWidth, int cellHeight);

struct PlacedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Where an emoticon's opaque bounds are drawn inside the box (x, y, width,
// height): scaled by min(width / boundsWidth, usableHeight / boundsHeight) and
// centred, moved down by yOffset. usableHeight is height less 2 for a bobbing
// emoticon.
PlacedRect fitAnimated(int boundsWidth, int boundsHeight, int x, int y, int width, int height, bool bobbing,
                       double yOffset);

// Smallest rectangle of the BGRA pixels (rows of `stride` bytes) whose alpha
// exceeds minAlpha; extends `box` (an empty box starts it).
void extendOpaqueBox(PixelRect& box, const std::uint8_t* bgra, int width, int height, int stride,
                     std::uint8_t minAlpha);

// Smallest rectangle of the BGRA pixels whose alpha is not 0 and whose
// brightest colour channel exceeds 24; empty when there is none.
PixelRect brightBox(const std::uint8_t* bgra, int width, int height, int stride);

// For `count` 32-bit pixels: the marked pixel where marked and plain differ by
// more than 24 in at least one of the four channels, else the base pixel.
void mergeMarkedPixels(const std::uint32_t* plain, const std::uint32_t* marked, const std::uint32_t* base,
                       std::uint32_t* out, std::size_t count);

// The size of a width x height picture made no larger than the box, keeping
// its proportions (rounded, at least 1 x 1); 0 x 0 for an empty picture.
struct FitSize {
    int width = 0;
    int height = 0;
};
FitSize fitWithin(int width, int height, int maxWidth, int maxHeight);

// The size of a picture re-encoded for upload: scaled by min(1, maxSide /
// longer side), rounded, each side at least 1.
void jpegTargetSize(int width, int height, int maxSide, int* outWidth, int* outHeight);

// JPEG quality clamped to 10 .. 100.
int clampJpegQuality(int quality);

// Clockwise rotation in degrees for an EXIF orientation value: 3 -> 180,
// 6 -> 90, 8 -> 270, anything else 0.
int exifRotation(int orientation);

}  // namespace vcl
