// The favourites manager: the favourite rooms by name (their keys until the
// room list arrives), to delete, or to join through the login dialog, which
// switches the room window to the new room.
#pragma once

#include "room/room_dialog.h"

namespace app {

class RoomWindow;

class FavouritesDialog : public RoomDialog {
public:
    explicit FavouritesDialog(RoomWindow& window);
    void run() override;

private:
    RoomWindow& window_;  // not owned
};

}  // namespace app
