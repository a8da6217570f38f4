/*
 * Draws a button in layers over its background and decides whether a click runs the handler or
 * opens a menu. paint derives the look from the enabled, hovered, pressed, down and focus states,
 * then lays down face, shadow, image, caption and arrow in that order. The face and shadow are
 * composed in off-screen buffers, since they blend with pixels already on the target. mouseDown
 * records pressX, which both click and the pressed look use to tell the two parts of a split
 * button apart. Menu and image list are looked up by name in resolveReferences, after loading.
 */
#include "forms/controls/glossy_btn.h"

#include <algorithm>

#include "forms/base/create_ctl.h"
#include "forms/base/form.h"
#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"
#include "forms/draw/paint_math.h"
#include "forms/draw/scratch_dc.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "forms/pack/props.h"

namespace vcl {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr int kDefaultWidth = 57;
constexpr int kDefaultHeight = 27;
// At width 57 the separator is column 38 and the arrow part starts at 39, while presses count as
// the arrow part from 37 on.
constexpr int kSplitLine = 19;   // the split button's separator, from the right edge
constexpr int kArrowRight = 13;  // the arrow's first row starts this far from the right edge
constexpr std::uint8_t kDisabledImageAlpha = 110;
constexpr int kBlurRows = 3;
constexpr int kBlurColumns = 4;

// Places of image and caption, worked out once per paint so that the shadow and the real drawing
// line up.
struct Content {
    bool hasImage = false;
    int cellWidth = 0;
    int cellHeight = 0;
    int imageX = 0;  // relative to the button
    int imageY = 0;
    RECT text = {};  // relative to the button
    UINT format = 0;
};

}  // namespace

GlossyBtn::GlossyBtn() {
    color = kWhite;
    font.color = kWhite;
    ownFont = true;
    width = kDefaultWidth;
    height = kDefaultHeight;
}

void GlossyBtn::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    caption = stripAmpersands(app::translateText(caption));
    color = parseColor(node.findProp("Color"), kWhite);
    parentColor = false;
    colorFrame = parseColor(node.findProp("ColorFrame"), 0x808080);
    colorDown = parseColor(node.findProp("ColorDown"), 0);
    colorFocused = parseColor(node.findProp("ColorFocused"), 0x00FFFF);
    colorShadow = parseColor(node.findProp("ColorShadow"), 0);
    colorDisabled = parseColor(node.findProp("ColorDisabled"), 0xC0C0C0);
    glossy = propBool(node, "Glossy", false);
    flat = propBool(node, "Flat", true);
    singleBorder = propBool(node, "SingleBorder", false);
    duoStyle = propBool(node, "DuoStyle", false);
    altRender = propBool(node, "AltRender", false);
    altFocus = propBool(node, "AltFocus", false);
    arrow = propBool(node, "Arrow", false);
    down = propBool(node, "Down", false);
    shadowStyle = readChoice(node, "ShadowStyle", {{"ssNone", ssNone}, {"ssDrop", ssDrop}}, ssHalo);
    // paint checks both this flag and shadowStyle, so code can switch the shadow off through the
    // flag and keep the style.
    noShadow = shadowStyle == ssNone;
    // The level is limited to its 0 to 100 range before paintFace passes it to glossAlpha.
    glossyLevel = std::clamp(propInt(node, "GlossyLevel", 37), 0, 100);
    lightHeight = std::max(0, propInt(node, "LightHeight", 27));
    textAlign = readChoice(node, "TextAlign", {{"taCenter", 2}, {"taRightJustify", 1}, {"taRight", 1}}, 0);
    ownFont = true;
    font.color = parseColor(node.findProp("Font.Color"), kWhite);
    imageIdx = propInt(node, "ImageIdx", -1);
    imageOffset = propInt(node, "ImageOffset", 4);
    imageSpacing = propInt(node, "ImageSpacing", 4);
    imagesName = propIdent(node, "Images");
    dropDownMenuName = propIdent(node, "DropDownMenu");
}

void GlossyBtn::resolveReferences() {
    // The names can be resolved only through a form. An empty name leaves the pointer as it is, so
    // one set by code survives.
    if (!form) return;
    if (!imagesName.empty()) images = form->findImageList(imagesName);
    if (!dropDownMenuName.empty()) dropDownMenu = form->findMenu(dropDownMenuName);
}

