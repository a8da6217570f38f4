// The ban dialog: the user, the ban type, the duration and, for a root
// session, a server ban; "Ban" sends BANID with the duration or RBNID.
#pragma once

#include <utility>

#include "core/session.h"
#include "room/room_dialog.h"

namespace app {

class BanUserDialog : public RoomDialog {
public:
    BanUserDialog(RoomHost& host, UserRecord user) : RoomDialog(host), user_(std::move(user)) {}
    void run() override;

private:
    UserRecord user_;
};

}  // namespace app
