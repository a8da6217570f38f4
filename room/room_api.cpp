/*
 * Turns the room's actions into requests: free functions build the bodies and headers, and RoomApi
 * fills them from the current session and hands them to the services. Replies take one of two
 * ways: through settle, which deals with errors for the caller, or straight to the caller's
 * handler, which must then judge them itself. Bodies are built at the time of the call, so after
 * adoptRelogin the next request carries the new session id.
 */
#include "room/room_api.h"

#include <cstdio>
#include <utility>

#include "core/endpoints.h"
#include "core/json.h"
#include "core/login_body.h"
#include "core/net_policy.h"
#include "core/settings.h"
#include "core/text.h"
#include "room/room_session.h"

namespace app {
namespace {

// Tabs beyond this number are left out of a private state report.
constexpr std::size_t kMaxReportedTabs = 10;
constexpr int kPrivateRejected = 0;
constexpr int kPrivateAccepted = 2;
constexpr char kJpegContentType[] = "image/jpeg";

const char* jsonBool(bool value) {
    return value ? "true" : "false";
}

// The header line that gives a raw request the room session.
std::string sessionHeaderLine(const std::string& sessionId) {
    return std::string(net::kSessionHeaderName) + ": " + sessionId + "\r\n";
}

}  // namespace

// The colour and bold members are added to the finished object as text. A negative colour means
// none, and then the member is left out.
std::string messageBody(const std::string& sessionId, const std::string& text, const std::string& toUserId,
                        std::int64_t color, bool bold) {
    JsonFields fields{{"sessionId", sessionId}, {"text", text}};
    // A message without a recipient carries no toUserId member at all, not an empty one.
    if (!toUserId.empty()) fields.emplace_back("toUserId", toUserId);
    std::string body = writeJsonObject(fields);
    std::string extra;
    if (color >= 0) {
        char hex[8];
        // Red is in the lowest byte, as in a Windows COLORREF: 0xCC6633 becomes #3366CC. The
        // buffer holds exactly those seven characters and the terminating zero.
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", static_cast<unsigned>(color & 0xFF),
                      static_cast<unsigned>((color >> 8) & 0xFF),
                      static_cast<unsigned>((color >> 16) & 0xFF));
        extra += ",\"textColor\":" + quoteJson(hex);
    }
    if (bold) extra += ",\"textBold\":true";
    // Inserts before the closing brace. The leading comma in the added text is valid because the
    // object already has members.
    body.insert(body.size() - 1, extra);
    return body;
}

// The flag has to go out as a JSON boolean, so the object is put together by hand around the
// quoted id.
std::string typingBody(const std::string& sessionId, bool on) {
    return "{\"sessionId\":" + quoteJson(sessionId) + ",\"typing\":" + jsonBool(on) + "}";
}

// Without an avatar the member is left out, so the request speaks of the status alone.
std::string statusBody(const std::string& sessionId, int status, std::optional<int> avatar) {
    JsonIntFields numbers{{"status", status}};
    if (avatar) numbers.emplace_back("avatar", *avatar);
    return writeJsonObject({{"sessionId", sessionId}}, numbers);
}

std::string playbackMuteBody(const std::string& sessionId, bool muted) {
    return "{\"sessionId\":" + quoteJson(sessionId) + ",\"playbackMuted\":" + jsonBool(muted) + "}";
}

// The paused member is sent when true and left out otherwise; there is no explicit false.
std::string videoStopBody(const std::string& sessionId, bool paused) {
    std::string body = sessionOnlyBody(sessionId);
    if (paused) body.insert(body.size() - 1, ",\"paused\":true");
    return body;
}

std::string sessionOnlyBody(const std::string& sessionId) {
    return writeJsonObject({{"sessionId", sessionId}});
}

std::string passwordChangeBody(const std::string& sessionId, const std::wstring& current,
                               const std::wstring& newPassword, const std::wstring& confirmation,
                               const std::wstring& nameCode) {
    return writeJsonObject({{"sessionId", sessionId},
                            {"currentPassword", wideToUtf8(current)},
                            {"newPassword", wideToUtf8(newPassword)},
                            {"confirmPassword", wideToUtf8(confirmation)},
                            {"nameCode", wideToUtf8(nameCode)}});
}

