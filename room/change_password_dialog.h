// The change-password dialog: the current password, the new one twice and
// the account code, checked here and then sent once; on success the session
// and that room's saved logins keep the new name password.
#pragma once

#include <string>

#include "room/room_dialog.h"

namespace app {

class RoomSession;

// After a password change the service accepted: the session and that room's
// saved logins keep the new name password (UTF-8).
void adoptChangedPassword(RoomSession& room, const std::string& secret);

class ChangePasswordDialog : public RoomDialog {
public:
    using RoomDialog::RoomDialog;
    void run() override;
};

}  // namespace app
