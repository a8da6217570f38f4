// The room's requests to the service: one call per endpoint, each building
// its body and sending it through the room's services with the room's alive
// token, and the one reply policy of the room's requests. It is the only
// reader of the session id outside the REST client: the rest of the room asks
// it who the own user is. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/net.h"

namespace app {

struct AccountSave;
struct OwnProfile;
struct RoomServices;
struct Session;
struct SettingsSave;

// A comment posted on or deleted from a user's photo.
struct PhotoCommentChange {
    std::string username;  // the album owner's user name
    std::string photoId;
    std::string text;       // UTF-8; empty for a delete
    std::string commentId;  // empty for a post
};

// Whom a report names: a user ("user") or one of their photos ("photo").
struct ReportTarget {
    std::string type;
    std::string userId;
    std::string username;
    std::string photoId;  // empty: no "photoId" member
};

// What the reply policy asks of the room that owns the API.
class RoomApiHost {
public:
    // True once the room has closed: its replies are dropped.
    virtual bool roomClosed() const = 0;
    // A reply said the session has expired (status 401).
    virtual void resync() = 0;
    // A reply failed otherwise: its error code is shown.
    virtual void reportError(const std::string& code) = 0;

protected:
    ~RoomApiHost() = default;
};

class RoomApi {
public:
    // A reply of the state poll; `sameSession` is false when the session id
    // changed (a relogin) since the poll went out.
    using StateHandler = std::function<void(const net::Reply& reply, bool sameSession)>;

    // Not owned: the room's services, session and alive token (read at each
    // call, so a token dropped by the leave counts) and the policy's host.
    RoomApi(const RoomServices& services, Session& session, const net::AliveToken& alive, RoomApiHost& host);
    RoomApi(const RoomApi&) = delete;
    RoomApi& operator=(const RoomApi&) = delete;

    // The one reply policy of a room request: nothing once the room has
    // closed; an ok reply goes to `done`; 401 resyncs the room and any other
    // failure is reported, after which `failed` sees the reply.
    void settle(const net::Reply& reply, const net::ReplyHandler& done,
                const net::ReplyHandler& failed = {}) const;
    // Runs the task later on the UI thread unless the alive token of the
    // moment has been dropped or the room has closed by then.
    void later(std::function<void()> task) const;

    // The own user's id in the room's lists and events (the service gives the
    // own user the session's id).
    const std::string& ownId() const;
    bool isOwn(const std::string& userId) const;
    // A session id is known.
    bool hasSession() const;
    // Requests can be handed to the services.
    bool canPost() const;

    // GET of the room state after the event cursor (none: the whole state).
    void state(std::optional<std::int64_t> after, StateHandler handler) const;
    // One chat line, public when `toUserId` is empty; colour -1 for none.
    void message(const std::string& text, const std::string& toUserId, std::int64_t color, bool bold,
                 const net::ReplyHandler& done, const net::ReplyHandler& failed) const;
    // The typing signal; nothing once the room has closed, without a session
    // or while the REST client is not ready. The reply is not looked at.
    void typing(bool on) const;
    void status(int status) const;
    // The own status with the own avatar (the general settings' save).
    void statusAndAvatar(int status, int avatar) const;
    void playbackMute(bool muted) const;
    // Sent without the alive token (the room has closed by then) and without
    // a session id nothing; the reply is not looked at.
    void leave() const;
    void clearText(const net::ReplyHandler& done) const;
    // A raw upload of a picture's bytes with the session in a header.
    void picture(const std::string& bytes, const std::string& contentType, const net::ReplyHandler& done) const;
    // A raw download of a chat picture with the session in a header; the
    // handler sees every reply.
    void downloadPicture(const std::string& path, net::ReplyHandler handler) const;
    // A raw upload of a JPEG to the own album with its caption (see
    // profilePhotoHeaders); the handler sees every reply and `alive` is the
    // window's.
    void uploadProfilePhoto(const std::string& jpeg, const std::string& caption, net::ReplyHandler handler,
                            net::AliveToken alive) const;
    // The handler sees every reply; `alive` is the dialog's.
    void changePassword(const std::wstring& current, const std::wstring& newPassword,
                        const std::wstring& confirmation, const std::wstring& nameCode,
                        net::ReplyHandler handler, net::AliveToken alive) const;
    // A user command: the code for the user, "commandOptionId" only above 0.
    void userCommand(const std::string& code, const std::string& userId, std::int32_t option,
                     const net::ReplyHandler& done) const;
    // A written warning to the user.
    void warning(const std::string& userId, const std::string& text, const net::ReplyHandler& done) const;
    // A message to the whole room, in a popup and only to administrators
    // when asked.
    void broadcast(const std::string& text, bool popup, bool onlyAdmins, const net::ReplyHandler& done) const;
    // The private-chat acceptance and the ids of the open private
    // conversations with others (the first ten); nothing once the room has
    // closed or without a session. The reply is not looked at.
    void privateState(const std::vector<std::string>& conversationIds, bool rejected) const;
    // The voice floor and the media token; the handlers see every reply and
    // `alive` is the talk controller's (null: the reply may come after it).
    void voiceRequest(net::ReplyHandler handler, net::AliveToken alive) const;
    void voiceRelease(net::ReplyHandler handler, net::AliveToken alive) const;
    void voiceToken(net::ReplyHandler handler, net::AliveToken alive) const;
    // The own camera's media token, its going live, and its watchers; the
    // handlers see every reply and `alive` is the asker's.
    void videoToken(net::ReplyHandler handler, net::AliveToken alive) const;
    void videoReady(net::ReplyHandler handler, net::AliveToken alive) const;
    void videoState(net::ReplyHandler handler, net::AliveToken alive) const;
    // The camera stopped, or paused: sent without alive token, the reply not
    // looked at; nothing without a session.
    void videoStop(bool paused) const;
    // The answer "accept", "reject" or "ignore" to a view request.
    void cameraRespond(const std::string& requestId, const std::string& action, net::ReplyHandler handler,
                       net::AliveToken alive) const;
    // Sends a watcher of the own camera away, under the room's reply policy.
    void watcherRemove(const std::string& userId, net::ReplyHandler done) const;
    // A vote packet, to the room when `toUserId` is empty, else to that user
    // only; the handler sees every reply and `alive` is the vote window's.
    void vote(const std::wstring& packet, const std::string& toUserId, net::ReplyHandler handler,
              net::AliveToken alive) const;
    // The request to watch a user's camera; the handler sees every reply
    // and `alive` is the viewer window's.
    void cameraRequest(const std::string& targetUserId, net::ReplyHandler handler, net::AliveToken alive) const;
    // The own user stops watching that user's camera; sent without an alive
    // token (the viewer may be gone) and the reply is not looked at.
    void cameraViewClose(const std::string& targetUserId) const;
    // An abuse report of a user's camera with a JPEG picture as Base64.
    void cameraReport(const std::string& targetUserId, const std::string& snapshotBase64,
                      const net::ReplyHandler& done) const;
    // The login with the session's stored credentials; the handler sees
    // every reply.
    void relogin(net::ReplyHandler handler) const;
    std::string reloginBody() const;
    // Takes the new session id, role and identity of a successful relogin;
    // false (nothing taken) when the reply carries no session id.
    bool adoptRelogin(const net::Reply& reply);

