/*
 * Runs the room's self-tests and turns their outcome into an exit code. The reconnect test builds
 * one window whose network services are emptied and feeds it replies by hand: an outage, an
 * expired session, failed and successful relogins, then a fresh state. These steps share that
 * window, so each check relies on the state the earlier ones left. The alert check works through a
 * thread timer that finds the alert form, copies its text and ends its modal loop, with
 * g_alertCapture as the link between them.
 */
#include <algorithm>
#include <memory>

#include "core/json.h"
#include "core/login_body.h"
#include "core/program_win.h"
#include "core/selftest_run.h"
#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/panel.h"
#include "forms/controls/progress_marquee.h"
#include "forms/lang/translate.h"
#include "room/open_room_records.h"
#include "room/room_selftests.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr UINT kAlertCaptureMs = 50;
constexpr int kOutageReplies = 305;
constexpr wchar_t kRightToLeftMark = L'\x200F';
constexpr char kAlertForm[] = "TFRMALERT";
constexpr char kPlaceholderSession[] = "selftest-session";
constexpr char kFixtureRoom[] = "RKTEST";
constexpr char kFixtureUser[] = "Reconnect fixture";
constexpr char kFixtureClient[] = "fixture-device";
constexpr char kFixtureRoomSecret[] = "fixture-room-secret";
constexpr char kFixtureNameSecret[] = "fixture-name-secret";
constexpr wchar_t kDraft[] = L"Unsent private draft";
constexpr char kExpiredBody[] = R"({"ok":false,"error":"room-session-expired"})";
constexpr char kFreshState[] = R"({"ok":true,"session":{"role":"member"},"room":{"settings":{}},"users":[],)"
                               R"("events":[{"type":"message","text":"Historical replay"}],"cursor":9})";

// A room window whose requests go nowhere: the checks hand it its replies.
std::unique_ptr<RoomWindow> offlineRoom() {
    auto room = std::make_unique<RoomWindow>();
    OpenRoomRecords records(*room);
    // With these three emptied no request leaves, so only the replies passed in by a check can
    // change the room.
    records.services().get = {};
    records.services().post = {};
    records.services().startRequest = {};
    Session& s = records.session();
    s.sessionId = kPlaceholderSession;
    s.roomKey = kFixtureRoom;
    s.username = kFixtureUser;
    s.clientId = kFixtureClient;
    s.roomSecret = kFixtureRoomSecret;
    s.nameSecret = kFixtureNameSecret;
    s.loginMode = 2;
    return room;
}

bool isVisible(const vcl::Ctl* control) {
    return control && control->visible;
}

// Removes the right-to-left marks, so the memo text can be compared with the bare resource string.
std::wstring withoutMarks(std::wstring text) {
    text.erase(std::remove(text.begin(), text.end(), kRightToLeftMark), text.end());
    return text;
}

// Checks 12 and 13: a rejected private message shows the Arabic alert and
// adds no line.
void checkPrivateRejection(SelfTestLog& log, RoomWindow& room, const std::wstring& outPath) {
    const int language = languageId();
    setLanguage(kLanguageArabic);
    AlertCapture capture;
    capture.pngPath = outPath + L".private-rejected.png";
    // The timer procedure reaches the capture only through this global. It points at a local
    // variable, so it has to be cleared again before this function returns.
    g_alertCapture = &capture;
    // A thread timer has no window; its procedure runs when a message loop on this thread
    // dispatches it. The alert's modal loop can therefore find and close the alert while
    // reportError is still running.
    const UINT_PTR timer = SetTimer(nullptr, 0, kAlertCaptureMs, onAlertCaptureTimer);
    room.reportError("private-message-rejected");
    KillTimer(nullptr, timer);
    g_alertCapture = nullptr;
    log.check(capture.captured && withoutMarks(capture.message) == resourceString("UnitMain_rsNOPVT"),
              "Private rejection opens a real popup with the original Arabic text");
    setLanguage(language);
    // The one public line is the retained history line added by the caller; a count of 2 would
    // mean that the rejection had been written into the chat.
    log.check(room.publicLines().size() == 1 && languageId() == language,
              "Rejected private message never adds a yellow chat notice");
}

// Checks 14 and 15: an end by moderation makes no relogin.
void checkModerationEnd(SelfTestLog& log, const char* action) {
    std::unique_ptr<RoomWindow> room = offlineRoom();
    // The "ended" object sends this 401 down the ending branch of sessionExpired instead of the
    // relogin branch. Its origin is "server", so the end text is the same for both actions.
    room->onPollReply(
        makeTestReply(401, std::string(R"({"ok":false,"error":"room-session-expired","ended":{"action":")") +
                               action + R"(","by":"SERVER","origin":"server"}})"));
    log.check(room->ended() && !room->reloginPending(),
              "Explicit moderation ends the session without automatic login");
}

}  // namespace

AlertCapture* g_alertCapture = nullptr;

