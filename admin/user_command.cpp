#include "admin/admin_services.h"

#include "core/endpoints.h"
#include "core/json.h"
#include "room/room_session.h"

namespace app {

void sendUserCommand(RoomSession& room, const std::string& code, const std::string& userId,
                     std::int32_t option) {
    JsonIntFields numbers;
    if (option > 0) numbers.emplace_back("commandOptionId", option);
    const std::string body = writeJsonObject({{"sessionId", room.session.sessionId},
                                              {"userId", userId},
                                              {"action", "originalCommand"},
                                              {"sourceMenu", "PPMenu"},
                                              {"commandPrefix", code}},
                                             numbers);
    room.postRoomRequest(kRoomUserActionPath, body, [&room](const net::Reply&) { room.pollState(); });
}

}  // namespace app
