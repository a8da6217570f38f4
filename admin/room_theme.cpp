/*
 * Turns a state's "room" object into palette colours and a style, and does the colour arithmetic
 * for painting them. readRoomLook lays the object's colours over the current ones, lookSignature
 * turns the result into text, and storeLook writes the palette only when that text differs.
 * rowColour then picks from the palette, with isFlatLook taking flatness from the signature.
 * tintColor goes through rgbToHls and hlsToRgb, whose integer rounding can shift a colour
 * slightly.
 */
#include "admin/room_theme.h"

#include <algorithm>

#include "core/json.h"

namespace app {
namespace {

constexpr int kLighten = 80;
constexpr int kDarken = 64;
constexpr int kRgbMax = 255;
constexpr int kHlsHalf = kHlsMax / 2;
constexpr int kHueSixth = kHlsMax / 6;
constexpr int kHueThird = kHlsMax / 3;
// Hue given to greys, which have none; the same 160 is where pure blue lies and where hueChannel's
// falling ramp ends.
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

int red(ColorRef c) { return static_cast<int>(c & 0xFF); }
int green(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
int blue(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

// Each channel must already be 0 to 255, or its bits spill into the next one.
ColorRef rgb(int r, int g, int b) {
    return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}

ColorRef shiftChannels(ColorRef c, int delta) {
    auto shift = [delta](int channel) { return std::clamp(channel + delta, 0, kRgbMax); };
    return rgb(shift(red(c)), shift(green(c)), shift(blue(c)));
}

// One channel of hlsToRgb on the 0..240 scale: the ramp between the two
// magic values for the hue's sixth of the circle.
int hueChannel(int hue, int low, int high) {
    // hlsToRgb passes the hue moved by a third either way, so it can leave the circle by up to 80.
    if (hue < 0) hue += kHlsMax;
    if (hue > kHlsMax) hue -= kHlsMax;
    // Adding 20, half of the divisor 40, rounds the ramp: hue 20 between 0 and 240 gives 4820 / 40
    // = 120.
    if (hue < kHueSixth) return low + ((high - low) * hue + kHlsMax / 12) / kHueSixth;
    if (hue < kHlsHalf) return high;
    if (hue < kUndefinedHue) return low + ((high - low) * (kUndefinedHue - hue) + kHlsMax / 12) / kHueSixth;
    return low;
}

int toRgbScale(int value) { return (value * kRgbMax + kHlsHalf) / kHlsMax; }

}  // namespace

ColorRef lightenColor(ColorRef colour) { return shiftChannels(colour, kLighten); }

ColorRef darkenColor(ColorRef colour) { return shiftChannels(colour, -kDarken); }

Hls rgbToHls(ColorRef colour) {
    const int r = red(colour), g = green(colour), b = blue(colour);
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    Hls hls;
    hls.luminance = ((high + low) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    // A grey leaves here with saturation 0, before the divisions by delta.
    if (high == low) {
        hls.hue = kUndefinedHue;
        return hls;
    }
    const int delta = high - low;
    const int sum = high + low;
    // The divisor measures the distance from black in the darker half and from white in the
    // lighter; it can't be 0 since the channels differ.
    if (hls.luminance <= kHlsHalf)
        hls.saturation = (delta * kHlsMax + sum / 2) / sum;
    else
        hls.saturation = (delta * kHlsMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum);
    auto norm = [&](int channel) { return ((high - channel) * kHueSixth + delta / 2) / delta; };
    if (r == high)
        hls.hue = norm(b) - norm(g);
    else if (g == high)
        hls.hue = kHueThird + norm(r) - norm(b);
    else
        hls.hue = kUndefinedHue + norm(g) - norm(r);
    // Red with more blue than green comes out negative: 255, 0, 128 gives 20 - 40 = -20, stored as
    // 220.
    if (hls.hue < 0) hls.hue += kHlsMax;
    if (hls.hue > kHlsMax) hls.hue -= kHlsMax;
    return hls;
}

ColorRef hlsToRgb(const Hls& hls) {
    if (hls.saturation == 0) {
        // Truncated, not rounded as in toRgbScale: luminance 120 gives 127 here and 128 there.
        const int grey = hls.luminance * kRgbMax / kHlsMax;
        return rgb(grey, grey, grey);
    }
    const int l = hls.luminance, s = hls.saturation;
    // high and low lie evenly about the luminance. Pure red, with luminance 120 and saturation
    // 240, gives 240 and 0.
    const int high = l <= kHlsHalf ? (l * (kHlsMax + s) + kHlsHalf) / kHlsMax : l + s - (l * s + kHlsHalf) / kHlsMax;
    const int low = 2 * l - high;
    return rgb(toRgbScale(hueChannel(hls.hue + kHueThird, low, high)), toRgbScale(hueChannel(hls.hue, low, high)),
               toRgbScale(hueChannel(hls.hue - kHueThird, low, high)));
}

ColorRef tintColor(ColorRef colour, int luminance) {
    Hls hls = rgbToHls(colour);
    hls.luminance = luminance;
    return hlsToRgb(hls);
}

RoomLook readRoomLook(const JsonValue& room, const ColorRef (&current)[kPaletteColours]) {
    RoomLook look;
    // Starting from the current colours lets a missing or unreadable entry keep its present
    // colour.
    std::copy(std::begin(current), std::end(current), look.colours);
    const JsonValue* settings = room.find("settings");
    if (settings && settings->kind != JsonKind::Object) settings = nullptr;
    look.classicText = settings && settings->getString("desktopTextStyle") == "classic";
    const JsonValue* theme = settings ? settings->find("desktopTheme") : nullptr;
    if (theme && theme->kind == JsonKind::Array && theme->items.size() == kPaletteColours) {
        for (int i = 0; i < kPaletteColours; ++i) {
            const JsonValue& item = theme->items[static_cast<std::size_t>(i)];
            if (item.kind == JsonKind::String) look.colours[i] = parseHtmlColor(item.text, look.colours[i]);
        }
    } else {
        const JsonValue* color = room.find("color");
        if (color && color->kind == JsonKind::String && !color->text.empty())
            look.colours[kPaletteFrame] = parseHtmlColor(color->text, look.colours[kPaletteFrame]);
    }
    look.flat = settings && settings->getBool("desktopThemeFlat");
    return look;
}

std::string lookSignature(const RoomLook& look) {
    std::string signature = look.flat ? "flat" : "gradient";
    for (ColorRef c : look.colours) signature += ":" + std::to_string(c);
    return signature;
}

bool storeLook(RoomPalette& palette, const RoomLook& look) {
    std::string signature = lookSignature(look);
    if (signature == palette.signature) return false;
    std::copy(std::begin(look.colours), std::end(look.colours), palette.colours);
    palette.signature = std::move(signature);
    return true;
}

// The colon after the word is part of the test; an empty signature counts as a gradient.
bool isFlatLook(const RoomPalette& palette) { return palette.signature.rfind("flat:", 0) == 0; }

ColorRef rowColour(const DialogPaletteRow& row, const RoomPalette& palette) {
    if (row.whiteInGradient && !isFlatLook(palette)) return kThemeWhite;
    // An index outside the palette paints black instead of reading past the array.
    if (row.colour < 0 || row.colour >= kPaletteColours) return 0;
    return palette.colours[row.colour];
}

}  // namespace app
