// The room's desktop palette as last applied to the room window.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// Colour indexes of the palette.
constexpr int kPaletteBackground = 0;
constexpr int kPaletteBars = 1;
constexpr int kPaletteLines = 2;
constexpr int kPaletteText = 3;
constexpr int kPaletteFrame = 4;
constexpr int kPaletteColours = 5;

struct RoomPalette {
    std::uint32_t colours[kPaletteColours] = {};  // COLORREF, by the indexes above
    bool captured = false;                        // the designed defaults were taken
    std::string signature;                        // the last applied look; empty at start
};

}  // namespace app
