// The settings dialog: six on/off choices, some shown inverted, saved with
// "Save"; a change of the private-message choice is reported to the service.
#include "core/settings.h"
#include "forms/controls/check_box.h"
#include "forms/controls/glossy_btn.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "forms/menus/dialogs.h"
#include "profile/profile_services.h"
#include "room/room_window.h"

namespace app {
namespace {

// One check box of the dialog: its setting, and whether checked means off.
struct SettingBox {
    const char* name;
    bool Settings::*setting;
    bool inverted;
};

constexpr SettingBox kSettingBoxes[] = {
    {"CheckBox1", &Settings::rejectPrivate, false},       {"chkNOsndA", &Settings::soundAlerts, true},
    {"CheckBox3", &Settings::noSoundWhileTalking, false}, {"CheckBox4", &Settings::roomNotices, true},
    {"CheckBox5", &Settings::noAdminNotices, false},      {"CheckBox6", &Settings::noAutoPause, false},
};

}  // namespace

void RoomWindow::openSettingsDialog() {
    if (closed) return;
    vcl::Form dialog;
    if (!dialog.load("TFRMSETTINGS", hwnd)) return;
    initDialogTitleBar(&dialog, "Image2", "Image3");
    for (const SettingBox& box : kSettingBoxes)
        if (auto* check = dialog.findChildAs<vcl::CheckBox>(box.name))
            check->setChecked(g_settings.*box.setting != box.inverted, false);
    if (vcl::Ctl* cancel = dialog.findChild("btnCancel"))
        cancel->onClick = [&dialog](vcl::Ctl*) { dialog.endModal(0); };
    if (vcl::Ctl* ok = dialog.findChild("btnOK")) ok->onClick = [&dialog](vcl::Ctl*) { dialog.endModal(1); };
    armDialogSnapshot(&dialog, true);
    if (runModalDialog(dialog, nullptr) != 1 || closed) return;
    const bool wasRejecting = g_settings.rejectPrivate;
    for (const SettingBox& box : kSettingBoxes)
        if (auto* check = dialog.findChildAs<vcl::CheckBox>(box.name))
            g_settings.*box.setting = check->checked != box.inverted;
    saveSettings();
    if (g_settings.rejectPrivate == wasRejecting) return;
    postPrivateState(*this);
    showToast(resourceString(g_settings.rejectPrivate ? "UnitMain_rsPVTRJKT" : "UnitMain_rsPVTALW"));
}

}  // namespace app
