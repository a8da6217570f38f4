/*
 * Gathers the ids of the room's conversations anew on each call, so an empty list is handed on as
 * well.
 */
#include "profile/profile_services.h"

#include <string>
#include <vector>

#include "core/settings.h"
#include "room/room_session.h"

namespace app {

void postPrivateState(RoomSession& room) {
    std::vector<std::string> ids;
    for (const std::unique_ptr<Conversation>& conversation : room.conversations()) ids.push_back(conversation->id);
    room.api().privateState(ids, g_settings.rejectPrivate);
}

}  // namespace app