std::string profilePhotoHeaders(const std::string& sessionId, const std::string& roomKey,
                                const std::string& caption) {
    std::string lines = "X-Zuna-Session-Id: " + sessionId + "\r\n" + "X-Zuna-Room-Key: " + roomKey + "\r\n";
    const std::string trimmed = trimWhitespace(caption);
    // The caption is free text, so it is encoded to fit on one header line. A caption of nothing
    // but white space sends no caption header.
    if (!trimmed.empty()) lines += "X-Zuna-Photo-Caption: " + net::urlEncode(trimmed) + "\r\n";
    return lines;
}

// Each flag appears in the body when it is set and is left out when it is not.
std::string broadcastBody(const std::string& sessionId, const std::string& text, bool popup, bool onlyAdmins) {
    std::string body = writeJsonObject({{"sessionId", sessionId}, {"text", text}});
    std::string extra;
    if (popup) extra += ",\"popup\":true";
    if (onlyAdmins) extra += ",\"onlyAdmins\":true";
    body.insert(body.size() - 1, extra);
    return body;
}

// Takes the ids in the order given and stops after ten: of twelve tabs, the last two are not
// reported. The caller must filter the list beforehand, since every id taken uses up a place.
std::string privateStateBody(const std::string& sessionId, const std::vector<std::string>& tabIds,
                             bool rejected) {
    std::string tabs;
    std::size_t taken = 0;
    for (const std::string& id : tabIds) {
        if (taken == kMaxReportedTabs) break;
        // The counter is read before it grows, so the first id gets no comma and each later one
        // does.
        if (taken++ != 0) tabs += ',';
        tabs += quoteJson(id);
    }
    const int mode = rejected ? kPrivateRejected : kPrivateAccepted;
    return "{\"sessionId\":" + quoteJson(sessionId) + ",\"mode\":" + std::to_string(mode) + ",\"tabs\":[" +
           tabs + "]}";
}

// Adds the id to a body that is already built, so a request can be repeated with it without
// knowing its members. An empty id, or a body that does not end in a closing brace, gives the body
// back unchanged.
std::string withGateRequestId(const std::string& body, const std::string& gateRequestId) {
    if (gateRequestId.empty() || body.empty() || body.back() != '}') return body;
    const std::string member = writeJsonObject({{"gateRequestId", gateRequestId}});
    // Strips the braces from a one-member object, which leaves the member with its value properly
    // quoted.
    const std::string inner = member.substr(1, member.size() - 2);
    // True when nothing but white space stands between the braces. Then no comma may be added: {}
    // becomes {"gateRequestId":"g"}, while {"a":1} becomes {"a":1,"gateRequestId":"g"}.
    const bool emptyBody = body.find_first_not_of(" \t\r\n", 1) == body.size() - 1;
    return body.substr(0, body.size() - 1) + (emptyBody ? "" : ",") + inner + "}";
}

// Names the request by its own id, the room and the client; no session id is needed.
std::string gateCancelBody(const std::string& gateRequestId, const std::string& roomKey,
                           const std::string& clientId) {
    return writeJsonObject({{"gateRequestId", gateRequestId}, {"roomKey", roomKey}, {"clientId", clientId}});
}

RoomApi::RoomApi(const RoomServices& services, Session& session, const net::AliveToken& alive,
                 RoomApiHost& host)
    : services_(services), session_(session), alive_(alive), host_(host) {}

// The common end of a request. Once the room is closed neither handler runs, so callers must not
// rely on one of them being called. Otherwise exactly one outcome applies: done for a good reply,
// or the error treatment followed by failed. Either handler may be empty.
void RoomApi::settle(const net::Reply& reply, const net::ReplyHandler& done,
                     const net::ReplyHandler& failed) const {
    if (host_.roomClosed()) return;
    if (reply.ok()) {
        if (done) done(reply);
        return;
    }
    // Status 401 means that the session was not accepted, so the host is asked to resync and no
    // error is reported to the user; other failures are reported.
    if (reply.status == 401) {
        host_.resync();
    } else {
        host_.reportError(reply.errorCode());
    }
    if (failed) failed(reply);
}

void RoomApi::later(std::function<void()> task) const {
    if (!services_.postToUi) return;
    // The token is copied into the task and tested before any member is used, because this object
    // may be gone when the task comes up. The room may also have closed in the meantime, which is
    // why that is asked then and not now.
    services_.postToUi([this, token = alive_, task = std::move(task)] {
        if (token && *token && !host_.roomClosed()) task();
    });
}

