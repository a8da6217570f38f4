// The caption bar of borderless windows: close, maximise and minimise
// controls with hover colours, dragging and double clicks on the title strip.
// UI thread only.
#pragma once

#include <windows.h>

#include <functional>

namespace vcl {
struct Ctl;
struct Form;
}  // namespace vcl

namespace app {

constexpr COLORREF kCloseHoverColor = RGB(232, 17, 35);
constexpr COLORREF kCaptionButtonHoverColor = 0xCCCCCC;

// Wires the caption bar of a borderless form; any control may be null and is
// skipped. A close click calls onClose when set, else closes the form. The
// form's resize hook is wrapped to keep the maximise glyph current.
void setupCaptionButtons(vcl::Form* form, vcl::Ctl* titleBar, vcl::Ctl* closeButton, vcl::Ctl* maximizeButton,
                         vcl::Ctl* minimizeButton, std::function<void()> onClose);

// The maximise button shows "2" (restore) while the form is maximised, else
// "1", in the symbol font its stream gives it. Nothing without a button.
void updateMaximizeGlyph(vcl::Form* form, vcl::Ctl* maximizeButton);

// Colours the control while the pointer is over it and puts its own colours
// back when the pointer leaves; replaces its enter and leave handlers.
void setHoverColors(vcl::Ctl* ctl, COLORREF hoverColor, COLORREF hoverTextColor);

}  // namespace app
