// The session half of the room window, without the window: the records of an
// open room (session, users, voice, chat lines, private conversations), the
// state poll and its snapshot, the dispatch of room events, the room's
// requests with session expiry, relogin and the end of a session, clear
// text, pictures and the speaking-queue commands. The room window derives
// from it beside vcl::Form and overrides its hooks; what it needs of the
// outside world (requests, ticks, decoding, files) goes through `services`, which
// tests replace. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/net.h"
#include "core/session.h"
#include "core/settings.h"
#include "room/chat_msg.h"
#include "room/picture_cache.h"
#include "room/room_api.h"
#include "room/talk_services.h"

namespace vcl {
struct Bitmap;
}

namespace app {

class Talk;
struct VideoRoute;
struct VotePacket;

// Form timers of the room window that the session layer drives.
constexpr unsigned kStatePollTimer = 7002;
constexpr unsigned kStatePollMs = 900;
constexpr unsigned kRoomTickTimer = 7003;
constexpr unsigned kRoomTickMs = 300;

constexpr std::uint64_t kReloginSpacingMs = 2000;
constexpr int kReconnectAttemptCycle = 300;
constexpr std::size_t kMaxChatLines = 500;
constexpr std::uint64_t kTypingMarkMs = 600000;
constexpr std::size_t kMaxPictureBytes = 4194304;
// A profile photo is another user's address: fetched with these bounds.
constexpr std::size_t kMaxPhotoBytes = 2 * 1024 * 1024;
constexpr int kPhotoTimeoutMs = 10000;
// The largest side of a photo in the user list.
constexpr int kMaxPhotoSide = 42;

// The own mute's private bit.
constexpr int kMutePrivate = 2;

// A decoded picture and the bytes its pixels take.
struct DecodedPicture {
    BitmapPtr bitmap;  // null when the bytes hold no picture that is shown
    std::size_t bytes = 0;
};

// One private conversation; the room window gives it a tab.
struct Conversation {
    std::string id;      // the other user's id
    std::wstring title;  // the other user's name when it was opened
    std::int32_t avatar = 0;
    std::vector<ChatMsg> lines;  // oldest first, at most 500
    bool left = false;           // the other user has left the room
};

// The own mute (written by the room administration's mute handling); all
// zero: not muted.
struct OwnMuteState {
    std::uint64_t endTick = 0;  // tick count at which the mute ends
    std::uint32_t flags = 0;    // bit set; kMutePrivate
    bool muted = false;
    bool forever = false;
};

// One queued outgoing chat line: the text with its style markers, the
// recipient id (empty for the public chat) and the styles it was marked with.
struct OutboxLine {
    std::string text;
    std::string recipient;
    bool italic = false;
    bool underline = false;

    bool operator==(const OutboxLine& o) const {
        return text == o.text && recipient == o.recipient && italic == o.italic && underline == o.underline;
    }
};

// What the session layer needs of the outside world. The room window binds
// the program's own (programRoomServices); tests bind fakes. An empty member
// does nothing and gives an empty or false result.
struct RoomServices {
    std::function<void(const std::string& path, net::ReplyHandler, net::AliveToken)> get;
    std::function<void(const std::string& path, const std::string& body, net::ReplyHandler, net::AliveToken)>
        post;
    std::function<void(const std::string& method, const std::string& pathOrUrl, const std::string& body,
                       const net::RequestOptions&, net::ReplyHandler, net::AliveToken)>
        startRequest;
    std::function<bool()> isReady;             // the REST client can send
    std::function<void(Task)> postToUi;        // runs the task later on the UI thread
    std::function<std::uint64_t()> tickCount;  // milliseconds, like GetTickCount64
    // The picture that came in the bytes, made no larger than maxWidth x
    // maxHeight; null when they hold none, or one beyond the bound on
    // pictures from outside.
    std::function<DecodedPicture(const std::string& bytes, int maxWidth, int maxHeight)> decodeImage;
    // A whole file of at most maxBytes (FileRead::TooLarge above).
    std::function<FileRead(const std::wstring& path, std::size_t maxBytes, std::string& bytes)> readFile;
    // The local "hh:mm" of a UTC time stamp; the current one when it cannot
    // be read (or is empty).
    std::function<std::wstring(const std::string& iso)> localTime;
    std::function<std::wstring(const std::wstring& text)> lowerCase;
    // An environment variable's value; empty when unset.
    std::function<std::wstring(const char* name)> environment;
    // The two-letter network country of the login body; empty when unknown.
    std::function<std::string()> networkCountry;
    // The sound devices and roots of the push-to-talk controller.
    TalkServices talk;
};

// Opens the records of a room session to tests and in-program self-tests,
// which set them directly (room/open_room_records.h); the program never
// includes it.
class OpenRoomRecords;

class RoomSession : public RoomApiHost {
public:
    explicit RoomSession(RoomServices services);
    virtual ~RoomSession();
    RoomSession(const RoomSession&) = delete;
    RoomSession& operator=(const RoomSession&) = delete;

