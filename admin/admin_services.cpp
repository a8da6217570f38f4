#include "admin/admin_services.h"

namespace app {

// The room-management windows, votes, mutes, themes and join requests are not
// part of this build yet: the test reports failure and the room's calls
// change nothing.

bool manageDesignTest(std::string& report) {
    report += "FAIL room management is not available in this build\n";
    return false;
}

void onVoteMessage(RoomSession&, const JsonValue&) {}

void parseMuteRecord(RoomSession&, const JsonValue&, bool) {}

void applyRoomTheme(RoomSession&, const JsonValue&) {}

void openJoinRequests(RoomSession&) {}

void updateJoinRequestButtons(RoomSession&) {}

}  // namespace app
