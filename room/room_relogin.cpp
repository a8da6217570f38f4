// The room's requests, an expired or ended session, the relogin with the
// stored credentials, the reconnect strip and the end of a session.
#include <utility>

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/login_body.h"
#include "core/text.h"
#include "forms/lang/translate.h"
#include "room/room_session.h"
#include "room/room_session_parts.h"
#include "room/talk.h"

namespace app {

void RoomSession::postRoomRequest(const std::string& path, const std::string& body, net::ReplyHandler done) {
    fire(
        services.post, path, body,
        [this, done = std::move(done)](const net::Reply& reply) {
            if (closed) return;
            if (reply.ok()) {
                fire(done, reply);
            } else if (reply.status == 401) {
                resync();
            } else {
                reportError(reply.errorCode());
            }
        },
        aliveToken);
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
    const std::string& clientId = session.clientId.empty() ? g_settings.clientId : session.clientId;
    const std::string country = services.networkCountry ? services.networkCountry() : std::string();
    return buildLoginBody(session.roomKey, session.username, session.loginMode, session.avatar, clientId,
                          session.roomSecret, session.nameSecret, country);
}

void RoomSession::relogin() {
    if (closed || ended || !reloginPending || reloginInFlight) return;
    if (now() < nextReloginTick || session.roomKey.empty() || session.username.empty()) return;
    ++failureCount;
    showReconnectStrip(true);
    if (!ask(services.isReady)) return;
    reloginInFlight = true;
    nextReloginTick = now() + kReloginSpacingMs;
    fire(
        services.post, kRoomLoginPath, buildReloginBody(),
        [this](const net::Reply& reply) { onReloginReply(reply); }, aliveToken);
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
    const std::string sessionId = reply.json.getString("sessionId");
    if (sessionId.empty()) {
        nextReloginTick = now() + kReloginSpacingMs;
        return;
    }
    session.sessionId = sessionId;
    session.role = reply.json.getString("role");
    session.identityKind = reply.json.getString("identityKind");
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
    post([this, token = aliveToken, text] {
        if (!token || !*token || closed) return;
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
