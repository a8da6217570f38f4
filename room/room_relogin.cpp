// The room's requests, an expired or ended session, the relogin with the
// stored credentials, the reconnect strip and the end of a session.
#include <utility>

#include "core/errors.h"
#include "core/text.h"
#include "forms/lang/translate.h"
#include "room/room_session.h"
#include "room/room_session_parts.h"
#include "room/talk.h"

namespace app {

void RoomSession::postRoomRequest(const std::string& path, const std::string& body, net::ReplyHandler done) {
    api.postRoomRequest(path, body, std::move(done));
}

bool RoomSession::roomClosed() const {
    return closed;
}

void RoomSession::resync() {
    if (closed || ended) return;
    if (!endMessage.empty()) {
        endSession();
        return;
    }
    showReconnectStrip(true);
    pollState();
}

void RoomSession::sessionExpired(const net::Reply& reply) {
    const JsonValue* endedBy = reply.parsed ? reply.json.find("ended") : nullptr;
    if (endedBy && endedBy->kind == JsonKind::Object && !endedBy->getString("action").empty()) {
        const std::string action = endedBy->getString("action");
        if (endedBy->getString("origin") == "server") {
            endMessage = languageId() == kLanguageArabic ? kServerDisconnectArabic : kServerDisconnectEnglish;
        } else if (action == "ban") {
            endMessage = resourceString(kRsYouAreBanned);
        } else if (action == "kick") {
            endMessage = resourceString(kRsYouWereKicked) + repairMojibake(endedBy->getString("by"));
        } else {
            endMessage = errorText(kSessionExpiredCode);
        }
        endSession();
        return;
    }
    if (!endMessage.empty()) {
        endSession();
        return;
    }
    if (!reloginPending) {
        reloginPending = true;
        reloginInFlight = false;
        nextReloginTick = 0;
        typingUntil.clear();
        typing = false;
        // The queued lines are not lost: the window shows them as not sent.
        if (!outbox.empty()) {
            const std::vector<OutboxLine> unsent = std::move(outbox);
            outbox.clear();
            unsentLines(unsent);
        }
        closeCameraWindows();
        if (talk) talk->shutdown();
    }
    showReconnectStrip(true);
    relogin();
}

std::string RoomSession::buildReloginBody() const {
    return api.reloginBody();
}

void RoomSession::relogin() {
    if (closed || ended || !reloginPending || reloginInFlight) return;
    if (now() < nextReloginTick || session.roomKey.empty() || session.username.empty()) return;
    ++failureCount;
    showReconnectStrip(true);
    if (!ask(services.isReady)) return;
    reloginInFlight = true;
    nextReloginTick = now() + kReloginSpacingMs;
    api.relogin([this](const net::Reply& reply) { onReloginReply(reply); });
}

void RoomSession::onReloginReply(const net::Reply& reply) {
    reloginInFlight = false;
    if (closed || ended || !reloginPending) return;
    // A time-out passes like a rate limit: the next attempt may succeed.
    const bool retry = !reply.transportOk || reply.status >= 500 || reply.status == 429 ||
                       reply.status == 408 || reply.errorCode() == "username-already-in-room" ||
                       !reply.parsed;
    if (retry) {
        nextReloginTick = now() + kReloginSpacingMs;
        showReconnectStrip(true);
        return;
    }
    if (!reply.ok()) {
        endMessage = errorText(reply.errorCode());
        reloginPending = false;
        endSession();
        return;
    }
    if (!api.adoptRelogin(reply)) {
        nextReloginTick = now() + kReloginSpacingMs;
        return;
    }
    cursorKnown = false;
    eventCursor = 0;
    failureCount = 0;
    reloginPending = false;
    nextReloginTick = 0;
    voiceHolderId.clear();
    voiceHolderName.clear();
    voiceQueue.clear();
    voiceDuplex.clear();
    reloggedIn = true;
    pollState();
}

void RoomSession::endSession() {
    if (ended || closed) return;
    ended = true;
    reloginPending = false;
    reloginInFlight = false;
    showReconnectStrip(false);
    closeCameraWindows();
    if (talk) talk->shutdown();
    killPollTimer();
    const std::wstring text = endMessage.empty() ? errorText(kSessionExpiredCode) : endMessage;
    api.later([this, text] {
        alertUser(text, std::wstring());
        leaveRoom();
    });
}

void RoomSession::showReconnectStrip(bool show) {
    const bool appeared = show && !reconnectShown;
    reconnectShown = show;
    showStrip(show, show ? reconnectAttempt(failureCount) : 0, appeared);
    updateTalkTimer();
}

}  // namespace app
