// What the room session calls of the profiles layer.
#pragma once

#include <string>

namespace app {

class RoomSession;

// Reports the open private conversations and the private-chat acceptance to
// the service; nothing once the room is closed or without a session id.
void postPrivateState(RoomSession& room);

}  // namespace app
