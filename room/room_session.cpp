/*
 * Keeps a room's state in step with the server. pollState asks for the state, onPollReply sorts
 * the answer into expiry, passing failure, final refusal or success, and applyState spreads a good
 * one over the session, room, user, voice and gate-request members. At most one poll is in flight,
 * and a pending relogin takes the place of polling. The event cursor decides whether events are
 * new or history. closed_ and ended_ stop the poll cycle, and the alive token marks callbacks that
 * outlive the session.
 */
#include "room/room_session.h"

#include <algorithm>
#include <cstdint>

#include "admin/admin_services.h"
#include "core/errors.h"
#include "core/session.h"
#include "core/text.h"
#include "media/video_route.h"
#include "profile/profile_services.h"
#include "room/room_session_parts.h"
#include "room/talk.h"
#include "room/user_rows.h"

namespace app {
namespace {

bool isManagerRole(const std::string& role) {
    return role == "master" || role == "root";
}

// Decides whether applySessionMember reports a change. A permission left out of this list could
// change without the composer being updated.
bool samePermissions(const Permissions& a, const Permissions& b) {
    return a.sendText == b.sendText && a.sendPrivate == b.sendPrivate && a.sendVoice == b.sendVoice &&
           a.sendPublic == b.sendPublic && a.clearText == b.clearText && a.sendPhoto == b.sendPhoto &&
           a.manageRoom == b.manageRoom && a.sendCamera == b.sendCamera;
}

// The non-empty "id" members of the objects of an array member; none when the
// member is missing or not an array.
std::vector<std::string> idsOf(const JsonValue* list) {
    std::vector<std::string> ids;
    if (!list || list->kind != JsonKind::Array) return ids;
    for (const JsonValue& item : list->items) {
        std::string id = item.getString("id");
        if (!id.empty()) ids.push_back(std::move(id));
    }
    return ids;
}

bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // A plain char may be signed, and then UTF-8 bytes from 0x80 up would be negative and pass
        // for control characters.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

bool startsWith(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

// The first "%name%" at or after `from`, compared without regard to case.
std::size_t findPlaceholder(const std::wstring& text, std::size_t from) {
    const std::wstring_view placeholder = kNamePlaceholder;
    // The bound is written as a sum because subtracting the sizes would wrap for a text shorter
    // than the placeholder.
    for (std::size_t i = from; i + placeholder.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < placeholder.size() && asciiLower(text[i + k]) == placeholder[k]) ++k;
        if (k == placeholder.size()) return i;
    }
    return std::wstring::npos;
}

}  // namespace

// Builds a reply as if it had arrived over the network. A body that is not JSON leaves parsed
// false, which onPollReply treats as a passing failure when the status is a success.
net::Reply makeTestReply(int status, const std::string& body) {
    net::Reply reply;
    reply.transportOk = true;
    reply.status = status;
    reply.body = body;
    reply.parsed = parseJson(body, reply.json);
    return reply;
}

// Maps failures to attempt numbers from 1 to kReconnectAttemptCycle and starts over: the first
// failure gives 1, and the one after a full cycle gives 1 again. No failure gives 0.
int reconnectAttempt(int failureCount) {
    return failureCount >= 1 ? (failureCount - 1) % kReconnectAttemptCycle + 1 : 0;
}

bool isChatPictureAddress(const std::string& address) {
    if (address.empty() || hasControlCharacter(address)) return false;
    return address[0] == '/' || startsWith(address, "http://") || startsWith(address, "https://");
}

// Narrower than isChatPictureAddress for local paths, which must lie under /uploads/. An empty
// address matches no prefix, so a user without a photo starts no request.
bool isPhotoAddress(const std::string& address) {
    if (address.find('\r') != std::string::npos || address.find('\n') != std::string::npos) return false;
    return startsWith(address, "/uploads/") || startsWith(address, "http://") ||
           startsWith(address, "https://");
}

std::wstring welcomeLine(const std::wstring& text, const std::wstring& name) {
    std::wstring line = text;
    std::replace(line.begin(), line.end(), L'|', L'\n');
    const std::size_t placeholderLength = std::wstring_view(kNamePlaceholder).size();
    // The search goes on behind the inserted name. A user whose name contains "%name%" is
    // therefore not expanded again, which would otherwise never end.
    for (std::size_t at = findPlaceholder(line, 0); at != std::wstring::npos;
         at = findPlaceholder(line, at + name.size())) {
        line.replace(at, placeholderLength, name);
    }
    return line;
}

// Members are initialised in their declaration order, so services_, session_ and aliveToken_ have
// to be declared before api_, which is built from them.
RoomSession::RoomSession(RoomServices roomServices)
    : services_(std::move(roomServices)),
      aliveToken_(net::makeAliveToken()),
      api_(services_, session_, aliveToken_, *this),
      videoRoute_(std::make_shared<VideoRoute>()) {}

RoomSession::~RoomSession() {
    // closeSession may have released the token already, hence the test.
    if (aliveToken_) *aliveToken_ = false;
}

void RoomSession::setSession(const Session& value) {
    session_ = value;
}

void RoomSession::setNameSecret(const std::string& secret) {
    session_.nameSecret = secret;
}

void RoomSession::openSession() {
    aliveToken_ = net::makeAliveToken();
}

void RoomSession::markShown() {
    shown_ = true;
}

void RoomSession::startTalk() {
    // The new Talk is constructed before the assignment destroys the old one, so for a moment both
    // exist.
    talk_ = std::make_unique<Talk>(*this);
    talk_->start();
}

void RoomSession::sendStatus(int status) {
    if (closed_) return;
    api_.status(status);
}

void RoomSession::closeSession() {
    closed_ = true;
    // Requests hold their own copies of the token, so the shared value has to become false before
    // this pointer is dropped; releasing it alone would tell them nothing.
    if (aliveToken_) *aliveToken_ = false;
    aliveToken_.reset();
}

void RoomSession::markTyping(const std::string& userId, std::uint64_t untilTick) {
    typingUntil_[userId] = untilTick;
}

void RoomSession::unmarkTyping(const std::string& userId) {
    typingUntil_.erase(userId);
}

void RoomSession::queueLine(const OutboxLine& line) {
    outbox_.push_back(line);
}

// Takes lines in the order they were queued. An empty queue gives a default line, not an error.
OutboxLine RoomSession::takeQueuedLine() {
    if (outbox_.empty()) return OutboxLine();
    OutboxLine line = std::move(outbox_.front());
    outbox_.erase(outbox_.begin());
    return line;
}

std::vector<OutboxLine> RoomSession::takeOutbox() {
    std::vector<OutboxLine> lines;
    // The swap leaves the outbox empty, so lines handed to the caller cannot be sent later as
    // well.
    lines.swap(outbox_);
    return lines;
}

void RoomSession::setOwnMute(const OwnMuteState& mute) {
    ownMute_ = mute;
}

void RoomSession::setJoinRequestsOpen(bool open) {
    joinRequestsOpen_ = open;
}

std::uint64_t RoomSession::now() const {
    return services_.tickCount ? services_.tickCount() : 0;
}

std::wstring RoomSession::localTime(const std::string& iso) const {
    return services_.localTime ? services_.localTime(iso) : std::wstring();
}

std::wstring RoomSession::environment(const char* name) const {
    return services_.environment ? services_.environment(name) : std::wstring();
}

std::wstring RoomSession::lower(const std::wstring& text) const {
    if (services_.lowerCase) return services_.lowerCase(text);
    // Without the service only ASCII letters are folded, so names in other scripts then compare by
    // exact case.
    return asciiLower(text);
}

// The pointer leads into users_ and is invalid once applyUsers replaces that list.
UserRecord* RoomSession::findUser(const std::string& userId) {
    auto it = std::find_if(users_.begin(), users_.end(), [&](const UserRecord& u) { return u.id == userId; });
    return it == users_.end() ? nullptr : &*it;
}

void RoomSession::rememberUser(const UserRecord& user) {
    // emplace leaves an existing record alone, while applyUsers overwrites it with the server's
    // newer one.
    usersById_.emplace(user.id, user);
}

// The single entry to polling. While a relogin is pending it drives that instead, since a state
// request with the expired session would only be refused again.
void RoomSession::pollState() {
    if (closed_ || ended_) return;
    if (reloginPending_) {
        relogin();
        return;
    }
    if (pollInFlight_) {
        // However many calls come during a request, they leave one flag and so cause one further
        // poll, not one each.
        pollAgain_ = true;
        return;
    }
    pollInFlight_ = true;
    pollAgain_ = false;
    // Without a known cursor none is sent, and the reply is then applied as a first state.
    api_.state(cursorKnown_ ? std::optional<std::int64_t>(eventCursor_) : std::nullopt,
              [this](const net::Reply& reply, bool sameSession) {
                  // Cleared before the session test, because a reply for an earlier session that
                  // left it set would block polling for good.
                  pollInFlight_ = false;
                  if (!sameSession) return;
                  onPollReply(reply);
                  if (pollAgain_ && !closed_ && !ended_) pollState();
              });
}

void RoomSession::pollFailed() {
    ++failureCount_;
    showReconnectStrip(true);
}

void RoomSession::onPollReply(const net::Reply& reply) {
    if (closed_ || ended_) return;
    // Either status 401 or the error code in the body is enough. This must come before the tests
    // below, where a 401 would end the room as a final refusal.
    const bool expired =
        reply.transportOk && (reply.status == 401 || (reply.parsed && reply.json.kind == JsonKind::Object &&
                                                      reply.json.getString("error") == kSessionExpiredCode));
    if (expired) {
        sessionExpired(reply);
        return;
    }
    // Time-outs and rate limits pass like server errors: the room stays.
    if (!reply.transportOk || reply.status >= 500 || reply.status == 408 || reply.status == 429) {
        pollFailed();
        return;
    }
    // The remaining 4xx replies, such as 403 or 404, are final: repeating the poll would not
    // change them.
    if (reply.status >= 400) {
        endMessage_ = errorText(reply.errorCode());
        endSession();
        return;
    }
    if (!reply.parsed || reply.json.kind != JsonKind::Object) {
        pollFailed();
        return;
    }
    // After a relogin the failure count is already 0 while the strip is still up, so both are
    // tested.
    if (failureCount_ != 0 || reconnectShown_) {
        failureCount_ = 0;
        showReconnectStrip(false);
    }
    applyState(reply.json, !cursorKnown_);
    // sessionExpired shut talk down. It starts again only here, once the first state of the new
    // session has been applied, and only in a room that has been shown.
    if (reloggedIn_) {
        reloggedIn_ = false;
        if (shown_) startTalk();
    }
}

// Applies a whole state in a fixed order: role, permissions and room settings first, then events,
// users and voice. The refreshes come last, so they draw from complete data.
void RoomSession::applyState(const JsonValue& body, bool first) {
    if (first) {
        const std::wstring compose = environment("ZUNA_TEST_COMPOSE");
        if (!compose.empty()) {
            api_.later([this, compose] { setComposerText(compose); });
        }
    }
    bool changed = false;
    if (const JsonValue* member = body.find("session")) applySessionMember(*member, changed);
    if (const JsonValue* room = body.find("room")) applyRoomMember(*room);
    // The events of a first state are history from before the cursor was known; applying them
    // would repeat lines after a relogin.
    if (!first) {
        if (const JsonValue* events = body.find("events"))
            for (const JsonValue& event : events->items) applyEvent(event);
    }
    if (const JsonValue* list = body.find("users")) applyUsers(*list);
    // Receives a null pointer when the member is missing, which means that nobody holds the floor.
    applyVoice(body.find("voice"), first);
    eventCursor_ = jsonInteger(body.getNumber("cursor"), INT64_MIN, INT64_MAX);
    cursorKnown_ = true;
    if (first) postPrivateState(*this);
    if (changed) updateComposer();
    refreshUserList();
    showOwnAvatar();
    updateTalkTimer();
    // Called for each applied state, whoever holds the floor, and after applyVoice so that the
    // holder is current.
    if (talk_) talk_->onFloorLost();
    if (isManagerRole(session_.role)) applyGateRequests(body);
}

// The "session" member; `changed` is set when the role or a permission
// changed.
void RoomSession::applySessionMember(const JsonValue& member, bool& changed) {
    const std::string role = member.getString("role");
    // An absent or empty role keeps the present one, so a partial reply does not take a manager's
    // rights away.
    if (!role.empty() && role != session_.role) {
        session_.role = role;
        changed = true;
    }
    const std::string color = member.getString("color");
    if (!color.empty()) session_.color = parseHtmlColor(color, session_.color);
    if (const JsonValue* identity = member.find("identity")) {
        // A missing "identity" keeps the kind, while one that is present but not an object, such
        // as null, clears it.
        session_.identityKind =
            identity->kind == JsonKind::Object ? identity->getString("kind") : std::string();
        updatePictureButton();
    }
    if (member.find("avatar")) {
        const std::int32_t avatar = roomAvatar(member.getNumber("avatar"));
        if (avatar != session_.avatar) {
            session_.avatar = avatar;
            showOwnAvatar();
        }
    }
    if (const JsonValue* permissions = member.find("permissions")) {
        Permissions next = session_.permissions;
        readPermissions(*permissions, next);
        // Compared before the assignment below, which would otherwise make both sides equal.
        const bool permissionsChanged = !samePermissions(next, session_.permissions);
        session_.permissions = next;
        if (permissionsChanged) {
            changed = true;
            // The right may be withdrawn while a camera is running, so that is dealt with at once.
            if (!next.sendCamera) closeCameraNotAllowed();
        }
    }
}

// Runs with each state that has a "room" member. Settings are tested for presence, so a sent empty
// title replaces the old one, while an absent title leaves it.
void RoomSession::applyRoomMember(const JsonValue& room) {
    const JsonValue* settings = room.find("settings");
    if (settings) {
        if (settings->find("title")) roomTitle_ = repairMojibake(settings->getString("title"));
        if (settings->find("roomLockMode")) roomLockMode_ = settings->getString("roomLockMode");
        if (settings->find("whoCanTalk")) whoCanTalk_ = settings->getString("whoCanTalk");
        if (settings->find("whoCanStartPrivate"))
            whoCanStartPrivate_ = settings->getString("whoCanStartPrivate");
    }
    const std::string color = room.getString("color");
    if (!color.empty()) roomColor_ = color;
    applyTheme(room);
    const std::wstring name = repairMojibake(room.getString("name"));
    // Without a name in the reply the display name from the session stands in, so the room is not
    // left unnamed.
    roomName_ = name.empty() ? session_.roomDisplayName : name;
    if (settings) welcomeText_ = repairMojibake(settings->getString("welcome"));
    showWelcome();
}

void RoomSession::showWelcome() {
    if (welcomeShown_) return;
    // Set before the tests below, so the welcome gets one chance only: a text that first arrives
    // in a later state is not shown.
    welcomeShown_ = true;
    if (welcomeText_.empty() || g_settings.noAdminNotices) return;
    addNotice(nullptr, welcomeLine(welcomeText_, repairMojibake(session_.username)), 0, kChatWelcome);
}

void RoomSession::applyUsers(const JsonValue& list) {
    std::vector<UserRecord> next;
    next.reserve(list.items.size());
    for (const JsonValue& element : list.items) {
        UserRecord user = parseUserRecord(element);
        if (user.id.empty()) continue;
        // Users who leave stay in this map, since nothing here removes them; only users_ mirrors
        // the present list.
        usersById_[user.id] = user;
        next.push_back(std::move(user));
    }
    for (const UserRecord& user : next) {
        const std::string& address = user.profilePhotoUrl;
        imageCache_.touch(address);
        // pendingImages_ makes two users with the same address share one request, and keeps the
        // next state from asking again while it runs.
        if (!isPhotoAddress(address) || imageCache_.contains(address) || pendingImages_.count(address))
            continue;
        pendingImages_.insert(address);
        net::RequestOptions options;
        options.raw = true;
        options.maxBodyBytes = kMaxPhotoBytes;
        options.timeoutMs = kPhotoTimeoutMs;
        fire(
            services_.startRequest, "GET", address, std::string(), options,
            [this, address, start = now()](const net::Reply& reply) {
                handlePhotoReply(address, start, reply);
            },
            aliveToken_);
    }
    // Highest rank first, with the server's order kept among equals: ranks 1, 3, 1 become 3, 1, 1
    // with the two 1s in their old order. Users of equal rank do not jump about between polls.
    std::stable_sort(next.begin(), next.end(),
                     [](const UserRecord& a, const UserRecord& b) { return a.roleRank > b.roleRank; });
    users_ = std::move(next);
    if (conversations_.empty()) return;
    // A tab follows its user by id, and by name only to a name nobody else
    // can take: a guest's tab is never handed to another guest of that name.
    for (const std::unique_ptr<Conversation>& conversation : conversations_) {
        const std::wstring title = lower(conversation->title);
        auto match = std::find_if(users_.begin(), users_.end(),
                                  [&](const UserRecord& user) { return user.id == conversation->id; });
        if (match == users_.end())
            match = std::find_if(users_.begin(), users_.end(), [&](const UserRecord& user) {
                return holdsReservedName(user) && lower(user.displayName) == title;
            });
        // Worked out anew from each list, so the mark goes away when the user comes back.
        conversation->left = match == users_.end();
        if (conversation->left) continue;
        const UserRecord& user = *match;
        // A match by reserved name can bring a new id; storing it lets the next list match by id
        // again.
        conversation->id = user.id;
        if (user.avatar != conversation->avatar) {
            conversation->avatar = user.avatar;
            conversationAvatarChanged(*conversation);
        }
    }
}

// A photo is another user's address: kept only when it came whole and in
// time, and decoded only as a picture.
void RoomSession::handlePhotoReply(const std::string& address, std::uint64_t startTick,
                                   const net::Reply& reply) {
    // Done for failures too, or the address would count as pending for good and never be asked for
    // again.
    pendingImages_.erase(address);
    DecodedPicture photo;
    const bool inTime = now() - startTick <= static_cast<std::uint64_t>(kPhotoTimeoutMs);
    if (reply.ok() && inTime && !reply.body.empty() && reply.body.size() <= kMaxPhotoBytes &&
        services_.decodeImage)
        photo = services_.decodeImage(reply.body, kMaxPhotoSide, kMaxPhotoSide);
    // A failed photo is passed on as an empty picture, not skipped.
    keepPicture(address, photo);
    invalidateUserList();
}

void RoomSession::applyVoice(const JsonValue* voice, bool first) {
    // Copied before the new holder overwrites it; the sound test at the end needs both.
    const std::string oldHolder = voiceHolderId_;
    if (!voice) {
        voiceHolderId_.clear();
        voiceHolderName_.clear();
        voiceRemainingSeconds_ = 0;
        voiceUnlimited_ = voiceCanManage_ = voiceAvailable_ = voiceTransition_ = false;
        voiceQueue_.clear();
        voiceDuplex_.clear();
    } else {
        // A reply without "open" counts as open.
        voiceOpen_ = !voice->find("open") || voice->getBool("open");
        voiceHolderId_ = voice->getString("holderId");
        voiceHolderName_ =
            voiceHolderId_.empty() ? std::wstring() : repairMojibake(voice->getString("holderName"));
        voiceUnlimited_ = voice->getBool("unlimited");
        voiceRemainingSeconds_ = voice->getInt("remainingSeconds");
        voiceCanManage_ = voice->getBool("canManage");
        voiceAvailable_ = voice->getBool("available");
        voiceTransition_ = voice->getBool("transition");
        const std::vector<std::string> queue = idsOf(voice->find("queue"));
        const std::vector<std::string> duplex = idsOf(voice->find("duplex"));
        voiceQueue_ = std::set<std::string>(queue.begin(), queue.end());
        voiceDuplex_ = std::set<std::string>(duplex.begin(), duplex.end());
        // Only the low 32 bits are kept, so the time since this state has to be a 32-bit
        // difference.
        voiceStateTick_ = static_cast<std::uint32_t>(now());
    }
    // Sounds only when a free floor is taken by somebody else. A handover from one holder to
    // another is silent, as are one's own turn and a first state.
    if (!first && !voiceHolderId_.empty() && voiceHolderId_ != oldHolder &&
        !api_.isOwn(voiceHolderId_) && oldHolder.empty())
        playSound("TALK");
}

void RoomSession::applyGateRequests(const JsonValue& body) {
    const std::vector<std::string> ids = idsOf(body.find("gateRequests"));
    // Forgets requests that are no longer listed. If A was seen, disappears and later returns, it
    // counts as new and prompts again.
    for (auto it = seenGateRequests_.begin(); it != seenGateRequests_.end();)
        it = std::find(ids.begin(), ids.end(), *it) == ids.end() ? seenGateRequests_.erase(it) : std::next(it);
    pendingGateCount_ = static_cast<std::int32_t>(ids.size());
    updateJoinRequestIndicator();
    if (joinRequestsOpen_) {
        // With the list open its entries are in view, so all of them count as seen and no prompt
        // follows.
        seenGateRequests_.insert(ids.begin(), ids.end());
        return;
    }
    const bool anyNew = std::any_of(ids.begin(), ids.end(),
                                    [&](const std::string& id) { return !seenGateRequests_.count(id); });
    // Nothing is marked as seen when a dialog is open, so the same request prompts with a later
    // state once the dialog has closed.
    if (modalDepth_ != 0 || gatePromptPosted_ || !anyNew) return;
    gatePromptPosted_ = true;
    api_.later([this, ids] {
        gatePromptPosted_ = false;
        // The task runs later, and a dialog, the end of the session or a lost role may have come
        // in between, so the conditions are tested again.
        if (ended_ || modalDepth_ != 0 || joinRequestsOpen_ || !isManagerRole(session_.role)) return;
        // These are the ids from the time of posting; one that arrived since is still unseen. They
        // are marked before the list opens, so a state applied meanwhile does not prompt for them
        // again.
        seenGateRequests_.insert(ids.begin(), ids.end());
        openJoinRequests(*this);
    });
}

}  // namespace app