    // The room administration's requests; each handler sees every reply and
    // `alive` is the asking window's.
    // GET of the manage reply with the pages of the two histories.
    void manage(int loginPage, int adminPage, net::ReplyHandler handler, net::AliveToken alive) const;
    void saveAccount(const AccountSave& save, net::ReplyHandler handler, net::AliveToken alive) const;
    void deleteAccount(const std::string& username, net::ReplyHandler handler, net::AliveToken alive) const;
    // A device ("pc") or address ("ip") ban placed ("ban") or lifted ("unban").
    void manageBan(const std::string& action, const std::string& kind, const std::string& value,
                   net::ReplyHandler handler, net::AliveToken alive) const;
    // Lifts the ban of a user name.
    void unbanUser(const std::string& username, net::ReplyHandler handler, net::AliveToken alive) const;
    // A backup action: "list", "create" with its "description", "restore"
    // with the backup's "id" (`member` names the one text member, if any).
    void backups(const std::string& action, const std::string& member, const std::string& value,
                 net::ReplyHandler handler, net::AliveToken alive) const;
    void clearLoginLog(net::ReplyHandler handler, net::AliveToken alive) const;
    // Nothing is sent when the settings' body is refused (no title).
    void saveRoomSettings(const SettingsSave& save, net::ReplyHandler handler, net::AliveToken alive) const;
    // The body saveRoomSettings sends; empty when the settings are refused.
    std::string roomSettingsBody(const SettingsSave& save) const;

    // The join-request dialog's requests: GET of the room state after the
    // event cursor (always with "&after="), and the decision on one request.
    void gateState(std::int64_t cursor, net::ReplyHandler handler, net::AliveToken alive) const;
    void gateRespond(const std::string& requestId, const std::string& decision, std::int32_t minutes,
                     net::ReplyHandler handler, net::AliveToken alive) const;
    // The profile window's requests; each handler sees every reply and
    // `alive` is the window's.
    // GET of a user's profile, counting the view.
    void userProfile(const std::string& userId, net::ReplyHandler handler, net::AliveToken alive) const;
    void userAlbum(const std::string& userId, net::ReplyHandler handler, net::AliveToken alive) const;
    void photoComments(const std::string& username, const std::string& photoId, net::ReplyHandler handler,
                       net::AliveToken alive) const;
    // A comment posted (commentId empty) or, with `remove`, deleted.
    void changePhotoComment(bool remove, const PhotoCommentChange& change, net::ReplyHandler handler,
                            net::AliveToken alive) const;
    // The own photo deleted, or set as the profile photo with `setAsProfile`.
    void ownPhoto(bool setAsProfile, const std::string& photoId, net::ReplyHandler handler,
                  net::AliveToken alive) const;
    void report(const ReportTarget& target, net::ReplyHandler handler, net::AliveToken alive) const;
    // The own profile editor's requests: the own profile (its view not
    // counted), its save, and the own rights (the manage reply without its
    // histories' pages); each handler sees every reply and `alive` is the
    // editor's.
    void ownProfile(net::ReplyHandler handler, net::AliveToken alive) const;
    void saveOwnProfile(const OwnProfile& record, net::ReplyHandler handler, net::AliveToken alive) const;
    void ownRights(net::ReplyHandler handler, net::AliveToken alive) const;

