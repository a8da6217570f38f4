// The checks behind --manage-design-selftest: the room form and the Room
// Manage form built from the pack without a server, fed one fixed room
// reply; the settings editor's load, preview, presets and save body, the
// room palette on the room form and the account editor, and the backup
// description box. One "PASS " or "FAIL " line per check.
#include <windows.h>

#include <string>

#include "admin/admin_services.h"
#include "admin/manage_settings.h"
#include "admin/manage_window.h"
#include "admin/room_theme.h"
#include "admin/room_theme_win.h"
#include "core/json.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/combo.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/grad_panel.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/tab_set.h"
#include "room/open_room_records.h"
#include "room/room_window.h"

namespace app {
namespace {

// The five theme colours are, in order, background, bars, lines, text and frame. The \n in the raw
// string is two characters that the JSON parser turns into one line feed, which the welcome checks
// rely on.
constexpr char kFixtureReply[] =
    R"({"room":{"name":"Reference room","settings":{"title":"Reference title","welcome":"First\nSecond",)"
    R"("desktopTheme":["#112233","#445566","#778899","#AABBCC","#DDEEFF"],"desktopThemeFlat":true,)"
    R"("desktopTextStyle":"classic","designTheme":"3","mobileTheme":"11"}},)"
    R"("capabilities":{"canEditSettings":true}})";
// Carries no desktopTheme, so the check that uses it also expects the room to keep the bars colour
// it got from the fixture.
constexpr char kGradientRoom[] = R"({"settings":{"desktopThemeFlat":false}})";
// When this environment variable is set, its value is the path handed to saveSnapshot for a
// picture of the flat look.
constexpr char kFlatSnapVariable[] = "ZUNA_FLAT_SNAP";
constexpr int kSnapWidth = 1100;
constexpr int kSnapHeight = 640;

// The fixture's palette: text, its highlight, bars, bars lightened and
// darkened, lines and frame.
constexpr COLORREF kText = 0xCCBBAA;
// Each channel of the text colour is raised by 0x50 and capped at 0xFF: CC and BB would pass the
// limit and become FF, while AA becomes FA.
constexpr COLORREF kTextHighlight = 0xFFFFFA;
// A COLORREF keeps blue in its high byte, so the fixture's "#445566" is written here as 0x665544.
// The other palette constants are reversed in the same way.
constexpr COLORREF kBars = 0x665544;
// The bars colour with 0x50 added to each channel: 66 gives B6, 55 gives A5 and 44 gives 94.
constexpr COLORREF kBarsLight = 0xB6A594;
// The bars colour with 0x40 taken from each channel: 66 gives 26, 55 gives 15 and 44 gives 04.
constexpr COLORREF kBarsDark = 0x261504;
constexpr COLORREF kLines = 0x998877;
constexpr COLORREF kFrame = 0xFFEEDD;
constexpr COLORREF kWhite = 0xFFFFFF;

constexpr const char* kSettingsControls[] = {"Label13", "Label15", "Label17",   "Label18",
                                             "pnlC1",   "pnlC2",   "pnlC3",     "pnlC4",
                                             "PnlC5",   "Label46", "cmbTStyle", "chkFlat"};
constexpr const char* kRoomFrameControls[] = {"pnlTT", "pnlTR", "pnlTL", "pnlTB"};
constexpr int kWelcomeLimit = 300;
constexpr int kTitleLimit = 100;
constexpr int kBackupNameLimit = 50;
// Position of Classic in the text style list. Position 0 is the modern style, which
// checkSettingsPage selects later.
constexpr int kClassicTextStyle = 1;
constexpr int kCheckedPhoneTheme = 3;
// The accent colour expected for the phone theme above, so the two constants must be changed
// together.
constexpr char kCheckedPhoneColour[] = "#E2A944";
constexpr int kEditorFontHeight = -11;

// Collects the outcome of a run. The text belongs to the caller and must outlive the report, and
// passed stays false once a single check has failed.
struct Report {
    std::string& text;
    bool passed = true;

