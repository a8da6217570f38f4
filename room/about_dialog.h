// The About dialog: the program's name, version and line, and the service's
// host.
#pragma once

#include "room/room_dialog.h"

namespace app {

class AboutDialog : public RoomDialog {
public:
    using RoomDialog::RoomDialog;
    void run() override;
};

}  // namespace app
