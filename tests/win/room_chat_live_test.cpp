// Chat lines from the composer to the local chat service through the
// program's own REST client: order, one line in flight, what a dropped
// connection and an expired session leave, typing and the private state.
// tests/program/room_chat.sh starts the services and runs these tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "profile/profile_services.h"
#include "room/chat_sender.h"
#include "room/open_room_records.h"
#include "room/room_api.h"
#include "room/room_rules.h"
#include "tests/win/live_room.h"

namespace {

using livetest::LiveRoom;
using wintest::control;

// Joins a real ChatSender to the live room with a plain string in place of the edit control. The
// sender reads and restores the typed text through its two hooks, and lines the room could not
// send come back through onUnsent to showUnsent.
class LiveChat : public LiveRoom {
protected:
    void SetUp() override {
        LiveRoom::SetUp();
        // A skip in the base SetUp returns from that function alone, so this body would run on and
        // dereference a room that was never set up.
        if (IsSkipped()) return;
        sender = std::make_unique<app::ChatSender>(*room);
        sender->composerText = [this] { return composer; };
        sender->setComposerText = [this](const std::wstring& text) { composer = text; };
        onUnsent = [this](const std::vector<app::OutboxLine>& lines) { sender->showUnsent(lines); };
    }
    void TearDown() override {
        // The session closes while the sender still exists, because onUnsent calls into it. The
        // sender was built on *room, so it goes before the base teardown. After a skipped setup
        // room can be null.
        if (room) room->closeSession();
        sender.reset();
        LiveRoom::TearDown();
    }

    // Enters the room as Tester; the welcome line is taken away.
    void enterQuiet() {
        // A fatal assertion leaves just the function it stands in, so the tests wrap enterQuiet()
        // in the same macro to stop as well.
        ASSERT_NO_FATAL_FAILURE(enter("Tester"));
        app::OpenRoomRecords(*room).publicLines().clear();
    }
    void type(const std::wstring& text) {
        // The text is stored before submit() so that the composerText hook sees the line as it
        // would stand in the edit.
        composer = text;
        EXPECT_TRUE(sender->submit(text, std::string(), true)) << app::wideToUtf8(text);
    }
    // Both halves are needed: a line in flight has already left the outbox, so an empty outbox
    // alone would be true while the last line still waits for its reply.
    bool idle() const { return !sender->state().sending && room->outbox().empty(); }
    // The texts of the message requests the service received, in order.
    std::vector<std::string> sentTexts() {
        std::vector<std::string> out;
        for (const app::JsonValue& e : requests(url, "POST", app::kRoomMessagePath)) {
            // The log keeps each request body as a string, so it is parsed a second time here. A
            // body that is not valid JSON is left out, which makes the list shorter than the
            // number of requests.
            app::JsonValue body;
            if (app::parseJson(e.getString("body"), body)) out.push_back(body.getString("text"));
        }
        return out;
    }
    std::vector<std::wstring> publicTexts() const {
        std::vector<std::wstring> out;
        for (const app::ChatMsg& l : room->publicLines()) out.push_back(l.text);
        return out;
    }

