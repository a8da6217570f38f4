// Characters beyond the Basic Multilingual Plane measured and drawn the way
// Windows' font linking draws them: in the first font that has the character
// among those that the font's face links to (HKLM key
// Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink), shaped
// with Uniscribe, so that a surrogate pair is one glyph. A character that no
// linked font has is the font's one missing glyph. UI thread only.
#pragma once

#include <windows.h>

#include <string>

namespace vcl {

// The width of a run of splitTextRuns that lies beyond the BMP.
int linkedRunWidth(HDC dc, HFONT font, const std::wstring& run);

// Draws such a run with its top-left corner at (x, y), its baseline on the
// font's, in the colour.
void drawLinkedRun(HDC dc, HFONT font, const std::wstring& run, int x, int y, COLORREF colour);

}  // namespace vcl
