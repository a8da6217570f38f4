/*
 * Sorts the colour values of form streams into plain colours, system colour indices and the
 * fallback, and mixes colours channel by channel. classifyColor searches the two name tables but
 * leaves looking up a system index to its caller. Both tables are built on first use and then
 * shared by reference.
 */
#include "forms/draw/color.h"

namespace vcl {

// Some names share a value, such as clSilver and clLtGray, so a colour does not lead back to a
// single name.
const std::map<std::wstring, ColorRef>& namedColors() {
    static const std::map<std::wstring, ColorRef> colors = {
        {L"clBlack", 0x000000},   {L"clMaroon", 0x000080},     {L"clGreen", 0x008000},
        {L"clOlive", 0x008080},   {L"clNavy", 0x800000},       {L"clPurple", 0x800080},
        {L"clTeal", 0x808000},    {L"clGray", 0x808080},       {L"clSilver", 0xC0C0C0},
        {L"clRed", 0x0000FF},     {L"clCream", 0xF0FBFF},      {L"clLime", 0x00FF00},
        {L"clYellow", 0x00FFFF},  {L"clBlue", 0xFF0000},       {L"clFuchsia", 0xFF00FF},
        {L"clAqua", 0xFFFF00},    {L"clLtGray", 0xC0C0C0},     {L"clDkGray", 0x808080},
        {L"clWhite", 0xFFFFFF},   {L"clMoneyGreen", 0xC0DCC0}, {L"clSkyBlue", 0xF0CAA6},
        {L"clMedGray", 0xA4A0A0},
    };
    return colors;
}

// The numbers go to GetSysColor as they are, so they must keep to Windows' own numbering, which is
// why 25 is skipped here.
const std::map<std::wstring, int>& systemColorIndices() {
    static const std::map<std::wstring, int> indices = {
        {L"clScrollBar", 0},
        {L"clBackground", 1},
        {L"clActiveCaption", 2},
        {L"clInactiveCaption", 3},
        {L"clMenu", 4},
        {L"clWindow", 5},
        {L"clWindowFrame", 6},
        {L"clMenuText", 7},
        {L"clWindowText", 8},
        {L"clCaptionText", 9},
        {L"clActiveBorder", 10},
        {L"clInactiveBorder", 11},
        {L"clAppWorkSpace", 12},
        {L"clHighlight", 13},
        {L"clHighlightText", 14},
        {L"clBtnFace", 15},
        {L"clBtnShadow", 16},
        {L"clGrayText", 17},
        {L"clBtnText", 18},
        {L"clInactiveCaptionText", 19},
        {L"clBtnHighlight", 20},
        {L"cl3DDkShadow", 21},
        {L"cl3DLight", 22},
        {L"clInfoText", 23},
        {L"clInfoBk", 24},
        {L"clHotLight", 26},
        {L"clGradientActiveCaption", 27},
        {L"clGradientInactiveCaption", 28},
        {L"clMenuHighlight", 29},
        {L"clMenuBar", 30},
    };
    return indices;
}

ColorChoice classifyColor(const FormValue* value) {
    ColorChoice choice;
    if (!value) return choice;
    if (value->kind == FormValueKind::Integer) {
        const std::int64_t v = value->integer;
        if (v >= 0 && v <= 0xFFFFFF) {
            choice.source = ColorChoice::Plain;
            choice.color = static_cast<ColorRef>(v);
            return choice;
        }
        // The cast keeps the low 32 bits, so negative integers work too: -16777201 becomes
        // 0xFF00000F, whose top byte is 0xFF and whose low byte gives index 15, the same as
        // clBtnFace.
        const std::uint32_t low = static_cast<std::uint32_t>(v);
        const std::uint32_t top = low >> 24;
        if (top == 0x1F || top == 0x20) return choice;
        choice.source = ColorChoice::System;
        choice.systemIndex = static_cast<int>(low & 0xFF);
        return choice;
    }
    if (value->kind == FormValueKind::Identifier) {
        // Plain names are tried first; an identifier in neither table leaves the choice at its
        // initial Fallback.
        auto named = namedColors().find(value->text);
        if (named != namedColors().end()) {
            choice.source = ColorChoice::Plain;
            choice.color = named->second;
            return choice;
        }
        auto system = systemColorIndices().find(value->text);
        if (system != systemColorIndices().end()) {
            choice.source = ColorChoice::System;
            choice.systemIndex = system->second;
        }
    }
    return choice;
}

ColorRef blendColor(ColorRef a, ColorRef b, int percent) {
    ColorRef out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        // The difference is signed, so the truncation favours a: at 50 percent, 0 towards 255
        // gives 127, but 255 towards 0 gives 128. Keep percent within 0 to 100, because the mask
        // below wraps a channel instead of limiting it: 0 towards 255 at 200 percent gives 510,
        // stored as 254.
        const int c = ca + (cb - ca) * percent / 100;
        out |= static_cast<ColorRef>(c & 0xFF) << shift;
    }
    return out;
}

ColorRef lightenColor(ColorRef c, int percent) {
    return blendColor(c, 0xFFFFFF, percent);
}

}  // namespace vcl
