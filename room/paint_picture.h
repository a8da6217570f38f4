// Painting a camera picture into a rectangle: the camera preview and the
// camera viewers.
#pragma once

#include <windows.h>

#include "media/video/picture.h"

namespace app {

// Fills the rectangle black and draws the picture centred in it at the
// largest size of its own aspect that fits (HALFTONE stretching). A picture
// without a size or with too few pixels leaves the rectangle black.
void paintPicture(HDC dc, const RECT& rect, const cam::Picture& picture);

}  // namespace app
