// Bilinear scaling of one 8-bit sample plane through a crop window, the
// arithmetic under every conversion of a captured frame.
#pragma once

#include <cstdint>
#include <vector>

namespace cam {

// One 8-bit sample plane as the scaler sees it: samples addressed as
// base + row x stride + column x step.
struct PlaneView {
    const std::uint8_t* base = nullptr;
    int stride = 0;
    int step = 1;
    int width = 0;
    int height = 0;
};

// For each destination sample along one axis: the two source indices it
// lies between and the weight of the second in 256ths.
struct ScaleTaps {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<int> fraction;
};

// Taps of `count` destination samples over a source axis of `size` samples,
// taken from the crop window [cropStart, cropStart + cropLength) in luma units
// times `scale` (the plane's size over the luma size); mirrored when asked.
ScaleTaps makeScaleTaps(int count, int size, double cropStart, double cropLength, double scale, bool mirror);

// Scales the crop window (x0, y0, cropWidth, cropHeight in luma units of a
// lumaWidth x lumaHeight picture) of `plane` into a dstWidth x dstHeight plane;
// mirror flips left and right, verticalFlip reads the rows bottom first.
void scaleI420(const PlaneView& plane, double x0, double y0, double cropWidth, double cropHeight,
               int lumaWidth, int lumaHeight, std::uint8_t* dst, int dstStride, int dstWidth, int dstHeight,
               bool mirror, bool verticalFlip);

// The same with taps made once for several planes of one size.
void scalePlane(const PlaneView& plane, const ScaleTaps& columns, const ScaleTaps& rows, bool verticalFlip,
                std::uint8_t* dst, int dstStride);

}  // namespace cam
