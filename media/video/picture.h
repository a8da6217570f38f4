// The camera's picture types: a decoded picture ready to paint, and the
// description of a captured frame in one of the layouts a camera delivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cam {

// Bytes of an I420 picture: the luma plane, then the U and V planes at half
// the width and half the height, rows without gaps.
constexpr std::size_t i420Bytes(int width, int height) {
    return static_cast<std::size_t>(width) * height + 2 * static_cast<std::size_t>(width / 2) * (height / 2);
}

// A decoded picture: rows top-down, 4 bytes a pixel in the order B, G, R, A
// with A always 255, row stride width x 4.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The layouts a captured frame comes in.
enum class PixelFormat : int {
    NV12 = 0,   // luma plane, then one plane of U and V samples interleaved
    YUY2 = 1,   // packed 4:2:2: Y0 U Y1 V
    UYVY = 2,   // packed 4:2:2: U Y0 V Y1
    I420 = 3,   // luma, U and V planes
    YV12 = 4,   // luma, V and U planes
    BGRA = 5,   // 4 bytes a pixel, alpha ignored
    BGR24 = 6,  // 3 bytes a pixel
};

// A captured frame as a conversion reads it; it does not own its bytes.
struct RawFrame {
    PixelFormat format = PixelFormat::I420;
    const std::uint8_t* data = nullptr;
    // Bytes from one row to the next (luma rows for the planar and
    // semi-planar layouts; the chroma rows of I420 and YV12 take half).
    int stride = 0;
    int width = 0;
    int height = 0;
    // Packed RGB layouts only: the first stored row is the bottom row.
    bool bottomUp = false;
    // Planar and semi-planar layouts only: luma rows stored before the chroma
    // data, for buffers padded below the picture; 0 or less means height.
    int rows = 0;
};

}  // namespace cam
