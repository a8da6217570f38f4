/*
 * Sorts the camera request events of a room and passes them to its hooks. onCameraEvent checks the
 * two user ids first, then chooses the hook by type. The display name is looked up just for a
 * request.
 */
#include "room/camera_events.h"

#include <string>

#include "core/json.h"
#include "core/text.h"
#include "media/voice/log.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr char kRequestType[] = "cameraRequest";
constexpr char kResultType[] = "cameraRequestResult";
constexpr char kRequestedAction[] = "requested";

// The requester's name as the owner sees it: the event's "from"."username",
// else the room's display name of the sender (empty when unknown).
std::wstring requesterName(RoomSession& room, const JsonValue& event, const std::string& fromUserId) {
    if (const JsonValue* from = event.find("from")) {
        const std::wstring name = repairMojibake(from->getString("username"));
        // An empty name in the event falls through to the room's own list.
        if (!name.empty()) return name;
    }
    auto known = room.usersById().find(fromUserId);
    return known == room.usersById().end() ? std::wstring() : known->second.displayName;
}

}  // namespace

void onCameraEvent(RoomSession& room, const JsonValue& event) {
    const std::string type = event.getString("type");
    const std::string fromUserId = event.getString("fromUserId");
    const std::string toUserId = event.getString("toUserId");
    const std::string& own = room.api().ownId();
    const std::string route = " from=" + voiceIdTag(fromUserId) + " to=" + voiceIdTag(toUserId);
    // Both tests are needed: an event the own user addressed to itself passes the first and is
    // stopped by the second.
    if (toUserId != own || fromUserId == own) {
        camLog("event ignored (me=" + voiceIdTag(own) + ") " + type + route);
        return;
    }
    const std::string action = event.getString("action");
    camLog("event " + type + " " + action + route);
    const std::string requestId = event.getString("requestId");
    if (type == kRequestType) {
        if (action == kRequestedAction)
            room.cameraViewRequested(requestId, fromUserId, requesterName(room, event, fromUserId));
    } else if (type == kResultType) {
        // The order differs from cameraViewRequested: user first, request id last. All three are
        // strings here, so a swap could go unnoticed by the compiler.
        room.cameraRequestResult(fromUserId, action, requestId);
    }
}

}  // namespace app
