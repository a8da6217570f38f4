/*
 * Resamples a plane in two stages: the sampling positions of each axis are worked out once as
 * index pairs with weights, then every output row blends source samples by those tables in integer
 * arithmetic. Mirroring is settled in the column table, while the vertical flip is applied when a
 * source row is addressed. Tables depend on sizes and crop but not on stride or step, so planes
 * laid out differently can share them.
 */
#include "media/video/scale.h"

#include <algorithm>

namespace cam {

// Maps the centre of each destination sample into the source, hence the two halves: 2 samples over
// a whole axis of 4 land at 0.5 and 2.5, so each is an even blend (fraction 128) of its two
// neighbours. `size` must be at least 1, or the clamp has no valid range.
ScaleTaps makeScaleTaps(int count, int size, double cropStart, double cropLength, double scale, bool mirror) {
    ScaleTaps taps;
    taps.first.resize(count);
    taps.second.resize(count);
    taps.fraction.resize(count);
    const double last = size - 1;
    for (int i = 0; i < count; ++i) {
        const int j = mirror ? count - 1 - i : i;
        double position = ((j + 0.5) * cropLength / count + cropStart) * scale - 0.5;
        // Enlarging puts the outer centres beyond the edge samples: 4 over 2 starts at -0.25 and
        // ends at 1.25, which become 0 and 1.
        position = std::clamp(position, 0.0, last);
        const int first = static_cast<int>(position);
        taps.first[i] = first;
        taps.second[i] = std::min(first + 1, size - 1);
        // Truncation keeps the weight within 0 to 255, so the first sample always has a share.
        taps.fraction[i] = static_cast<int>((position - first) * 256);
    }
    return taps;
}

// Each destination sample blends two rows of two columns:
// (((p01 (256 - fx) + p11 fx) fy) + ((p00 (256 - fx) + p10 fx) (256 - fy)) + 32768) >> 16.
// Whole-sample columns (fx 0 everywhere) and whole-sample rows (fy 0) take
// shorter forms of the same sum, exact to the bit.
void scalePlane(const PlaneView& plane, const ScaleTaps& columns, const ScaleTaps& rows, bool verticalFlip,
                std::uint8_t* dst, int dstStride) {
    const int width = static_cast<int>(columns.first.size());
    const int height = static_cast<int>(rows.first.size());
    std::vector<int> left(width), right(width);
    bool wholeColumns = true;
    // Stays true only when the output row is one unbroken run of source bytes; a mirrored row
    // wider than one sample or an interleaved plane clears it.
    bool straight = plane.step == 1;
    for (int x = 0; x < width; ++x) {
        left[x] = columns.first[x] * plane.step;
        right[x] = columns.second[x] * plane.step;
        wholeColumns = wholeColumns && columns.fraction[x] == 0;
        straight = straight && left[x] == left[0] + x;
    }
    const int* fx = columns.fraction.data();
    auto rowAt = [&](int r) {
        // Both rows of a pair are flipped alike, so their weights still fit. The crop therefore
        // counts from the last stored row.
        if (verticalFlip) r = plane.height - 1 - r;
        return plane.base + static_cast<std::ptrdiff_t>(r) * plane.stride;
    };
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* top = rowAt(rows.first[y]);
        const std::uint8_t* bottom = rowAt(rows.second[y]);
        const int fy = rows.fraction[y];
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
        if (wholeColumns && fy == 0 && straight) {
            std::copy(top + left[0], top + left[0] + width, out);
        } else if (wholeColumns && fy == 0) {
            for (int x = 0; x < width; ++x) out[x] = top[left[x]];
        } else if (wholeColumns) {
            for (int x = 0; x < width; ++x)
                out[x] =
                    static_cast<std::uint8_t>((bottom[left[x]] * fy + top[left[x]] * (256 - fy) + 128) >> 8);
        } else if (fy == 0) {
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<std::uint8_t>(
                    (top[left[x]] * (256 - fx[x]) + top[right[x]] * fx[x] + 128) >> 8);
        } else {
            for (int x = 0; x < width; ++x) {
                const int upper = top[left[x]] * (256 - fx[x]) + top[right[x]] * fx[x];
                const int lower = bottom[left[x]] * (256 - fx[x]) + bottom[right[x]] * fx[x];
                // The weights sum to 65536, so the largest sum, 255 x 65536 + 32768, fits in an
                // int.
                out[x] = static_cast<std::uint8_t>((lower * fy + upper * (256 - fy) + 32768) >> 16);
            }
        }
    }
}

void scaleI420(const PlaneView& plane, double x0, double y0, double cropWidth, double cropHeight,
               int lumaWidth, int lumaHeight, std::uint8_t* dst, int dstStride, int dstWidth, int dstHeight,
               bool mirror, bool verticalFlip) {
    // Brings luma units to this plane's samples: for a 320-wide chroma plane of a 640-wide picture
    // the factor is 0.5, and luma column 100 becomes 50.
    const double scaleX = static_cast<double>(plane.width) / lumaWidth;
    const double scaleY = static_cast<double>(plane.height) / lumaHeight;
    const ScaleTaps columns = makeScaleTaps(dstWidth, plane.width, x0, cropWidth, scaleX, mirror);
    // Rows are never mirrored here, because scalePlane does the vertical flip itself.
    const ScaleTaps rows = makeScaleTaps(dstHeight, plane.height, y0, cropHeight, scaleY, false);
    scalePlane(plane, columns, rows, verticalFlip, dst, dstStride);
}

}  // namespace cam
