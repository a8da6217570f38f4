// Helpers shared by the image layer's Windows sources and the camera's
// JPEG snapshots; not for other users.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <string>

#include "forms/draw/image.h"

namespace vcl {

// A stream over a private copy of the bytes that frees the copy when it is
// released; null when size is 0 or memory runs out.
IStream* streamOfBytes(const std::uint8_t* data, std::uint32_t size);

// The pixels of a GDI+ bitmap as a new premultiplied bitmap; null for an empty
// picture or when the pixels cannot be read.
std::unique_ptr<Bitmap> copyGdiplusPixels(Gdiplus::Bitmap& source);

// Draws `picture` (srcWidth x srcHeight) into `target` with bicubic
// resampling and mirrored edges, so that no border darkens; false when GDI+
// fails.
bool drawResampled(Gdiplus::Graphics& g, Gdiplus::Image& picture, const Gdiplus::Rect& target, int srcWidth,
                   int srcHeight);

// The picture as JPEG bytes at GDI+ quality `level` (1 to 100); empty when
// GDI+ fails.
std::string encodeGdiplusJpeg(Gdiplus::Image& picture, ULONG level);

// Frees every animated emoticon and forgets them.
void freeAnimatedImages();

// The memory DC that bitmaps are selected into for blending.
HDC sharedMemoryDc();

}  // namespace vcl
