// The room dialogs are not part of this build yet: each opens nothing and a
// modal run answers with the cancel result.
#include "room/room_window.h"

namespace app {

void RoomWindow::openSettingsDialog() {}

void RoomWindow::openChangePasswordDialog() {}

void RoomWindow::openFavouritesDialog() {}

void RoomWindow::openSavedTextsDialog() {}

void RoomWindow::openAboutDialog() {}

void RoomWindow::showAudioPanel(bool) {}

void RoomWindow::toggleFontPanel() {}

void RoomWindow::hideEmoticonPopup() {}

int RoomWindow::runModalDialog(vcl::Form&, HWND) {
    return 0;
}

void RoomWindow::openDialogPage(const std::string&) {}

void openEmoticonPicker(RoomWindow&) {}

}  // namespace app