const std::string& RoomApi::ownId() const {
    return session_.sessionId;
}

bool RoomApi::isOwn(const std::string& userId) const {
    return userId == session_.sessionId;
}

bool RoomApi::hasSession() const {
    return !session_.sessionId.empty();
}

bool RoomApi::canPost() const {
    return static_cast<bool>(services_.post);
}

void RoomApi::post(const std::string& path, const std::string& body, net::ReplyHandler handler,
                   const net::AliveToken& alive) const {
    // Without a post service the request is dropped and the handler is not called; canPost tells
    // beforehand.
    if (services_.post) services_.post(path, body, std::move(handler), alive);
}

void RoomApi::postRoomRequest(const std::string& path, const std::string& body, net::ReplyHandler done) const {
    // The reply handler uses this object, so the request carries the object's own alive token.
    post(
        path, body, [this, done = std::move(done)](const net::Reply& reply) { settle(reply, done); }, alive_);
}

// The reply skips settle: the handler receives failures too and has to deal with them.
void RoomApi::state(std::optional<std::int64_t> after, StateHandler handler) const {
    std::string path = kRoomStatePath + net::urlEncode(session_.sessionId);
    if (after) path += "&after=" + std::to_string(*after);
    if (!services_.get) return;
    services_.get(
        path,
        [this, asked = session_.sessionId, handler = std::move(handler)](const net::Reply& reply) {
            handler(reply, session_.sessionId == asked);
        },
        alive_);
}

// Unlike the requests made through postRoomRequest, this one also passes a failure handler, which
// runs after settle has reported the error or asked for a resync.
void RoomApi::message(const std::string& text, const std::string& toUserId, std::int64_t color, bool bold,
                      const net::ReplyHandler& done, const net::ReplyHandler& failed) const {
    post(
        kRoomMessagePath, messageBody(session_.sessionId, text, toUserId, color, bold),
        [this, done, failed](const net::Reply& reply) { settle(reply, done, failed); }, alive_);
}

void RoomApi::typing(bool on) const {
    const bool ready = services_.isReady && services_.isReady();
    // A typing notice matters just for the moment, so it is dropped when it cannot go out now. Its
    // reply is ignored as well, errors included.
    if (host_.roomClosed() || !hasSession() || !ready) return;
    post(kRoomTypingPath, typingBody(session_.sessionId, on), net::ReplyHandler(), alive_);
}

void RoomApi::status(int status) const {
    postRoomRequest(kRoomStatusPath, statusBody(session_.sessionId, status), {});
}

void RoomApi::statusAndAvatar(int status, int avatar) const {
    postRoomRequest(kRoomStatusPath, statusBody(session_.sessionId, status, avatar), {});
}

// Goes to the same path as the status requests; the members of the body tell them apart.
void RoomApi::playbackMute(bool muted) const {
    postRoomRequest(kRoomStatusPath, playbackMuteBody(session_.sessionId, muted), {});
}

void RoomApi::leave() const {
    if (!hasSession()) return;
    // Sent while the room may be going away: the handler captures nothing and no token of this
    // object is passed, so the request does not depend on its lifetime.
    post(
        kRoomLeavePath, sessionOnlyBody(session_.sessionId), [](const net::Reply&) {}, nullptr);
}

void RoomApi::clearText(const net::ReplyHandler& done) const {
    postRoomRequest(kRoomClearTextPath, sessionOnlyBody(session_.sessionId), done);
}

void RoomApi::picture(const std::string& bytes, const std::string& contentType,
                      const net::ReplyHandler& done) const {
    if (!services_.startRequest) return;
    net::RequestOptions options;
    options.contentType = contentType;
    // The body is the picture itself, so the session id has to travel in a header.
    options.extraHeaders = sessionHeaderLine(session_.sessionId);
    services_.startRequest(
        "POST", kRoomImagePath, bytes, options,
        [this, done](const net::Reply& reply) { settle(reply, done); }, alive_);
}

// The handler gets the reply as it came, without settle, so a failed download is not reported to
// the user from here.
void RoomApi::downloadPicture(const std::string& path, net::ReplyHandler handler) const {
    if (!services_.startRequest) return;
    net::RequestOptions options;
    options.raw = true;
    options.extraHeaders = sessionHeaderLine(session_.sessionId);
    services_.startRequest("GET", path, std::string(), options, std::move(handler), alive_);
}

