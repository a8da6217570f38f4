/*
 * Draws a push button from its current state and turns a click into an event and, if set, a modal
 * result. The mouse handlers only ask for a repaint; paint then reads pressed and hovered and uses
 * the visual style, or the classic frame when there is no theme. A click in a modal form reaches
 * endModal, which makes showModal return the button's result.
 */
#include "forms/controls/button.h"

#include <uxtheme.h>
#include <vssym32.h>

#include "forms/base/form.h"
#include "forms/draw/draw_win.h"
#include "forms/lang/translate.h"
#include "forms/pack/props.h"

namespace vcl {

HANDLE buttonTheme(HWND window) {
    static bool opened = false;
    static HTHEME theme = nullptr;
    // Only a call with a window uses up the single attempt, so painting before the form window
    // exists does not rule out a theme later.
    if (!opened && window) {
        opened = true;
        if (IsThemeActive()) theme = OpenThemeData(window, L"BUTTON");
    }
    return theme;
}

Button::Button() {
    color = GetSysColor(COLOR_BTNFACE);
}

void Button::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    caption = stripAmpersands(app::translateText(caption));
    cancel = propBool(node, "Cancel", false);
    isDefault = propBool(node, "Default", false);
    const FormValue* result = node.findProp("ModalResult");
    // The stream may hold the result as a number or as an identifier; an integer is taken as it
    // stands.
    if (result && result->kind == FormValueKind::Integer)
        modalResult = static_cast<int>(result->integer);
    else
        modalResult = readChoice(node, "ModalResult", {{"mrOk", mrOk}, {"mrCancel", mrCancel}}, mrNone);
    color = GetSysColor(COLOR_BTNFACE);
}

void Button::paint(HDC dc, int x, int y) {
    const bool enabledNow = isEffectivelyEnabled();
    int state = PBS_NORMAL;
    // The first match wins: disabled beats everything, and a pressed button looks pressed only
    // while the pointer is over it.
    if (!enabledNow)
        state = PBS_DISABLED;
    else if (pressed && hovered)
        state = PBS_PRESSED;
    else if (hovered)
        state = PBS_HOT;
    else if (isDefault)
        state = PBS_DEFAULTED;
    RECT r = {x, y, x + width, y + height};
    HTHEME theme = static_cast<HTHEME>(buttonTheme(form ? form->hwnd : nullptr));
    if (theme) {
        DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &r, nullptr);
    } else {
        UINT flags = DFCS_BUTTONPUSH;
        if (state == PBS_PRESSED) flags |= DFCS_PUSHED;
        if (!enabledNow) flags |= DFCS_INACTIVE;
        DrawFrameControl(dc, &r, DFC_BUTTON, flags);
    }
    if (caption.empty()) return;
    const int shift = state == PBS_PRESSED ? 1 : 0;
    const Font f = effectiveFont();
    drawText(dc, caption, r.left + shift, r.top + shift, r.right + shift, r.bottom + shift,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, getFont(f),
             enabledNow ? f.color : GetSysColor(COLOR_GRAYTEXT));
}

void Button::mouseDown(int, int, int) {
    invalidate();
}

void Button::mouseUp(int, int, int) {
    invalidate();
}

void Button::click() {
    if (!isEffectivelyEnabled()) return;
    if (onClick) onClick(this);
    // Tested after onClick, so a handler can change modalResult or end the loop itself; in the
    // latter case its result stands.
    if (modalResult != mrNone && form && form->inModalLoop) form->endModal(modalResult);
}

}  // namespace vcl
