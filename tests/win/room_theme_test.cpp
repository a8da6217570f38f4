// The room theme on the offline room window: the states' looks on the room
// form, the signature that keeps a look from repainting twice, the dialogs
// that take the palette when they open and while they are open, and the HLS
// arithmetic against the system's conversion.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "admin/room_theme.h"
#include "admin/room_theme_win.h"
#include "core/json.h"
#include "forms/base/form.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/grad_panel.h"
#include "forms/controls/tab_set.h"
#include "forms/controls/vlist.h"
#include "room/chat_view.h"
#include "room/room_window.h"
#include "tests/win/modal_driver.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::ModalDriver;

// Both states carry the same five colours, in the order background, bars, lines, text, frame, and
// differ only in the flat flag, so any difference between two looks in these tests comes from that
// flag.
constexpr char kFlatState[] =
    R"({"room":{"settings":{"desktopTheme":["#102030","#405060","#708090","#A0B0C0","#D0E0F0"],)"
    R"("desktopThemeFlat":true}}})";
constexpr char kGradientState[] =
    R"({"room":{"settings":{"desktopTheme":["#102030","#405060","#708090","#A0B0C0","#D0E0F0"],)"
    R"("desktopThemeFlat":false}}})";
// COLORREF keeps red in the lowest byte, so "#102030" reads backwards as 0x302010. The same turn
// applies to every colour constant compared below.
constexpr COLORREF kBackground = 0x302010;
constexpr COLORREF kBars = 0x605040;
constexpr COLORREF kLines = 0x908070;
constexpr COLORREF kText = 0xC0B0A0;
constexpr COLORREF kFrame = 0xF0E0D0;

// Uses EXPECT rather than ASSERT because a gtest ASSERT can only return from a void function. On a
// bad text the test is marked failed, with the text printed, and goes on with whatever the value
// holds.
app::JsonValue parsed(const std::string& text) {
    app::JsonValue value;
    EXPECT_TRUE(app::parseJson(text, value)) << text;
    return value;
}

class RoomThemeTest : public wintest::RoomFixture {
protected:
    void SetUp() override {
        app::Session session;
        session.sessionId = "own-session";
        session.username = "Nour";
        session.roomKey = "us1002";
        buildRoom(session);
    }
    // One state reply through the session, as the poll applies it.
    void applyState(const char* body) { room->applyState(parsed(body), false); }
    // A missing control is reported by name and answered with CLR_INVALID, so the calling test
    // fails and carries on instead of reading through a null pointer.
    COLORREF colour(const char* name) {
        vcl::Ctl* control = room->findChild(name);
        EXPECT_NE(control, nullptr) << name;
        return control ? control->color : CLR_INVALID;
    }
    // Returns a reference, so a missing panel needs a real object to stand in for it. The
    // fixture's own member serves, since a local one would be gone on return.
    vcl::GradPanel& gradient(const char* name) {
        auto* panel = room->findChildAs<vcl::GradPanel>(name);
        EXPECT_NE(panel, nullptr) << name;
        return panel ? *panel : missingPanel_;
    }
    vcl::GlossyBtn& button(const char* name) {
        auto* glossy = room->findChildAs<vcl::GlossyBtn>(name);
        EXPECT_NE(glossy, nullptr) << name;
        return glossy ? *glossy : missingButton_;
    }
    // Member order matters: the directory must exist before data_ takes its path, and members are
    // destroyed in reverse, so the variable goes before the directory it names. Both are in place
    // before SetUp builds the room.
    wintest::ScratchDir dir_{L"zuna-room-theme"};
    wintest::EnvVar data_{L"ZUNA_DATA_DIR", dir_.path()};

private:
    vcl::GradPanel missingPanel_;
    vcl::GlossyBtn missingButton_;
};

TEST_F(RoomThemeTest, AFlatLookPaintsTheRoomForm) {
    applyState(kFlatState);
    EXPECT_EQ(room->color, kBackground);
    EXPECT_EQ(colour("pnlMain"), kBackground);
    for (const char* name : {"pnlTT", "pnlTR", "pnlTL", "pnlTB", "pnlRSZ", "TBClose"})
        EXPECT_EQ(colour(name), kFrame) << name;
    for (const char* name : {"TLine1", "PT1", "PT5", "PU4", "TLine18", "pnlMnu3", "pnlTLine100"})
        EXPECT_EQ(colour(name), kLines) << name;
    for (const char* name : {"barMMenu", "txtBar", "xpnl1", "AudioBar"}) {
        // A flat bar is still a gradient panel; it looks flat because its first and last stops are
        // the same colour.
        const vcl::GradPanel& bar = gradient(name);
        EXPECT_EQ(bar.color1, kBars) << name;
        EXPECT_EQ(bar.color4, kBars) << name;
    }
    EXPECT_EQ(gradient("MnuBar").color1, kBackground);
    EXPECT_EQ(gradient("QuickBar").color2, kBars);
    EXPECT_EQ(button("btnRoomName").font.color, kText);
    EXPECT_EQ(button("mnuFile").font.color, kText);
    EXPECT_EQ(room->menuHighlightColor, kBars);
    // List rows keep the hue and saturation of the bars and only swap the luminance, which is what
    // tintColor does according to the HLS test at the end.
    EXPECT_EQ(room->controls().userList->selectedColor, app::tintColor(kBars, app::kSelectedRowLuminance));
    EXPECT_EQ(room->controls().userList->hoverColor, app::tintColor(kBars, app::kHoverRowLuminance));
    const vcl::TabSet* tabs = room->controls().PTab;
    EXPECT_EQ(tabs->tabStopColor, kBars);
    EXPECT_EQ(tabs->selectedTabStopColor, app::lightenColor(kBars));
}

