// What the login window lays over its body or does to its frame: the
// first-run language panel, the error overlay with its sound and shake, and
// the fade-in.
#include "lobby/login.h"

#include <mmsystem.h>

#include "core/settings.h"
#include "forms/base/create_ctl.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/list_view.h"
#include "forms/controls/panel.h"
#include "forms/lang/translate.h"
#include "forms/pack/pack.h"

namespace app {
namespace {

// Covers the window body with the language panel or the error overlay, uncovers it again, and
// drives the window's opacity during the fade-in. Closing either cover shows the three bars
// directly and leaves the input rows to layoutLoginMode(). The overlay is built once from the
// form's own controls, then hidden and reused for later errors. beginFade() has to come before
// stepFade(), because it sets the layered style that the opacity steps rely on.
constexpr int kStartAlpha = 15;
constexpr COLORREF kOverlayTitleColor = RGB(193, 0, 0);

// Names of the controls that the window body hides behind the language panel
// and the error overlay.
constexpr const char* kBodyParts[] = {"Panel1",   "Panel3",  "btnbar",  "pnl1",    "pnlPass",
                                      "pnlPass2", "lblname", "lblpass", "lblpass2"};
// The parts of the body that closing a panel over it shows again; the
// rows follow the mode.
constexpr const char* kBodyBars[] = {"Panel1", "Panel3", "btnbar"};

void setLayeredAlpha(HWND window, int alpha) {
    if (!window) return;
    // The style has to be set first, since SetLayeredWindowAttributes fails on a window without
    // it; the OR keeps the other style bits.
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
}

void playErrorSound() {
    std::uint32_t size = 0;
    // PlaySoundW returns at once and reads this memory while playing, so the pack entry must stay
    // loaded until the sound ends. SND_NODEFAULT keeps it silent if the data cannot be played.
    const std::uint8_t* sound = findPackEntry("W:ERROR", &size);
    if (sound && size)
        PlaySoundW(reinterpret_cast<LPCWSTR>(sound), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

}  // namespace

void LoginWindow::hideBody() {
    for (const char* name : kBodyParts) setVisibleNamed(name, false);
}

void LoginWindow::beginFade() {
    alpha_ = kStartAlpha;
    setLayeredAlpha(hwnd, alpha_);
}

void LoginWindow::stepFade() {
    alpha_ = nextFadeAlpha(alpha_);
    SetLayeredWindowAttributes(hwnd, 0, static_cast<BYTE>(alpha_), LWA_ALPHA);
    // Below 255 the timer stays on for the next step. At 255 it is stopped and the layered style
    // removed, leaving an ordinary opaque window.
    if (alpha_ < 255) return;
    killTimer(kLoginFadeTimer);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE,
                      GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    // Windows needs a repaint after the layered style is removed for the content to show properly.
    repaintNow();
}

void LoginWindow::showLanguagePanel() {
    languagePanelShown_ = true;
    showAvatarList(false);
    if (accountList_) accountList_->setVisible(false);
    layoutLoginMode();
    if (vcl::Ctl* panel = findChild("PLNG")) {
        // Leaves 8 pixels free at the right and the bottom: a 400 by 500 window gives 385 by 402,
        // ending at 392 and 492.
        panel->setBounds(7, 90, width - 15, height - 98);
        panel->setVisible(true);
        panel->bringToFront();
    }
    relayout();
    invalidate();
}

void LoginWindow::closeLanguagePanel() {
    languagePanelShown_ = false;
    setVisibleNamed("PLNG", false);
    for (const char* name : kBodyBars) setVisibleNamed(name, true);
    layoutLoginMode();
}

// The overlay panel, made on first use from the form's own error parts.
vcl::Ctl* LoginWindow::makeOverlay() {
    // The parts can be moved out of the form only once, so later errors get the same panel back.
    if (overlay_) return overlay_;
    vcl::Panel* panel = vcl::createPanel(this, 7, 90, width - 15, height - 97);
    panel->name = "loginErrorOverlay";
    panel->color = color;
    panel->parentColor = false;
    panel->bevelOuter = 0;
    panel->showCaption = false;
    for (const char* name : {"Image1", "btnOk", "lblError", "lblError2"}) {
        vcl::Ctl* part = findChild(name);
        if (!part || !part->parent) continue;
        // removeChild() hands over ownership and addChild() takes it, so the control lives on
        // under its new parent and pointers to it stay valid. A part the form lacks is skipped.
        std::unique_ptr<vcl::Ctl> owned = part->parent->removeChild(part);
        panel->addChild(std::move(owned));
    }
    // Bound after the move, because the search runs inside the panel.
    if (vcl::Ctl* ok = panel->findChild("btnOk")) ok->onClick = [this](vcl::Ctl*) { closeLoginOverlay(); };
    overlay_ = panel;
    return panel;
}

void LoginWindow::placeOverlayParts(const std::wstring& text) {
    vcl::Ctl* overlay = overlay_;
    // The picture fills the overlay, so the overlay's bounds must be final before this method
    // runs. Each part is looked up by name and left out if absent.
    if (auto* back = dynamic_cast<vcl::Image*>(overlay->findChild("Image1"))) {
        back->stretch = true;
        back->setBounds(0, 0, overlay->width, overlay->height);
        back->setVisible(true);
    }
    if (auto* title = dynamic_cast<vcl::Label*>(overlay->findChild("lblError"))) {
        title->transparent = true;
        title->autoSize = true;
        // Copies the font in effect and makes it the label's own before colouring it, so the title
        // differs from its inherited font in colour only.
        title->font = title->effectiveFont();
        title->ownFont = true;
        title->font.color = kOverlayTitleColor;
        title->setBounds(10, 10, -1, -1);
        title->setCaption(resourceString("UnitLogin_rsLError"));
        title->applyAutoSize();
        title->setVisible(true);
    }
    if (auto* message = dynamic_cast<vcl::Label*>(overlay->findChild("lblError2"))) {
        message->transparent = true;
        message->autoSize = true;
        message->setBounds(15, 40, -1, -1);
        message->setCaption(text);
        // Sized after the caption is set, because the size depends on the text.
        message->applyAutoSize();
        message->setVisible(true);
    }
    if (vcl::Ctl* ok = overlay->findChild("btnOk")) {
        ok->setCaption(resourceString("UnitLogin_rsLOK"));
        // Lines up with the login button, or sits at 260 without one; with an overlay 403 high its
        // top is 370.
        ok->setBounds(btnLogin_ ? btnLogin_->left : 260, overlay->height - 33, -1, -1);
        ok->setVisible(true);
        ok->setEnabled(true);
    }
}

void LoginWindow::showLoginErrorOverlay(const std::wstring& text) {
    showAvatarList(false);
    if (accountList_) accountList_->setVisible(false);
    relayoutLogin();
    vcl::Ctl* overlay = makeOverlay();
    // Set at every showing, since a reused overlay still has the bounds of the window size it was
    // last shown at.
    overlay->setBounds(7, 90, width - 15, height - 97);
    overlay->bringToFront();
    hideBody();
    placeOverlayParts(text);
    overlay->setVisible(true);
    overlay->alignChildren();
    relayout();
    syncNatives();
    // The edits were just hidden, so the focus goes to the form's window instead of staying in one
    // of them.
    if (hwnd) SetFocus(hwnd);
    invalidate();
    // The sound setting governs the sound alone; the shake follows either way. As the sound plays
    // asynchronously, the two overlap.
    if (g_settings.soundAlerts && !g_loginTestHook) playErrorSound();
    shakeWindow(*this);
}

void LoginWindow::closeLoginOverlay() {
    if (overlay_) overlay_->setVisible(false);
    for (const char* name : kBodyBars) setVisibleNamed(name, true);
    layoutLoginMode();
    // Comes after the layout, so the name row is visible again when it takes the focus.
    focusInput(LoginInput::Name);
    invalidate();
}

bool LoginWindow::isLoginOverlayShown() const {
    return overlay_ && overlay_->visible;
}

void shakeWindow(vcl::Form& form) {
    if (!form.hwnd) return;
    RECT rect = {};
    GetWindowRect(form.hwnd, &rect);
    std::uint32_t seed = GetTickCount();
    constexpr UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    // Each step starts from the saved left edge, not from the last position, so the moves do not
    // add up and the window cannot drift. The loop blocks the UI thread until it is done.
    for (int i = 0; i < 1000; ++i)
        SetWindowPos(form.hwnd, nullptr, shakeLeft(seed, rect.left), rect.top, 0, 0, flags);
    // The last shaken position may be off the start, so the saved corner is restored exactly.
    SetWindowPos(form.hwnd, nullptr, rect.left, rect.top, 0, 0, flags);
}

}  // namespace app