void GlossyBtn::mouseDown(int x, int, int) {
    // Must be stored before the repaint, because paintFace reads it to choose the pressed half.
    pressX = x;
    invalidate();
}

void GlossyBtn::mouseUp(int, int, int) {
    invalidate();
}

void GlossyBtn::click() {
    if (!isEffectivelyEnabled()) return;
    // Without a menu the whole button is a plain one, even if duoStyle is set.
    if (!dropDownMenu) {
        if (onClick) onClick(this);
        return;
    }
    // At width 57 a press at x = 36 runs onClick and one at 37 opens the menu. If no onClick is
    // set, the main part opens the menu too; without duoStyle a button with a menu does not call
    // onClick at all.
    if (duoStyle && onClick && pressX < width - kGlossySplitWidth) {
        onClick(this);
        return;
    }
    if (!form || !form->hwnd) return;
    // Runs before the position is taken, so a handler that moves or resizes the button still gets
    // the menu at its lower left corner.
    if (onBeforePopup) onBeforePopup(this);
    const POINT corner = formPosition();
    POINT at = {corner.x, corner.y + height};
    ClientToScreen(form->hwnd, &at);
    dropDownMenu->track(form->hwnd, at.x, at.y, 0);
}

void GlossyBtn::setImageIndex(int index) {
    if (imageIdx == index) return;
    imageIdx = index;
    invalidate();
}

