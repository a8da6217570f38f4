// The room session against the local chat service through the program's own
// REST client. tests/program/room_session.sh starts the service and a second
// one (another origin), names them in ZUNA_TEST_ROOM_URL and
// ZUNA_TEST_OTHER_URL, and runs these tests; without them they are skipped.
// The tests play the room window: they poll every 900 ms and record what the
// session asks of the window.
#include "room/room_session.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/lang/translate.h"
#include "forms/pack/pack.h"
#include "lobby/login_logic.h"
#include "room/open_room_records.h"
#include "tests/win/live_room.h"
#include "tests/win/program_pack.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::control;
using wintest::hasHeader;
using wintest::header;
using wintest::serviceLog;

using livetest::kRoomKey;
using livetest::LiveRoom;

// A PNG of one green pixel.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06"
    "\x00"
    "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01"
    "\xff"
    "\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

// The result brings its own quotation marks and escapes, so the JSON pieces around a call leave
// them out: an id abc becomes "abc" with its quotes.
std::string jsonText(const std::string& text) {
    return app::quoteJson(text);
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST_F(LiveRoom, ChatLinesTypingAndPresenceLand) {
    // An assertion that fails inside enter() only leaves enter(). This wrapper makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(enter("Tester"));
    const std::string sara = other("Sara");
    ASSERT_TRUE(waitForLine(L"Sara has joined the room."));
    EXPECT_EQ(line(L"Sara has joined the room.")->noticeKind, app::kNoticeJoin);
    EXPECT_TRUE(contains(sounds, "ADD"));

    control(url, "POST", "/api/v1/room/typing", R"({"sessionId":)" + jsonText(sara) + R"(,"typing":true})");
    // The session learns of the typing from a later poll, so the test pumps messages until the
    // entry appears.
    ASSERT_TRUE(runUntil([&] { return room->typingUntil().count(sara) == 1; }));

    control(url, "POST", "/api/v1/room/message",
            R"({"sessionId":)" + jsonText(sara) +
                R"(,"text":"hi TESTER","textColor":"#FF0010","textBold":true})");
    ASSERT_TRUE(waitForLine(L"hi TESTER"));
    // The reference leads into the room's own lines. It is read only up to the checks on the text
    // style, before the next wait can let a poll add lines.
    const app::ChatMsg& hello = *line(L"hi TESTER");
    EXPECT_EQ(hello.kind, app::kChatMessage);
    EXPECT_EQ(hello.senderName, L"Sara");
    EXPECT_EQ(hello.senderId, sara);
    EXPECT_EQ(hello.color, app::OpenRoomRecords(*room).usersById()[sara].color);
    EXPECT_NE(hello.color, 0u);
    EXPECT_TRUE(hello.hasTextColor);
    // The text colour arrives as red FF, green 00, blue 10, while a Windows colour keeps blue in
    // the high byte and red in the low one, which gives 0x1000FF.
    EXPECT_EQ(hello.textColor, 0x1000FFu);
    EXPECT_TRUE(hello.bold);
    // The message says TESTER and the user is called Tester, so a mention is found without regard
    // to case.
    EXPECT_TRUE(contains(sounds, "MENTION"));
    // A message from a user ends that user's typing mark, without waiting for the mark to run out.
    EXPECT_EQ(room->typingUntil().count(sara), 0u);

    control(url, "POST", "/api/v1/room/message",
            R"({"sessionId":)" + jsonText(sara) + R"(,"text":"psst","toUserId":)" + jsonText(own) + "}");
    ASSERT_TRUE(runUntil([&] { return !room->conversations().empty(); }));
    // The list holds owning pointers, so this plain pointer stays good while the list grows, as
    // long as the conversation itself is not closed.
    app::Conversation* c = app::OpenRoomRecords(*room).conversations()[0].get();
    EXPECT_EQ(c->title, L"Sara");
    ASSERT_EQ(c->lines.size(), 1u);
    EXPECT_EQ(c->lines[0].text, L"psst");
    EXPECT_EQ(opened, std::vector<std::string>{sara});
    EXPECT_TRUE(std::find(unread.begin(), unread.end(), c) != unread.end());
    EXPECT_TRUE(contains(sounds, "IM"));

    control(url, "POST", "/api/v1/room/leave", R"({"sessionId":)" + jsonText(sara) + "}");
    ASSERT_TRUE(waitForLine(L"Sara has left the room."));
    // The leave notice goes to the public lines and also into the open private conversation with
    // that user.
    EXPECT_EQ(c->lines.back().text, L"Sara has left the room.");
    EXPECT_TRUE(contains(sounds, "LEAVE"));
    ASSERT_TRUE(runUntil([&] { return c->left; }));
}

TEST_F(LiveRoom, NoticesWarningsAndClearTextLand) {
    ASSERT_NO_FATAL_FAILURE(enter("Tester"));
    const std::string sara = other("Sara");
    const std::string boss = other("Sami", 1, "sami123");
    // The event names its sender by id only, so the name in the expected sender text has to come
    // from the room's user list. The same holds for the actor and the user of the moderation event
    // further down.
    inject(R"({"type":"message","warning":true,"toUserId":)" + jsonText(own) + R"(,"from":{"id":)" +
           jsonText(sara) + R"(},"text":"[Admin Warning] calm down"})");
    ASSERT_TRUE(waitForLine(L"calm down"));
    EXPECT_EQ(line(L"calm down")->kind, app::kChatWarning);
    EXPECT_EQ(line(L"calm down")->color, app::kChatWarningColor);
    EXPECT_EQ(line(L"calm down")->senderName, L"WARNING FROM : Sara");
    EXPECT_TRUE(contains(sounds, "ALERT"));

    inject(R"({"type":"message","serverBroadcast":true,"from":{"id":"service"},"text":"News for all"})");
    ASSERT_TRUE(waitForLine(L"News for all"));
    EXPECT_EQ(line(L"News for all")->kind, app::kChatBroadcast);
    EXPECT_EQ(line(L"News for all")->color, app::kChatSystemColor);

    inject(R"({"type":"moderation","action":"muteText","actor":{"id":)" + jsonText(boss) +
           R"(},"user":{"id":)" + jsonText(sara) + "}}");
    ASSERT_TRUE(waitForLine(L"Sara has been Muted by Sami"));
    EXPECT_EQ(line(L"Sara has been Muted by Sami")->noticeKind, app::kNoticeAlert);

    // Nothing is checked about these two events directly. The clear notice awaited below comes
    // after them, so its arrival shows that the session got past both.
    inject(R"({"type":"vote","text":"VTMGq","from":{"id":)" + jsonText(boss) + "}}");
    inject(R"({"type":"cameraRequest","fromUserId":)" + jsonText(boss) + "}");
    // The count is taken before the clearing, and the check that it is above 1 shows that lines
    // were really removed. The single line left afterwards is the notice of the clearing itself.
    const std::size_t before = room->publicLines().size();
    control(url, "POST", app::kRoomClearTextPath, R"({"sessionId":)" + jsonText(boss) + "}");
    ASSERT_TRUE(waitForLine(L"Sami has cleared the text chat"));
    EXPECT_GT(before, 1u);
    EXPECT_EQ(room->publicLines().size(), 1u);
}

TEST_F(LiveRoom, APictureIsFetchedWithTheSessionHeader) {
    ASSERT_NO_FATAL_FAILURE(enter("Tester"));
    const std::string boss = other("Sami", 1, "sami123");
    const std::string sent = control(url, "POST", app::kRoomImagePath, kPng,
                                     "Content-Type: image/png\r\nx-zuna-session-id: " + boss + "\r\n");
    ASSERT_NE(sent.find(R"("ok":true)"), std::string::npos) << sent;
    ASSERT_TRUE(runUntil(
        [&] { return !room->publicLines().empty() && room->publicLines().back().kind == app::kChatPicture; }));
    app::ChatMsg& picture = app::OpenRoomRecords(*room).publicLines().back();
    EXPECT_EQ(picture.senderName, L"Sami");
    // The path is copied because later polls may add lines and move the vector's contents. The
    // line is also fetched afresh from the list after the wait, and the reference is not used
    // again.
    const std::string path = picture.picturePath;
    room->fetchChatImage(picture);
    ASSERT_TRUE(runUntil([&] { return room->imageCache().contains(path); }));
    // An entry in the cache does not yet mean a picture, so the test asks for the picture itself
    // too. The next test waits for entries whose answers hold no usable image.
    ASSERT_NE(room->imageCache().picture(path), nullptr);
    // The line points at the picture the cache holds and has no copy of its own, so the cache has
    // to keep it while the line shows it.
    EXPECT_EQ(app::OpenRoomRecords(*room).publicLines().back().picture, room->imageCache().picture(path).get());
    const std::vector<app::JsonValue> gets = requests(url, "GET", path);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(header(gets[0], "x-zuna-session-id"), own);
}

TEST_F(LiveRoom, SessionIdsStayWithTheService) {
    ASSERT_NO_FATAL_FAILURE(enter("Tester"));
    // The second service stands for another origin. It answers with a body that is no real image,
    // which is enough because the test looks at the requests and not at the picture.
    wintest::script(
        otherUrl,
        R"({"method":"GET","path":"/pic.png","status":200,"body":"x","headers":{"Content-Type":"image/png"}})");
    const std::string picturePath = otherUrl + "/pic.png?from=event";
    inject(R"({"type":"image","from":{"id":"someone","username":"Far"},"imagePath":)" +
           jsonText(picturePath) + "}");
    inject(
        R"x({"type":"image","from":{"id":"someone","username":"Far"},"imagePath":"javascript:alert(1)"})x");
    ASSERT_TRUE(runUntil([&] { return room->publicLines().size() >= 2; }));
    app::OpenRoomRecords records(*room);
    // The second line from the end is the picture on the other service, and the last one has the
    // javascript path.
    room->fetchChatImage(records.publicLines()[records.publicLines().size() - 2]);
    room->fetchChatImage(records.publicLines().back());
    // The picture counts as requested although its path is not one that can be fetched; the last
    // check of this test confirms that no request with it reached the service.
    EXPECT_TRUE(room->publicLines().back().pictureRequested);
    ASSERT_TRUE(runUntil([&] { return room->imageCache().contains(picturePath); }));

    // The two photos cover both kinds of address: the user's own is a full address on the other
    // service, and Sara's is a path on the room's service.
    control(url, "POST", "/__test/user",
            R"({"id":)" + jsonText(own) + R"(,"photo":)" + jsonText(otherUrl + "/photo.png") + "}");
    const std::string sara = other("Sara");
    control(url, "POST", "/__test/user", R"({"id":)" + jsonText(sara) + R"(,"photo":"/uploads/none.png"})");
    ASSERT_TRUE(runUntil([&] {
        return room->imageCache().contains(otherUrl + "/photo.png") &&
               room->imageCache().contains("/uploads/none.png");
    }));

    const std::vector<app::JsonValue> elsewhere = serviceLog(otherUrl);
    // Exactly two requests are expected there, the chat picture and the photo. Neither may carry
    // the session id, whether as a header or within the path.
    ASSERT_EQ(elsewhere.size(), 2u);
    for (const app::JsonValue& entry : elsewhere) {
        EXPECT_FALSE(hasHeader(entry, "x-zuna-session-id")) << entry.getString("path");
        EXPECT_EQ(entry.getString("path").find("sessionId"), std::string::npos);
        EXPECT_EQ(entry.getString("path").find(own), std::string::npos);
    }
    EXPECT_EQ(elsewhere[0].getString("path"), "/pic.png?from=event");
    EXPECT_EQ(elsewhere[1].getString("path"), "/photo.png");
    const std::vector<app::JsonValue> photo = requests(url, "GET", "/uploads/none.png");
    ASSERT_EQ(photo.size(), 1u);
    // A user's photo is fetched without the session header even from the room's own service,
    // unlike the chat picture in the test before.
    EXPECT_FALSE(hasHeader(photo[0], "x-zuna-session-id"));
    EXPECT_EQ(requests(url, "GET", "javascript").size(), 0u);
}

TEST_F(LiveRoom, RateLimitsAndTimeOutsKeepTheRoomAndAClientErrorEndsIt) {
    ASSERT_NO_FATAL_FAILURE(enter("Tester"));
    for (const char* status : {"429", "408"}) {
        attempts.clear();
        // The service gives the scripted answer three times and then the normal state again. The
        // failures are counted 1, 2, 3, and the fourth poll sets the count back to 0 and hides the
        // reconnect display.
        wintest::script(
            url, std::string(R"({"method":"GET","path":"/api/v1/room/state","times":3,"status":)") + status +
                     R"(,"json":{"ok":false,"error":"slow-down"}})");
        ASSERT_TRUE(runUntil([&] { return room->failureCount() == 3; })) << status;
        ASSERT_TRUE(runUntil([&] { return !room->reconnectShown(); })) << status;
        EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3})) << status;
        EXPECT_FALSE(room->ended());
        EXPECT_EQ(room->failureCount(), 0);
    }
    // A refusal such as 403 is final: the room ends, the window is asked to leave once, and the
    // box shows the text for the error code in the answer.
    wintest::script(url, R"({"method":"GET","path":"/api/v1/room/state","status":403,)"
                         R"("json":{"ok":false,"error":"user-banned-from-room"}})");
    ASSERT_TRUE(runUntil([&] { return leaves == 1; }));
    EXPECT_TRUE(room->ended());
    EXPECT_EQ(boxes, std::vector<std::wstring>{app::errorText("user-banned-from-room")});
    // The single login is the one made by enter(), so the refusal did not lead to another.
    EXPECT_EQ(requests(url, "POST", app::kRoomLoginPath).size(), 1u);
}