// The caller passes its own alive token, because the handler belongs to the caller and may have a
// shorter life than this object.
void RoomApi::uploadProfilePhoto(const std::string& jpeg, const std::string& caption, net::ReplyHandler handler,
                                 net::AliveToken alive) const {
    if (!services_.startRequest) return;
    net::RequestOptions options;
    options.contentType = kJpegContentType;
    options.extraHeaders = profilePhotoHeaders(session_.sessionId, session_.roomKey, caption);
    services_.startRequest("POST", kRoomProfilePhotoPath, jpeg, options, std::move(handler), std::move(alive));
}

// A refusal goes to the caller's handler and not through settle, so whoever asks for the change
// must show the error.
void RoomApi::changePassword(const std::wstring& current, const std::wstring& newPassword,
                             const std::wstring& confirmation, const std::wstring& nameCode,
                             net::ReplyHandler handler, net::AliveToken alive) const {
    post(kRoomProfilePasswordPath,
         passwordChangeBody(session_.sessionId, current, newPassword, confirmation, nameCode),
         std::move(handler), alive);
}

void RoomApi::userCommand(const std::string& code, const std::string& userId, std::int32_t option,
                          const net::ReplyHandler& done) const {
    JsonIntFields numbers;
    // Zero or a negative option means that the command has none, and the member is left out.
    if (option > 0) numbers.emplace_back("commandOptionId", option);
    const std::string body = writeJsonObject({{"sessionId", session_.sessionId},
                                              {"userId", userId},
                                              {"action", "originalCommand"},
                                              {"sourceMenu", "PPMenu"},
                                              {"commandPrefix", code}},
                                             numbers);
    postRoomRequest(kRoomUserActionPath, body, done);
}

// Shares its path with userCommand; the action member tells the server which of the two is meant.
void RoomApi::warning(const std::string& userId, const std::string& text, const net::ReplyHandler& done) const {
    postRoomRequest(kRoomUserActionPath,
                    writeJsonObject({{"sessionId", session_.sessionId},
                                     {"userId", userId},
                                     {"action", "warn"},
                                     {"text", text}}),
                    done);
}

void RoomApi::broadcast(const std::string& text, bool popup, bool onlyAdmins,
                        const net::ReplyHandler& done) const {
    postRoomRequest(kRoomBroadcastPath, broadcastBody(session_.sessionId, text, popup, onlyAdmins), done);
}

void RoomApi::privateState(const std::vector<std::string>& conversationIds, bool rejected) const {
    if (host_.roomClosed() || !hasSession()) return;
    std::vector<std::string> others;
    // The own id and empty ids are removed before the body is built, so they do not use up any of
    // the ten places: with the own id among eleven tabs, the other ten are all reported.
    for (const std::string& id : conversationIds)
        if (!id.empty() && !isOwn(id)) others.push_back(id);
    post(kRoomPrivateStatePath, privateStateBody(session_.sessionId, others, rejected), net::ReplyHandler(),
         alive_);
}

// This and the following voice and video requests hand the reply to the caller's handler
// untouched, under the caller's token.
void RoomApi::voiceRequest(net::ReplyHandler handler, net::AliveToken alive) const {
    post(kRoomVoiceRequestPath, sessionOnlyBody(session_.sessionId), std::move(handler), alive);
}

void RoomApi::voiceRelease(net::ReplyHandler handler, net::AliveToken alive) const {
    post(kRoomVoiceReleasePath, sessionOnlyBody(session_.sessionId), std::move(handler), alive);
}

void RoomApi::voiceToken(net::ReplyHandler handler, net::AliveToken alive) const {
    // The voice token is asked for with the room key beside the session id; the video token below
    // needs the session id alone.
    post(kRoomVoiceTokenPath,
         writeJsonObject({{"sessionId", session_.sessionId}, {"roomKey", session_.roomKey}}),
         std::move(handler), alive);
}

void RoomApi::videoToken(net::ReplyHandler handler, net::AliveToken alive) const {
    post(kRoomVideoTokenPath, sessionOnlyBody(session_.sessionId), std::move(handler), alive);
}

