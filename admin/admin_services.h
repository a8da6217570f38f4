// What the rest of the program calls of the room-administration layer.
#pragma once

#include <cstdint>
#include <string>

namespace app {

class RoomSession;
struct JsonValue;

// A room event of type "vote" for the vote windows.
void onVoteMessage(RoomSession& room, const JsonValue& event);
// Reads the own mute from a mute record (muted) or clears it (not muted).
void parseMuteRecord(RoomSession& room, const JsonValue& record, bool muted);
// Applies the palette of a state reply's "room" object to the room window.
void applyRoomTheme(RoomSession& room, const JsonValue& roomObject);
// Opens or refreshes the join-request window.
void openJoinRequests(RoomSession& room);
// Enables and blinks the join-request button of the room window.
void updateJoinRequestButtons(RoomSession& room);

// Room-POSTs "/api/v1/room/user/action" with the command code for the user
// ("commandOptionId" only when `option` is above 0); an ok reply polls the
// room state at once.
void sendUserCommand(RoomSession& room, const std::string& code, const std::string& userId,
                     std::int32_t option);

// The room-management design test: builds the management forms without a
// server, checks them and appends PASS and FAIL lines to `report`; true when
// every check passed.
bool manageDesignTest(std::string& report);

}  // namespace app
