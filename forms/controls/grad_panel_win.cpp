/*
 * Fills the panel's rectangle with a gradient in one of three ways, chosen by opacity and style,
 * then lays the selected frame edges on top. Loading settles the colours, style and margins, and
 * painting only reads them. A plain opaque gradient goes straight to the target DC, while the
 * other two cases are built in scratch DCs of the panel's size and copied over.
 */
#include "forms/controls/grad_panel.h"

#include "forms/draw/color.h"
#include "forms/draw/draw_win.h"
#include "forms/draw/scratch_dc.h"
#include "forms/pack/props.h"

namespace vcl {

namespace {

constexpr COLORREF kDefaultColor1 = 0xFFFFFF;
constexpr COLORREF kDefaultColor2 = 0xE1E1E1;
constexpr COLORREF kDefaultFrame = 0x0000FF;

// The gradient of the panel into a w x h pixel DC.
void drawGradient(const GradPanel& p, ScratchDc& target) {
    PixelBuffer& buf = target.pixels();
    if (p.style == 1)
        vistaGradient(buf, p.color1, p.color2, p.color3, p.color4, p.center);
    else
        fillGradientV(target.dc(), 0, 0, buf.width, buf.height, p.color1, p.color2);
}

}  // namespace

void GradPanel::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    color1 = parseColor(node.findProp("Color1"), kDefaultColor1);
    color2 = parseColor(node.findProp("Color2"), kDefaultColor2);
    // The third and fourth colours fall back on color2 rather than on a constant, so Color2 has to
    // be parsed first.
    color3 = parseColor(node.findProp("Color3"), color2);
    color4 = parseColor(node.findProp("Color4"), color2);
    colorFrame = parseColor(node.findProp("ColorFrame"), kDefaultFrame);
    style = propIdent(node, "Style") == "vgVista" ? 1 : 0;
    frames = readFrameBits(node);
    opacity = propInt(node, "Opacity", 255);
    center = propBool(node, "Center", false);
    parentBackground = propBool(node, "ParentBackground", true);
    color =
        (className == "Tqabtfyaoeldn" && !hasProp(node, "Color1")) ? color2 : blendColor(color1, color2, 50);
    parentColor = false;
    borderInset = 0;
    innerMargin = hasProp(node, "BevelOuter") && propIdent(node, "BevelOuter") != "bvNone" ? 1 : 0;
}

void GradPanel::paint(HDC dc, int x, int y) {
    const int w = width;
    const int h = height;
    if (w < 1 || h < 1) return;
    if (opacity >= 255 && style == 0) {
        fillGradientV(dc, x, y, x + w, y + h, color1, color2);
    } else if (opacity >= 255) {
        ScratchDc gradient(w, h);
        if (!gradient.ok()) return;
        drawGradient(*this, gradient);
        gradient.copyTo(dc, x, y);
    } else {
        // Translucency mixes the gradient with what the target already shows, so whatever lies
        // behind the panel must be drawn before this call.
        ScratchDc background(w, h);
        ScratchDc gradient(w, h);
        if (!background.ok() || !gradient.ok()) return;
        background.copyFrom(dc, x, y);
        drawGradient(*this, gradient);
        // GDI may batch its drawing, while blendBuffers works on the pixel buffers directly, so
        // pending output has to land there first.
        GdiFlush();
        blendBuffers(background.pixels(), gradient.pixels(), opacity);
        background.copyTo(dc, x, y);
    }
    // The edges bypass the blend, so they keep their full colour at any opacity.
    if (frames & gfTop) fillRect(dc, x, y, x + w, y + 1, colorFrame);
    if (frames & gfBottom) fillRect(dc, x, y + h - 1, x + w, y + h, colorFrame);
    if (frames & gfLeft) fillRect(dc, x, y, x + 1, y + h, colorFrame);
    if (frames & gfRight) fillRect(dc, x + w - 1, y, x + w, y + h, colorFrame);
}

}  // namespace vcl
