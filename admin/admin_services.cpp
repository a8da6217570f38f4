#include "admin/admin_services.h"

#include "room/room_session.h"

namespace app {

// The room-management windows and join requests are not part of this
// build yet: the test reports failure and the room's calls
// change nothing.

bool manageDesignTest(std::string& report) {
    report += "FAIL room management is not available in this build\n";
    return false;
}

void openJoinRequests(RoomSession& room) {
    room.reportError("feature-unavailable");
}

}  // namespace app