void RoomApi::videoReady(net::ReplyHandler handler, net::AliveToken alive) const {
    post(kRoomVideoReadyPath, sessionOnlyBody(session_.sessionId), std::move(handler), alive);
}

void RoomApi::videoState(net::ReplyHandler handler, net::AliveToken alive) const {
    // A GET request has no body, so the session id is encoded into the path.
    if (services_.get)
        services_.get(kRoomVideoStatePath + net::urlEncode(session_.sessionId), std::move(handler), alive);
}

void RoomApi::videoStop(bool paused) const {
    if (!hasSession()) return;
    // Like leave, this does not depend on the object's lifetime, and a failure is ignored.
    post(kRoomVideoStopPath, videoStopBody(session_.sessionId, paused), [](const net::Reply&) {}, nullptr);
}

void RoomApi::cameraRespond(const std::string& requestId, const std::string& action, net::ReplyHandler handler,
                            net::AliveToken alive) const {
    post(kRoomCameraRespondPath,
         writeJsonObject({{"sessionId", session_.sessionId}, {"requestId", requestId}, {"action", action}}),
         std::move(handler), alive);
}

void RoomApi::watcherRemove(const std::string& userId, net::ReplyHandler done) const {
    postRoomRequest(kRoomCameraWatcherRemovePath,
                    writeJsonObject({{"sessionId", session_.sessionId}, {"userId", userId}}), std::move(done));
}

void RoomApi::vote(const std::wstring& packet, const std::string& toUserId, net::ReplyHandler handler,
                   net::AliveToken alive) const {
    JsonFields fields{{"sessionId", session_.sessionId}, {"packet", wideToUtf8(packet)}};
    // Without a recipient the member is left out, as in messageBody.
    if (!toUserId.empty()) fields.emplace_back("toUserId", toUserId);
    post(kRoomVotePath, writeJsonObject(fields), std::move(handler), alive);
}

void RoomApi::cameraRequest(const std::string& targetUserId, net::ReplyHandler handler,
                            net::AliveToken alive) const {
    post(kRoomCameraRequestPath,
         writeJsonObject({{"sessionId", session_.sessionId}, {"targetUserId", targetUserId}}), std::move(handler),
         alive);
}

void RoomApi::cameraViewClose(const std::string& targetUserId) const {
    // With no session there is nothing the server could match the viewer to, so nothing is sent.
    if (!hasSession()) return;
    post(
        kRoomCameraViewClosePath,
        writeJsonObject({{"sessionId", session_.sessionId}, {"targetUserId", targetUserId}}),
        [](const net::Reply&) {}, nullptr);
}

// The snapshot travels as Base64 text inside the JSON body, unlike the pictures, which are sent as
// raw bytes.
void RoomApi::cameraReport(const std::string& targetUserId, const std::string& snapshotBase64,
                           const net::ReplyHandler& done) const {
    postRoomRequest(kRoomCameraReportPath,
                    writeJsonObject({{"sessionId", session_.sessionId},
                                     {"targetUserId", targetUserId},
                                     {"snapshotBase64", snapshotBase64}}),
                    done);
}

// Rebuilds a full login from what the session remembers, including both secrets and the login
// mode. The client id of the settings stands in when the session has none, and the country is
// empty without a service to ask.
std::string RoomApi::reloginBody() const {
    const std::string& clientId = session_.clientId.empty() ? g_settings.clientId : session_.clientId;
    const std::string country = services_.networkCountry ? services_.networkCountry() : std::string();
    return buildLoginBody(session_.roomKey, session_.username, session_.loginMode, session_.avatar, clientId,
                          session_.roomSecret, session_.nameSecret, country);
}

// Sends the login but changes nothing in the session; the handler has to pass a good reply to
// adoptRelogin for the new id to take effect.
void RoomApi::relogin(net::ReplyHandler handler) const {
    post(kRoomLoginPath, reloginBody(), std::move(handler), alive_);
}

bool RoomApi::adoptRelogin(const net::Reply& reply) {
    const std::string sessionId = reply.json.getString("sessionId");
    // A reply without a session id leaves the session untouched, so the id, role and identity kind
    // are replaced together or not at all.
    if (sessionId.empty()) return false;
    session_.sessionId = sessionId;
    session_.role = reply.json.getString("role");
    session_.identityKind = reply.json.getString("identityKind");
    return true;
}

}  // namespace app
