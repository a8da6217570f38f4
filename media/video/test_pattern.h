// The synthetic moving picture of the test camera.
#pragma once

#include <cstdint>

namespace cam {

// Draws picture number `frame` into an I420 buffer of width x height (even
// sizes; width * height * 3 / 2 bytes): a luma ramp that scrolls 3 pixels a
// frame over fixed colour gradients, and a white square in the middle row
// that bounces between the left and right edges, 4 pixels a frame.
void makeTestPattern(std::uint8_t* i420, int width, int height, std::uint32_t frame);

}  // namespace cam
