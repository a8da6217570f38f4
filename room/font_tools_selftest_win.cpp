// --font-tools-selftest: the format strip's size and style buttons, the font
// panel, a profile editor's own size buttons and the settings round trip.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/program_win.h"
#include "core/selftest_log.h"
#include "core/selftest_run.h"
#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/controls/panel.h"
#include "room/format_strip.h"
#include "room/room_form_selftests.h"
#include "room/room_window.h"

namespace app {
namespace {

// Two lines of Arabic, so the round trip covers both a line break and characters outside ASCII.
constexpr wchar_t kTwoLineArabic[] =
    L"\u0633\u0637\u0631 \u0623\u0648\u0644\n\u0633\u0637\u0631 \u062b\u0627\u0646";
// The equals sign has to come back as part of the text.
constexpr wchar_t kLiteralField[] = L"literal=field";

// Runs the named control's click; a missing control or click is a failure.
bool clickNamed(vcl::Ctl& root, const char* name, SelfTestLog& log) {
    vcl::Ctl* control = root.findChild(name);
    if (control && control->onClick) {
        control->onClick(control);
        return true;
    }
    // The control's name labels the failed check. Callers ignore the result and go on, so a
    // missing button usually fails the value check after it too.
    log.checkNoFlush(false, name);
    return false;
}

// True when the inner control lies wholly inside the outer one.
bool liesInside(const vcl::Ctl& inner, const vcl::Ctl& outer) {
    // Shared edges count as inside. The inner position is compared with the outer size, so the
    // answer has meaning only when the inner control is a direct child of the outer one.
    return inner.left >= 0 && inner.top >= 0 && inner.left + inner.width <= outer.width &&
           inner.top + inner.height <= outer.height;
}

void checkSizeButtons(RoomWindow& room, SelfTestLog& log) {
    // A reference to the live setting: writing it prepares a case, and reading it after a click
    // shows what the button did.
    int& size = g_settings.chatFontSize;
    size = 10;
    clickNamed(room, "btnFS3", log);
    log.checkNoFlush(size == 8, "smaller from 10 gives 8");
    clickNamed(room, "btnFS3", log);
    log.checkNoFlush(size == 8, "smaller at 8 stays 8");
    size = 28;
    clickNamed(room, "btnFS1", log);
    log.checkNoFlush(size == 30, "larger from 28 gives 30");
    clickNamed(room, "btnFS1", log);
    log.checkNoFlush(size == 30, "larger at 30 stays 30");
    clickNamed(room, "btnFS2", log);
    log.checkNoFlush(size == 10, "reset gives 10");
    // A negative font height is the character height in pixels: at 96 dots per inch, 10 * 96 / 72
    // = 13.3, cut to 13. It relies on the reset click just before.
    log.checkNoFlush(room.controls().txtMessage->font.height == -13,
                     "composer font height at 10 points is -13");
}

void checkStyleButtons(RoomWindow& room, SelfTestLog& log) {
    // Stays bound to the composer's own font, so each check sees the latest clicks. The first one
    // needs all three styles off at the start, which runFontToolsSelfTest arranges before it
    // builds the room.
    const vcl::Font& font = room.controls().txtMessage->font;
    clickNamed(room, "btnBold", log);
    clickNamed(room, "btnItalic", log);
    clickNamed(room, "btnUnderLine", log);
    log.checkNoFlush(font.bold && font.italic && font.underline, "bold, italic and underline all on");
    clickNamed(room, "btnBold", log);
    log.checkNoFlush(!font.bold && font.italic && font.underline, "bold again turns only bold off");
}

void checkFontPanel(RoomWindow& room, SelfTestLog& log) {
    auto* panel = room.findChildAs<vcl::Panel>("Panel6");
    vcl::Ctl* strip = room.findChild("xpnl1");
    if (!panel || !strip) {
        log.checkNoFlush(false, "Panel6 and xpnl1 exist");
        return;
    }
    // The steps build on each other: this toggle opens the panel, the second closes it, and the
    // third opens it again so that Escape has something to close.
    room.toggleFontPanel();
    log.checkNoFlush(panel->visible && strip->visible, "font panel and strip visible");
    log.checkNoFlush(!panel->showCaption, "font panel shows no caption");
    // The parent is compared first because liesInside takes the strip's position as relative to
    // the panel.
    log.checkNoFlush(strip->parent == panel && liesInside(*strip, *panel), "strip lies inside the panel");
    clickNamed(room, "btn2", log);
    log.checkNoFlush(!strip->visible, "btn2 hides the strip");
    clickNamed(room, "btn2", log);
    log.checkNoFlush(strip->visible, "btn2 shows the strip again");
    room.toggleFontPanel();
    log.checkNoFlush(!panel->visible, "second toggle hides the panel");
    room.toggleFontPanel();
    const bool handled = room.onKeyDown && room.onKeyDown(VK_ESCAPE);
    log.checkNoFlush(handled && !panel->visible, "Escape closes the open panel and is handled");
}

void checkProfileSizes(SelfTestLog& log) {
    vcl::Form profile;
    if (!profile.load("TFRMPROFILE", nullptr)) {
        log.checkNoFlush(false, "TFRMPROFILE loads");
        return;
    }
    int size = 10;
    int changes = 0;
    // Kept to show that the profile's size buttons leave the room's underline style alone.
    const bool underline = g_settings.msgUnderline;
    bindFontSizeButtons(&profile, &size, [&changes] { ++changes; });
    clickNamed(profile, "btnFS3", log);
    log.checkNoFlush(size == 8 && changes == 1, "profile smaller gives 8, one change");
    clickNamed(profile, "btnFS1", log);
    clickNamed(profile, "btnFS1", log);
    log.checkNoFlush(size == 12 && g_settings.msgUnderline == underline, "profile larger twice gives 12");
    clickNamed(profile, "btnFS2", log);
    // The size has gone 10, 8, 10, 12, 10, and each of the four clicks must have called the change
    // handler once.
    log.checkNoFlush(size == 10 && changes == 4, "profile reset gives 10, four changes");
    // Depends on the caller having loaded size 30 just before; a profile button bound to the
    // room's setting by mistake would have changed it.
    log.checkNoFlush(g_settings.chatFontSize == 30, "the room's size is untouched");
}

void checkSettingsRoundTrip(SelfTestLog& log) {
    g_settings.stJson = {kTwoLineArabic, kLiteralField};
    g_settings.emo = {326, 209};
    g_settings.lobbyFeaturedOnly = true;
    saveSettings();
    // Wiped after the save so that the checks below can pass only with values that loadSettings
    // brought back.
    g_settings.stJson.clear();
    g_settings.emo.clear();
    g_settings.lobbyFeaturedOnly = false;
    loadSettings();
    // Loading twice shows that a load replaces the lists: appending would leave four texts and
    // four emoticons instead of two each.
    loadSettings();
    log.checkNoFlush(g_settings.stJson == std::vector<std::wstring>{kTwoLineArabic, kLiteralField},
                     "saved texts survive a reload");
    log.checkNoFlush(g_settings.emo == std::vector<int>{326, 209}, "recent emoticons survive a reload");
    log.checkNoFlush(g_settings.lobbyFeaturedOnly, "featured-only survives a reload");
}

}  // namespace

int runFontToolsSelfTest(const std::wstring& outPath) {
    SelfTestRun run(outPath, SelfTestFrame().text().scratchData().keepSettings());
    if (!run.ready()) return 2;
    SelfTestLog& log = run.log();
    g_settings.msgBold = g_settings.msgItalic = g_settings.msgUnderline = false;
    {
        // The inner block destroys the room before the save and load checks change the global
        // settings.
        RoomWindow room;
        const bool built = room.build();
        log.checkNoFlush(built && room.controls().txtMessage, "room form builds with its composer");
        // The check functions use the composer without a null test, so they run only when it
        // exists.
        if (built && room.controls().txtMessage) {
            checkSizeButtons(room, log);
            checkStyleButtons(room, log);
            checkFontPanel(room, log);
        }
    }
    g_settings.chatFontSize = 30;
    saveSettings();
    // A different value in memory, so that 30 can come only from the load. As the largest size the
    // buttons allow, it also covers the top of the range.
    g_settings.chatFontSize = 10;
    loadSettings();
    log.checkNoFlush(g_settings.chatFontSize == 30, "size 30 saved and reloaded stays 30");
    checkProfileSizes(log);
    checkSettingsRoundTrip(log);
    return run.finish();
}

}  // namespace app
