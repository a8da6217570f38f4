// A temporary 32-bit top-down DIB section selected into its own memory DC,
// for painting that works on pixels before it reaches the target.
#pragma once

#include <windows.h>

#include "forms/draw/paint_math.h"

namespace vcl {

// A 32-bit top-down DIB section of width x height pixels (0x00RRGGBB each),
// its pixels in *bits; null when it cannot be made.
HBITMAP createDibSection32(int width, int height, void** bits);

class ScratchDc {
public:
    // Every pixel starts as `fill` with alpha 0. `ok()` is false when the
    // section or the DC could not be made (or a side is below 1).
    ScratchDc(int width, int height, COLORREF fill = 0);
    ~ScratchDc();
    ScratchDc(const ScratchDc&) = delete;
    ScratchDc& operator=(const ScratchDc&) = delete;

    bool ok() const { return dc_ != nullptr; }
    HDC dc() const { return dc_; }
    PixelBuffer& pixels() { return buf_; }
    // Copies the target's pixels at (x, y) into the whole buffer.
    void copyFrom(HDC target, int x, int y);
    // Copies the whole buffer to the target at (x, y).
    void copyTo(HDC target, int x, int y) const;

private:
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    HDC dc_ = nullptr;
    PixelBuffer buf_;
};

}  // namespace vcl