TEST_F(LiveRoom, AnExpiryMakesOneReloginAndANewSessionWithoutHistory) {
    ASSERT_NO_FATAL_FAILURE(enter("Tester"));
    const std::string sara = other("Sara");
    control(url, "POST", "/api/v1/room/message",
            R"({"sessionId":)" + jsonText(sara) + R"(,"text":"before the gap"})");
    ASSERT_TRUE(waitForLine(L"before the gap"));
    // The old id is copied now, because the waits below recognise the new session by comparing
    // with it.
    const std::string old = own;
    // A line that is still waiting when the session expires must not go out under the new one. It
    // is expected back in `unsent`, with the outbox empty.
    app::OpenRoomRecords(*room).outbox() = {{"queued line", ""}};
    // When the client sends each relogin, by its own clock.
    std::vector<ULONGLONG> sent;
    std::vector<int> attemptAtSend;
    std::vector<std::string> answers;
    // The original function is copied before the replacement goes in. The replacement calls this
    // copy, so it does not call itself.
    const auto post = room->services().post;
    app::OpenRoomRecords(*room).services().post = [&](const std::string& path, const std::string& body,
                                                      net::ReplyHandler handler, net::AliveToken alive) {
        if (path != app::kRoomLoginPath) return post(path, body, std::move(handler), std::move(alive));
        sent.push_back(GetTickCount64());
        attemptAtSend.push_back(attempts.empty() ? 0 : attempts.back());
        // The handler is captured by value because the reply arrives after this function has
        // returned, when a reference to its parameter would no longer be valid. The error code is
        // noted first, before the handler can act on the reply.
        post(
            path, body,
            [&, handler](const net::Reply& reply) {
                answers.push_back(reply.errorCode());
                handler(reply);
            },
            std::move(alive));
    };
    const std::size_t loginsBefore = requests(url, "POST", app::kRoomLoginPath).size();
    // The service keeps the user's name taken for 4000 ms after the expiry, so the first relogin
    // is refused and at least one more has to follow.
    control(url, "POST", "/__test/expire", R"({"sessionId":)" + jsonText(old) + R"(,"holdNameMs":4000})");
    // A new id alone is not enough: the cursor is known only after the new session has had a state
    // answer, and the checks on state requests need that.
    ASSERT_TRUE(runUntil([&] { return room->session().sessionId != old && room->cursorKnown(); }));
    ASSERT_TRUE(runUntil([&] { return !room->reconnectShown(); }));

    const std::vector<app::JsonValue> logins = requests(url, "POST", app::kRoomLoginPath);
    ASSERT_EQ(logins.size() - loginsBefore, sent.size());
    ASSERT_GE(sent.size(), 2u);
    for (std::size_t i = loginsBefore; i < logins.size(); ++i)
        EXPECT_EQ(logins[i].getString("body"), room->buildReloginBody());
    // Relogins must be at least 2000 ms apart by the client's clock. Sends at 0, 2000 and 4000 ms
    // would pass, while a second one at 1900 ms would not.
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i] - sent[i - 1], 2000u);
    EXPECT_EQ(attemptAtSend[0], 1);
    EXPECT_EQ(attemptAtSend[1], 2);
    EXPECT_EQ(answers.front(), "username-already-in-room");
    EXPECT_EQ(answers.back(), "");
    EXPECT_EQ(unsent, (std::vector<app::OutboxLine>{{"queued line", ""}}));
    EXPECT_TRUE(room->outbox().empty());

    // The expected path ends with the new session id. The first state request has to equal it
    // exactly, so it carries nothing over from the old session, such as a cursor.
    const std::string fresh = std::string(app::kRoomStatePath) + room->session().sessionId;
    const std::vector<app::JsonValue> states = requests(url, "GET", fresh);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states[0].getString("path"), fresh);
    int shown = 0;
    // Each match adds 1. A total of 1 means that the old line was kept and that the new session
    // did not bring it a second time from the history.
    for (const app::ChatMsg& l : room->publicLines()) shown += l.text == L"before the gap";
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(room->ended());
}

