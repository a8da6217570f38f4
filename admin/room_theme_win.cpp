/*
 * Repaints the room window, and the dialogs it owns, when the room's look changes. applyRoomTheme
 * reads the look over the stored palette, stores it, then colours the room form from fixed lists
 * of control names, from the dialog palette table and through paintBarsAndTabs. It ends by walking
 * the thread's windows, where applyThemeToOwnedWindow hands each owned form to applyManageTheme.
 * The palette must be captured from the unpainted form first, and the painting after storeLook
 * takes its colours from it.
 */
#include "admin/room_theme_win.h"

#include <cstring>

#include "admin/room_theme.h"
#include "core/json.h"
#include "forms/base/form.h"
#include "forms/base/native.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/grad_panel.h"
#include "forms/controls/tab_set.h"
#include "forms/controls/vlist.h"
#include "room/chat_view.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr int kOwnerSteps = 16;
constexpr char kManageForm[] = "TFRMMANAGE";

// Controls of the room form painted in one palette colour by the look.
constexpr const char* kBackgroundControls[] = {"pnlMain"};
constexpr const char* kFrameControls[] = {"pnlTT", "pnlTR", "pnlTL", "pnlTB", "pnlRSZ", "TBMin", "TBMax", "TBClose"};
constexpr const char* kLineControls[] = {"PU1",     "PU2",     "PU3",     "PU4",     "pnlTPC",  "PT1",
                                         "PT2",     "PT3",     "PT4",     "PT5",     "TLine1",  "TLine3",
                                         "TLine4",  "TLine6",  "TLine8",  "TLine12", "TLine13", "TLine14",
                                         "TLine20", "TLine18", "pMnu1",   "pnlMnu2", "pnlMnu3", "pnlTLine100"};
constexpr const char* kBarPanels[] = {"barMMenu", "txtBar", "xpnl1", "AudioBar"};
constexpr const char* kTextButtons[] = {"btnRoomName", "btnCount", "btnStatus", "lblTitle"};

void setFontColour(vcl::Ctl& control, COLORREF colour) {
    // A control without its own font shows an inherited one, so that font is copied first; only
    // the colour then differs from what was shown.
    if (!control.ownFont) {
        control.font = control.effectiveFont();
        control.ownFont = true;
    }
    control.font.color = colour;
    if (auto* native = dynamic_cast<vcl::Native*>(&control)) native->applyFont();
}

void setGradient(vcl::GradPanel& panel, COLORREF c1, COLORREF c2, COLORREF c3, COLORREF c4) {
    panel.color1 = c1;
    panel.color2 = c2;
    panel.color3 = c3;
    panel.color4 = c4;
    panel.invalidate();
}

// The gradient panel's colour of each gradient property of the palette.
struct GradientProperty {
    const char* name;
    COLORREF vcl::GradPanel::*member;
};
constexpr GradientProperty kGradientProperties[] = {
    {"c1", &vcl::GradPanel::color1}, {"c2", &vcl::GradPanel::color2},         {"c3", &vcl::GradPanel::color3},
    {"c4", &vcl::GradPanel::color4}, {"cFrame", &vcl::GradPanel::colorFrame},
};

// One property of a palette row on the control; a property that does not fit
// the control's class changes nothing.
void applyProperty(vcl::Ctl& control, const char* property, COLORREF colour) {
    const auto is = [property](const char* name) { return std::strcmp(property, name) == 0; };
    if (is("color")) {
        control.color = colour;
        // Cleared together with the colour so that the parent's colour does not take its place.
        control.parentColor = false;
    } else if (is("fontColor")) {
        setFontColour(control, colour);
    } else if (auto* button = dynamic_cast<vcl::GlossyBtn*>(&control)) {
        if (is("colorDisabled")) button->colorDisabled = colour;
        // The shadow is derived here from the row's colour, up to 80 lighter per channel, while
        // "cShadow" sets the same field as given.
        if (is("fontShadow")) button->colorShadow = lightenColor(colour);
        if (is("cShadow")) button->colorShadow = colour;
    } else if (auto* panel = dynamic_cast<vcl::GradPanel*>(&control)) {
        for (const GradientProperty& gradient : kGradientProperties)
            if (is(gradient.name)) panel->*gradient.member = colour;
    }
    control.invalidate();
}

