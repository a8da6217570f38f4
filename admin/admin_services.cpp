#include "admin/admin_services.h"

#include "room/room_session.h"

namespace app {

// Join requests are not part of this build yet: the room's call says so.
void openJoinRequests(RoomSession& room) {
    room.reportError("feature-unavailable");
}

}  // namespace app
