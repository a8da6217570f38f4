// The room's "vote" events: answers addressed to the own user go to the
// answer collectors; questions and results to the room are read and checked
// before the vote windows see them.
#include "admin/admin_services.h"
#include "admin/vote_packets.h"
#include "core/json.h"
#include "core/text.h"
#include "room/room_session.h"

namespace app {

void onVoteMessage(RoomSession& room, const JsonValue& event) {
    if (room.closed()) return;
    const JsonValue* from = event.find("from");
    const UserRecord sender = from ? parseUserRecord(*from) : UserRecord();
    if (sender.id.empty()) return;
    room.rememberUser(sender);
    const std::wstring text = utf8ToWide(event.getString("text"));
    const std::string toUserId = event.getString("toUserId");
    if (event.getBool("private") || !toUserId.empty()) {
        if (toUserId == room.api().ownId()) room.voteAnswerArrived(sender, text);
        return;
    }
    if (room.api().isOwn(sender.id)) return;
    const VotePacket packet = parseVotePacket(text);
    if (packet.kind == VotePacket::Kind::Ignored || packet.askerId != sender.id) return;
    if (packet.adminsOnly && roleRank(room.session().role) < 2) return;
    room.votePacketArrived(sender, packet);
}

}  // namespace app
