// The change-password dialog: the current password, the new one twice and
// the account code, checked here and then sent once; on success the session
// and that room's saved logins keep the new name password.
#pragma once

#include "room/room_dialog.h"

namespace app {

class ChangePasswordDialog : public RoomDialog {
public:
    using RoomDialog::RoomDialog;
    void run() override;
};

}  // namespace app
