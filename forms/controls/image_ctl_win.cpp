/*
 * Paints in layers: the normal background, the hover background over it, then the picture at the
 * place pictureRect computes. That function works purely on sizes and returns coordinates relative
 * to the control, to which paint adds the control's origin. Loading decodes an embedded picture,
 * and setPicture swaps it later and asks for a repaint.
 */
#include "forms/controls/image_ctl.h"

#include <algorithm>

#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"

namespace vcl {

namespace {

constexpr COLORREF kBackFrame = 0xC8C8C8;
constexpr COLORREF kHotFrame = 0xC8AA96;

}  // namespace

RECT pictureRect(int w, int h, int pw, int ph, bool center, bool stretch, bool proportional, int drawSize) {
    // A square size overrides the other placement flags. In a 100 x 60 control a drawSize of 32
    // gives x = 34 and y = 14, so the result is {34, 14, 66, 46}.
    if (drawSize >= 1) {
        const int x = (w - drawSize) / 2;
        const int y = (h - drawSize) / 2;
        return {x, y, x + drawSize, y + drawSize};
    }
    if (!stretch) {
        const int x = center ? (w - pw) / 2 : 0;
        const int y = center ? (h - ph) / 2 : 0;
        return {x, y, x + pw, y + ph};
    }
    // Reached only with stretch set, so proportional alone has no effect. A 200 x 200 picture in a
    // 100 x 50 control gets scale min(0.25, 0.5) = 0.25, becomes 50 x 50 and sits at x = 25, y =
    // 0. An empty picture skips this, which avoids dividing by zero.
    if (proportional && pw > 0 && ph > 0) {
        const double scale = std::min(static_cast<double>(h) / ph, static_cast<double>(w) / pw);
        const int sw = static_cast<int>(pw * scale);
        const int sh = static_cast<int>(ph * scale);
        const int x = (w - sw) / 2;
        const int y = (h - sh) / 2;
        return {x, y, x + sw, y + sh};
    }
    return {0, 0, w, h};
}

void Image::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    center = propBool(node, "Center", false);
    stretch = propBool(node, "Stretch", false);
    proportional = propBool(node, "Proportional", false);
    if (const FormValue* data = node.findProp("Picture.Data")) picture = decodePictureData(*data);
}

void Image::paint(HDC dc, int x, int y) {
    if (backColor != CLR_INVALID) {
        fillRect(dc, x, y, x + width, y + height, backColor);
        frameRect(dc, x, y, x + width, y + height, kBackFrame);
    }
    const bool hot = hotColor != CLR_INVALID && hovered;
    if (hot) {
        fillRect(dc, x, y, x + width, y + height, hotColor);
        frameRect(dc, x, y, x + width, y + height, kHotFrame);
    }
    if (!picture) return;
    // The one-pixel press shift needs a hotColor, so a picture without a hover look does not move
    // when pressed.
    const int shift = hot && pressed ? 1 : 0;
    const RECT r =
        pictureRect(width, height, picture->width, picture->height, center, stretch, proportional, drawSize);
    const int rw = r.right - r.left;
    const int rh = r.bottom - r.top;
    if (rw == picture->width && rh == picture->height)
        drawImage(dc, picture, x + r.left + shift, y + r.top + shift, alpha, animate);
    else
        drawImageScaled(dc, picture, x + r.left + shift, y + r.top + shift, rw, rh, alpha, animate);
}

void Image::setPicture(Bitmap* bitmap) {
    picture = bitmap;
    invalidate();
}

}  // namespace vcl