    // What the session asks of its window, which overrides them; by default
    // nothing happens (a question answers false).
    virtual void refreshUserList() {}     // the users changed
    virtual void invalidateUserList() {}  // typing marks or a photo changed
    virtual void showOwnAvatar() {}
    virtual void updateComposer() {}  // the rights to write may have changed
    virtual void updatePictureButton() {}
    virtual void updateTalkTimer() {}             // the talk and reconnect strip
    virtual void updateLegendIcons() {}           // the rights strip after the own mute changed
    virtual void updateJoinRequestIndicator() {}  // the pending join requests changed
    virtual void showJoinRequests() {}            // runs the join-request dialog
    // Every applied state's "room" object: the window takes the room's look.
    virtual void applyTheme(const JsonValue& room) {}
    virtual void refreshTalkButton() {}           // the talk controller's state changed
    virtual void showVoiceDenied() {}             // explains who may talk here
    // The reconnect strip: shown or hidden, the attempt number to show, and
    // whether it has just appeared (its marquee starts again).
    virtual void showStrip(bool shown, int attempt, bool justAppeared) {}
    virtual void killPollTimer() {}  // timer 7002
    virtual void setComposerText(const std::wstring& text) {}
    // A modal message box over the room window.
    virtual void alertUser(const std::wstring& text, const std::wstring& caption) {}
    virtual void leaveRoom() {}
    virtual void closeCameraWindows() {}
    // A user asks to watch the own camera (for the my-camera window, when
    // one is open); `name` is the requester's display name.
    virtual void cameraViewRequested(const std::string& requestId, const std::string& fromUserId,
                                     const std::wstring& name) {}
    // The owner of a camera answered the own request to watch it, or ended
    // the watching ("accepted", "rejected", "closed", ...).
    virtual void cameraRequestResult(const std::string& fromUserId, const std::string& action,
                                     const std::string& requestId) {}
    // A vote answer addressed to the own user, for the vote windows that
    // collect answers.
    virtual void voteAnswerArrived(const UserRecord& sender, const std::wstring& text) {}
    // A vote question or result to the room, read and checked, from its
    // asker.
    virtual void votePacketArrived(const UserRecord& asker, const VotePacket& packet) {}
    // The camera permission was withdrawn: the camera window that needs it
    // closes with "camera-not-allowed".
    virtual void closeCameraNotAllowed() {}
    // Queued lines that a relogin takes out of the outbox, for the window's
    // not-sent path.
    virtual void unsentLines(const std::vector<OutboxLine>& lines) {}
    virtual bool isChatAtBottom() { return false; }
    virtual bool isForeground() { return false; }  // the room window is the foreground window
    // The shown conversation's lines changed; `full` when the oldest went.
    virtual void chatMessagesChanged(bool full) {}
    virtual void scrollChatToBottom() {}
    virtual void showNewMessagesHint() {}
    // The chat view is given the shown conversation's list again.
    virtual void resetChatMessages() {}
    virtual void refreshChatImages() {}
    virtual void updateNoFloodPanel() {}
    virtual void conversationOpened(Conversation& conversation) {}         // it needs a tab
    virtual void conversationAvatarChanged(Conversation& conversation) {}  // its tab's picture
    virtual void markUnread(Conversation* conversation) {}                 // null: the public chat
    virtual void startTabFlash() {}
    // Plays the pack's sound of that name; playSound applied the sound
    // settings before.
    virtual void emitSound(const std::string& name) {}