    std::unique_ptr<app::ChatSender> sender;
    std::wstring composer;
};

TEST_F(LiveChat, ThreeQuickLinesArriveInOrderOneAtATime) {
    ASSERT_NO_FATAL_FAILURE(enterQuiet());
    // Each reply waits 300 ms: lines sent side by side would arrive together.
    wintest::script(url, R"({"path":"/api/v1/room/message","delayMs":300,"json":{"ok":true}})");
    type(L"one");
    type(L"two");
    type(L"three");
    ASSERT_TRUE(wintest::pumpUntil([&] { return idle(); }, livetest::kWatchdogMs));
    EXPECT_EQ(sentTexts(), (std::vector<std::string>{"one", "two", "three"}));
    const std::vector<app::JsonValue> posts = requests(url, "POST", app::kRoomMessagePath);
    ASSERT_EQ(posts.size(), 3u);
    // The arrival times are compared in pairs, starting at the second request. With one line in
    // flight the three arrive at about 0, 300 and 600 ms, while lines sent together would show
    // gaps near zero.
    for (std::size_t i = 1; i < posts.size(); ++i)
        EXPECT_GE(posts[i].getNumber("at") - posts[i - 1].getNumber("at"), 300.0) << i;
    EXPECT_TRUE(publicTexts().empty()) << "nothing failed";
}

TEST_F(LiveChat, LinesLandInTheRoomInOrder) {
    ASSERT_NO_FATAL_FAILURE(enterQuiet());
    type(L"alpha");
    type(L"beta");
    type(L"gamma");
    // An idle sender means the service has answered, not that the lines have come back to the
    // room. The wait therefore also asks for three public lines.
    ASSERT_TRUE(runUntil([&] { return idle() && publicTexts().size() == 3; }));
    EXPECT_EQ(publicTexts(), (std::vector<std::wstring>{L"alpha", L"beta", L"gamma"}));
}

TEST_F(LiveChat, ADroppedConnectionShowsOneErrorTheUnsentLinesAndTheTypedText) {
    ASSERT_NO_FATAL_FAILURE(enterQuiet());
    // Italic puts the marker ^I^ in front of the text that is sent. The checks below show that
    // neither the "Not sent" lines nor the restored composer carry it.
    app::g_settings.msgItalic = true;
    wintest::script(url, R"({"path":"/api/v1/room/message","mode":"drop"})");
    type(L"first");
    type(L"second");
    type(L"third");
    ASSERT_TRUE(wintest::pumpUntil([&] { return idle(); }, livetest::kWatchdogMs));
    EXPECT_EQ(publicTexts(), (std::vector<std::wstring>{app::errorText("network-error"), L"Not sent: first",
                                                        L"Not sent: second", L"Not sent: third"}));
    // The last type() left "third" in the string, so "first" can stand here only if the sender put
    // the failed line back.
    EXPECT_EQ(composer, L"first");
    EXPECT_EQ(sentTexts().front(), "^I^first");
}

TEST_F(LiveChat, AnExpiredSessionPollsAtOnceAndKeepsTheLine) {
    ASSERT_NO_FATAL_FAILURE(enterQuiet());
    control(url, "POST", "/__test/expire", R"({"sessionId":)" + app::quoteJson(own) + "}");
    // Entering the room may already have polled, so the test waits for the count to grow rather
    // than for a first poll.
    const std::size_t polls = requests(url, "GET", app::kRoomStatePath).size();
    type(L"into the void");
    // No timer polls here: only the send's own 401 asks for the state.
    ASSERT_TRUE(wintest::pumpUntil([&] { return requests(url, "GET", app::kRoomStatePath).size() > polls; },
                                   livetest::kWatchdogMs));
    // The expired session adds no error text of its own, unlike a dropped connection, which puts
    // the network error before the unsent lines.
    EXPECT_EQ(publicTexts(), std::vector<std::wstring>{L"Not sent: into the void"});
    EXPECT_EQ(composer, L"into the void");
    EXPECT_TRUE(room->reconnectShown());
}

TEST_F(LiveChat, TypingSixCharactersSendsOneTypingRequest) {
    ASSERT_NO_FATAL_FAILURE(enterQuiet());
    // The count runs on to nine so that a further request for each later character would show up
    // as a surplus.
    for (std::size_t units = 1; units <= 9; ++units) sender->composerChanged(units);
    ASSERT_TRUE(wintest::pumpUntil([&] { return !requests(url, "POST", app::kRoomTypingPath).empty(); }));
    // The wait above ends at the first request; this pause gives a surplus one time to reach the
    // service before the count is taken.
    wintest::pumpFor(300);
    const std::vector<app::JsonValue> typing = requests(url, "POST", app::kRoomTypingPath);
    ASSERT_EQ(typing.size(), 1u);
    EXPECT_EQ(typing[0].getString("body"), R"({"sessionId":)" + app::quoteJson(own) + R"(,"typing":true})");
}

TEST_F(LiveChat, ThePrivateStateBodyIsExact) {
    ASSERT_NO_FATAL_FAILURE(enterQuiet());
    const std::string sara = other("Sara");
    // Sara joins at the service, so the room knows her only after its own state has caught up;
    // findUser() gives null until then.
    ASSERT_TRUE(runUntil([&] { return room->findUser(sara) != nullptr; }));
    room->openConversation(*room->findUser(sara), true);
    const std::string expected =
        R"({"sessionId":)" + app::quoteJson(own) + R"(,"mode":2,"tabs":[)" + app::quoteJson(sara) + "]}";
    // Any matching request will do, since the room may report other states first. The match is on
    // the whole string, so key order and spacing count too.
    const auto reported = [&] {
        for (const app::JsonValue& e : requests(url, "POST", "/api/v1/room/private-state"))
            if (e.getString("body") == expected) return true;
        return false;
    };
    EXPECT_TRUE(wintest::pumpUntil(reported, livetest::kWatchdogMs));
}

TEST_F(LiveChat, StatusAndMuteBodiesAreExactAndReachTheUserList) {
    ASSERT_NO_FATAL_FAILURE(enterQuiet());
    const std::string quoted = app::quoteJson(own);
    struct Case {
        std::string body;
        std::string expected;
        int status;
        bool muted;
    };
    // The rows build on each other: the first sets status 3, and both mute rows expect it to be
    // still there, so a mute change must leave the status alone.
    const Case cases[] = {
        {app::statusBody(own, 3), R"({"sessionId":)" + quoted + R"(,"status":3})", 3, false},
        {app::playbackMuteBody(own, true), R"({"sessionId":)" + quoted + R"(,"playbackMuted":true})", 3,
         true},
        {app::playbackMuteBody(own, false), R"({"sessionId":)" + quoted + R"(,"playbackMuted":false})", 3,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.body, c.expected);
        bool done = false;
        // The handler sets done when the reply is in, so the log read below already holds this
        // request as its last entry.
        room->postRoomRequest("/api/v1/room/status", c.body, [&](const net::Reply&) { done = true; });
        ASSERT_TRUE(wintest::pumpUntil([&] { return done; }, livetest::kWatchdogMs)) << c.expected;
        EXPECT_EQ(requests(url, "POST", "/api/v1/room/status").back().getString("body"), c.expected);
        // The reply alone does not update the user list, so this waits until the room's own record
        // shows the change. A '~' in sourceFlags marks muted playback.
        ASSERT_TRUE(runUntil([&] {
            const app::UserRecord* me = room->findUser(own);
            return me && me->status == c.status &&
                   (me->sourceFlags.find('~') != std::string::npos) == c.muted;
        })) << c.expected;
    }
    EXPECT_TRUE(publicTexts().empty()) << "no request failed";
}

}  // namespace
