// The user-information box: the alert form with the lines of the query's
// reply, read-only, an OK button and a button that copies them.
#pragma once

#include <string>
#include <utility>

#include "room/room_dialog.h"

namespace app {

class UserInfoBox : public RoomDialog {
public:
    UserInfoBox(RoomHost& host, std::wstring text) : RoomDialog(host), text_(std::move(text)) {}
    void run() override;

private:
    std::wstring text_;
};

}  // namespace app