// The designed colours of the room form: its Color, AudioBar's second
// colour, PT1, btnStatus's text and pnlTT; a missing control leaves 0.
void captureDefaults(RoomWindow& room, RoomPalette& palette) {
    // Reads the live controls, so it must run before the first painting; later it would take
    // themed colours for the designed ones.
    palette.colours[kPaletteBackground] = room.color;
    if (auto* bar = room.findChildAs<vcl::GradPanel>("AudioBar")) palette.colours[kPaletteBars] = bar->color2;
    if (vcl::Ctl* line = room.findChild("PT1")) palette.colours[kPaletteLines] = line->color;
    if (auto* status = room.findChildAs<vcl::GlossyBtn>("btnStatus"))
        palette.colours[kPaletteText] = status->effectiveFont().color;
    if (vcl::Ctl* title = room.findChild("pnlTT")) palette.colours[kPaletteFrame] = title->color;
    palette.captured = true;
}

template <std::size_t N>
void colourControls(RoomWindow& room, const char* const (&names)[N], COLORREF colour) {
    for (const char* name : names) setNamedControlColor(room, name, colour);
}

// The quick bar's gradient and the conversation tabs from the bars, lines
// and text colours.
void paintBarsAndTabs(RoomWindow& room, const ColorRef (&c)[kPaletteColours], bool flat) {
    const COLORREF bars = c[kPaletteBars];
    const COLORREF light = lightenColor(bars);
    if (auto* quick = room.findChildAs<vcl::GradPanel>("QuickBar")) {
        quick->color1 = bars;
        // A flat look uses the same colour at both ends, which leaves no visible gradient.
        quick->color2 = flat ? bars : light;
        quick->invalidate();
    }
    if (vcl::TabSet* tabs = room.controls().PTab) {
        tabs->backgroundStartColor = bars;
        tabs->tabStartColor = bars;
        tabs->backgroundStopColor = flat ? bars : light;
        tabs->tabStopColor = flat ? bars : light;
        // The selected tab starts at the lightened bars colour in both looks; flat keeps it to the
        // end, a gradient runs on to the darkened one.
        tabs->selectedTabStartColor = light;
        tabs->selectedTabStopColor = flat ? light : darkenColor(bars);
        tabs->modifiedTabStartColor = bars;
        tabs->modifiedTabStopColor = c[kPaletteLines];
        tabs->tabBorderColor = c[kPaletteLines];
        tabs->tabCloseColor = lightenColor(c[kPaletteText]);
        tabs->invalidate();
    }
}

}  // namespace

void setNamedControlColor(RoomWindow& room, const std::string& name, COLORREF colour) {
    vcl::Ctl* control = room.findChild(name);
    if (!control) return;
    control->color = colour;
    control->parentColor = false;
    control->invalidate();
}

COLORREF namedControlColor(vcl::Ctl& form, const char* name) {
    vcl::Ctl* control = form.findChild(name);
    return control ? control->color : CLR_INVALID;
}

bool gradientRuns(vcl::Ctl& form, const char* name, COLORREF start, COLORREF stop) {
    const auto* panel = form.findChildAs<vcl::GradPanel>(name);
    // Only the first two of the panel's four colours are compared.
    return panel && panel->color1 == start && panel->color2 == stop;
}

