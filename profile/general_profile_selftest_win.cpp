// --general-profile-selftest: the "Me" dialog on an offline room window,
// driven through its controls' own handlers.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/program_win.h"
#include "core/selftest_log.h"
#include "core/settings.h"
#include "forms/controls/check_box.h"
#include "forms/controls/track_bar.h"
#include "profile/general_profile.h"
#include "profile/profile_windows.h"
#include "room/open_room_records.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr char kFixtureName[] = "General fixture";
constexpr int kOptionBoxLeft = 15;
constexpr const char* kOptionBoxes[] = {"CheckBox1", "chkNOsndA", "CheckBox3",
                                        "CheckBox4", "CheckBox5", "CheckBox6"};

// Runs the handler directly, with no mouse message and no look at whether the control is visible
// or enabled. A missing control or an empty handler is skipped, so only the check that follows a
// click can show it had no effect.
void click(vcl::Form& form, const char* name) {
    vcl::Ctl* control = form.findChild(name);
    if (control && control->onClick) control->onClick(control);
}

// Goes through the same entry point as the program and then reads the map; a dialog that failed to
// build has no entry and gives null. The raw pointer holds only as long as the controller is owned
// elsewhere.
GeneralProfile* openDialog(RoomWindow& room) {
    openGeneralProfile(room);
    const auto found = generalProfiles().find(&room);
    return found == generalProfiles().end() ? nullptr : found->second.get();
}

bool hasController(RoomWindow& room) {
    return generalProfiles().count(&room) != 0;
}

// A missing control gives -1, which matches none of the expected positions, so the check fails
// instead of crashing.
int top(vcl::Form& form, const char* name) {
    const vcl::Ctl* control = form.findChild(name);
    return control ? control->top : -1;
}

int left(vcl::Form& form, const char* name) {
    const vcl::Ctl* control = form.findChild(name);
    return control ? control->left : -1;
}

