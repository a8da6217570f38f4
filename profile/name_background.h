// Drawing a user's name row on a name-style background: the backgrounds come
// from the pack pictures "R1" to "R100", cropped to the row's shape, scaled
// once per (style, size) and then copied from the process's cache. UI thread
// only.
#pragma once

#include <windows.h>

#include "core/session.h"

namespace app {

// The cached background of the style for a width x height box; null for a
// style outside 1..100, a side below 1, a missing picture or a bitmap that
// could not be made (remembered too).
HBITMAP nameBackgroundBitmap(int style, int width, int height);

// Copies the style's background into the rectangle; false when there is
// none for that style and size.
bool drawNameBackground(HDC dc, int style, const RECT& rect);

// One name row in the rectangle: white (style 0 or no background) or the
// style's background, the user's avatar at the left and the display name in
// the user's colour, bold above role rank 0, cut with an ellipsis.
void drawNameStyleRow(const UserRecord& user, HDC dc, const RECT& rect, int style);

}  // namespace app
