// The saved-texts dialog, which edits the twelve texts of the saved-text
// menu.
#pragma once

#include "room/room_dialog.h"

namespace app {

class SavedTextsDialog : public RoomDialog {
public:
    using RoomDialog::RoomDialog;
    void run() override;
};

}  // namespace app