    // The session's records, read by the window, the dialogs and the tests;
    // the session and its window write them, others through the operations
    // below, tests and self-tests through OpenRoomRecords.
    const RoomServices& services() const { return services_; }
    // An environment variable's value through the services; empty when it
    // is unset or the services read none.
    std::wstring environment(const char* name) const;
    const Session& session() const { return session_; }
    bool closed() const { return closed_; }
    bool ended() const { return ended_; }
    bool shown() const { return shown_; }
    const net::AliveToken& aliveToken() const { return aliveToken_; }
    const RoomApi& api() const { return api_; }
    bool pollInFlight() const { return pollInFlight_; }
    bool pollAgain() const { return pollAgain_; }
    bool cursorKnown() const { return cursorKnown_; }
    std::int64_t eventCursor() const { return eventCursor_; }
    std::int32_t failureCount() const { return failureCount_; }
    bool reloggedIn() const { return reloggedIn_; }
    bool reloginPending() const { return reloginPending_; }
    bool reloginInFlight() const { return reloginInFlight_; }
    std::uint64_t nextReloginTick() const { return nextReloginTick_; }
    const std::wstring& endMessage() const { return endMessage_; }
    bool reconnectShown() const { return reconnectShown_; }
    const std::vector<UserRecord>& users() const { return users_; }
    const std::map<std::string, UserRecord>& usersById() const { return usersById_; }
    const PictureCache& imageCache() const { return imageCache_; }
    const std::set<std::string>& pendingImages() const { return pendingImages_; }
    const std::wstring& roomTitle() const { return roomTitle_; }
    const std::wstring& roomName() const { return roomName_; }
    const std::wstring& welcomeText() const { return welcomeText_; }
    bool welcomeShown() const { return welcomeShown_; }
    const std::string& roomColor() const { return roomColor_; }
    const std::string& roomLockMode() const { return roomLockMode_; }
    const std::string& whoCanTalk() const { return whoCanTalk_; }
    const std::string& whoCanStartPrivate() const { return whoCanStartPrivate_; }
    bool voiceOpen() const { return voiceOpen_; }
    const std::string& voiceHolderId() const { return voiceHolderId_; }
    const std::wstring& voiceHolderName() const { return voiceHolderName_; }
    bool voiceUnlimited() const { return voiceUnlimited_; }
    bool voiceCanManage() const { return voiceCanManage_; }
    bool voiceAvailable() const { return voiceAvailable_; }
    bool voiceTransition() const { return voiceTransition_; }
    std::int32_t voiceRemainingSeconds() const { return voiceRemainingSeconds_; }
    std::uint32_t voiceStateTick() const { return voiceStateTick_; }
    const std::set<std::string>& voiceQueue() const { return voiceQueue_; }
    const std::set<std::string>& voiceDuplex() const { return voiceDuplex_; }
    const std::set<std::string>& seenGateRequests() const { return seenGateRequests_; }
    bool gatePromptPosted() const { return gatePromptPosted_; }
    std::int32_t pendingGateCount() const { return pendingGateCount_; }
    bool joinRequestsOpen() const { return joinRequestsOpen_; }
    std::int32_t modalDepth() const { return modalDepth_; }
    const std::vector<ChatMsg>& publicLines() const { return publicLines_; }
    const std::vector<std::unique_ptr<Conversation>>& conversations() const { return conversations_; }
    Conversation* activeConversation() const { return activeConversation_; }
    bool chatPaused() const { return chatPaused_; }
    const std::vector<std::pair<Conversation*, ChatMsg>>& heldLines() const { return heldLines_; }
    const std::map<std::string, std::uint64_t>& typingUntil() const { return typingUntil_; }
    bool typing() const { return typing_; }
    const std::vector<OutboxLine>& outbox() const { return outbox_; }
    const std::set<std::wstring>& ignored() const { return ignored_; }
    const OwnMuteState& ownMute() const { return ownMute_; }
    const std::unique_ptr<Talk>& talk() const { return talk_; }
    const std::shared_ptr<VideoRoute>& videoRoute() const { return videoRoute_; }

