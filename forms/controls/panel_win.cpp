/*
 * Draws a panel from the outside in, with one rectangle shrinking past the outer line, the outer
 * bevel, the border gap and the inner bevel, and the caption on top. Loading reads the bevel
 * settings and also derives borderInset and innerMargin from them. Those margins mirror the widths
 * that paint uses, so a change to one needs the same change in the other.
 */
#include "forms/controls/panel.h"

#include "forms/draw/draw_win.h"
#include "forms/lang/translate.h"
#include "forms/pack/props.h"

namespace vcl {

namespace {

// bvSpace counts as no edge: it is neither drawn nor given room in innerMargin.
bool isEdge(int cut) {
    return cut == bvRaised || cut == bvLowered;
}

// `count` nested one-pixel edges; raised: light top and left, dark bottom
// and right. Shrinks the rectangle by `count`.
void drawBevelEdges(HDC dc, RECT& r, int count, bool raised) {
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF topLeft = raised ? light : dark;
    const COLORREF bottomRight = raised ? dark : light;
    // Stops early once the rectangle is used up, so a large bevel width cannot draw outside a
    // small panel. The bottom and right lines come last and take the shared corners. With room to
    // spare, count 2 turns {0, 0, 10, 6} into {2, 2, 8, 4}.
    for (int i = 0; i < count && r.right > r.left && r.bottom > r.top; ++i) {
        fillRect(dc, r.left, r.top, r.right, r.top + 1, topLeft);
        fillRect(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
        fillRect(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
        fillRect(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
        InflateRect(&r, -1, -1);
    }
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

Panel::Panel() {
    color = GetSysColor(COLOR_BTNFACE);
}

void Panel::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    caption = stripAmpersands(caption);
    // A named list keeps its backing array alive until the function ends, so both bevel reads can
    // share it.
    const std::initializer_list<IdentChoice> cuts = {
        {"bvNone", bvNone}, {"bvRaised", bvRaised}, {"bvLowered", bvLowered}, {"bvSpace", bvSpace}};
    bevelOuter = readChoice(node, "BevelOuter", cuts, bvRaised);
    bevelInner = readChoice(node, "BevelInner", cuts, bvNone);
    bevelKind =
        readChoice(node, "BevelKind", {{"bkFlat", bkFlat}, {"bkSoft", bkSoft}, {"bkTile", bkTile}}, bkNone);
    bevelWidth = propInt(node, "BevelWidth", 1);
    borderWidth = propInt(node, "BorderWidth", 0);
    showCaption = propBool(node, "ShowCaption", true);
    parentBackground = propBool(node, "ParentBackground", true);
    // Applied after the base class has loaded, so a parent background overrides a ParentColor of
    // false.
    if (parentBackground) parentColor = true;
    alignment =
        readChoice(node, "Alignment", {{"taLeftJustify", 0}, {"taRightJustify", 1}, {"taCenter", 2}}, 2);
    // COLORREF holds blue in its high byte, so 0xFF0000 is pure blue.
    const bool thinColour = color == 0xFF0000 || color == 0x0080FF || color == 0x407FFF;
    if (thinColour && (width < 3 || height < 3 || startsWith(name, "TLine"))) color = kThinLineColor;
    borderInset = bevelKind != bkNone ? 1 : 0;
    // With borderWidth 2, bevelWidth 1 and both bevels raised or lowered, the margin is 2 + 1 + 1
    // = 4. The bevelKind line is kept apart in borderInset.
    innerMargin = borderWidth + (isEdge(bevelOuter) ? bevelWidth : 0) + (isEdge(bevelInner) ? bevelWidth : 0);
}

void Panel::paint(HDC dc, int x, int y) {
    RECT r = {x, y, x + width, y + height};
    fillRect(dc, r.left, r.top, r.right, r.bottom, effectiveColor());
    if (bevelKind != bkNone) {
        frameRect(dc, r.left, r.top, r.right, r.bottom, GetSysColor(COLOR_BTNSHADOW));
        InflateRect(&r, -1, -1);
    }
    if (isEdge(bevelOuter)) drawBevelEdges(dc, r, bevelWidth, bevelOuter == bvRaised);
    InflateRect(&r, -borderWidth, -borderWidth);
    if (isEdge(bevelInner)) drawBevelEdges(dc, r, bevelWidth, bevelInner == bvRaised);
    if (!showCaption || caption.empty()) return;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                  (alignment == 0   ? DT_LEFT
                   : alignment == 1 ? DT_RIGHT
                                    : DT_CENTER);
    if (app::containsRtl(caption)) format |= DT_RTLREADING;
    const Font f = effectiveFont();
    // The caption is laid out in the whole panel less borderInset, not in the shrunken rectangle,
    // so bevels and borderWidth do not move it.
    drawText(dc, caption, x + borderInset, y + borderInset, x + width - borderInset, y + height - borderInset,
             format, getFont(f), isEffectivelyEnabled() ? f.color : GetSysColor(COLOR_GRAYTEXT));
}

}  // namespace vcl
