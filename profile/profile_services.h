// What the room session calls of the profiles layer.
#pragma once

#include <string>

namespace app {

class RoomSession;

// The body of POST "/api/v1/room/private-state": the session, the private
// mode (0 rejected, 2 accepted) and the ids of at most ten open private
// conversations with others, in tab order.
std::string privateStateBody(const RoomSession& room);

// Reports the open private conversations and the private-chat acceptance to
// the service; nothing once the room is closed or without a session id.
void postPrivateState(RoomSession& room);

}  // namespace app
