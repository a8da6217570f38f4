#include "profile/profile_services.h"

#include <string>

#include "core/json.h"
#include "core/settings.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr char kPrivateStatePath[] = "/api/v1/room/private-state";
constexpr std::size_t kMaxReportedTabs = 10;
constexpr int kPrivateRejected = 0;
constexpr int kPrivateAccepted = 2;

}  // namespace

std::string privateStateBody(const RoomSession& room) {
    const std::string& own = room.session.sessionId;
    std::string tabs;
    std::size_t taken = 0;
    for (const std::unique_ptr<Conversation>& conversation : room.conversations) {
        if (taken == kMaxReportedTabs) break;
        if (conversation->id.empty() || conversation->id == own) continue;
        if (taken++ != 0) tabs += ',';
        tabs += quoteJson(conversation->id);
    }
    const int mode = g_settings.rejectPrivate ? kPrivateRejected : kPrivateAccepted;
    return "{\"sessionId\":" + quoteJson(own) + ",\"mode\":" + std::to_string(mode) + ",\"tabs\":[" + tabs +
           "]}";
}

void postPrivateState(RoomSession& room) {
    if (room.closed || room.session.sessionId.empty() || !room.services.post) return;
    room.services.post(kPrivateStatePath, privateStateBody(room), net::ReplyHandler(), room.aliveToken);
}

}  // namespace app
