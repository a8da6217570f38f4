// JPEG pictures of the camera: snapshots for the probe, reports and checks.
#pragma once

#include <cstdint>
#include <vector>

namespace cam {

// Encodes top-down B, G, R, X pixels (width x 4 bytes a row) as JPEG at
// `quality`, clamped to 1..100. False, `out` untouched, for no pixels, a size
// below 1 or a failed encoding. Windows only (GDI+, started).
bool encodeJpeg(const std::uint8_t* pixels, int width, int height, int quality,
                std::vector<std::uint8_t>& out);

}  // namespace cam
