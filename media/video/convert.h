// Conversions of the camera's pictures: any captured layout into I420 of a
// fixed size (centre crop, bilinear scaling, optional mirror), and I420 into
// 32-bit pixels for painting. Pure functions of their buffers.
#pragma once

#include <cstdint>

#include "media/video/picture.h"

namespace cam {

// Converts `source` into the I420 buffer `dst` (i420Bytes(dstWidth,
// dstHeight) bytes), cropped at the centre to the destination's aspect and
// scaled; mirror flips left and right. False, dst untouched, for a null
// source, a source below 2 x 2, a destination below 2 x 2 or of odd size, an
// unknown layout, a stride shorter than one row of the layout, or fewer
// stored rows than the height.
bool convertToI420(const RawFrame& source, std::uint8_t* dst, int dstWidth, int dstHeight, bool mirror);

// I420 to B, G, R, A rows (BT.601, limited range; A is 255), dstStride bytes
// apart.
void i420ToBgra(const std::uint8_t* y, int yStride, const std::uint8_t* u, int uStride, const std::uint8_t* v,
                int vStride, int width, int height, std::uint8_t* dst, int dstStride);

}  // namespace cam
