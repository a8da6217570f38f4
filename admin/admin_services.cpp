#include "admin/admin_services.h"

#include "room/room_session.h"

namespace app {

// The room-management design test is not part of this build yet: it
// reports failure.

bool manageDesignTest(std::string& report) {
    report += "FAIL room management is not available in this build\n";
    return false;
}

void openJoinRequests(RoomSession& room) {
    room.showJoinRequests();
}

}  // namespace app
