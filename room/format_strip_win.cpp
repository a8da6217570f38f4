// The message-format strip: bold, italic and underline toggles, the text
// colour and the point size of the user's own lines, on the gradient strip
// xpnl1 inside the popup panel Panel6.
#include <windows.h>

#include <commdlg.h>

#include <algorithm>

#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/panel.h"
#include "profile/profile_windows.h"
#include "room/dialog_rules.h"
#include "room/format_strip.h"
#include "room/room_window.h"

namespace app {
namespace {

// Both names are looked up at run time, so a form without these controls leaves the panel and
// strip actions without effect.
constexpr char kFontPanel[] = "Panel6";
constexpr char kFormatStrip[] = "xpnl1";
constexpr int kPanelChildMargin = 2;

// The colour dialog's custom colours, kept for the life of the process.
COLORREF g_customColours[16] = {};
}  // namespace

// A null root or size binds nothing, and a missing button is skipped while the others are still
// bound. The pointer is kept by the click handlers, so the integer must outlive the buttons.
void bindFontSizeButtons(vcl::Ctl* root, int* size, Task onChanged) {
    if (!root || !size) return;
    const std::pair<const char*, int> buttons[] = {
        {"btnFS3", -kFontSizeStep}, {"btnFS2", 0}, {"btnFS1", kFontSizeStep}};
    for (const auto& [name, step] : buttons) {
        auto* button = root->findChildAs<vcl::GlossyBtn>(name);
        if (!button) continue;
        // Each handler holds its own copy of onChanged and of its step; the new size is written
        // first, so the callback already sees it.
        button->onClick = [size, step = step, onChanged](vcl::Ctl*) {
            *size = steppedFontSize(*size, step);
            if (onChanged) onChanged();
        };
    }
}

// The member pointer lets one method serve all three flags. A click flips the setting and copies
// it to the button, so the pressed look follows the stored value.
void RoomWindow::bindStyleToggle(const std::string& buttonName, bool Settings::*setting) {
    auto* button = findChildAs<vcl::GlossyBtn>(buttonName);
    if (!button) return;
    button->down = g_settings.*setting;
    button->onClick = [this, button, setting](vcl::Ctl*) {
        g_settings.*setting = !(g_settings.*setting);
        button->down = g_settings.*setting;
        button->invalidate();
        applyChatFont();
        saveSettings();
    };
}

void RoomWindow::bindFormatStrip() {
    vcl::Ctl* panel = findChild(kFontPanel);
    const std::function<void(vcl::Ctl*)> previousPress = onMouseDown;
    // The earlier handler is wrapped, not replaced, and runs first. Each further call of this
    // method would add another layer around it.
    onMouseDown = [previousPress, panel](vcl::Ctl* pressed) {
        if (previousPress) previousPress(pressed);
        if (panel && panel->visible && !panel->contains(pressed)) panel->setVisible(false);
    };
    const vcl::FormKeyHook previousKeys = onKeyDown;
    // Escape is consumed while the panel is open, so the earlier hook does not see that key press;
    // other keys still reach it.
    onKeyDown = [previousKeys, panel](int key) {
        if (key == VK_ESCAPE && panel && panel->visible) {
            panel->setVisible(false);
            return true;
        }
        return previousKeys ? previousKeys(key) : false;
    };
    bindStyleToggle("btnBold", &Settings::msgBold);
    bindStyleToggle("btnItalic", &Settings::msgItalic);
    bindStyleToggle("btnUnderLine", &Settings::msgUnderline);
    bindFontSizeButtons(this, &g_settings.chatFontSize, [this] {
        applyChatFont();
        saveSettings();
    });
    if (vcl::Ctl* toggle = findChild("btn2")) {
        toggle->onClick = [this](vcl::Ctl*) {
            vcl::Ctl* strip = findChild(kFormatStrip);
            if (!strip) return;
            strip->setVisible(!strip->visible);
            strip->bringToFront();
        };
    }
    if (vcl::Ctl* colour = findChild("btnxFColor"))
        colour->onClick = [this](vcl::Ctl*) { pickMessageColour(); };
}

void RoomWindow::pickMessageColour() {
    if (closed_) return;
    CHOOSECOLORW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = hwnd;
    // A negative setting means no colour has been stored, and the dialog then starts at black.
    // Otherwise the value is a COLORREF, for example 255 for pure red.
    dialog.rgbResult = g_settings.msgColor < 0 ? 0 : static_cast<COLORREF>(g_settings.msgColor);
    dialog.lpCustColors = g_customColours;
    dialog.Flags = CC_RGBINIT | CC_FULLOPEN;
    ++modalDepth_;
    const bool chosen = ChooseColorW(&dialog) != FALSE;
    // The dialog runs its own message loop, so the room can change while it is open. endModal
    // stands first in the condition to balance the increment after a cancel too.
    if (endModal() || !chosen) return;
    g_settings.msgColor = static_cast<int>(dialog.rgbResult);
    applyChatFont();
    saveSettings();
}

void RoomWindow::applyChatFont() {
    if (!controls_.txtMessage) return;
    setComposerFont(*controls_.txtMessage);
    layoutComposer();
}

void RoomWindow::toggleFontPanel() {
    auto* panel = findChildAs<vcl::Panel>(kFontPanel);
    if (!panel) return;
    if (panel->visible) {
        panel->setVisible(false);
        return;
    }
    int width = panel->width;
    int height = panel->height;
    // The panel grows until its furthest child fits: a child at left 100 with width 60 needs 162.
    // It never gets smaller here.
    for (const auto& child : panel->children) {
        width = std::max(width, child->left + child->width + kPanelChildMargin);
        height = std::max(height, child->top + child->height + kPanelChildMargin);
    }
    panel->showCaption = false;
    // In a client area 400 wide, a panel of width 162 at left 300 moves to 238. One wider than the
    // client area is put at 0 and runs over the right edge.
    const int left = std::max(0, std::min(panel->left, clientWidth - width));
    const int top = std::max(0, std::min(panel->top, clientHeight - height));
    panel->setBounds(left, top, width, height);
    panel->setVisible(true);
    panel->bringToFront();
    // The btn2 button can have hidden the strip, which would leave the panel open without it.
    if (vcl::Ctl* strip = panel->findChild(kFormatStrip)) strip->setVisible(true);
}

}  // namespace app
