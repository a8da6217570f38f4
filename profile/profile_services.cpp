#include "profile/profile_services.h"

#include <string>
#include <vector>

#include "core/settings.h"
#include "core/text.h"
#include "room/room_session.h"

namespace app {

UserRecord ownUserRecord(RoomSession& room) {
    if (const UserRecord* listed = room.findUser(room.api().ownId())) return *listed;
    UserRecord own;
    own.id = room.api().ownId();
    own.username = room.session().username;
    own.displayName = utf8ToWide(room.session().username);
    own.avatar = room.session().avatar;
    return own;
}

void postPrivateState(RoomSession& room) {
    std::vector<std::string> ids;
    for (const std::unique_ptr<Conversation>& conversation : room.conversations()) ids.push_back(conversation->id);
    room.api().privateState(ids, g_settings.rejectPrivate);
}

}  // namespace app