BOOL CALLBACK captureAlertWindow(HWND window, LPARAM) {
    vcl::Form* form = vcl::Form::fromHwnd(window);
    // TRUE lets the enumeration go on to the next window of the thread. The test of g_alertCapture
    // keeps a late timer message from writing through a null pointer.
    if (!form || form->resourceName != kAlertForm || !g_alertCapture) return TRUE;
    if (auto* memo = form->findChildAs<vcl::Edit>("mmoMsg")) g_alertCapture->message = memo->getText();
    g_alertCapture->captured = true;
    // The picture is taken before endModal, while the form is still up.
    form->saveSnapshot(g_alertCapture->pngPath);
    form->endModal(1);
    return FALSE;
}

void CALLBACK onAlertCaptureTimer(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), captureAlertWindow, 0);
}

int runProtocolSelfTest(const std::wstring& outPath) {
    SelfTestRun run(outPath, SelfTestFrame());
    if (!run.ready()) return 2;
    runProtocolChecks(run.log());
    return run.finish();
}

int runRoomReconnectSelfTest(const std::wstring& outPath) {
    SelfTestRun run(outPath, SelfTestFrame());
    if (!run.ready()) return 2;
    SelfTestLog& log = run.log();
    std::unique_ptr<RoomWindow> room = offlineRoom();
    log.check(room->build(), "Recovered room and original reconnect panel build offline");
    if (!room->controls().txtMessage) return 1;

    room->controls().txtMessage->setText(kDraft);
    ChatMsg retained;
    retained.text = L"Retained history";
    room->addChatMessage(nullptr, retained);
    // A default reply counts as a transport failure, so each one goes through pollFailed and adds
    // exactly one to the failure count.
    for (int i = 0; i < kOutageReplies; ++i) room->onPollReply(net::Reply());
    log.check(!room->ended() && room->reconnectShown() && room->failureCount() == kOutageReplies,
              "A prolonged transport outage keeps retrying instead of ending the room");
    log.check(isVisible(room->controls().PnlReconnect) && isVisible(room->controls().vstprbr1),
              "Original reconnect strip and marquee are visible during outage");

    room->saveSnapshot(outPath + L".reconnecting.png");
    // A 401 without an "ended" object is an expiry that can be repaired, so the room must stay
    // open and wait for a login.
    room->onPollReply(makeTestReply(401, kExpiredBody));
    log.check(!room->ended() && room->reloginPending() && room->reconnectShown(),
              "Unknown session after server restart requests fresh login");

    JsonValue body;
    // Only builds the body and sends nothing, so its fields can be compared with the fixture
    // values set in offlineRoom.
    const std::string relogin = room->buildReloginBody();
    log.check(parseJson(relogin, body) && body.getString("roomKey") == kFixtureRoom &&
                  body.getString("username") == kFixtureUser && body.getString("clientId") == kFixtureClient,
              "Reconnect preserves current room, exact username and device identity");
    // The whole text is compared, so a change in member order would fail here too. The 2 is the
    // login mode set by offlineRoom.
    log.check(relogin == buildLoginBody(kFixtureRoom, kFixtureUser, 2, room->session().avatar, kFixtureClient,
                                        kFixtureRoomSecret, kFixtureNameSecret, userNetworkCountry()),
              "Reconnect uses the existing registered-name and room-password login contract");

    // Neither this reply nor the 503 may clear reloginPending_, since onReloginReply ignores
    // replies once it is false and the successful one below would be lost.
    room->onReloginReply(net::Reply());
    log.check(room->reloginPending() && !room->ended(), "Failed relogin remains retryable");
    room->onReloginReply(makeTestReply(503, R"({"ok":false,"error":"unavailable"})"));
    log.check(room->reloginPending() && !room->ended(), "Server maintenance remains retryable");
    room->onReloginReply(makeTestReply(200, R"({"ok":true,"sessionId":"selftest-renewed","role":"member"})"));
    log.check(room->api().ownId() == "selftest-renewed" && !room->reloginPending() && !room->cursorKnown(),
              "Successful relogin replaces the expired session and resets the event cursor");
    log.check(room->controls().txtMessage->getText() == kDraft && room->publicLines().size() == 1,
              "Reconnect preserves unsent text and existing history");

    // The cursor was forgotten by the relogin, so this is a first state: its event is skipped, the
    // line count stays 1 and the cursor becomes 9.
    room->onPollReply(makeTestReply(200, kFreshState));
    log.check(
        !room->reconnectShown() && room->cursorKnown() && room->eventCursor() == 9 && room->publicLines().size() == 1,
        "Fresh state hides reconnect strip and skips duplicate history");

    checkPrivateRejection(log, *room, outPath);
    // The shared window goes away before the moderation checks, which each build a fresh one
    // because an ended session cannot be reused.
    room.reset();
    checkModerationEnd(log, "kick");
    checkModerationEnd(log, "ban");
    return run.finish();
}

}  // namespace app
