// Room requests, session expiry, relogin and the end of a session.
#include <gtest/gtest.h>

#include "core/errors.h"

#include "core/login_body.h"
#include "room/open_room_records.h"
#include "tests/unit/lang_test_util.h"
#include "tests/unit/room_test_util.h"

namespace {

using roomtest::FakeRoom;
using roomtest::user;

// These tests drive a room session by polling, answering the recorded state request with an expiry
// and then answering the login request that follows. They check both the session's own state and
// the hooks recorded by the fake. The fixture enters the room first, so one answered state request
// is already on record and counts of kState start at one. The box and the leave at the end of a
// session are checked after runTasks, because they wait as posted tasks.
constexpr char kState[] = "/api/v1/room/state";
constexpr char kLogin[] = "/api/v1/room/login";
constexpr char kExpired[] = R"({"ok":false,"error":"room-session-expired"})";

class RoomRelogin : public ::testing::Test {
protected:
    // Declared before f, so it is constructed before the fake room and destroyed after it.
    langtest::PackedTable table{langtest::shippedTable()};
    FakeRoom f;
    void SetUp() override {
        // The quote here and the backslash below are characters JSON must escape, so comparing
        // login bodies also covers escaping.
        f.records().session().roomSecret = "room \"pw\"";
        f.records().session().nameSecret = "name\\pw";
        f.records().session().loginMode = 2;
        f.records().session().avatar = 7;
        f.enter();
    }
    // The id is pasted in unescaped, so it must hold no quotes or backslashes.
    std::string newSession(const std::string& id) {
        return R"({"ok":true,"sessionId":")" + id + R"(","role":"member","identityKind":"registered"})";
    }
};

TEST_F(RoomRelogin, AnExpiryWithoutABodyStartsOneRelogin) {
    f.poll(401, "");
    EXPECT_TRUE(f.room->reloginPending());
    EXPECT_TRUE(f.room->reconnectShown());
    // The first strip call ever recorded is flagged as just appeared, so entering the room must
    // not have touched the strip.
    EXPECT_TRUE(f.strips.front().second);
    EXPECT_EQ(f.strips.back().first, 1);
    ASSERT_EQ(f.count(kLogin), 1u);
    // This refers into the requests vector, so it is read only before later polls, which could
    // grow the vector and move its elements.
    const roomtest::Request& login = f.requests.back();
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.body, f.room->buildReloginBody());
    // The values come from the FakeRoom constructor and SetUp, and SA is what the fake
    // networkCountry returns.
    EXPECT_EQ(login.body, app::buildLoginBody("us1002", "Tester", 2, 7, "0123456789abcdef0123456789abcdef",
                                              "room \"pw\"", "name\\pw", "SA"));
    // While the login is unanswered, further polls send neither a second login nor a state
    // request. The two state requests are the one from enter() and the one that expired.
    f.room->pollState();
    f.room->pollState();
    EXPECT_EQ(f.count(kLogin), 1u);
    EXPECT_EQ(f.count(kState), 2u);
}

TEST_F(RoomRelogin, TheErrorTextAloneMeansExpiry) {
    // The HTTP status is a success here, so the error code in the body has to be enough.
    f.poll(200, kExpired);
    EXPECT_TRUE(f.room->reloginPending());
}

TEST_F(RoomRelogin, ANameStillInTheRoomIsRetriedAfterTwoSeconds) {
    f.poll(401, kExpired);
    f.answer(kLogin, 409, R"({"ok":false,"error":"username-already-in-room"})");
    EXPECT_TRUE(f.room->reconnectShown());
    EXPECT_TRUE(f.room->reloginPending());
    // The wait is checked by pollState and its end is inclusive: 1999 ms after the refusal nothing
    // is sent, and at 2000 ms the second login goes out.
    f.tick += 1999;
    f.room->pollState();
    EXPECT_EQ(f.count(kLogin), 1u);
    f.tick += 1;
    f.room->pollState();
    EXPECT_EQ(f.count(kLogin), 2u);
    // The strip stayed up between the attempts, so the number rises to 2 but the strip has not
    // just appeared.
    EXPECT_EQ(f.strips.back(), std::make_pair(2, false));
}

TEST_F(RoomRelogin, RetryableReplies) {
    // A lost connection, the statuses 503, 429 and 408, a 200 that is not JSON and a 200 with an
    // empty session id all leave the relogin pending.
    const struct {
        int status;
        const char* body;
        bool transport;
    } cases[] = {
        {0, "", false},
        {503, R"({"ok":false,"error":"unavailable"})", true},
        {429, R"({"ok":false,"error":"rate-limited"})", true},
        {408, "", true},
        {200, "<html>", true},
        {200, R"({"ok":true,"sessionId":""})", true},
    };
    for (const auto& c : cases) {
        FakeRoom room;
        room.poll(401, "");
        net::Reply reply = app::makeTestReply(c.status, c.body);
        reply.transportOk = c.transport;
        room.answer(kLogin, reply);
        EXPECT_TRUE(room.room->reloginPending()) << c.status << c.body;
        EXPECT_FALSE(room.room->ended()) << c.status << c.body;
        // The fake's tick stays at 100000, so the next try is due at 102000.
        EXPECT_EQ(room.room->nextReloginTick(), room.tick + 2000) << c.status << c.body;
    }
}

