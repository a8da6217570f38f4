/*
 * Draws a caption with flags derived from the loaded alignment, layout and wrapping, and keeps the
 * control's size in step with its text. Loaded captions are translated and stripped of ampersands,
 * whereas setCaption stores its text as given. Both routes measure through applyAutoSize, which
 * reads the caption field, so the new text must be stored before it is called.
 */
#include "forms/controls/label.h"

#include <algorithm>

#include "forms/draw/draw_win.h"
#include "forms/lang/translate.h"
#include "forms/pack/props.h"

namespace vcl {

void Label::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    transparent = propBool(node, "Transparent", false);
    autoSize = propBool(node, "AutoSize", true);
    wordWrap = propBool(node, "WordWrap", false);
    alignment = readChoice(node, "Alignment", {{"taRightJustify", 1}, {"taCenter", 2}}, 0);
    ellipsis = hasProp(node, "EllipsisPosition") && propIdent(node, "EllipsisPosition") != "epNone";
    layout = readChoice(node, "Layout", {{"tlCenter", 1}, {"tlBottom", 2}}, 0);
    if (!hasProp(node, "Color") && !hasProp(node, "ParentColor")) parentColor = true;
    const std::wstring stored = caption;
    const std::wstring translated = app::translateText(stored);
    caption = stripAmpersands(translated);
    // The size stored in the form is kept unless translation changed the text. The comparison uses
    // the text before stripping, so removing an ampersand alone causes no resize.
    if (autoSize && !wordWrap && translated != stored) applyAutoSize();
}

void Label::paint(HDC dc, int x, int y) {
    if (!transparent) fillRect(dc, x, y, x + width, y + height, effectiveColor());
    if (caption.empty()) return;
    UINT format = DT_NOPREFIX | (alignment == 1 ? DT_RIGHT : alignment == 2 ? DT_CENTER : DT_LEFT);
    // DrawText honours vertical centring and bottom placement only for single-line text, so layout
    // is ignored when wrapping.
    if (wordWrap)
        format |= DT_WORDBREAK;
    else
        format |= DT_SINGLELINE | (layout == 1 ? DT_VCENTER : layout == 2 ? DT_BOTTOM : DT_TOP);
    if (ellipsis) format |= DT_END_ELLIPSIS;
    if (app::containsRtl(caption)) format |= DT_RTLREADING;
    const Font f = effectiveFont();
    drawText(dc, caption, x, y, x + width, y + height, format, getFont(f),
             isEffectivelyEnabled() ? f.color : GetSysColor(COLOR_GRAYTEXT));
}

void Label::setCaption(const std::wstring& text) {
    if (text == caption) return;
    // Invalidating before the resize covers the old bounds, and the calls after it cover the new
    // ones.
    invalidate();
    const LayoutRect before{left, top, width, height};
    caption = text;
    applyAutoSize();
    if (before != LayoutRect{left, top, width, height}) invalidate();
    invalidate();
}

void Label::applyAutoSize() {
    if (!autoSize || wordWrap || align != alNone) return;
    const SIZE s = measureText(caption, getFont(effectiveFont()));
    const int w = std::max<int>(1, s.cx);
    // The shift uses the old width, so it must precede the assignment below. With left 100, width
    // 80 and a new width of 50, right alignment moves left to 130 and centre alignment to 115.
    if (alignment == 1)
        left += width - w;
    else if (alignment == 2)
        left += (width - w) / 2;
    width = w;
    height = s.cy;
}

}  // namespace vcl
