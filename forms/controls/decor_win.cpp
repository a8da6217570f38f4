/*
 * Paints simple decorations straight onto the DC it is given, at the offset the caller passes in.
 * Each loadProperties first runs the base class and then reads its own settings, which paint later
 * uses without changing them. A paint box has no look of its own and hands its rectangle to the
 * application's handler.
 */
#include "forms/controls/decor.h"

#include "forms/draw/draw_win.h"
#include "forms/lang/translate.h"
#include "forms/pack/props.h"

namespace vcl {

namespace {

constexpr COLORREF kGroupFrame = 0xDCDCDC;
constexpr int kGroupCaptionGap = 8;     // frame left of the caption's cleared area
constexpr int kGroupCaptionLeft = 10;   // caption start
constexpr int kGroupCaptionRight = 12;  // cleared area beyond the caption

}  // namespace

GroupBox::GroupBox() {
    parentColor = true;
}

void GroupBox::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    // Translation comes before the stripping, so ampersands in the translated text go too; paint
    // draws with DT_NOPREFIX and would show them.
    caption = stripAmpersands(app::translateText(caption));
    borderInset = 0;
}

void GroupBox::paint(HDC dc, int x, int y) {
    const COLORREF back = effectiveColor();
    fillRect(dc, x, y, x + width, y + height, back);
    const Font f = effectiveFont();
    HFONT font = getFont(f);
    const SIZE text = measureText(caption, font);
    // The top edge runs through the middle of the caption's height, so the outline has to be drawn
    // before the caption area is cleared.
    frameRect(dc, x, y + text.cy / 2, x + width, y + height, kGroupFrame);
    if (caption.empty()) return;
    // Cuts the gap in the outline. A caption 50 pixels wide clears columns 8 to 62 and is drawn
    // from 10 to 60, leaving 2 pixels free on both sides.
    fillRect(dc, x + kGroupCaptionGap, y, x + text.cx + kGroupCaptionRight, y + text.cy, back);
    drawText(dc, caption, x + kGroupCaptionLeft, y, x + width, y + text.cy,
             DT_SINGLELINE | DT_NOPREFIX | (app::containsRtl(caption) ? DT_RTLREADING : 0), font, f.color);
}

void Bevel::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    shape = readChoice(node, "Shape",
                       {{"bsFrame", bsFrame},
                        {"bsTopLine", bsTopLine},
                        {"bsBottomLine", bsBottomLine},
                        {"bsLeftLine", bsLeftLine},
                        {"bsRightLine", bsRightLine}},
                       bsBox);
}

void Bevel::paint(HDC dc, int x, int y) {
    const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const int r = x + width;
    const int b = y + height;
    switch (shape) {
        case bsTopLine:
            fillRect(dc, x, y, r, y + 1, dark);
            fillRect(dc, x, y + 1, r, y + 2, light);
            break;
        case bsLeftLine:
            fillRect(dc, x, y, x + 1, b, dark);
            fillRect(dc, x + 1, y, x + 2, b, light);
            break;
        case bsBottomLine:
            // The pair sits inside the control's last two rows, dark above light, as in the top
            // line.
            fillRect(dc, x, b - 2, r, b - 1, dark);
            fillRect(dc, x, b - 1, r, b, light);
            break;
        case bsRightLine:
            fillRect(dc, r - 2, y, r - 1, b, dark);
            fillRect(dc, r - 1, y, r, b, light);
            break;
        // bsBox and bsFrame both end up here. The light outline starts one pixel further in but
        // shares the right and bottom edges, so it must come second to cover the dark one there.
        default:
            frameRect(dc, x, y, r, b, dark);
            frameRect(dc, x + 1, y + 1, r, b, light);
            break;
    }
}

void Shape::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    penColor = parseColor(node.findProp("Pen.Color"), 0);
    brushColor = parseColor(node.findProp("Brush.Color"), GetSysColor(COLOR_WINDOW));
    brushClear = propIdent(node, "Brush.Style") == "bsClear";
}

void Shape::paint(HDC dc, int x, int y) {
    // A clear brush leaves whatever was painted behind the shape visible inside the outline.
    if (!brushClear) fillRect(dc, x, y, x + width, y + height, brushColor);
    frameRect(dc, x, y, x + width, y + height, penColor);
}

void PaintBox::paint(HDC dc, int x, int y) {
    if (onPaint) onPaint(dc, x, y, width, height);
}

}  // namespace vcl
