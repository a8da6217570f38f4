// What the rest of the program calls of the room-administration layer.
#pragma once

#include <cstdint>
#include <string>

namespace app {

class RoomSession;
struct JsonValue;

// A room event of type "vote" for the vote windows.
void onVoteMessage(RoomSession& room, const JsonValue& event);
// Reads the own mute from a moderation event's mute record ("kinds",
// "until", "at"; muted) or clears it unless "auto" is true (not muted); then
// the rights strip is refreshed.
void parseMuteRecord(RoomSession& room, const JsonValue& record, bool muted);
// Milliseconds since 1601-01-01 of a UTC time "%d-%d-%dT%d:%d:%d" with an
// optional fraction (up to three digits read); -1 when it cannot be read.
std::int64_t parseServerTimestamp(const std::string& text);
// Opens the join-request dialog through the room's window (one at most).
void openJoinRequests(RoomSession& room);

// Room-POSTs "/api/v1/room/user/action" with the command code for the user
// ("commandOptionId" only when `option` is above 0); an ok reply polls the
// room state at once.
void sendUserCommand(RoomSession& room, const std::string& code, const std::string& userId,
                     std::int32_t option);

// The room-management design checks: builds the room form and the manage
// forms without a server, feeds them a fixed room reply, checks them and
// appends one "PASS " or "FAIL " line per check to `report`; true when every
// check passed. ZUNA_FLAT_SNAP names a picture of the flat room form.
bool runManageDesignChecks(std::string& report);

}  // namespace app
