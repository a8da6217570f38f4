// What the room session calls of the profiles layer.
#pragma once

#include <string>

#include "core/session.h"

namespace app {

class RoomSession;

// The own user as the room lists them; when the list does not (yet), a
// record of the session: its id, user name (also as the display name) and
// avatar.
UserRecord ownUserRecord(RoomSession& room);

// Reports the open private conversations and the private-chat acceptance to
// the service; nothing once the room is closed or without a session id.
void postPrivateState(RoomSession& room);

}  // namespace app
