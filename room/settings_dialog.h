// The settings dialog: six on/off choices, some shown inverted, saved with
// "Save"; a change of the private-message choice is reported to the service.
#pragma once

#include "room/room_dialog.h"

namespace app {

class SettingsDialog : public RoomDialog {
public:
    using RoomDialog::RoomDialog;
    void run() override;
};

}  // namespace app
