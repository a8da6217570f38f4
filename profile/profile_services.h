// What the room session calls of the profiles layer.
#pragma once

namespace app {

class RoomSession;

// Reports the open private conversations and the private-chat acceptance to
// the service.
void postPrivateState(RoomSession& room);

}  // namespace app
