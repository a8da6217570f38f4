#include "room/room_session.h"

#include <algorithm>
#include <climits>
#include <cmath>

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

// A number truncated toward zero into the 64-bit range; 0 for NaN.
std::int64_t truncateToInt64(double number) {
    if (std::isnan(number)) return 0;
    if (number >= 9223372036854775807.0) return LLONG_MAX;
    if (number <= -9223372036854775807.0) return LLONG_MIN;
    return static_cast<std::int64_t>(number);
}

bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The first "%name%" at or after `from`, compared without regard to case.
std::size_t findPlaceholder(const std::wstring& text, std::size_t from) {
    const std::wstring_view placeholder = kNamePlaceholder;
    for (std::size_t i = from; i + placeholder.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < placeholder.size() && asciiLower(text[i + k]) == placeholder[k]) ++k;
        if (k == placeholder.size()) return i;
    }
    return std::wstring::npos;
}

}  // namespace

net::Reply makeTestReply(int status, const std::string& body) {
    net::Reply reply;
    reply.transportOk = true;
    reply.status = status;
    reply.body = body;
    reply.parsed = parseJson(body, reply.json);
    return reply;
}

int reconnectAttempt(int failureCount) {
    return failureCount >= 1 ? (failureCount - 1) % kReconnectAttemptCycle + 1 : 0;
}

bool isChatPictureAddress(const std::string& address) {
    if (address.empty() || hasControlCharacter(address)) return false;
    return address[0] == '/' || startsWith(address, "http://") || startsWith(address, "https://");
}

bool isPhotoAddress(const std::string& address) {
    if (address.find('\r') != std::string::npos || address.find('\n') != std::string::npos) return false;
    return startsWith(address, "/uploads/") || startsWith(address, "http://") ||
           startsWith(address, "https://");
}

std::wstring welcomeLine(const std::wstring& text, const std::wstring& name) {
    std::wstring line = text;
    std::replace(line.begin(), line.end(), L'|', L'\n');
    const std::size_t placeholderLength = std::wstring_view(kNamePlaceholder).size();
    for (std::size_t at = findPlaceholder(line, 0); at != std::wstring::npos;
         at = findPlaceholder(line, at + name.size())) {
        line.replace(at, placeholderLength, name);
    }
    return line;
}

RoomSession::RoomSession(RoomServices roomServices)
    : services(std::move(roomServices)),
      aliveToken(net::makeAliveToken()),
      api(services, session, aliveToken, *this),
      videoRoute(std::make_shared<VideoRoute>()) {}

RoomSession::~RoomSession() {
    if (aliveToken) *aliveToken = false;
}

void RoomSession::setSession(const Session& value) {
    session = value;
}

void RoomSession::closeSession() {
    closed = true;
    if (aliveToken) *aliveToken = false;
    aliveToken.reset();
}

std::uint64_t RoomSession::now() const {
    return services.tickCount ? services.tickCount() : 0;
}

std::wstring RoomSession::localTime(const std::string& iso) const {
    return services.localTime ? services.localTime(iso) : std::wstring();
}

std::wstring RoomSession::lower(const std::wstring& text) const {
    if (services.lowerCase) return services.lowerCase(text);
    return asciiLower(text);
}

UserRecord* RoomSession::findUser(const std::string& userId) {
    auto it = std::find_if(users.begin(), users.end(), [&](const UserRecord& u) { return u.id == userId; });
    return it == users.end() ? nullptr : &*it;
}

void RoomSession::pollState() {
    if (closed || ended) return;
    if (reloginPending) {
        relogin();
        return;
    }
    if (pollInFlight) {
        pollAgain = true;
        return;
    }
    pollInFlight = true;
    pollAgain = false;
    api.state(cursorKnown ? std::optional<std::int64_t>(eventCursor) : std::nullopt,
              [this](const net::Reply& reply, bool sameSession) {
                  pollInFlight = false;
                  if (!sameSession) return;
                  onPollReply(reply);
                  if (pollAgain && !closed && !ended) pollState();
              });
}

void RoomSession::pollFailed() {
    ++failureCount;
    showReconnectStrip(true);
}

