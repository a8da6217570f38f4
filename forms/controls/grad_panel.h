// A container painted with a two-colour gradient (plain vertical, or the
// glassy "Vista" style), optionally translucent and framed on chosen edges.
#pragma once

#include "forms/base/ctl.h"

namespace vcl {

enum GradientFrame : int { gfTop = 1, gfBottom = 2, gfLeft = 4, gfRight = 8 };

struct GradPanel : Ctl {
    COLORREF color1 = 0;
    COLORREF color2 = 0;
    COLORREF color3 = 0;
    COLORREF color4 = 0;
    COLORREF colorFrame = 0;
    int style = 0;   // 0 simple, 1 "vgVista"
    int frames = 0;  // GradientFrame bits
    int opacity = 255;
    bool center = false;
    bool parentBackground = true;

    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
};

}  // namespace vcl
