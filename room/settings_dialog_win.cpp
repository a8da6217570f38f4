/*
 * Fills check boxes from the settings, runs the form modally and, on result 1, writes the boxes
 * back and saves. The service is told and a toast shown only if the private-message choice
 * changed.
 */
#include "room/settings_dialog.h"

#include "core/settings.h"
#include "forms/controls/check_box.h"
#include "forms/controls/glossy_btn.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "forms/menus/dialogs.h"
#include "profile/profile_services.h"
#include "room/dialog_rules.h"
#include "room/room_window.h"

namespace app {

void RoomWindow::openSettingsDialog() {
    SettingsDialog(*this).run();
}

void SettingsDialog::run() {
    if (room_.closed()) return;
    vcl::Form dialog;
    if (!dialog.load("TFRMSETTINGS", host_.window().hwnd)) return;
    initDialogTitleBar(&dialog, "Image2", "Image3");
    // Comparing with != flips an inverted box: a setting of true shows as unchecked, since true !=
    // true is false. The same test on saving turns unchecked back into true.
    for (const OptionBox& box : kOptionBoxes)
        if (auto* check = dialog.findChildAs<vcl::CheckBox>(box.name))
            check->setChecked(g_settings.*box.setting != box.inverted, false);
    if (vcl::Ctl* cancel = dialog.findChild("btnCancel"))
        cancel->onClick = [&dialog](vcl::Ctl*) { dialog.endModal(0); };
    if (vcl::Ctl* ok = dialog.findChild("btnOK")) ok->onClick = [&dialog](vcl::Ctl*) { dialog.endModal(1); };
    armDialogSnapshot(&dialog, true);
    if (host_.runModalDialog(dialog, nullptr) != 1 || room_.closed()) return;
    // Must be read before the loop below overwrites it, or no change could be noticed.
    const bool wasRejecting = g_settings.rejectPrivate;
    for (const OptionBox& box : kOptionBoxes)
        if (auto* check = dialog.findChildAs<vcl::CheckBox>(box.name))
            g_settings.*box.setting = check->checked != box.inverted;
    saveSettings();
    if (g_settings.rejectPrivate == wasRejecting) return;
    postPrivateState(room_);
    showToast(resourceString(g_settings.rejectPrivate ? "UnitMain_rsPVTRJKT" : "UnitMain_rsPVTALW"));
}

}  // namespace app
