/*
 * Gives a borderless form working caption controls by installing handlers on ordinary controls.
 * Clicks and title double clicks change the window state, and the resize hook refreshes the
 * maximise glyph however the size changed. The handlers keep plain pointers to the form and the
 * maximise button, so both must outlive the controls and hooks that use them.
 */
#include "forms/controls/caption_bar.h"

#include <memory>
#include <utility>

#include "forms/base/form.h"

namespace app {
namespace {

constexpr wchar_t kMaximizeGlyph[] = L"1";
constexpr wchar_t kRestoreGlyph[] = L"2";

// Reads the state from the window itself rather than a flag, so it stays right when something else
// maximised or restored the form.
void toggleMaximized(vcl::Form* form, vcl::Ctl* maximizeButton) {
    if (!form->hwnd) return;
    ShowWindow(form->hwnd, IsZoomed(form->hwnd) ? SW_RESTORE : SW_MAXIMIZE);
    updateMaximizeGlyph(form, maximizeButton);
}

}  // namespace

void setHoverColors(vcl::Ctl* ctl, COLORREF hoverColor, COLORREF hoverTextColor) {
    if (!ctl) return;
    // The colour and the font colour from before the pointer came.
    auto saved =
        std::make_shared<std::pair<COLORREF, COLORREF>>(ctl->effectiveColor(), ctl->effectiveFont().color);
    ctl->onMouseEnter = [saved, hoverColor, hoverTextColor](vcl::Ctl* c) {
        *saved = {c->effectiveColor(), c->effectiveFont().color};
        // An inherited font is first copied into the control, so that the new text colour applies
        // to this control with the other font settings unchanged.
        if (!c->ownFont) {
            c->font = c->effectiveFont();
            c->ownFont = true;
        }
        c->color = hoverColor;
        c->parentColor = false;
        c->font.color = hoverTextColor;
        c->invalidate();
    };
    ctl->onMouseLeave = [saved](vcl::Ctl* c) {
        c->color = saved->first;
        c->parentColor = false;
        c->font.color = saved->second;
        c->invalidate();
    };
}

void updateMaximizeGlyph(vcl::Form* form, vcl::Ctl* maximizeButton) {
    if (!maximizeButton) return;
    // A missing form or window counts as not maximised and gives the "1" glyph.
    const bool zoomed = form && form->hwnd && IsZoomed(form->hwnd);
    maximizeButton->setCaption(zoomed ? kRestoreGlyph : kMaximizeGlyph);
    maximizeButton->invalidate();
}

void setupCaptionButtons(vcl::Form* form, vcl::Ctl* titleBar, vcl::Ctl* closeButton, vcl::Ctl* maximizeButton,
                         vcl::Ctl* minimizeButton, std::function<void()> onClose) {
    if (!form) return;
    setHoverColors(closeButton, kCloseHoverColor, RGB(255, 255, 255));
    setHoverColors(maximizeButton, kCaptionButtonHoverColor, RGB(0, 0, 0));
    setHoverColors(minimizeButton, kCaptionButtonHoverColor, RGB(0, 0, 0));
    if (closeButton) {
        closeButton->onClick = [form, onClose = std::move(onClose)](vcl::Ctl*) {
            if (onClose)
                onClose();
            else
                form->close();
        };
    }
    if (minimizeButton) {
        minimizeButton->onClick = [form](vcl::Ctl*) {
            if (form->hwnd) ShowWindow(form->hwnd, SW_MINIMIZE);
        };
    }
    if (maximizeButton)
        maximizeButton->onClick = [form, maximizeButton](vcl::Ctl*) {
            toggleMaximized(form, maximizeButton);
        };
    if (titleBar) {
        // Other mouse buttons do not start a drag.
        titleBar->onMouseDown = [form](vcl::Ctl*, int, int, int button) {
            if (button == 0) form->startDrag();
        };
        titleBar->onDblClick = [form, maximizeButton](vcl::Ctl*) { toggleMaximized(form, maximizeButton); };
    }
    // The earlier hook is moved out before onResize is overwritten and is called after the glyph
    // update, so existing resize handling goes on working.
    vcl::ResizeHook previous = std::move(form->onResize);
    form->onResize = [form, maximizeButton, previous = std::move(previous)](int width, int height) {
        updateMaximizeGlyph(form, maximizeButton);
        if (previous) previous(width, height);
    };
}

}  // namespace app
