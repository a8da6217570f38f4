/*
 * Wraps the caller's pixels in a GDI+ bitmap and encodes that, replacing the output only once the
 * encoding has succeeded.
 */
#include "media/video/jpeg.h"

#include <algorithm>
#include <string>

#include "forms/draw/image_gdiplus_win.h"

namespace cam {

bool encodeJpeg(const std::uint8_t* pixels, int width, int height, int quality,
                std::vector<std::uint8_t>& out) {
    if (!pixels || width < 1 || height < 1) return false;
    // The bitmap refers to the caller's memory without copying it, so the pixels must stay valid
    // until the encoding is done.
    Gdiplus::Bitmap picture(width, height, width * 4, PixelFormat32bppRGB,
                            const_cast<BYTE*>(reinterpret_cast<const BYTE*>(pixels)));
    if (picture.GetLastStatus() != Gdiplus::Ok) return false;
    const std::string bytes =
        vcl::encodeGdiplusJpeg(picture, static_cast<ULONG>(std::clamp(quality, 1, 100)));
    if (bytes.empty()) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace cam
