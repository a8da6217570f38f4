// The broadcast dialog: a message of up to 300 characters to the whole room,
// optionally in a popup and optionally only to administrators.
#pragma once

#include "room/room_dialog.h"

namespace app {

class BroadcastDialog : public RoomDialog {
public:
    using RoomDialog::RoomDialog;
    void run() override;
};

}  // namespace app