void applyRoomTheme(RoomWindow& room, const JsonValue& roomObject) {
    RoomPalette& palette = room.palette();
    if (!palette.captured) captureDefaults(room, palette);
    // The stored palette is the base, so an object with neither theme nor colour keeps the last
    // colours applied, not the designed ones. Flatness is not carried over: an object without
    // settings gives a gradient.
    const RoomLook look = readRoomLook(roomObject, palette.colours);
    // Set before the early return because the text style is no part of the signature; a change of
    // it alone would otherwise be dropped.
    if (ChatView* chat = room.controls().chatView) chat->setClassicStyle(look.classicText);
    if (!storeLook(palette, look)) return;
    const ColorRef(&c)[kPaletteColours] = palette.colours;
    const COLORREF bars = c[kPaletteBars];

    room.menuHighlightColor = bars;
    if (vcl::VList* list = room.controls().userList) {
        // Both row tints start from the bars' hue and saturation and differ only in luminance, 190
        // against 230, so the hovered row is the paler.
        list->selectedColor = tintColor(bars, kSelectedRowLuminance);
        list->hoverColor = tintColor(bars, kHoverRowLuminance);
        list->invalidate();
    }
    room.color = c[kPaletteBackground];
    colourControls(room, kBackgroundControls, c[kPaletteBackground]);
    colourControls(room, kFrameControls, c[kPaletteFrame]);
    colourControls(room, kLineControls, c[kPaletteLines]);
    // A gradient runs from white into the bars colour; flat gives all four corners that colour.
    for (const char* name : kBarPanels)
        if (auto* panel = room.findChildAs<vcl::GradPanel>(name))
            setGradient(*panel, look.flat ? bars : kThemeWhite, bars, bars, bars);
    if (auto* menuBar = room.findChildAs<vcl::GradPanel>("MnuBar")) {
        const COLORREF background = c[kPaletteBackground];
        setGradient(*menuBar, background, background, background, background);
    }
    for (const char* name : kTextButtons)
        if (vcl::Ctl* control = room.findChild(name)) {
            setFontColour(*control, c[kPaletteText]);
            control->invalidate();
        }
    // The room form can have rows in the dialog table too. They are applied after the lists above,
    // so a row naming the same control and property wins.
    applyManageTheme(palette, room);
    paintBarsAndTabs(room, c, look.flat);
    // EnumThreadWindows returns only after the last callback, so the room's address stays valid
    // throughout. It visits just the top-level windows of this thread.
    EnumThreadWindows(GetCurrentThreadId(), applyThemeToOwnedWindow, reinterpret_cast<LPARAM>(&room));
    room.invalidate();
}

void applyManageTheme(const RoomPalette& palette, vcl::Form& form) {
    if (!palette.captured) return;
    form.menuHighlightColor = palette.colours[kPaletteBars];
    std::size_t count = 0;
    const DialogPaletteRow* rows = dialogPaletteTable(count);
    for (std::size_t i = 0; i < count; ++i) {
        // One table serves all the themed forms, so rows for other forms are passed over; where
        // two rows set the same property of a control, the later one stays.
        if (form.resourceName != rows[i].form) continue;
        if (vcl::Ctl* control = form.findChild(rows[i].control))
            applyProperty(*control, rows[i].property, rowColour(rows[i], palette));
    }
    if (form.resourceName == kManageForm) {
        // applyProperty has no case for a tab set's gradient, so these two are coloured here, by
        // the same white-unless-flat rule as whiteInGradient.
        const COLORREF stop = isFlatLook(palette) ? palette.colours[kPaletteBars] : kThemeWhite;
        for (const char* name : {"PTab", "BanTab"})
            if (auto* tabs = form.findChildAs<vcl::TabSet>(name)) {
                tabs->backgroundStopColor = stop;
                tabs->invalidate();
            }
    }
    form.invalidate();
}

BOOL CALLBACK applyThemeToOwnedWindow(HWND window, LPARAM roomWindow) {
    auto* room = reinterpret_cast<RoomWindow*>(roomWindow);
    // The room window itself is skipped; applyRoomTheme paints it directly.
    if (!room || window == room->hwnd) return TRUE;
    HWND owner = GetWindow(window, GW_OWNER);
    // A dialog owned by another dialog reaches the room in two steps: first its owner dialog, then
    // the room.
    for (int step = 0; owner && step < kOwnerSteps; ++step) {
        if (owner == room->hwnd) {
            // A window without a vcl form behind it gives null and is left as it is.
            if (vcl::Form* form = vcl::Form::fromHwnd(window)) applyManageTheme(room->palette(), *form);
            break;
        }
        owner = GetWindow(owner, GW_OWNER);
    }
    return TRUE;
}

}  // namespace app
