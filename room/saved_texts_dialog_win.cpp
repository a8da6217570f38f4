/*
 * Shows the saved texts in a modal form and, if it ends with result 1, merges the edited texts
 * into the settings, saves them and has the room window refill its saved texts. Any other result
 * leaves the settings as they were.
 */
#include "room/saved_texts_dialog.h"

#include <windows.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/menus/dialog_frame.h"
#include "room/dialog_rules.h"
#include "room/room_window.h"

namespace app {

void RoomWindow::openSavedTextsDialog() {
    SavedTextsDialog(*this).run();
}

SavedTextsDialog::SavedTextsDialog(RoomWindow& window) : RoomDialog(window), window_(window) {}

void SavedTextsDialog::run() {
    if (room_.closed()) return;
    vcl::Form dialog;
    if (!dialog.load("TFRMSMESSAGES", host_.window().hwnd)) return;
    std::vector<vcl::Edit*> edits;
    // Both tasks hold the form by reference, which works because run() does not return before the
    // modal loop has ended.
    Task save = [&dialog] { dialog.endModal(1); };
    Task cancel = [&dialog] { dialog.endModal(0); };
    for (int i = 1; i <= kSavedTextEdits; ++i) {
        auto* edit = dialog.findChildAs<vcl::Edit>("Edit" + std::to_string(i));
        if (!edit) continue;
        edit->maxLength = kMaxSavedTextChars;
        // The limit is also sent to an edit window that already exists.
        if (edit->hwnd) SendMessageW(edit->hwnd, EM_LIMITTEXT, kMaxSavedTextChars, 0);
        if (edits.size() < g_settings.stJson.size()) edit->setText(g_settings.stJson[edits.size()]);
        bindDialogKeys(edit, save, cancel);
        edits.push_back(edit);
    }
    if (vcl::Ctl* button = dialog.findChild("btnLogin")) button->onClick = [save](vcl::Ctl*) { save(); };
    if (vcl::Ctl* button = dialog.findChild("btnExit")) button->onClick = [cancel](vcl::Ctl*) { cancel(); };
    dialog.onKeyDown = [cancel](int key) {
        if (key != VK_ESCAPE) return false;
        cancel();
        return true;
    };
    dialog.onShow = [&edits] {
        if (!edits.empty()) edits.front()->setFocus();
    };
    armDialogSnapshot(&dialog, true);
    // The room can close while the modal loop runs, so it is tested again before anything is
    // stored.
    if (host_.runModalDialog(dialog, nullptr) != 1 || room_.closed()) return;
    std::vector<std::wstring> texts;
    // The texts are read while the form, a local of run(), still exists.
    for (vcl::Edit* edit : edits) texts.push_back(edit->getText());
    g_settings.stJson = mergeSavedTexts(texts, g_settings.stJson);
    saveSettings();
    window_.fillSavedTexts();
}

}  // namespace app