    // The chat sender's writes: the own typing flag, a user's typing mark
    // until that tick or none (the caller repaints the list), and the
    // outbox, whose lines are queued at its end and taken from its front.
    void setTyping(bool on) { typing_ = on; }
    void markTyping(const std::string& userId, std::uint64_t untilTick);
    void unmarkTyping(const std::string& userId);
    void queueLine(const OutboxLine& line);
    // The oldest queued line, taken out of the outbox; an empty line when
    // none is queued.
    OutboxLine takeQueuedLine();
    // Every queued line, oldest first; the outbox is empty after it.
    std::vector<OutboxLine> takeOutbox();
    // The room administration's mute handling.
    void setOwnMute(const OwnMuteState& mute);
    // The join-request dialog runs (the indicator stops blinking meanwhile).
    void setJoinRequestsOpen(bool open);

    // Member-wise copy of the session.
    void setSession(const Session& value);
    // The name's new secret after a password change, for the relogin.
    void setNameSecret(const std::string& secret);
    // A fresh alive token: the room's replies are taken until closeSession.
    void openSession();
    // The room window is on the screen (the welcome waits for it).
    void markShown();
    // A new push-to-talk controller, started, in place of the old one.
    void startTalk();
    // The leave's part of the session: closed, the alive token false and
    // dropped, so that no late reply reaches the room.
    void closeSession();

    // Asks for the room state, or marks a poll as wanted while one is out.
    void pollState();
    void onPollReply(const net::Reply& reply);
    // One snapshot; `first` when no cursor was known before it.
    void applyState(const JsonValue& body, bool first);
    void applyEvent(const JsonValue& event);

    // POSTs a room request; `done` sees only ok replies, 401 resyncs and any
    // other failure is reported.
    void postRoomRequest(const std::string& path, const std::string& body, net::ReplyHandler done);
    bool roomClosed() const override;
    void resync() override;
    void relogin();
    void onReloginReply(const net::Reply& reply);
    std::string buildReloginBody() const;
    void endSession();
    void showReconnectStrip(bool show);

    void requestClearText();
    // Posts the own status code; nothing once the room is closed.
    void sendStatus(int status);
    // The checks and the upload of a picture file the user chose (the room
    // window's sendPicture asks for the file).
    void sendPictureFile(const std::wstring& path);
    void fetchChatImage(ChatMsg& line);
    void sendVoiceCommand(const std::string& code, const std::string* userId);

    // The chat data the events edit.
    void addChatMessage(Conversation* conversation, ChatMsg line);
    void addNotice(Conversation* conversation, const std::wstring& text, int noticeKind, int lineKind);
    void reportError(const std::string& code) override;
    void playSound(const std::string& name);
    Conversation* findConversation(const std::string& userId);
    Conversation* findConversationByName(const std::wstring& name);
    // The user's conversation: by id, or by name when nobody else can take
    // the name (a member's or a registered one); null when there is none.
    Conversation* conversationOf(const UserRecord& user);
    Conversation* openConversation(const UserRecord& user, bool create);
    bool isIgnored(const std::wstring& name) const;
    UserRecord* findUser(const std::string& userId);
    // Keeps the record of a user who is not in the list (a vote's sender),
    // unless one of that id is known.
    void rememberUser(const UserRecord& user);

protected:
    friend class OpenRoomRecords;

    RoomServices services_;

    Session session_;
    bool closed_ = false;
    bool ended_ = false;
    bool shown_ = false;
    net::AliveToken aliveToken_;
    // The room's requests, on the services, session and token above.
    RoomApi api_;
    bool pollInFlight_ = false;
    bool pollAgain_ = false;
    bool cursorKnown_ = false;
    std::int64_t eventCursor_ = 0;
    std::int32_t failureCount_ = 0;
    bool reloggedIn_ = false;
    bool reloginPending_ = false;
    bool reloginInFlight_ = false;
    std::uint64_t nextReloginTick_ = 0;
    std::wstring endMessage_;
    bool reconnectShown_ = false;

    std::vector<UserRecord> users_;
    std::map<std::string, UserRecord> usersById_;
    PictureCache imageCache_;
    std::set<std::string> pendingImages_;