TEST_F(RoomRelogin, ARefusedReloginEndsWithItsText) {
    f.poll(401, "");
    // Unlike the retryable replies, rejected credentials end the session at once.
    f.answer(kLogin, 403, R"({"ok":false,"error":"invalid-name-credentials"})");
    EXPECT_TRUE(f.room->ended());
    EXPECT_FALSE(f.room->reloginPending());
    EXPECT_FALSE(f.room->reconnectShown());
    f.runTasks();
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].first, app::errorText("invalid-name-credentials"));
    EXPECT_EQ(f.leaves, 1);
}

TEST_F(RoomRelogin, ANewSessionStartsAgainWithoutHistory) {
    // Stage leftovers of the old session, each of which the relogin has to clear.
    f.records().voiceHolderId() = "u2";
    f.records().voiceQueue() = {"u3"};
    f.room->failureCount_ = 4;
    f.poll(401, "");
    f.answer(kLogin, 200, newSession("fresh"));
    roomtest::RecordingSession& r = *f.room;
    EXPECT_EQ(r.session().sessionId, "fresh");
    EXPECT_EQ(r.session().role, "member");
    EXPECT_EQ(r.session().identityKind, "registered");
    EXPECT_FALSE(r.reloginPending());
    EXPECT_FALSE(r.cursorKnown());
    EXPECT_EQ(r.failureCount(), 0);
    EXPECT_TRUE(r.voiceHolderId().empty());
    EXPECT_TRUE(r.voiceQueue().empty());
    EXPECT_TRUE(r.reloggedIn());
    // A successful login polls immediately, already with the new session id.
    EXPECT_EQ(f.lastPath(), "/api/v1/room/state?sessionId=fresh");
    // The cursor is unknown after a relogin, so this first snapshot only sets the position: its
    // old message is not shown, but cursor 9 is taken over. It also hides the strip and clears the
    // relogged-in mark.
    f.answer(kState, 200, R"({"events":[{"type":"message","text":"old","from":{"id":"u2"}}],"cursor":9})");
    EXPECT_TRUE(r.publicLines().empty());
    EXPECT_FALSE(r.reconnectShown());
    EXPECT_FALSE(r.reloggedIn());
    EXPECT_NE(r.talk(), nullptr);
    EXPECT_EQ(r.eventCursor(), 9);
}

TEST_F(RoomRelogin, QueuedLinesGoToTheNotSentPath) {
    f.records().outbox() = {{"hello", ""}, {"psst", "u2"}};
    f.records().typingUntil() = {{"u2", 1}};
    f.room->typing_ = true;
    // The expiry itself empties the outbox and the typing state, before any login reply. The lines
    // reach the unsentLines hook in their original order.
    f.poll(401, "");
    EXPECT_TRUE(f.room->outbox().empty());
    EXPECT_TRUE(f.room->typingUntil().empty());
    EXPECT_FALSE(f.room->typing());
    EXPECT_EQ(f.unsent, (std::vector<app::OutboxLine>{{"hello", ""}, {"psst", "u2"}}));
}

TEST_F(RoomRelogin, EndedRepliesChooseTheirText) {
    // The server origin takes precedence over the action, for a kick and a ban alike. Otherwise a
    // kick names the person and a ban has a fixed text, while an unknown action falls back to the
    // expiry text.
    const struct {
        const char* ended;
        int language;
        const wchar_t* text;
    } cases[] = {
        {R"({"action":"kick","by":"Bob","origin":"user"})", 0, L"You have been Kicked out by Bob"},
        {R"({"action":"ban","by":"Bob"})", 0, L"You Are Banned"},
        {R"({"action":"kick","by":"Bob","origin":"server"})", 0,
         L"You were disconnected from the room by SERVER"},
        {R"({"action":"ban","origin":"server"})", 1,
         L"\x062A\x0645 \x0641\x0635\x0644\x0643 \x0645\x0646 \x0627\x0644\x063A\x0631\x0641\x0629 "
         L"\x0645\x0646 SERVER"},
        {R"({"action":"mute"})", 0, L"The session has expired."},
    };
    for (const auto& c : cases) {
        FakeRoom room;
        langtest::Language language(c.language);
        room.poll(401, std::string(R"({"ok":false,"error":"room-session-expired","ended":)") + c.ended + "}");
        EXPECT_TRUE(room.room->ended()) << c.ended;
        EXPECT_FALSE(room.room->reloginPending()) << c.ended;
        // The error code says expired, yet the ended object wins and no login is sent.
        EXPECT_EQ(room.count(kLogin), 0u) << c.ended;
        EXPECT_EQ(room.room->endMessage(), c.text) << c.ended;
        room.runTasks();
        EXPECT_EQ(room.leaves, 1) << c.ended;
    }
    // An empty action counts as no ending, so the ordinary relogin starts.
    FakeRoom blank;
    blank.poll(401, R"({"ended":{"action":""}})");
    EXPECT_TRUE(blank.room->reloginPending());
}

