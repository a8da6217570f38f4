// The mute dialog: the user, which of text, private messages, voice and
// webcam to take away and for how long; "Mute" sends the SILENT command.
#pragma once

#include <utility>

#include "core/session.h"
#include "room/room_dialog.h"

namespace app {

class MuteUserDialog : public RoomDialog {
public:
    MuteUserDialog(RoomHost& host, UserRecord user) : RoomDialog(host), user_(std::move(user)) {}
    void run() override;

private:
    UserRecord user_;
};

}  // namespace app