TEST_F(RoomThemeTest, AGradientLookFadesFromWhiteAndLightensTheTabs) {
    applyState(kGradientState);
    EXPECT_EQ(gradient("barMMenu").color1, 0xFFFFFFu);
    EXPECT_EQ(gradient("barMMenu").color2, kBars);
    // Lightening adds 0x50 to each channel and darkening takes 0x40 away. The bars 0x605040 thus
    // give 0xB0A090 for the light end and 0x201000 for the dark one.
    EXPECT_EQ(gradient("QuickBar").color1, kBars);
    EXPECT_EQ(gradient("QuickBar").color2, 0xB0A090u);
    const vcl::TabSet* tabs = room->controls().PTab;
    EXPECT_EQ(tabs->selectedTabStartColor, 0xB0A090u);
    EXPECT_EQ(tabs->selectedTabStopColor, 0x201000u);
    EXPECT_EQ(tabs->backgroundStopColor, 0xB0A090u);
    EXPECT_EQ(tabs->tabBorderColor, kLines);
    EXPECT_EQ(tabs->tabCloseColor, app::lightenColor(kText));
    // The talk button's shadow ends as the lightened text, the quick bar's as the bars.
    EXPECT_EQ(button("btnTalk").colorShadow, app::lightenColor(kText));
    EXPECT_EQ(button("btnQ1").colorShadow, kBars);
    EXPECT_EQ(button("btnTitle").colorDisabled, kText);
}

TEST_F(RoomThemeTest, TheManageFixturesLookOnTheRoomForm) {
    // This is a printf format: the single %s takes the word true or false, so both looks share
    // every other setting.
    const char* fixture =
        R"({"room":{"settings":{"desktopTheme":["#112233","#445566","#778899","#AABBCC","#DDEEFF"],)"
        R"("desktopThemeFlat":%s,"desktopTextStyle":"classic"}}})";
    char flat[256];
    std::snprintf(flat, sizeof flat, fixture, "true");
    applyState(flat);
    EXPECT_EQ(button("btnMute").font.color, 0xCCBBAAu);
    // Lightening stops at 0xFF in each channel. From the text 0xCCBBAA, AA + 50 gives FA, while BB
    // + 50 and CC + 50 would pass the byte and become FF, hence 0xFFFFFA.
    EXPECT_EQ(button("btnMute").colorShadow, 0xFFFFFAu);
    EXPECT_EQ(button("btnUserName").colorDisabled, 0xCCBBAAu);
    const vcl::TabSet* tabs = room->controls().PTab;
    EXPECT_EQ(tabs->tabStartColor, 0x665544u);
    EXPECT_EQ(tabs->tabStopColor, 0x665544u);
    EXPECT_EQ(tabs->selectedTabStartColor, 0xB6A594u);
    EXPECT_TRUE(room->controls().chatView->classic);
    char gradientLook[256];
    std::snprintf(gradientLook, sizeof gradientLook, fixture, "false");
    applyState(gradientLook);
    // The second state recolours the same controls, so the tabs pointer taken before it is still
    // the one to read. The bars 0x665544 lighten to 0xB6A594 and darken to 0x261504.
    EXPECT_EQ(gradient("QuickBar").color1, 0x665544u);
    EXPECT_EQ(gradient("QuickBar").color2, 0xB6A594u);
    EXPECT_EQ(tabs->selectedTabStartColor, 0xB6A594u);
    EXPECT_EQ(tabs->selectedTabStopColor, 0x261504u);
    for (const char* name : {"pnlTT", "pnlTR", "pnlTL", "pnlTB"}) EXPECT_EQ(colour(name), 0xFFEEDDu) << name;
}

