// The saved-texts dialog, which edits the twelve texts of the saved-text
// menu.
#pragma once

#include "room/room_dialog.h"

namespace app {

class RoomWindow;

class SavedTextsDialog : public RoomDialog {
public:
    explicit SavedTextsDialog(RoomWindow& window);
    void run() override;

private:
    RoomWindow& window_;  // not owned
};

}  // namespace app