void RoomSession::onPollReply(const net::Reply& reply) {
    if (closed || ended) return;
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
    if (reply.status >= 400) {
        endMessage = errorText(reply.errorCode());
        endSession();
        return;
    }
    if (!reply.parsed || reply.json.kind != JsonKind::Object) {
        pollFailed();
        return;
    }
    if (failureCount != 0 || reconnectShown) {
        failureCount = 0;
        showReconnectStrip(false);
    }
    applyState(reply.json, !cursorKnown);
    if (reloggedIn) {
        reloggedIn = false;
        if (shown) {
            talk = std::make_unique<Talk>(*this);
            talk->start();
        }
    }
}

void RoomSession::applyState(const JsonValue& body, bool first) {
    if (first) {
        const std::wstring compose =
            services.environment ? services.environment("ZUNA_TEST_COMPOSE") : std::wstring();
        if (!compose.empty()) {
            api.later([this, compose] { setComposerText(compose); });
        }
    }
    bool changed = false;
    if (const JsonValue* member = body.find("session")) applySessionMember(*member, changed);
    if (const JsonValue* room = body.find("room")) applyRoomMember(*room);
    if (!first) {
        if (const JsonValue* events = body.find("events"))
            for (const JsonValue& event : events->items) applyEvent(event);
    }
    if (const JsonValue* list = body.find("users")) applyUsers(*list);
    applyVoice(body.find("voice"), first);
    eventCursor = truncateToInt64(body.getNumber("cursor"));
    cursorKnown = true;
    if (first) postPrivateState(*this);
    if (changed) updateComposer();
    refreshUserList();
    showOwnAvatar();
    updateTalkTimer();
    if (talk) talk->onFloorLost();
    if (isManagerRole(session.role)) applyGateRequests(body);
}

// The "session" member; `changed` is set when the role or a permission
// changed.
void RoomSession::applySessionMember(const JsonValue& member, bool& changed) {
    const std::string role = member.getString("role");
    if (!role.empty() && role != session.role) {
        session.role = role;
        changed = true;
    }
    const std::string color = member.getString("color");
    if (!color.empty()) session.color = parseHtmlColor(color, session.color);
    if (const JsonValue* identity = member.find("identity")) {
        session.identityKind =
            identity->kind == JsonKind::Object ? identity->getString("kind") : std::string();
        updatePictureButton();
    }
    if (member.find("avatar")) {
        const std::int32_t avatar = roomAvatar(member.getNumber("avatar"));
        if (avatar != session.avatar) {
            session.avatar = avatar;
            showOwnAvatar();
        }
    }
    if (const JsonValue* permissions = member.find("permissions")) {
        Permissions next = session.permissions;
        readPermissions(*permissions, next);
        const bool permissionsChanged = !samePermissions(next, session.permissions);
        session.permissions = next;
        if (permissionsChanged) {
            changed = true;
            if (!next.sendCamera) closeCameraNotAllowed();
        }
    }
}

void RoomSession::applyRoomMember(const JsonValue& room) {
    const JsonValue* settings = room.find("settings");
    if (settings) {
        if (settings->find("title")) roomTitle = repairMojibake(settings->getString("title"));
        if (settings->find("roomLockMode")) roomLockMode = settings->getString("roomLockMode");
        if (settings->find("whoCanTalk")) whoCanTalk = settings->getString("whoCanTalk");
        if (settings->find("whoCanStartPrivate"))
            whoCanStartPrivate = settings->getString("whoCanStartPrivate");
    }
    const std::string color = room.getString("color");
    if (!color.empty()) roomColor = color;
    applyTheme(room);
    const std::wstring name = repairMojibake(room.getString("name"));
    roomName = name.empty() ? session.roomDisplayName : name;
    if (settings) welcomeText = repairMojibake(settings->getString("welcome"));
    showWelcome();
}

void RoomSession::showWelcome() {
    if (welcomeShown) return;
    welcomeShown = true;
    if (welcomeText.empty() || g_settings.noAdminNotices) return;
    addNotice(nullptr, welcomeLine(welcomeText, repairMojibake(session.username)), 0, kChatWelcome);
}

