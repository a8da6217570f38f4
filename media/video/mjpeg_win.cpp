/*
 * Turns one motion-JPEG frame into 32-bit pixels through GDI+: the bytes are completed with
 * Huffman tables, wrapped in a memory stream, opened as a bitmap and copied out row by row. GDI+
 * must already be started in the process, since nothing here starts it. The outputs are written
 * only once the lock has succeeded.
 */
#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>

#include <gdiplus.h>

#include <cstring>

#include "media/video/mjpeg.h"

namespace cam {

namespace {
constexpr UINT kMaxSide = 8192;
}  // namespace

bool decodeMjpeg(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& pixels, int& width,
                 int& height) {
    std::vector<std::uint8_t> jpeg;
    if (!completeMjpeg(data, length, jpeg) || jpeg.size() > UINT_MAX) return false;
    IStream* stream = SHCreateMemStream(jpeg.data(), static_cast<UINT>(jpeg.size()));
    if (!stream) return false;
    bool decoded = false;
    {
        // The inner block destroys the bitmap before the stream it reads from is released below.
        Gdiplus::Bitmap bitmap(stream, FALSE);
        const UINT w = bitmap.GetWidth(), h = bitmap.GetHeight();
        Gdiplus::Rect all(0, 0, static_cast<INT>(w), static_cast<INT>(h));
        Gdiplus::BitmapData locked = {};
        if (bitmap.GetLastStatus() == Gdiplus::Ok && w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide &&
            bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB, &locked) == Gdiplus::Ok) {
            const std::size_t row = static_cast<std::size_t>(w) * 4;
            pixels.resize(row * h);
            for (UINT y = 0; y < h; ++y) {
                // The locked stride may exceed a row or be negative, while the output is packed:
                // 640 pixels take 2560 bytes.
                std::memcpy(pixels.data() + row * y,
                            static_cast<const std::uint8_t*>(locked.Scan0) +
                                static_cast<std::ptrdiff_t>(locked.Stride) * y,
                            row);
            }
            bitmap.UnlockBits(&locked);
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            decoded = true;
        }
    }
    stream->Release();
    return decoded;
}

}  // namespace cam
