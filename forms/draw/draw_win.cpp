/*
 * Draws rectangles, gradients and text with GDI and resolves form stream colours to COLORREFs.
 * Frames are made of fillRect strips, and both gradient directions share fillGradient. The text
 * functions put back the font they select, but drawText leaves its text colour set in the DC.
 */
#include "forms/draw/draw_win.h"

namespace vcl {

COLORREF parseColor(const FormValue* value, COLORREF fallback) {
    const ColorChoice choice = classifyColor(value);
    switch (choice.source) {
        case ColorChoice::Plain:
            return choice.color;
        case ColorChoice::System:
            // Asked anew on each call, so a changed system colour shows the next time a value is
            // parsed.
            return GetSysColor(choice.systemIndex);
        case ColorChoice::Fallback:
            break;
    }
    return fallback;
}

void fillRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    if (right <= left || bottom <= top) return;
    SetBkColor(dc, colour);
    RECT r = {left, top, right, bottom};
    // With ETO_OPAQUE and zero characters, the call just fills the rectangle with the background
    // colour, so there is no brush to create and free.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
}

void frameRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    fillRect(dc, left, top, right, top + 1, colour);
    // Right and bottom are exclusive, so the last row is bottom - 1 and the last column right - 1.
    fillRect(dc, left, bottom - 1, right, bottom, colour);
    fillRect(dc, left, top, left + 1, bottom, colour);
    fillRect(dc, right - 1, top, right, bottom, colour);
}

namespace {

TRIVERTEX vertex(int x, int y, COLORREF c) {
    TRIVERTEX v = {};
    v.x = x;
    v.y = y;
    // TRIVERTEX channels have 16 bits, so the 8-bit value moves to the high byte: 0xFF becomes
    // 0xFF00.
    v.Red = static_cast<COLOR16>(GetRValue(c) << 8);
    v.Green = static_cast<COLOR16>(GetGValue(c) << 8);
    v.Blue = static_cast<COLOR16>(GetBValue(c) << 8);
    return v;
}

}  // namespace

void fillGradient(HDC dc, int left, int top, int right, int bottom, COLORREF from, COLORREF to,
                  bool vertical) {
    if (right <= left || bottom <= top) return;
    TRIVERTEX v[2] = {vertex(left, top, from), vertex(right, bottom, to)};
    // Indices into v: the upper-left and the lower-right corner.
    GRADIENT_RECT rect = {0, 1};
    GradientFill(dc, v, 2, &rect, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

void fillGradientH(HDC dc, int left, int top, int right, int bottom, COLORREF from, COLORREF to) {
    fillGradient(dc, left, top, right, bottom, from, to, false);
}

void fillGradientV(HDC dc, int left, int top, int right, int bottom, COLORREF from, COLORREF to) {
    fillGradient(dc, left, top, right, bottom, from, to, true);
}

void drawText(HDC dc, const std::wstring& text, int left, int top, int right, int bottom, unsigned format,
              HFONT font, COLORREF colour) {
    if (text.empty()) return;
    // A null font means drawing with the one already in the DC, and then nothing is put back.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, colour);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT r = {left, top, right, bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SetBkMode(dc, oldMode);
    if (old) SelectObject(dc, old);
}

SIZE measureText(const std::wstring& text, HFONT font) {
    SIZE size = {0, 0};
    // A memory DC lets text be measured without a window; if it can't be made, the size is 0 by 0.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return size;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    if (text.empty()) {
        TEXTMETRICW tm = {};
        if (GetTextMetricsW(dc, &tm)) size.cy = tm.tmHeight;
    } else {
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    }
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

}  // namespace vcl
