/*
 * Draws check boxes and radio buttons and keeps their checked state. A click goes through
 * setChecked, which clears the other radio buttons of the same parent, stores the value and
 * reports a change; onClick follows in either case. Painting shares the button theme and falls
 * back to the classic frame without one.
 */
#include "forms/controls/check_box.h"

#include <uxtheme.h>
#include <vssym32.h>

#include "forms/base/form.h"
#include "forms/controls/button.h"
#include "forms/draw/draw_win.h"
#include "forms/lang/translate.h"
#include "forms/pack/props.h"

namespace vcl {

namespace {

constexpr int kBoxSize = 13;
// Counts from the outer side of the box, so a 13 pixel box leaves 5 pixels before the caption.
constexpr int kCaptionGap = 18;  // from the box side to the caption

}  // namespace

CheckBox::CheckBox() {
    parentColor = true;
}

void CheckBox::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    caption = stripAmpersands(app::translateText(caption));
    radio = className == "TRadioButton";
    checked = propBool(node, "Checked", false);
    rightToLeft = propIdent(node, "BiDiMode") == "bdRightToLeft";
    // Right-to-left mode mirrors the alignment. "taLeftJustify" alone puts the box on the right,
    // and together with "bdRightToLeft" on the left; "bdRightToLeft" without it gives the right
    // again.
    boxOnRight = (propIdent(node, "Alignment") == "taLeftJustify") != rightToLeft;
    if (!hasProp(node, "Color")) parentColor = true;
}

void CheckBox::paint(HDC dc, int x, int y) {
    const bool enabledNow = isEffectivelyEnabled();
    const int boxX = boxOnRight ? x + width - kBoxSize : x;
    const int boxY = y + (height - kBoxSize) / 2;
    // 1 normal, 2 hot, 3 pressed, 4 disabled; the checked variants follow.
    int state = !enabledNow ? 4 : (pressed && hovered) ? 3 : hovered ? 2 : 1;
    // The checked states follow the four unchecked ones in the same order: hot is 2, checked and
    // hot is 6.
    if (checked) state += 4;
    HTHEME theme = static_cast<HTHEME>(buttonTheme(form ? form->hwnd : nullptr));
    const int part = radio ? BP_RADIOBUTTON : BP_CHECKBOX;
    if (theme) {
        // The preset size remains in use if the theme gives none.
        SIZE size = {kBoxSize, kBoxSize};
        GetThemePartSize(theme, dc, part, state, nullptr, TS_TRUE, &size);
        // Centres the themed box on the classic one: with a height of 15 it starts 1 pixel above
        // boxY.
        const int top = boxY + (kBoxSize - size.cy) / 2;
        RECT r = {boxX, top, boxX + size.cx, top + size.cy};
        DrawThemeBackground(theme, dc, part, state, &r, nullptr);
    } else {
        RECT r = {boxX, boxY, boxX + kBoxSize, boxY + kBoxSize};
        UINT flags = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
        if (checked) flags |= DFCS_CHECKED;
        if (!enabledNow) flags |= DFCS_INACTIVE;
        if (pressed && hovered) flags |= DFCS_PUSHED;
        DrawFrameControl(dc, &r, DFC_BUTTON, flags);
    }
    if (caption.empty()) return;
    const int l = boxOnRight ? x : x + kCaptionGap;
    const int r = boxOnRight ? x + width - kCaptionGap : x + width;
    // The caption is aligned right only when the box is on the right in right-to-left mode, which
    // puts the text next to the box.
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (rightToLeft && boxOnRight ? DT_RIGHT : DT_LEFT);
    if (rightToLeft) format |= DT_RTLREADING;
    const Font f = effectiveFont();
    drawText(dc, caption, l, y, r, y + height, format, getFont(f),
             enabledNow ? f.color : GetSysColor(COLOR_GRAYTEXT));
}

void CheckBox::mouseDown(int, int, int) {
    invalidate();
}

void CheckBox::mouseUp(int, int, int) {
    invalidate();
}

void CheckBox::click() {
    if (!isEffectivelyEnabled()) return;
    if (radio) {
        // Clicking a radio button that is already on changes nothing, but onClick still fires.
        if (!checked) setChecked(true, true);
    } else {
        setChecked(!checked, true);
    }
    if (onClick) onClick(this);
}

void CheckBox::setChecked(bool value, bool notify) {
    // Runs before the test for an unchanged value, so turning on a radio button that is already on
    // still clears its siblings. Only direct children of the same parent form a group.
    if (radio && value && parent) {
        for (auto& sibling : parent->children) {
            auto* other = dynamic_cast<CheckBox*>(sibling.get());
            if (other && other != this && other->radio && other->checked) {
                other->checked = false;
                other->invalidate();
            }
        }
    }
    if (checked == value) {
        // Repaints even without a change, but fires no event.
        invalidate();
        return;
    }
    checked = value;
    invalidate();
    if (notify && onCheckedChange) onCheckedChange(this);
}

}  // namespace vcl