    void check(bool pass, const std::string& description) {
        text += pass ? "PASS " : "FAIL ";
        text += description;
        text += '\n';
        passed = passed && pass;
    }
};

// The result of parseJson is not looked at, which suits JSON put together in this file but not
// text from elsewhere.
JsonValue parsed(const char* text) {
    JsonValue value;
    parseJson(text, value);
    return value;
}

// The control and every panel above it up to its form are visible.
bool shownOnForm(const vcl::Ctl* control) {
    // The walk stops at the form, the one without a parent, and does not test its visible flag, so
    // the checks do not depend on the window being shown. A null control gives false, so a missing
    // control fails its check.
    for (; control && control->parent; control = control->parent)
        if (!control->visible) return false;
    return control != nullptr;
}

// The body's "settings" object parsed back; null members read as missing.
struct Body {
    JsonValue json;
    // Points into json of the same object, so a copied Body would still refer to the original's
    // data. It stays null when the text does not parse or has no "settings".
    const JsonValue* settings = nullptr;
    explicit Body(const std::string& text) {
        if (parseJson(text, json)) settings = json.find("settings");
    }
    std::string setting(const char* key) const { return settings ? settings->getString(key) : std::string(); }
};

// The fixture's room on the room form, its flat picture, and the colours
// the palette gives the room form's buttons and tabs.
void checkRoomForm(RoomWindow& room, const JsonValue& fixture, Report& report) {
    // The palette is taken from the "room" object and not from the whole reply, because "settings"
    // lies inside it.
    if (const JsonValue* roomObject = fixture.find("room")) applyRoomTheme(room, *roomObject);
    const std::wstring snap = room.environment(kFlatSnapVariable);
    if (!snap.empty()) {
        // The room gets a fixed size and is laid out again before the picture, so pictures from
        // different runs can be compared.
        room.setClientSize(kSnapWidth, kSnapHeight);
        room.relayout();
        room.saveSnapshot(snap);
    }
    const auto* mute = room.findChildAs<vcl::GlossyBtn>("btnMute");
    report.check(mute && mute->effectiveFont().color == kText && mute->colorShadow == kTextHighlight,
                 "Room form: btnMute has the text colour and its highlight shadow");
    const auto* name = room.findChildAs<vcl::GlossyBtn>("btnUserName");
    report.check(name && name->colorDisabled == kText, "Room form: btnUserName keeps the disabled text tint");
    const auto* tabs = room.findChildAs<vcl::TabSet>("PTab");
    // In the flat look both ends of a tab's gradient have the same colour. checkGradientRoom later
    // expects them to differ on the selected tab.
    report.check(
        tabs && tabs->tabStartColor == kBars && tabs->tabStopColor == kBars &&
            tabs->selectedTabStartColor == kBarsLight,
        "Room form: PTab has the bars colour in both tab colours and the lightened bars when selected");
}

// The Settings page's controls, its loaded values, the presets and the
// gradient preview of the modern text style.
void checkSettingsPage(RoomWindow& room, RoomManage& manage, Report& report) {
    vcl::Form& form = manage.form();
    // The control's name serves as the description, so a failing line tells directly which control
    // is missing or hidden.
    for (const char* name : kSettingsControls) report.check(shownOnForm(form.findChild(name)), name);

    const auto* flat = form.findChildAs<vcl::CheckBox>("chkFlat");
    auto* textStyle = form.findChildAs<vcl::Combo>("cmbTStyle");
    report.check(flat && flat->checked && textStyle && textStyle->itemIndex() == kClassicTextStyle,
                 "Settings: Flat Frames is checked and the text style is Classic");
    auto* welcome = form.findChildAs<vcl::Edit>("txtWelcomeMSG");
    // The fixture's single line feed must appear as CR LF in the edit. checkSettingsBody tests the
    // way back to a plain line feed.
    report.check(welcome && welcome->getText() == L"First\r\nSecond",
                 "Settings: the welcome message shows two lines");
    const auto* title = form.findChildAs<vcl::Edit>("txtRoomTitle");
    report.check(welcome && title && welcome->maxLength == kWelcomeLimit && title->maxLength == kTitleLimit,
                 "Settings: the welcome message takes 300 characters and the title 100");
    report.check(shownOnForm(form.findChild("imgClassic")) && !shownOnForm(form.findChild("imgModern")),
                 "Settings: the classic text sample is shown and the modern one hidden");

    // Read before the presets are tried, so the comparison after the loop shows whether the
    // preview has leaked into the real room window.
    const COLORREF roomTitle = namedControlColor(room, "pnlTT");
    auto* style = form.findChildAs<vcl::Combo>("cmbStyle");
    for (int index = 0; index < kDesignPresets; ++index) {
        if (style) {
            style->setItemIndex(index);
            // The handler is called by hand, so the check does not count on setItemIndex raising
            // it.
            if (style->onChange) style->onChange(style);
        }
        const DesktopColors& preset = designPreset(index);
        // Slot 4 colours the preview's title, slot 0 its background and slot 2 its line. A preset
        // passes only if the editor's own five values match as well.
        report.check(
            style && manage.desktopColors() == preset && namedControlColor(form, "PT1") == preset[4] &&
                namedControlColor(form, "pnlBG") == preset[0] && namedControlColor(form, "PL1") == preset[2],
            "Preset " + std::to_string(index) + " fills the five colours and the preview");
    }
    report.check(namedControlColor(room, "pnlTT") == roomTitle,
                 "The room window's title bar keeps its colour through the presets");

    // Both settings are changed from code and the preview is then refreshed explicitly. The edits
    // are left in place on purpose, as checkSettingsBody expects a body that is not flat and has
    // the modern style.
    if (auto* box = form.findChildAs<vcl::CheckBox>("chkFlat")) box->setChecked(false, false);
    if (textStyle) textStyle->setItemIndex(0);
    manage.updateThemePreview();
    report.check(shownOnForm(form.findChild("imgModern")) && !shownOnForm(form.findChild("imgClassic")),
                 "Settings: the modern text sample is shown and the classic one hidden");
    const auto* frame = form.findChildAs<vcl::GradPanel>("PF2");
    report.check(frame && frame->color1 == kWhite, "Settings: a gradient preview frame starts from white");
}

// The save body after those edits, then with a phone theme.
void checkSettingsBody(RoomManage& manage, Report& report) {
    const Body body(manage.buildSettingsBody());
    // A body that fails to parse gives null here, so the checks below report a failure instead of
    // reading through a null pointer.
    const JsonValue* theme = body.settings ? body.settings->find("desktopTheme") : nullptr;
    report.check(theme && theme->kind == JsonKind::Array && theme->items.size() == kDesktopSlots,
                 "Body: desktopTheme holds five colours");
    const JsonValue* flat = body.settings ? body.settings->find("desktopThemeFlat") : nullptr;
    report.check(flat && flat->kind == JsonKind::Bool && !flat->boolean, "Body: desktopThemeFlat is false");
    report.check(body.setting("desktopTextStyle") == "modern", "Body: desktopTextStyle is modern");
    report.check(body.setting("welcome") == "First\nSecond",
                 "Body: the welcome message has LF line breaks only");
    // The password is tested with find and not with setting, because an empty text could not be
    // told from a member that is absent.
    report.check(
        body.setting("roomLockMode") == "open" && body.settings && !body.settings->find("roomLockPassword"),
        "Body: the room is open and no lock password is sent");
    // The colour sits at the top level of the body, beside "settings", while the theme's index is
    // sent inside it. The fixture already names a phone theme, yet no colour may be sent until the
    // user picks one.
    report.check(body.json.getString("color").empty(), "Body: no phone colour is sent before one is chosen");

    vcl::Form& form = manage.form();
    const auto* image = form.findChildAs<vcl::Image>("imgMobColor");
    report.check(image && image->picture && form.findChild("pnlMobColor"),
                 "Settings: the phone colour picker and its swatch exist");
    auto* phone = form.findChildAs<vcl::Combo>("cmbMobTheme");
    if (phone) {
        phone->setItemIndex(kCheckedPhoneTheme);
        if (phone->onChange) phone->onChange(phone);
    }
    // Built anew, since the first body was made before the phone theme was chosen and does not
    // follow later edits.
    const Body themed(manage.buildSettingsBody());
    report.check(phone && themed.json.getString("color") == kCheckedPhoneColour &&
                     themed.setting("mobileTheme") == std::to_string(kCheckedPhoneTheme),
                 "Body: phone theme 3 sends its accent colour and its index");
}

// The gradient look on the room form's quick bar and tabs.
void checkGradientRoom(RoomWindow& room, Report& report) {
    // Runs while the room still has the fixture's five colours, so the expected values come from
    // the same constants as in checkRoomForm.
    applyRoomTheme(room, parsed(kGradientRoom));
    report.check(gradientRuns(room, "QuickBar", kBars, kBarsLight),
                 "Gradient room: QuickBar runs from the bars colour to the lightened bars");
    const auto* tabs = room.findChildAs<vcl::TabSet>("PTab");
    report.check(tabs && tabs->selectedTabStartColor == kBarsLight && tabs->selectedTabStopColor == kBarsDark,
                 "Gradient room: PTab's selected tab runs from the lightened to the darkened bars");
}

// The account editor in the room's palette.
void checkAccountEditor(RoomWindow& room, Report& report) {
    vcl::Form editor;
    // Without the form there is nothing to compare, so one failing line is written and the rest of
    // this group is skipped.
    if (!editor.load("TFRMADDUSER", nullptr)) {
        report.check(false, "Account editor: TFRMADDUSER loads");
        return;
    }
    // Uses the palette as checkGradientRoom left it. That is why the button bar is expected to
    // start from white and not to be one flat colour.
    applyManageTheme(room.palette(), editor);
    report.check(
        namedControlColor(editor, "pnlTT") == kFrame && namedControlColor(editor, "TLine3") == kLines,
        "Account editor: pnlTT has the frame colour and TLine3 the lines colour");
    report.check(gradientRuns(editor, "btnbar", kWhite, kBars),
                 "Account editor: btnbar runs from white to the bars colour");
    vcl::Ctl* name = editor.findChild("txtName");
    // A missing control gets a default font, so the check can fail in the usual way without
    // reading through a null pointer.
    const vcl::Font font = name ? name->effectiveFont() : vcl::Font();
    report.check(name && font.face == L"Tahoma" && font.height == kEditorFontHeight,
                 "Account editor: txtName is in Tahoma of height -11");
}

// The backup description box.
void checkBackupBox(RoomManage& manage, Report& report) {
    vcl::Form& form = manage.form();
    // showBackupBox returns at once for anyone but the primary master, and the fixture does not
    // make the user one.
    manage.setPrimaryMaster(true);
    manage.selectPanel(kPageBackups);
    // The click handler is called directly, so the button's enabled state plays no part. It leads
    // to showBackupBox, which shows the box and sets the limit tested next.
    if (vcl::Ctl* create = form.findChild("btnNewBackup"); create && create->onClick) create->onClick(create);
    const auto* name = form.findChildAs<vcl::Edit>("txtbkname");
    report.check(name && name->maxLength == kBackupNameLimit && shownOnForm(form.findChild("pnlBK")),
                 "Backups: New Backup shows the description box, limited to 50 characters");
    // Leaving the page must close the box, or it would lie over the page chosen next.
    manage.selectPanel(kPageGeneral);
    vcl::Ctl* box = form.findChild("pnlBK");
    report.check(box && !box->visible, "Backups: another page hides the description box");
}

// Every preset, flat and gradient, applied to the room form.
void checkRoomPresets(RoomWindow& room, Report& report) {
    for (int index = 0; index < kDesignPresets; ++index)
        for (bool flat : {false, true}) {
            const DesktopColors& preset = designPreset(index);
            std::string colours;
            // Builds the inner part of a JSON array, with a comma before each colour but the
            // first, such as "#112233","#445566".
            for (COLORREF colour : preset)
                colours += (colours.empty() ? "" : ",") + quoteJson(colorText(colour));
            // The result has the shape of the room object in the fixture, so the presets take the
            // same path through applyRoomTheme as a room's own settings.
            const std::string settings = std::string(R"({"settings":{"desktopThemeFlat":)") +
                                         (flat ? "true" : "false") + R"(,"desktopTheme":[)" + colours + "]}}";
            applyRoomTheme(room, parsed(settings.c_str()));
            bool frames = true;
            for (const char* frame : kRoomFrameControls)
                frames = frames && namedControlColor(room, frame) == preset[4];
            // A flat bar must run from the bars colour to itself, and a gradient one from white to
            // the bars colour. The two cases differ only in the starting colour.
            report.check(frames && gradientRuns(room, "AudioBar", flat ? preset[1] : kWhite, preset[1]),
                         "Actual room preset " + std::to_string(index) + (flat ? " flat" : " gradient") +
                             " colours the title frame and AudioBar");
        }
}

}  // namespace

// Runs the groups on one room and one manage form, so each group starts from what the earlier ones
// left. The settings body needs the edits of the settings page, the account editor needs the
// gradient palette, and the presets come last because they replace the fixture's colours. Returns
// true only when no check failed.
bool runManageDesignChecks(std::string& text) {
    Report report{text};
    RoomWindow room;
    // The request functions are emptied and the room is reported as not ready before build runs,
    // so that building the form has no server to turn to.
    OpenRoomRecords(room).services().get = {};
    OpenRoomRecords(room).services().post = {};
    OpenRoomRecords(room).services().startRequest = {};
    OpenRoomRecords(room).services().isReady = [] { return false; };
    vcl::Form manageForm;
    // If the room form fails to build, the manage form is not loaded at all. Either failure ends
    // the run with a single failing line.
    if (!room.build() || !manageForm.load("TFRMMANAGE", nullptr)) {
        report.check(false, "The room form TFRMMAIN and the manage form TFRMMANAGE load");
        return false;
    }
    report.check(true, "The room form TFRMMAIN and the manage form TFRMMANAGE load");
    const JsonValue fixture = parsed(kFixtureReply);
    checkRoomForm(room, fixture, report);

    RoomManage manage(room, manageForm);
    // The reply must be in place before it is parsed, and parsed before build and the Settings
    // page, whose controls are checked against its values.
    manage.setReply(fixture);
    manage.parseReply();
    manage.build();
    manage.selectPanel(kPageSettings);
    checkSettingsPage(room, manage, report);
    checkSettingsBody(manage, report);
    checkGradientRoom(room, report);
    checkAccountEditor(room, report);
    checkBackupBox(manage, report);
    checkRoomPresets(room, report);
    // Dropped while the manage object, its form and the room still exist. They are destroyed when
    // the function returns, in the reverse order of their declaration.
    manage.dropAliveToken();
    return report.passed;
}

}  // namespace app
