// The room's desktop look without a window: the colour arithmetic of the
// theme, the look a state's "room" object asks for, its signature, and the
// table of (form, control, property, colour) rows that paints the room form
// and every room dialog. The painting itself is room_theme_win.h. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text.h"
#include "room/room_palette.h"

namespace app {

struct JsonValue;

constexpr ColorRef kThemeWhite = 0xFFFFFF;
// HLS luminances of the user list's selected and hovered rows.
constexpr int kSelectedRowLuminance = 190;
constexpr int kHoverRowLuminance = 230;

// Per channel +80, capped at 255 (not vcl::lightenColor's blend toward white).
ColorRef lightenColor(ColorRef colour);
// Per channel -64, floored at 0.
ColorRef darkenColor(ColorRef colour);

// Hue, luminance and saturation on the 0..240 scale of the system's colour
// conversion (SHLWAPI's ColorRGBToHLS and ColorHLSToRGB).
struct Hls {
    int hue = 0;
    int luminance = 0;
    int saturation = 0;
};
constexpr int kHlsMax = 240;
Hls rgbToHls(ColorRef colour);
ColorRef hlsToRgb(const Hls& hls);
// The colour's hue and saturation at another luminance (0..240).
ColorRef tintColor(ColorRef colour, int luminance);

// What a state's "room" object asks of the room's look.
struct RoomLook {
    ColorRef colours[kPaletteColours] = {};
    bool flat = false;
    bool classicText = false;  // "desktopTextStyle" is "classic"
};

// The look of a "room" object over the current colours: the five
// "desktopTheme" texts (each readable one replaces its colour) and
// "desktopThemeFlat"; without exactly five items, a non-empty room "color"
// replaces only the frame colour and flat is "desktopThemeFlat" when there
// are settings.
RoomLook readRoomLook(const JsonValue& room, const ColorRef (&current)[kPaletteColours]);
// "flat" or "gradient", then ":" and each colour as an unsigned decimal.
std::string lookSignature(const RoomLook& look);
// Stores the look's colours and signature in the palette; false (and the
// palette untouched) when the signature is the stored one.
bool storeLook(RoomPalette& palette, const RoomLook& look);
// True when the palette's last applied look is flat.
bool isFlatLook(const RoomPalette& palette);

// One row of the dialog palette: the named control of the form gets the
// property ("color", "fontColor", "colorDisabled", "fontShadow", "cShadow",
// "c1" to "c4", "cFrame") in the palette colour of the index, or white when
// whiteInGradient is set and the look is a gradient.
struct DialogPaletteRow {
    const char* form;
    const char* control;
    const char* property;
    std::int32_t colour;
    bool whiteInGradient;
};

// The 491 rows of the 15 themed forms, in the order they apply.
const DialogPaletteRow* dialogPaletteTable(std::size_t& count);
// The colour a row paints with under the palette.
ColorRef rowColour(const DialogPaletteRow& row, const RoomPalette& palette);

}  // namespace app
