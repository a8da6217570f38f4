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
    api_.postRoomRequest(path, body, std::move(done));
}

bool RoomSession::roomClosed() const {
    return closed_;
}

// An end message that is already waiting wins over a new poll. Otherwise the strip goes up first,
// and onPollReply takes it down after a good reply because reconnectShown_ is set.
void RoomSession::resync() {
    if (closed_ || ended_) return;
    if (!endMessage_.empty()) {
        endSession();
        return;
    }
    showReconnectStrip(true);
    pollState();
}

// A reply whose "ended" object names an action closes the session for good. Without one, and with
// no end message waiting, the session stays open and a relogin starts; from then on pollState
// calls relogin instead of asking for state.
void RoomSession::sessionExpired(const net::Reply& reply) {
    const JsonValue* endedBy = reply.parsed ? reply.json.find("ended") : nullptr;
    if (endedBy && endedBy->kind == JsonKind::Object && !endedBy->getString("action").empty()) {
        const std::string action = endedBy->getString("action");
        // The origin is tested before the action, so "ban" with origin "server" gives the
        // disconnect text and not the ban text.
        if (endedBy->getString("origin") == "server") {
            endMessage_ = languageId() == kLanguageArabic ? kServerDisconnectArabic : kServerDisconnectEnglish;
        } else if (action == "ban") {
            endMessage_ = resourceString(kRsYouAreBanned);
        } else if (action == "kick") {
            endMessage_ = resourceString(kRsYouWereKicked) + repairMojibake(endedBy->getString("by"));
        } else {
            endMessage_ = errorText(kSessionExpiredCode);
        }
        endSession();
        return;
    }
    if (!endMessage_.empty()) {
        endSession();
        return;
    }
    // Only the first expired reply does this clearing. A repeated one must keep reloginInFlight_
    // and nextReloginTick_, or a second login could go out beside the first.
    if (!reloginPending_) {
        reloginPending_ = true;
        reloginInFlight_ = false;
        nextReloginTick_ = 0;
        typingUntil_.clear();
        typing_ = false;
        // The queued lines are not lost: the window shows them as not sent.
        if (!outbox_.empty()) unsentLines(takeOutbox());
        closeCameraWindows();
        if (talk_) talk_->shutdown();
    }
    showReconnectStrip(true);
    relogin();
}

std::string RoomSession::buildReloginBody() const {
    return api_.reloginBody();
}

void RoomSession::relogin() {
    if (closed_ || ended_ || !reloginPending_ || reloginInFlight_) return;
    if (now() < nextReloginTick_ || session_.roomKey.empty() || session_.username.empty()) return;
    // Counted before the readiness test, so the attempt number moves on even when no request can
    // leave yet.
    ++failureCount_;
    showReconnectStrip(true);
    if (!ask(services_.isReady)) return;
    reloginInFlight_ = true;
    nextReloginTick_ = now() + kReloginSpacingMs;
    api_.relogin([this](const net::Reply& reply) { onReloginReply(reply); });
}

void RoomSession::onReloginReply(const net::Reply& reply) {
    reloginInFlight_ = false;
    if (closed_ || ended_ || !reloginPending_) return;
    // A time-out passes like a rate limit: the next attempt may succeed.
    const bool retry = !reply.transportOk || reply.status >= 500 || reply.status == 429 ||
                       reply.status == 408 || reply.errorCode() == "username-already-in-room" ||
                       !reply.parsed;
    if (retry) {
        nextReloginTick_ = now() + kReloginSpacingMs;
        showReconnectStrip(true);
        return;
    }
    // A refusal that did not count as passing above, such as a parsed 403, is final and ends the
    // session with its own text.
    if (!reply.ok()) {
        endMessage_ = errorText(reply.errorCode());
        reloginPending_ = false;
        endSession();
        return;
    }
    if (!api_.adoptRelogin(reply)) {
        nextReloginTick_ = now() + kReloginSpacingMs;
        return;
    }
    // Without a cursor the next state counts as a first one, whose events applyState skips, so
    // history already on screen is not added twice. The strip stays up until that state arrives.
    cursorKnown_ = false;
    eventCursor_ = 0;
    failureCount_ = 0;
    reloginPending_ = false;
    nextReloginTick_ = 0;
    voiceHolderId_.clear();
    voiceHolderName_.clear();
    voiceQueue_.clear();
    voiceDuplex_.clear();
    reloggedIn_ = true;
    pollState();
}

void RoomSession::endSession() {
    if (ended_ || closed_) return;
    // Set before the teardown, so that a nested call returns at once.
    ended_ = true;
    reloginPending_ = false;
    reloginInFlight_ = false;
    showReconnectStrip(false);
    closeCameraWindows();
    if (talk_) talk_->shutdown();
    killPollTimer();
    const std::wstring text = endMessage_.empty() ? errorText(kSessionExpiredCode) : endMessage_;
    // The text is captured by value, and the alert is left to a later task because this method is
    // reached from inside reply handlers.
    api_.later([this, text] {
        alertUser(text, std::wstring());
        leaveRoom();
    });
}

void RoomSession::showReconnectStrip(bool show) {
    // True only on the change from hidden to shown; further failures just update the attempt
    // number.
    const bool appeared = show && !reconnectShown_;
    reconnectShown_ = show;
    showStrip(show, show ? reconnectAttempt(failureCount_) : 0, appeared);
    updateTalkTimer();
}

}  // namespace app