    // A POST under the room's alive token whose reply goes through settle.
    void postRoomRequest(const std::string& path, const std::string& body, net::ReplyHandler done) const;

private:
    void post(const std::string& path, const std::string& body, net::ReplyHandler handler,
              const net::AliveToken& alive) const;

    const RoomServices& services_;
    Session& session_;
    const net::AliveToken& alive_;
    RoomApiHost& host_;
};

// Request bodies of the room, members in the service's order.

// POST "/api/v1/room/message": compact JSON with "sessionId", "text" and, for
// a private line, "toUserId"; then, written in before the closing brace,
// "textColor" as "#RRGGBB" when color is not negative and "textBold":true
// when bold.
std::string messageBody(const std::string& sessionId, const std::string& text, const std::string& toUserId,
                        std::int64_t color, bool bold);
// POST "/api/v1/room/typing".
std::string typingBody(const std::string& sessionId, bool on);
// {"sessionId":..., "status":...}, then "avatar" when given.
std::string statusBody(const std::string& sessionId, int status, std::optional<int> avatar = std::nullopt);
// {"sessionId":..., "playbackMuted":...}.
std::string playbackMuteBody(const std::string& sessionId, bool muted);
// {"sessionId":...}: the leave, the clear text and the voice floor.
std::string sessionOnlyBody(const std::string& sessionId);
// POST "/api/v1/room/video/stop": {"sessionId":...}, with "paused":true
// after it when pausing.
std::string videoStopBody(const std::string& sessionId, bool paused);
// POST "/api/v1/room/profile/password", texts as typed.
std::string passwordChangeBody(const std::string& sessionId, const std::wstring& current,
                               const std::wstring& newPassword, const std::wstring& confirmation,
                               const std::wstring& nameCode);
// The header lines of a photo upload, each ending with CR LF:
// "X-Zuna-Session-Id", "X-Zuna-Room-Key" and, when the caption trimmed is not
// empty, "X-Zuna-Photo-Caption" with it percent-encoded.
std::string profilePhotoHeaders(const std::string& sessionId, const std::string& roomKey,
                                const std::string& caption);
// POST "/api/v1/room/broadcast": "sessionId" and "text", then, written in
// before the closing brace, "popup":true and then "onlyAdmins":true when
// chosen.
std::string broadcastBody(const std::string& sessionId, const std::string& text, bool popup, bool onlyAdmins);
// POST "/api/v1/room/private-state": the session, the private mode (0
// rejected, 2 accepted) and the first ten ids given.
std::string privateStateBody(const std::string& sessionId, const std::vector<std::string>& tabIds,
                             bool rejected);
// The login body with "gateRequestId" as its last member; the body as it is
// when the id is empty or the body does not end with "}".
std::string withGateRequestId(const std::string& body, const std::string& gateRequestId);
// The comment post and delete: "sessionId", "username", "photoId", "text",
// "commentId".
std::string photoCommentBody(const std::string& sessionId, const PhotoCommentChange& change);
// POST "/api/v1/room/report": "sessionId", "type", "targetUserId",
// "targetUsername", then "photoId" when there is one.
std::string reportBody(const std::string& sessionId, const ReportTarget& target);
// POST "/api/v1/room/settings": "sessionId", "color" when a phone colour is
// given, then the "settings" object in the service's order; empty when the
// title is empty (nothing may be sent).
std::string settingsBody(const std::string& sessionId, const SettingsSave& save);
// POST "/api/v1/room/manage/accounts" for an add or edit, members in the
// service's order; "password" only when one was typed.
std::string accountSaveBody(const std::string& sessionId, const AccountSave& save);
// POST "/api/v1/room/gate/respond": "sessionId", "requestId", "decision",
// "accept" (true only for "accept") and "durationMinutes", in that order.
std::string gateRespondBody(const std::string& sessionId, const std::string& requestId,
                            const std::string& decision, std::int32_t minutes);
// POST "/api/v1/room/profile" of a record to send (see profileToSave).
std::string ownProfileBody(const std::string& sessionId, const OwnProfile& record);
// POST "/api/v1/room/gate/cancel".
std::string gateCancelBody(const std::string& gateRequestId, const std::string& roomKey,
                           const std::string& clientId);

}  // namespace app