TEST_F(LiveRoom, AKickEndsTheSessionWithoutRelogin) {
    ASSERT_NO_FATAL_FAILURE(enter("Tester"));
    // The expiry comes with a record of how the session ended. That record makes the difference
    // from the test before: the session ends for good and names who did it, where a bare expiry
    // leads to a relogin.
    control(url, "POST", "/__test/expire",
            R"({"sessionId":)" + jsonText(own) + R"(,"ended":{"action":"kick","by":"Bob","origin":"user"}})");
    ASSERT_TRUE(runUntil([&] { return leaves == 1; }));
    EXPECT_TRUE(room->ended());
    EXPECT_FALSE(room->reloginPending());
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"You have been Kicked out by Bob"});
    // Two more poll periods pass before the count, so that a relogin started after the end would
    // have a chance to show.
    wintest::pumpFor(2 * livetest::kPollMs);
    EXPECT_EQ(requests(url, "POST", app::kRoomLoginPath).size(), 1u);
}

TEST_F(LiveRoom, NoLogLineCarriesASessionId) {
    wintest::ScratchDir dir(L"zuna-room-log");
    // The log has to be switched on before enter(), so that the first login and its session id
    // pass through it. The folder is declared first because the log's path lies in it, and it is
    // therefore also removed last.
    wintest::EnvVar log(L"ZUNA_NET_LOG", dir.path() + L"net.log");
    ASSERT_NO_FATAL_FAILURE(enter("Tester"));
    const std::string old = own;
    // Two dropped connections and one 429 make up the three failures awaited below, so the log
    // covers both kinds of failed request.
    wintest::script(url, R"({"method":"GET","path":"/api/v1/room/state","times":2,"mode":"drop"})");
    wintest::script(url,
                    R"({"method":"GET","path":"/api/v1/room/state","times":1,"status":429,"body":"busy"})");
    ASSERT_TRUE(runUntil([&] { return room->failureCount() == 3; }));
    // The first relogin is dropped as well, which puts a failed login into the log before the one
    // that succeeds.
    wintest::script(url, R"({"method":"POST","path":"/api/v1/room/login","times":1,"mode":"drop"})");
    control(url, "POST", "/__test/expire", R"({"sessionId":)" + jsonText(old) + "}");
    ASSERT_TRUE(runUntil([&] { return room->session().sessionId != old && room->cursorKnown(); }));
    const std::string text = wintest::readFile(dir.path() + L"net.log");
    // These two searches show that the log really holds the state and login requests. Without them
    // an empty log would pass the checks on the old and new ids.
    EXPECT_NE(text.find("/api/v1/room/state"), std::string::npos) << text;
    EXPECT_NE(text.find("/api/v1/room/login"), std::string::npos) << text;
    EXPECT_EQ(text.find(old), std::string::npos) << text;
    EXPECT_EQ(text.find(room->session().sessionId), std::string::npos) << text;
}