    std::wstring roomTitle_;
    std::wstring roomName_;
    std::wstring welcomeText_;
    bool welcomeShown_ = false;
    std::string roomColor_;
    std::string roomLockMode_ = "open";
    std::string whoCanTalk_ = "all";
    std::string whoCanStartPrivate_ = "all";

    bool voiceOpen_ = true;
    std::string voiceHolderId_;
    std::wstring voiceHolderName_;
    bool voiceUnlimited_ = false;
    bool voiceCanManage_ = false;
    bool voiceAvailable_ = false;
    bool voiceTransition_ = false;
    std::int32_t voiceRemainingSeconds_ = 0;
    std::uint32_t voiceStateTick_ = 0;
    std::set<std::string> voiceQueue_;
    std::set<std::string> voiceDuplex_;

    std::set<std::string> seenGateRequests_;
    bool gatePromptPosted_ = false;
    std::int32_t pendingGateCount_ = 0;
    bool joinRequestsOpen_ = false;
    std::int32_t modalDepth_ = 0;

    std::vector<ChatMsg> publicLines_;
    std::vector<std::unique_ptr<Conversation>> conversations_;
    Conversation* activeConversation_ = nullptr;  // null: the public chat
    bool chatPaused_ = false;
    std::vector<std::pair<Conversation*, ChatMsg>> heldLines_;
    std::map<std::string, std::uint64_t> typingUntil_;
    bool typing_ = false;
    std::vector<OutboxLine> outbox_;
    std::set<std::wstring> ignored_;  // lower-cased names
    OwnMuteState ownMute_;

    std::unique_ptr<Talk> talk_;
    // The room's router of received camera video, shared with the talk
    // controller and the camera viewers.
    std::shared_ptr<VideoRoute> videoRoute_;

private:
    void handlePhotoReply(const std::string& address, std::uint64_t startTick, const net::Reply& reply);
    void handlePictureReply(const std::string& path, const net::Reply& reply);
    // Keeps a decoded picture under its address; the chat lines of pictures
    // that leave the cache to make room show them as not loaded.
    void keepPicture(const std::string& address, const DecodedPicture& picture);
    // Calls `visit` with every picture line of that path: public, private and held.
    void forEachPictureLine(const std::string& path, const std::function<void(ChatMsg&)>& visit);
    void sessionExpired(const net::Reply& reply);
    void pollFailed();
    void applySessionMember(const JsonValue& member, bool& changed);
    void applyRoomMember(const JsonValue& room);
    void applyUsers(const JsonValue& list);
    void applyVoice(const JsonValue* voice, bool first);
    void applyGateRequests(const JsonValue& body);
    void showWelcome();
    UserRecord eventUser(const JsonValue& event, const char* member);
    void applyTyping(const JsonValue& event);
    void applyMessage(const JsonValue& event);
    void applyPrivateLine(const UserRecord& sender, const JsonValue& event, ChatMsg line, bool own);
    void applyPresence(const JsonValue& event);
    void applyModeration(const JsonValue& event);
    void applyClearText(const JsonValue& event);
    void applyImage(const JsonValue& event);
    void dropTypingMark(const std::string& userId);
    std::uint64_t now() const;
    std::wstring localTime(const std::string& iso) const;
    std::wstring lower(const std::wstring& text) const;
};

// A reply whose transport succeeded, with that status and body, parsed.
net::Reply makeTestReply(int status, const std::string& body);

// ((failureCount - 1) mod 300) + 1, or 0 below 1.
int reconnectAttempt(int failureCount);

// An address a chat picture may be fetched from: a path beginning "/" or an
// absolute http(s) URL, without control characters.
bool isChatPictureAddress(const std::string& address);

// A profile photo address: "/uploads/..." or an absolute http(s) URL,
// without CR or LF.
bool isPhotoAddress(const std::string& address);

// The welcome text as shown: '|' as line breaks and each "%name%" (any case)
// replaced by the name, which is never searched again.
std::wstring welcomeLine(const std::wstring& text, const std::wstring& name);

// The picture content type of a file name's extension (any case); empty when
// it is not jpg, jpeg, png, gif or webp.
std::string pictureContentType(const std::wstring& fileName);

#ifdef _WIN32
// The REST client, the tick count, GDI+ decoding, files and the local time of
// the program.
RoomServices programRoomServices();
#endif

}  // namespace app