TEST_F(RoomThemeTest, WithoutAFullThemeOnlyTheRoomColourFramesTheRoom) {
    // The designed colours are read before any state arrives, so the later comparison proves that
    // nothing painted over them.
    const COLORREF designedBars = gradient("AudioBar").color2;
    const COLORREF designedLines = colour("PT1");
    // Four colours instead of five do not make a theme. Only the room's own colour is used, and
    // only for the frame: "#123456" becomes 0x563412.
    applyState(R"({"room":{"color":"#123456","settings":{"desktopTheme":["#111111","#222222","#333333","#444444"]}}})");
    EXPECT_EQ(colour("pnlTT"), 0x563412u);
    EXPECT_EQ(gradient("AudioBar").color2, designedBars);
    EXPECT_EQ(colour("PT1"), designedLines);
}

TEST_F(RoomThemeTest, TheSameLookPaintsOnceAndFlatnessAloneRepaints) {
    applyState(kGradientState);
    // A mark set behind the theme's back. A repaint would replace it with the background, so its
    // survival shows that the second, equal state was skipped.
    room->findChild("pnlMain")->color = 0x123456;
    applyState(kGradientState);
    EXPECT_EQ(colour("pnlMain"), 0x123456u) << "an unchanged look repaints nothing";
    // The palette is unchanged here and only the flat flag turns, so the signature has to include
    // the flag or this state would be skipped too.
    applyState(kFlatState);
    EXPECT_EQ(colour("pnlMain"), kBackground);
    EXPECT_EQ(gradient("AudioBar").color1, kBars);
}

TEST_F(RoomThemeTest, DialogsTakeThePaletteOnceTheRoomHasALook) {
    COLORREF designed = CLR_INVALID;
    {
        // The dialog is modal, so its colours are read from inside the driver's callback, and
        // endModal is what lets openSettingsDialog return.
        ModalDriver driver("TFRMSETTINGS", [&designed](vcl::Form& dialog) {
            designed = dialog.findChild("pnlTT")->color;
            dialog.endModal(0);
        });
        room->openSettingsDialog();
    }
    // Guards the second half: if the designed frame already had the theme's colour, finding that
    // colour later would prove nothing.
    EXPECT_NE(designed, kFrame);
    applyState(kGradientState);
    {
        ModalDriver driver("TFRMSETTINGS", [](vcl::Form& dialog) {
            EXPECT_EQ(dialog.findChild("pnlTT")->color, kFrame);
            EXPECT_EQ(dialog.findChild("TLine1")->color, kLines);
            auto* bar = dialog.findChildAs<vcl::GradPanel>("btnbar");
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->color1, 0xFFFFFFu);
            EXPECT_EQ(bar->color2, kBars);
            EXPECT_EQ(dialog.menuHighlightColor, kBars);
            dialog.endModal(0);
        });
        room->openSettingsDialog();
    }
}

TEST_F(RoomThemeTest, AnOpenDialogFollowsANewLook) {
    applyState(kGradientState);
    {
        ModalDriver driver("TFRMSETTINGS", [this](vcl::Form& dialog) {
            // The state arrives while the dialog is open, and the expectations follow at once, so
            // the dialog must be repainted within applyState. "#000004" is pure blue and lands in
            // the high byte as 0x040000.
            applyState(R"({"room":{"settings":{"desktopTheme":["#000000","#000001","#000002","#000003","#000004"]}}})");
            EXPECT_EQ(dialog.findChild("pnlTT")->color, 0x040000u);
            EXPECT_EQ(dialog.findChild("TLine1")->color, 0x020000u);
            dialog.endModal(0);
        });
        room->openSettingsDialog();
    }
}

TEST(RoomThemeHls, TheConversionIsTheSystems) {
    int differences = 0;
    // The steps 15 and 17 both divide 255, so each channel is tried at 0 and at 255. That makes 18
    // * 16 * 18 = 5184 colours, few enough to run every time.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 15) {
                const COLORREF colour = RGB(r, g, b);
                WORD hue = 0, luminance = 0, saturation = 0;
                ColorRGBToHLS(colour, &hue, &luminance, &saturation);
                const app::Hls ours = app::rgbToHls(colour);
                differences += ours.hue != hue || ours.luminance != luminance || ours.saturation != saturation;
                // Tints 0 and 240 are the two ends of the system's luminance range, where the
                // result is black or white; the row constants are the values the user list really
                // uses.
                for (int tint : {0, 60, app::kSelectedRowLuminance, app::kHoverRowLuminance, 240})
                    differences += app::tintColor(colour, tint) != ColorHLSToRGB(hue, static_cast<WORD>(tint), saturation);
                // Stops at the first colour that differs, since a wrong formula would otherwise
                // report thousands of failures. The hex value printed is a COLORREF, blue first.
                if (differences > 0) {
                    ADD_FAILURE() << "differs at " << std::hex << colour;
                    return;
                }
            }
}

}  // namespace