TEST_F(LiveRoom, TheSpeakingQueueMovesWithAVoiceCode) {
    ASSERT_NO_FATAL_FAILURE(enter("Sami", 1, "sami123"));
    const std::string sara = other("Sara");
    control(url, "POST", "/__test/voice",
            std::string(R"({"roomKey":")") + kRoomKey + R"(","queue":[)" + jsonText(sara) + "]}");
    // The service is told of the queue directly, so the test waits until a poll has brought it to
    // the room before it sends a command.
    ASSERT_TRUE(runUntil([&] { return room->voiceQueue().count(sara) == 1; }));
    room->sendVoiceCommand("DPTK", &sara);
    room->sendVoiceCommand("GVMC", &sara);
    // The holder changes only when the service's new state comes back with a poll. By then Sara
    // has moved from the queue to the floor, and the queue is empty.
    ASSERT_TRUE(runUntil([&] { return room->voiceHolderId() == sara; }));
    EXPECT_EQ(room->voiceHolderName(), L"Sara");
    EXPECT_TRUE(room->voiceQueue().empty());
    EXPECT_TRUE(contains(sounds, "TALK"));
    const std::vector<app::JsonValue> actions = requests(url, "POST", app::kRoomUserActionPath);
    // Two commands were given, but only GVMC leaves a request at the user action path.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_NE(actions[0].getString("body").find(R"("commandPrefix":"GVMC")"), std::string::npos);
}

// This test needs no service, only the program's pack. The pack keeps sounds under "W:" and the
// name, and a null result means that the entry is missing.
TEST(RoomSounds, ThePackHasTheWarningSound) {
    ASSERT_TRUE(wintest::indexProgramPack());
    for (const char* name : {"W:ALERT", "W:IM", "W:MENTION", "W:ERROR"})
        EXPECT_NE(app::findPackEntry(name, nullptr), nullptr) << name;
}

}  // namespace