// The steps depend on their order: each starts from the drafts and settings the one before left
// behind. The first dialog is cancelled, a second is committed, and a third is closed from the
// room's side.
void runChecks(RoomWindow& room, GeneralProfile* dialog, SelfTestLog& log, const std::wstring& path) {
    vcl::Form& form = dialog->form();
    RECT client = {};
    // 622 is the design height 597 plus 25 for the travel row.
    GetClientRect(form.hwnd, &client);
    log.check(client.right == 324 && client.bottom == 622,
              "FormCreate width 324; height 597 plus the added car/airplane status row");
    log.check(top(form, "opCar") == 102 && left(form, "opPlane") == 196 && top(form, "CheckBox1") == 131,
              "Car and airplane radios form a fourth status row above the option checkboxes");
    bool column = true;
    for (const char* name : kOptionBoxes) {
        const auto* box = form.findChildAs<vcl::CheckBox>(name);
        column = column && box && box->rightToLeft && !box->boxOnRight && box->left == kOptionBoxLeft;
    }
    log.check(column, "BiDi taLeftJustify option checkboxes share one box column at the left edge");
    click(form, "opPlane");
    log.check(dialog->page().status() == kAirplaneStatus, "Airplane status radio selects status 7");
    click(form, "opCar");
    log.check(dialog->page().status() == kCarStatus, "Car status radio selects status 6");
    log.check(form.hwnd && IsWindowVisible(form.hwnd) && IsWindowEnabled(room.hwnd) && !room.inModalLoop,
              "Me opens modeless without disabling its room");

    const HWND window = form.hwnd;
    // Pointer and window handle are both compared, since a rebuilt dialog could otherwise pass for
    // the old one.
    log.check(openDialog(room) == dialog && form.hwnd == window,
              "Repeated Me activation reuses the same controller and HWND");
    // The control numbers run one ahead of the values: op3 gives status 2 and btn2 gives avatar 1.
    for (const char* name : {"op3", "btn2", "btnBold", "btnFS1"}) click(form, name);
    const GeneralPage& page = dialog->page();
    log.check(page.status() == 2 && page.avatar() == 1 && page.bold() && page.fontSize() == 12,
              "Status/avatar/bold/font controls update their local drafts");
    log.check(g_settings.avatar == 0 && !g_settings.msgBold && g_settings.chatFontSize == 10,
              "Draft changes do not mutate application settings before OK");
    openDialog(room);
    log.check(page.status() == 2 && page.avatar() == 1, "Repeated activation retains unsaved drafts");
    const auto* whileTalking = form.findChildAs<vcl::CheckBox>("CheckBox3");
    log.check(whileTalking && whileTalking->isEffectivelyEnabled() && whileTalking->checked,
              "Original independent alert checkboxes stay usable when all alerts are disabled");
    // 127 of 255 is 49.8 percent, and the expected 49 means the fraction is dropped. The fixture
    // starts at 100, so a handler that did nothing would fail.
    if (auto* bar = form.findChildAs<vcl::TrackBar>("WaveInBar")) bar->setPosition(127, true);
    log.check(g_settings.inputVolume == 49, "Microphone slider applies the original live 0..255 conversion");
    log.check(form.saveSnapshot(path + L".general.png"), "Native general settings render capture");

    // A weak pointer, so the test itself does not keep the controller alive; its expiry later
    // proves destruction, not just removal from the map.
    const std::weak_ptr<GeneralProfile> first = generalProfiles()[&room];
    click(form, "btnCancel");
    // cancel() removes the entry in a posted task, so it is still there until the messages are
    // pumped. After this line dialog, form and page must not be used.
    vcl::pumpMessages();
    log.check(!hasController(room), "Cancel closes and removes the modeless controller after its callback");
    log.check(g_settings.avatar == 0 && !g_settings.msgBold && g_settings.chatFontSize == 10 &&
                  g_settings.inputVolume == 49,
              "Cancel discards drafts and preserves source-defined live audio changes");

    GeneralProfile* fresh = openDialog(room);
    log.check(fresh && first.expired() && fresh->page().avatar() == 0 && fresh->page().status() == 0,
              "Opening after Cancel creates a fresh draft from saved room state");
    if (!fresh) return;
    vcl::Form& freshForm = fresh->form();
    for (const char* name : {"btn2", "btnBold", "btnFS1"}) click(freshForm, name);
    if (auto* reject = freshForm.findChildAs<vcl::CheckBox>("CheckBox1")) reject->setChecked(true, false);
    // With false the settings change in memory but saveSettings() is not called, so the fixture's
    // values are not saved as the user's own.
    fresh->commit(false);
    vcl::pumpMessages();
    log.check(g_settings.avatar == 1 && g_settings.msgBold && g_settings.chatFontSize == 12 && g_settings.rejectPrivate,
              "OK commits the native draft fields and six checkbox settings");
    log.check(!hasController(room), "OK releases its controller without retaining active callbacks");

    openDialog(room);
    closeGeneralProfile(room);
    vcl::pumpMessages();
    log.check(!hasController(room), "Room teardown closes its modeless Me window and cancels its work");
}

}  // namespace

int runGeneralProfileSelfTest(const std::wstring& path) {
    std::FILE* out = openFile(path, L"w");
    if (!out) return 1;
    // Restored on the paths that leave after the fixture has changed the settings; the return for
    // a failed room build comes before the first assignment.
    const Settings kept = g_settings;
    SelfTestLog log(out);
    // Needed before a dialog is opened, because closing one relies on net::postToUi().
    log.check(net::init(), "Deferred callbacks have their message window");
    {
        RoomWindow room;
        if (!room.build()) {
            log.check(false, "Original room form loads");
            return log.finish();
        }
        OpenRoomRecords(room).session().username = kFixtureName;
        // Starting values differ from what the clicks produce (size 10 to 12, avatar 0 to 1, bold
        // off to on), so both a lost and a premature write show up.
        g_settings.chatFontSize = 10;
        g_settings.avatar = 0;
        g_settings.msgBold = false;
        g_settings.soundAlerts = false;
        g_settings.noSoundWhileTalking = true;
        g_settings.inputVolume = 100;
        GeneralProfile* dialog = openDialog(room);
        if (!dialog) {
            log.check(false, "Modeless controller initializes");
            g_settings = kept;
            return log.finish();
        }
        runChecks(room, dialog, log, path);
        // Covers the early return in runChecks(); with no entry it does nothing. It must run while
        // the room still exists, as the controller holds references to it.
        closeGeneralProfile(room);
        vcl::pumpMessages();
    }
    g_settings = kept;
    return log.finish();
}

}  // namespace app
