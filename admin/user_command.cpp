/*
 * Sends a user action and polls the room's state in the reply handler, whatever the reply says.
 */
#include "admin/admin_services.h"

#include "room/room_session.h"

namespace app {

void sendUserCommand(RoomSession& room, const std::string& code, const std::string& userId,
                     std::int32_t option) {
    room.api().userCommand(code, userId, option, [&room](const net::Reply&) { room.pollState(); });
}

}  // namespace app
