// A painted picture: at its size, centred, stretched, proportionally fitted
// or as a square of a given size, with optional background and hover looks.
#pragma once

#include <cstdint>

#include "forms/base/ctl.h"

namespace vcl {

struct Bitmap;

struct Image : Ctl {
    Bitmap* picture = nullptr;  // not owned: pictures belong to the image cache
    bool center = false;
    bool stretch = false;
    bool proportional = false;
    bool animate = true;  // animated pictures show their current frame
    std::uint8_t alpha = 255;
    int drawSize = 0;  // not 0: drawn as a square of this side
    COLORREF backColor = CLR_INVALID;
    COLORREF hotColor = CLR_INVALID;  // background while the pointer is over it

    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
    // Null clears the picture.
    void setPicture(Bitmap* bitmap);
};

// Where a picture of pw x ph goes in a control of w x h, relative to the
// control: its own size at the origin, centred, stretched, or fitted
// keeping its proportions (sizes truncated, centred).
RECT pictureRect(int w, int h, int pw, int ph, bool center, bool stretch, bool proportional, int drawSize);

}  // namespace vcl