void RoomSession::applyUsers(const JsonValue& list) {
    std::vector<UserRecord> next;
    next.reserve(list.items.size());
    for (const JsonValue& element : list.items) {
        UserRecord user = parseUserRecord(element);
        if (user.id.empty()) continue;
        usersById[user.id] = user;
        next.push_back(std::move(user));
    }
    for (const UserRecord& user : next) {
        const std::string& address = user.profilePhotoUrl;
        if (!isPhotoAddress(address) || imageCache.count(address) || pendingImages.count(address)) continue;
        pendingImages.insert(address);
        net::RequestOptions options;
        options.raw = true;
        options.maxBodyBytes = kMaxPhotoBytes;
        options.timeoutMs = kPhotoTimeoutMs;
        fire(
            services.startRequest, "GET", address, std::string(), options,
            [this, address, start = now()](const net::Reply& reply) {
                handlePhotoReply(address, start, reply);
            },
            aliveToken);
    }
    std::stable_sort(next.begin(), next.end(),
                     [](const UserRecord& a, const UserRecord& b) { return a.roleRank > b.roleRank; });
    users = std::move(next);
    if (conversations.empty()) return;
    // A tab follows its user by id, and by name only to a name nobody else
    // can take: a guest's tab is never handed to another guest of that name.
    for (const std::unique_ptr<Conversation>& conversation : conversations) {
        const std::wstring title = lower(conversation->title);
        auto match = std::find_if(users.begin(), users.end(),
                                  [&](const UserRecord& user) { return user.id == conversation->id; });
        if (match == users.end())
            match = std::find_if(users.begin(), users.end(), [&](const UserRecord& user) {
                return holdsReservedName(user) && lower(user.displayName) == title;
            });
        conversation->left = match == users.end();
        if (conversation->left) continue;
        const UserRecord& user = *match;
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
    pendingImages.erase(address);
    BitmapPtr bitmap;
    const bool inTime = now() - startTick <= static_cast<std::uint64_t>(kPhotoTimeoutMs);
    if (reply.ok() && inTime && !reply.body.empty() && reply.body.size() <= kMaxPhotoBytes &&
        services.decodeImage)
        bitmap = services.decodeImage(reply.body);
    imageCache[address] = bitmap;
    invalidateUserList();
}

void RoomSession::applyVoice(const JsonValue* voice, bool first) {
    const std::string oldHolder = voiceHolderId;
    if (!voice) {
        voiceHolderId.clear();
        voiceHolderName.clear();
        voiceRemainingSeconds = 0;
        voiceUnlimited = voiceCanManage = voiceAvailable = voiceTransition = false;
        voiceQueue.clear();
        voiceDuplex.clear();
    } else {
        voiceOpen = !voice->find("open") || voice->getBool("open");
        voiceHolderId = voice->getString("holderId");
        voiceHolderName =
            voiceHolderId.empty() ? std::wstring() : repairMojibake(voice->getString("holderName"));
        voiceUnlimited = voice->getBool("unlimited");
        voiceRemainingSeconds = voice->getInt("remainingSeconds");
        voiceCanManage = voice->getBool("canManage");
        voiceAvailable = voice->getBool("available");
        voiceTransition = voice->getBool("transition");
        const std::vector<std::string> queue = idsOf(voice->find("queue"));
        const std::vector<std::string> duplex = idsOf(voice->find("duplex"));
        voiceQueue = std::set<std::string>(queue.begin(), queue.end());
        voiceDuplex = std::set<std::string>(duplex.begin(), duplex.end());
        voiceStateTick = static_cast<std::uint32_t>(now());
    }
    if (!first && !voiceHolderId.empty() && voiceHolderId != oldHolder &&
        !api.isOwn(voiceHolderId) && oldHolder.empty())
        playSound("TALK");
}

void RoomSession::applyGateRequests(const JsonValue& body) {
    const std::vector<std::string> ids = idsOf(body.find("gateRequests"));
    for (auto it = seenGateRequests.begin(); it != seenGateRequests.end();)
        it = std::find(ids.begin(), ids.end(), *it) == ids.end() ? seenGateRequests.erase(it) : std::next(it);
    pendingGateCount = static_cast<std::int32_t>(ids.size());
    updateJoinRequestIndicator();
    if (joinRequestsOpen) {
        seenGateRequests.insert(ids.begin(), ids.end());
        return;
    }
    const bool anyNew = std::any_of(ids.begin(), ids.end(),
                                    [&](const std::string& id) { return !seenGateRequests.count(id); });
    if (modalDepth != 0 || gatePromptPosted || !anyNew) return;
    gatePromptPosted = true;
    api.later([this, ids] {
        gatePromptPosted = false;
        if (ended || modalDepth != 0 || joinRequestsOpen || !isManagerRole(session.role)) return;
        seenGateRequests.insert(ids.begin(), ids.end());
        openJoinRequests(*this);
    });
}

}  // namespace app