namespace {

// The face of the button drawn over what lies behind it.
void paintFace(const GlossyBtn& b, HDC dc, int x, int y, bool pressedLook, bool hot, bool focused,
               bool enabled) {
    const int w = b.width;
    const int h = b.height;
    ScratchDc scratch(w, h);
    if (!scratch.ok()) return;
    // The existing background is the base for the blends that follow, so it has to be copied in
    // first.
    scratch.copyFrom(dc, x, y);
    PixelBuffer& px = scratch.pixels();
    const GlossStyle gloss{b.glossy, b.altRender, glossAlpha(b.glossyLevel)};
    // Mixes the frame colour with the corner pixels to soften the outline against its
    // surroundings.
    ColorRef edge = blendRgb(b.colorFrame, cornerMix(px), 127);

    // A flat button without focus skips this block; its face appears on hover or press alone.
    if (!b.flat || focused) {
        // The hover and pressed looks fill the face further down, so filling here as well would
        // apply the blend twice.
        if (!pressedLook && !hot) {
            const COLORREF face =
                !enabled && b.disabledFaceColor != CLR_INVALID ? b.disabledFaceColor : b.color;
            glossFill(px, 0, w, face, gloss);
        }
        if (focused) {
            if (b.altFocus)
                glossFill(px, 0, w, b.colorFocused, gloss);
            else
                focusGlow(px, b.lightHeight, b.colorFocused);
        }
        roundFrame(px, 0, 2, edge, true);
    }

    if (pressedLook || hot) {
        const int mainEnd = w - kSplitLine;
        const int arrowStart = w - kGlossyArrowPart;
        const bool mainPressed = b.pressX < w - kGlossySplitWidth;
        // Just the half that was pressed gets colorDown; the other keeps the normal face. The
        // column between the two fills is left for the separator.
        if (pressedLook && b.duoStyle) {
            glossFill(px, 0, mainEnd, mainPressed ? b.colorDown : b.color, gloss);
            glossFill(px, arrowStart, w, mainPressed ? b.color : b.colorDown, gloss);
        } else {
            glossFill(px, 0, w, pressedLook ? b.colorDown : b.color, gloss);
        }
        // Taken again because the fill has changed the buffer that cornerMix reads.
        edge = blendRgb(b.colorFrame, cornerMix(px), 127);
        roundFrame(px, 0, 2, edge, true);
        if (!b.singleBorder) roundFrame(px, 1, 1, blendRgb(kWhite, edge, 127), false);
        // A button narrower than 19 pixels has no column for the separator. The first and last
        // rows stay with the outer frame.
        if (b.duoStyle && mainEnd >= 0)
            for (int row = 1; row < h - 1; ++row) px.set(mainEnd, row, edge);
        // The bevel is left out on buttons under 6 pixels in either direction.
        if (pressedLook && w >= 6 && h >= 6) {
            const ColorRef dark = blendRgb(kBlack, edge, 191);
            const ColorRef light = blendRgb(kWhite, edge, 191);
            if (!b.duoStyle)
                pressedBevel(px, 0, w, dark, light);
            else if (mainPressed)
                pressedBevel(px, 0, mainEnd, dark, light);
            else
                pressedBevel(px, arrowStart - 1, w, dark, light);
        }
    }
    scratch.copyTo(dc, x, y);
}

Content layoutContent(const GlossyBtn& b) {
    Content c;
    const ImageList* list = b.images;
    // A list without an image at this index counts as no image, so the caption then starts at
    // imageOffset.
    c.hasImage = list && list->image(b.imageIdx);
    if (list) {
        c.cellWidth = list->cellWidth;
        c.cellHeight = list->cellHeight;
    }
    c.imageX = b.imageOffset;
    c.imageY = b.height / 2 - c.cellHeight / 2;
    int textLeft = b.imageOffset;
    // For a square cell the OR is simply its side: a 16 by 16 image with offset 4 and spacing 4
    // puts the text at 24.
    if (c.hasImage) textLeft += (c.cellWidth | c.cellHeight) + b.imageSpacing;
    int textRight = b.width - b.imageOffset;
    // Keeps a long caption from running under the arrow; it ends in an ellipsis instead.
    if (b.arrow || b.duoStyle) textRight -= kGlossyArrowPart;
    c.text = {textLeft, 0, textRight, b.height};
    c.format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
               (b.textAlign == 2   ? DT_CENTER
                : b.textAlign == 1 ? DT_RIGHT
                                   : DT_LEFT);
    if (app::containsRtl(b.caption)) c.format |= DT_RTLREADING;
    return c;
}

// A soft shadow under the image and the caption: their silhouette, blurred,
// tints the target toward the shadow colour.
void paintShadow(const GlossyBtn& b, const Content& c, HDC dc, int x, int y, int shift, HFONT font) {
    // The buffers are 2 pixels smaller than the button each way, so the shadow cannot reach its
    // last two columns and rows.
    const int w = b.width - 2;
    const int h = b.height - 2;
    ScratchDc mask(w, h, kBlack);
    ScratchDc target(w, h);
    if (!mask.ok() || !target.ok()) return;
    // A drop shadow sits one pixel further right and down than a halo, on top of the shift of a
    // pressed button.
    const int drop = b.shadowStyle == ssDrop ? 1 : 0;
    if (c.hasImage)
        b.images->draw(mask.dc(), b.imageIdx, c.imageX + shift + drop, c.imageY + shift + drop, 255);
    // GDI may still be batching the drawing; it has to be finished before the pixels are read
    // directly.
    GdiFlush();
    PixelBuffer& m = mask.pixels();
    for (int i = 0; i < w * h; ++i) {
        // Turns coverage into a mask: alpha 255 becomes black, alpha 0 white. The caption is added
        // in black afterwards, since this loop overwrites every pixel.
        const std::uint32_t grey = 255 - (m.pixels[i] >> 24);
        m.pixels[i] = (grey << 16) | (grey << 8) | grey;
    }
    drawText(mask.dc(), b.caption, c.text.left + shift + drop, c.text.top + shift + drop,
             c.text.right + shift + drop, c.text.bottom + shift + drop, c.format, font, kBlack);
    // The caption must have reached the buffer before the blur reads it.
    GdiFlush();
    boxBlur(m, kBlurRows, kBlurColumns);
    // Copied after the face was painted, so the shadow tints the finished face rather than the
    // bare background.
    target.copyFrom(dc, x, y);
    PixelBuffer& t = target.pixels();
    // The lightness of the blurred mask is the blend weight at each pixel, which gives the shadow
    // its soft edge.
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            t.set(col, row,
                  blendRgb(b.colorShadow, t.get(col, row),
                           pixelLightness(m.pixels[static_cast<std::size_t>(row) * w + col])));
    target.copyTo(dc, x, y);
}

}  // namespace

