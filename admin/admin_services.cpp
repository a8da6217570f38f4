/*
 * Hands the request to open the join-request dialog to the room session.
 */
#include "admin/admin_services.h"

#include "room/room_session.h"

namespace app {

void openJoinRequests(RoomSession& room) {
    room.showJoinRequests();
}

}  // namespace app
