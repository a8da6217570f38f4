/*
 * Pairs a bitmap whose pixels the program can write directly with a memory DC that GDI can draw
 * into, so both work on the same memory. The constructor either completes the pair or leaves dc_
 * null, which turns the copies into no-ops.
 */
#include "forms/draw/scratch_dc.h"

namespace vcl {

HBITMAP createDibSection32(int width, int height, void** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height puts the top row first in memory, as PixelBuffer expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

ScratchDc::ScratchDc(int width, int height, COLORREF fill) {
    if (width < 1 || height < 1) return;
    void* bits = nullptr;
    bitmap_ = createDibSection32(width, height, &bits);
    if (!bitmap_) return;
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) {
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
        return;
    }
    old_ = SelectObject(dc_, bitmap_);
    buf_ = {width, height, static_cast<std::uint32_t*>(bits)};
    const std::uint32_t pixel = colorToPixel(fill, 0);
    for (int i = 0; i < width * height; ++i) buf_.pixels[i] = pixel;
}

ScratchDc::~ScratchDc() {
    if (dc_) {
        // GDI does not delete a bitmap that is still selected, so the old one goes back first.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
}

void ScratchDc::copyFrom(HDC target, int x, int y) {
    if (!dc_) return;
    BitBlt(dc_, 0, 0, buf_.width, buf_.height, target, x, y, SRCCOPY);
    // GDI may queue the blit; flushing completes it before the pixels are read directly.
    GdiFlush();
}

void ScratchDc::copyTo(HDC target, int x, int y) const {
    if (!dc_) return;
    GdiFlush();
    BitBlt(target, x, y, buf_.width, buf_.height, dc_, 0, 0, SRCCOPY);
}

}  // namespace vcl
