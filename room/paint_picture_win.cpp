/*
 * Scales a 32-bit picture into a box with GDI, working out the target size in 64-bit integers
 * first. The caller's stretch mode is put back at the end.
 */
#include "room/paint_picture.h"

#include <cstdint>

namespace app {

void paintPicture(HDC dc, const RECT& rect, const cam::Picture& picture) {
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const std::int64_t boxWidth = rect.right - rect.left;
    const std::int64_t boxHeight = rect.bottom - rect.top;
    if (picture.width < 1 || picture.height < 1 || boxWidth < 1 || boxHeight < 1) return;
    // Four bytes per pixel; a shorter buffer would let StretchDIBits read past its end.
    if (picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height * 4) return;
    std::int64_t width = boxWidth;
    // Full width is tried first. A 640x480 picture in a 400x200 box gives 400x300, which is too
    // tall, so it becomes 266x200, drawn 67 pixels in from the left.
    std::int64_t height = boxWidth * picture.height / picture.width;
    if (height > boxHeight) {
        height = boxHeight;
        width = picture.width * boxHeight / picture.height;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int previousMode = SetStretchBltMode(dc, HALFTONE);
    // Windows asks for the brush origin to be set after switching to HALFTONE, or the brush
    // pattern may be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, static_cast<int>(rect.left + (boxWidth - width) / 2),
                  static_cast<int>(rect.top + (boxHeight - height) / 2), static_cast<int>(width),
                  static_cast<int>(height), 0, 0, picture.width, picture.height, picture.pixels.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, previousMode);
}

}  // namespace app