TEST_F(RoomRelogin, AnOwnBanEndsAtTheNextExpiryWithoutRelogin) {
    // The banned user's id equals the fake's session id, which marks the ban as the session's own.
    // The event alone does not end the session. It is remembered and supplies the text at the next
    // expiry, whose reply has no ended object.
    f.events(R"([{"type":"moderation","action":"ban","actor":)" + user("u8", "Boss") + R"(,"user":)" +
             user("own-1", "Tester") + "}]");
    EXPECT_FALSE(f.room->ended());
    f.poll(401, kExpired);
    EXPECT_TRUE(f.room->ended());
    EXPECT_EQ(f.count(kLogin), 0u);
    f.runTasks();
    EXPECT_EQ(f.boxes.at(0).first, L"You Are Banned");
}

TEST_F(RoomRelogin, TheAttemptNumberRunsToThreeHundred) {
    // Zero and negative counts give 0. Others follow ((n - 1) % 300) + 1, so 301 gives 300 % 300 +
    // 1 = 1 and 600 gives 299 + 1 = 300.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {300, 300}, {301, 1}, {600, 300}, {-4, 0}};
    for (const auto& c : cases) EXPECT_EQ(app::reconnectAttempt(c.first), c.second) << c.first;
}

TEST_F(RoomRelogin, ResyncPollsWhileActiveAndNothingOnceEnded) {
    f.room->resync();
    EXPECT_TRUE(f.room->reconnectShown());
    EXPECT_EQ(f.count(kState), 2u);
    // An empty object is still a good snapshot and takes the strip down.
    f.answer(kState, 200, "{}");
    EXPECT_FALSE(f.room->reconnectShown());
    // With an end message already set, resync ends the session instead of polling.
    f.room->endMessage_ = L"bye";
    f.room->resync();
    EXPECT_TRUE(f.room->ended());
    const std::size_t before = f.requests.size();
    f.room->resync();
    EXPECT_EQ(f.requests.size(), before);
}

TEST_F(RoomRelogin, RoomRequestsRouteTheirReplies) {
    int done = 0;
    const auto send = [&] {
        f.room->postRoomRequest("/api/v1/room/status", "{}", [&](const net::Reply&) { ++done; });
    };
    send();
    f.answer("/api/v1/room/status", 200, R"({"ok":true})");
    EXPECT_EQ(done, 1);
    send();
    // An error reply skips the callback, so done stays at 1, and this code becomes an alert line
    // with a sound.
    f.answer("/api/v1/room/status", 403, R"({"ok":false,"error":"clear-text-not-allowed"})");
    EXPECT_EQ(done, 1);
    ASSERT_EQ(f.room->publicLines().size(), 1u);
    EXPECT_EQ(f.room->publicLines()[0].text, L"You are not allowed to clear the text.");
    EXPECT_EQ(f.room->publicLines()[0].noticeKind, app::kNoticeAlert);
    EXPECT_EQ(f.sounds, std::vector<std::string>{"ERROR"});
    send();
    // An expiry on another room request triggers a state poll rather than a login, so the poll
    // decides what happens next.
    f.answer("/api/v1/room/status", 401, "");
    EXPECT_TRUE(f.room->reconnectShown());
    EXPECT_EQ(f.count(kState), 2u);
    send();
    // This error arrives with status 200 and opens a box directly, without runTasks and without
    // adding a chat line.
    f.answer("/api/v1/room/status", 200, R"({"ok":false,"error":"private-message-rejected"})");
    EXPECT_EQ(f.boxes.at(0), std::make_pair(std::wstring(L"This user doesn't accept private messages"),
                                            std::wstring(L"Unable to start private")));
    EXPECT_EQ(f.room->publicLines().size(), 1u);
}

TEST_F(RoomRelogin, ErrorsGoToTheShownConversation) {
    app::UserRecord sara;
    sara.id = "u2";
    sara.displayName = L"Sara";
    // With a private conversation active, the error line must land there and leave the public chat
    // untouched.
    f.records().activeConversation() = f.room->openConversation(sara, true);
    f.room->reportError("network-error");
    EXPECT_TRUE(f.room->publicLines().empty());
    EXPECT_EQ(f.room->activeConversation()->lines.size(), 1u);
}

TEST_F(RoomRelogin, NoReloginWithoutRoomOrNameOrClient) {
    f.records().session().username.clear();
    f.poll(401, "");
    EXPECT_EQ(f.count(kLogin), 0u);
    FakeRoom offline;
    // The state poll still goes out, since answer() would fail without it, but the login does not.
    // That counts as a failure, and the next poll adds another although no time has passed.
    offline.ready = false;
    offline.poll(401, "");
    EXPECT_EQ(offline.count(kLogin), 0u);
    EXPECT_EQ(offline.room->failureCount(), 1);
    offline.room->pollState();
    EXPECT_EQ(offline.room->failureCount(), 2);
}

}  // namespace