void GlossyBtn::paint(HDC dc, int x, int y) {
    const bool enabledNow = isEffectivelyEnabled();
    // Dragging off a held button releases the look until the pointer returns. The down flag
    // overrides this and shows even on a disabled button.
    const bool pressedLook = (enabledNow && pressed && hovered) || down;
    const bool hot = enabledNow && hovered;
    const bool focused = enabledNow && form && form->focusCtl == this;
    // An idle flat button paints no face, leaving the parent's background behind its image and
    // caption.
    if (width >= 1 && height >= 1 && (!flat || pressedLook || hot || focused))
        paintFace(*this, dc, x, y, pressedLook, hot, focused, enabledNow);

    const Content c = layoutContent(*this);
    // Image, caption, shadow and arrow all move by this one pixel, so the content appears to sink
    // as a whole.
    const int shift = pressedLook ? 1 : 0;
    const Font f = effectiveFont();
    HFONT hf = getFont(f);
    COLORREF textColor = f.color;
    // CLR_INVALID marks disabledTextColor as unset, and colorDisabled takes its place.
    if (!enabledNow) textColor = disabledTextColor != CLR_INVALID ? disabledTextColor : colorDisabled;

    // With the 2 pixels taken off in paintShadow, a size of 3 still leaves a buffer of one pixel.
    if (shadowStyle != ssNone && !noShadow && width >= 3 && height >= 3 && (c.hasImage || !caption.empty()))
        paintShadow(*this, c, dc, x, y, shift, hf);
    if (c.hasImage)
        images->draw(dc, imageIdx, x + c.imageX + shift, y + c.imageY + shift,
                     enabledNow ? 255 : kDisabledImageAlpha);
    drawText(dc, caption, x + c.text.left + shift, y + c.text.top + shift, x + c.text.right + shift,
             y + c.text.bottom + shift, c.format, hf, textColor);
    if (arrow || duoStyle) {
        const int ax = x + width - kArrowRight + shift;
        const int ay = y + height / 2 + shift;
        // Three rows of 7, 5 and 3 pixels form a triangle pointing down. At 57 by 27, unpressed,
        // the first row covers columns 44 to 50 in row 13.
        fillRect(dc, ax, ay, ax + 7, ay + 1, textColor);
        fillRect(dc, ax + 1, ay + 1, ax + 6, ay + 2, textColor);
        fillRect(dc, ax + 2, ay + 2, ax + 5, ay + 3, textColor);
    }
}

GlossyBtn* createGlossyBtn(Ctl* parent, int x, int y, int w, int h) {
    return createChild<GlossyBtn>(parent, x, y, w, h);
}

// Copies the look field by field, so a new appearance field has to be added here too. Image list,
// image index, menu, handlers and the down flag are not carried over; the caller sets those it
// needs.
GlossyBtn* GlossyBtn::cloneAt(Ctl* parent, int x, const std::wstring& text) const {
    GlossyBtn* b = createGlossyBtn(parent, x, top, width, height);
    b->className = className;
    b->color = color;
    b->ownFont = ownFont;
    b->anchors = anchors;
    b->colorFrame = colorFrame;
    b->colorDown = colorDown;
    b->colorFocused = colorFocused;
    b->colorShadow = colorShadow;
    b->colorDisabled = colorDisabled;
    b->disabledTextColor = disabledTextColor;
    b->disabledFaceColor = disabledFaceColor;
    b->glossy = glossy;
    b->flat = flat;
    b->singleBorder = singleBorder;
    b->duoStyle = duoStyle;
    b->altRender = altRender;
    b->altFocus = altFocus;
    b->arrow = arrow;
    b->noShadow = noShadow;
    b->glossyLevel = glossyLevel;
    b->lightHeight = lightHeight;
    b->textAlign = textAlign;
    b->shadowStyle = shadowStyle;
    b->imageOffset = imageOffset;
    b->imageSpacing = imageSpacing;
    b->font = font;
    b->parentColor = false;
    b->caption = text;
    b->invalidate();
    return b;
}

}  // namespace vcl
