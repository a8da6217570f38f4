// GDI drawing shared by all painting code: cached fonts, colours of form
// streams, filled and framed rectangles, gradients, text drawing and measuring.
// UI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "forms/draw/color.h"
#include "forms/draw/font.h"
#include "forms/pack/form_stream.h"

namespace vcl {

// The process-wide cached GDI font of the description (also a null handle when
// it could not be created); fonts live until the process ends.
HFONT getFont(const Font& font);

// A colour value of a form stream as a COLORREF; system colours through
// GetSysColor; fallback for no value, "no colour", "default colour", unknown
// identifiers and values of other kinds.
COLORREF parseColor(const FormValue* value, COLORREF fallback);

// Solid fill, right and bottom exclusive; nothing for an empty rectangle.
// Leaves the colour as the DC's background colour.
void fillRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour);
// One-pixel outline: top row, bottom row, left column, right column.
void frameRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour);
// Two-colour gradient over the rectangle, top to bottom when vertical, else
// left to right; nothing for an empty rectangle.
void fillGradient(HDC dc, int left, int top, int right, int bottom, COLORREF from, COLORREF to,
                  bool vertical);
void fillGradientH(HDC dc, int left, int top, int right, int bottom, COLORREF from, COLORREF to);
void fillGradientV(HDC dc, int left, int top, int right, int bottom, COLORREF from, COLORREF to);

// DrawTextW into the rectangle with the format flags, in the colour, with a
// transparent background; the DC's font is restored. Nothing for an empty text.
void drawText(HDC dc, const std::wstring& text, int left, int top, int right, int bottom, unsigned format,
              HFONT font, COLORREF colour);

// The extent of the text in the font; an empty text has width 0 and the
// font's character height.
SIZE measureText(const std::wstring& text, HFONT font);

}  // namespace vcl
