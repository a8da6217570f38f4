// The dispatch of room events into the session's records and chat lines.
#include <gtest/gtest.h>

#include "room/open_room_records.h"
#include "tests/unit/lang_test_util.h"
#include "tests/unit/room_test_util.h"

namespace {

using roomtest::FakeRoom;
using roomtest::user;

// The JSON members passed as the third argument give this sender the values the line tests read
// back: avatar 5, flags "r", and the role "admin", which comes out as roleRank 2. The colour has
// equal outer bytes, so it reads 0x00FF00 in either byte order.
const std::string kSara =
    user("u2", "Sara", R"("avatar":5,"color":"#00FF00","role":"admin","sourceFlags":"r")");
// The id is the one the session treats as its own user, and the name Tester is what a mention is
// matched against.
const std::string kOwn = user("own-1", "Tester");

// Pastes one message event together. from must already be a JSON object, extra is raw members
// without a leading comma, and text goes in unescaped, so a quote or backslash in it would break
// the JSON. The fixed time is why lines are expected to show 07:08. Callers add the square
// brackets, because events() is given an array.
std::string message(const std::string& from, const std::string& text, const std::string& extra = {}) {
    return R"({"type":"message","at":"2024-05-06T07:08:09Z","from":)" + from + R"(,"text":")" + text + "\"" +
           (extra.empty() ? "" : "," + extra) + "}";
}

// Every test reads the shipped translation table, so resource strings are real.
class RoomEvents : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the table exists before the room is
    // made and is destroyed after it.
    langtest::PackedTable table{langtest::shippedTable()};
    // Drives the session: events() and poll() feed it JSON, and the results are read from its
    // recorders, such as sounds, opened, unread and boxes, or from the room's own lists. records()
    // gives access that the tests also write through.
    FakeRoom f;
    void SetUp() override { f.enter(); }
};

// A mark needs a non-empty id of another user, no private flag and no target user. After the
// table, the test follows one mark through its life: set, stopped by typing false, set again, and
// ended by a line from the same user.
TEST_F(RoomEvents, PublicTypingMarksOthersOnly) {
    const struct {
        const char* event;
        bool marked;
    } cases[] = {
        {R"({"type":"typing","fromUserId":"u2","typing":true})", true},
        {R"({"type":"typing","fromUserId":"u2","typing":true,"private":true})", false},
        {R"({"type":"typing","fromUserId":"u2","typing":true,"toUserId":"u3"})", false},
        {R"({"type":"typing","fromUserId":"own-1","typing":true})", false},
        {R"({"type":"typing","fromUserId":"","typing":true})", false},
    };
    for (const auto& c : cases) {
        // The first case leaves a mark behind, which would otherwise be counted in the cases that
        // expect none.
        f.records().typingUntil().clear();
        f.events(std::string("[") + c.event + "]");
        EXPECT_EQ(f.room->typingUntil().size(), c.marked ? 1u : 0u) << c.event;
    }
    f.events(R"([{"type":"typing","fromUserId":"u2","typing":true}])");
    // The value is a deadline 600000 past the current tick, not a flag. A missing entry would be
    // created as zero by the index operator and fail the comparison.
    EXPECT_EQ(f.records().typingUntil()["u2"], f.tick + 600000);
    f.events(R"([{"type":"typing","fromUserId":"u2","typing":false}])");
    EXPECT_TRUE(f.room->typingUntil().empty());
    // The mark is set again so that the message below has something to remove; after typing false
    // the map is already empty.
    f.events(R"([{"type":"typing","fromUserId":"u2","typing":true}])");
    f.events("[" + message(kSara, "done") + "]");
    EXPECT_TRUE(f.room->typingUntil().empty());
}

TEST_F(RoomEvents, AnOrdinaryLineCarriesTheSender) {
    // The second text colour has seven digits after the hash. The line must still arrive, but
    // without a text colour.
    f.events("[" + message(kSara, "Hello", R"("textColor":"#FF0010","textBold":true)") + "," +
             message(kSara, "odd", R"("textColor":"#FF00100")") + "]");
    ASSERT_EQ(f.room->publicLines().size(), 2u);
    const app::ChatMsg& line = f.room->publicLines()[0];
    EXPECT_EQ(line.kind, app::kChatMessage);
    EXPECT_EQ(line.senderName, L"Sara");
    EXPECT_EQ(line.senderId, "u2");
    EXPECT_EQ(line.sourceFlags, "r");
    EXPECT_EQ(line.time, L"07:08");
    EXPECT_EQ(line.avatar, 5);
    EXPECT_EQ(line.roleRank, 2);
    EXPECT_EQ(line.color, 0x00FF00u);
    EXPECT_TRUE(line.hasTextColor);
    // The bytes are stored in reverse: #FF0010 is red FF, green 00, blue 10, and becomes 0x1000FF
    // with red lowest.
    EXPECT_EQ(line.textColor, 0x1000FFu);
    EXPECT_TRUE(line.bold);
    EXPECT_FALSE(line.own);
    // The event names no font size, so this is the default.
    EXPECT_EQ(line.fontSize, 10);
    EXPECT_FALSE(f.room->publicLines()[1].hasTextColor);
    EXPECT_TRUE(f.sounds.empty());
    EXPECT_EQ(f.room->usersById().count("u2"), 1u);
}

// The match ignores case and allows punctuation after the name: "tESTer!" still hits Tester. The
// user's own line names Tester too but adds no second sound.
TEST_F(RoomEvents, AMentionInAnyCasePlaysMentionForOthersOnly) {
    f.events("[" + message(kSara, "hi tESTer!") + "]");
    EXPECT_EQ(f.sounds, std::vector<std::string>{"MENTION"});
    f.events("[" + message(kOwn, "hi Tester") + "]");
    EXPECT_EQ(f.sounds.size(), 1u);
    EXPECT_TRUE(f.room->publicLines().back().own);
}

TEST_F(RoomEvents, IgnoredSendersAreDropped) {
    // The set holds lower-case names, so "sara" has to catch the sender written as "Sara". The
    // message, the picture and the joined notice must all be stopped by this one entry.
    f.room->ignored_.insert(L"sara");
    f.events("[" + message(kSara, "x") + R"(,{"type":"image","from":)" + kSara +
             R"(,"imagePath":"/uploads/p.png"})" + R"(,{"type":"presence","action":"joined","user":)" +
             kSara + "}]");
    EXPECT_TRUE(f.room->publicLines().empty());
    EXPECT_TRUE(f.sounds.empty());
}

// The first private line creates the conversation, titled with the sender's name and keyed by the
// sender's id, and it triggers an unread mark, a sound and a flash. The later steps vary which tab
// is active and whether the window is in front.
TEST_F(RoomEvents, APrivateLineFromAnUnknownSenderOpensAMarkedTab) {
    f.events("[" + message(user("u9", "Stranger"), "psst", R"("private":true,"toUserId":"own-1")") + "]");
    ASSERT_EQ(f.room->conversations().size(), 1u);
    // A borrowed pointer: the conversation list keeps ownership, and the pointer is used below to
    // make this tab the active one.
    app::Conversation* c = f.records().conversations()[0].get();
    EXPECT_EQ(c->id, "u9");
    EXPECT_EQ(c->title, L"Stranger");
    ASSERT_EQ(c->lines.size(), 1u);
    EXPECT_EQ(f.opened, std::vector<std::string>{"u9"});
    EXPECT_EQ(f.unread.back(), c);
    EXPECT_EQ(f.sounds, std::vector<std::string>{"IM"});
    EXPECT_EQ(f.flashes, 1);
    EXPECT_TRUE(f.room->publicLines().empty());

    // With the tab active and the window in front, the user already sees the line, so no unread
    // mark is expected.
    f.records().activeConversation() = c;
    f.unread.clear();
    f.events("[" + message(user("u9", "Stranger"), "again", R"("private":true)") + "]");
    EXPECT_TRUE(f.unread.empty());
    // An active tab is not enough once the window is in the background; the same kind of line is
    // marked unread again.
    f.foreground = false;
    f.events("[" + message(user("u9", "Stranger"), "away", R"("private":true)") + "]");
    EXPECT_EQ(f.unread.size(), 1u);
}

// The event carries only the peer's id in toUserId, so the tab title must come from the known
// users. Until u5 is listed the line is dropped; afterwards a tab named "Five" opens, with no
// sound or unread mark for the user's own line.
TEST_F(RoomEvents, AnOwnPrivateLineNeedsAKnownPeer) {
    f.events("[" + message(kOwn, "to nobody", R"("private":true,"toUserId":"u5")") + "]");
    EXPECT_TRUE(f.room->conversations().empty());
    f.poll(200, R"({"users":[)" + user("u5", "Five") + R"(],"cursor":3})");
    f.events("[" + message(kOwn, "to five", R"("private":true,"toUserId":"u5")") + "]");
    ASSERT_EQ(f.room->conversations().size(), 1u);
    EXPECT_EQ(f.room->conversations()[0]->title, L"Five");
    EXPECT_TRUE(f.unread.empty());
    EXPECT_TRUE(f.sounds.empty());
}

TEST_F(RoomEvents, RejectedPrivateLinesAreDroppedButOwnOnesShown) {
    app::g_settings.rejectPrivate = true;
    f.events("[" + message(kSara, "in", R"("private":true)") + "]");
    EXPECT_TRUE(f.room->conversations().empty());
    // The setting stops incoming private lines, not the user's own. An own line needs a known
    // peer, and the rejected line above is where u2 appears in this test.
    f.events("[" + message(kOwn, "out", R"("private":true,"toUserId":"u2")") + "]");
    ASSERT_EQ(f.room->conversations().size(), 1u);
    EXPECT_EQ(f.room->conversations()[0]->lines.size(), 1u);
}

// A warning is shown when it is addressed to the own user and sent by someone else. The first two
// events each break one of these conditions: one is meant for u7, the other is the user warning
// himself.
TEST_F(RoomEvents, WarningsReachTheirTargetOnly) {
    f.events("[" + message(kSara, "[Admin Warning] calm", R"("warning":true,"toUserId":"u7")") + "," +
             message(kOwn, "self", R"("warning":true,"toUserId":"own-1")") + "]");
    EXPECT_TRUE(f.room->publicLines().empty());
    f.events("[" + message(kSara, "[Admin Warning] calm down", R"("warning":true,"toUserId":"own-1")") + "]");
    ASSERT_EQ(f.room->publicLines().size(), 1u);
    const app::ChatMsg& line = f.room->publicLines()[0];
    EXPECT_EQ(line.kind, app::kChatWarning);
    // The leading "[Admin Warning] " of the event text is cut off, because the sender caption
    // already says it is a warning.
    EXPECT_EQ(line.text, L"calm down");
    EXPECT_EQ(line.senderName, L"WARNING FROM : Sara");
    EXPECT_EQ(line.color, 200u);
    EXPECT_EQ(f.sounds, std::vector<std::string>{"ALERT"});
}

// The sender record with just an id has no name, so the line is titled "Server Message". Two
// broadcasts arrive but one sound is expected: the own one is silent.
TEST_F(RoomEvents, BroadcastsShowALineAndMaybeABox) {
    f.events("[" + message(R"({"id":"srv"})", "maintenance", R"("serverBroadcast":true,"popup":true)") + "," +
             message(kOwn, "mine", R"("serverBroadcast":true)") + "]");
    ASSERT_EQ(f.room->publicLines().size(), 2u);
    EXPECT_EQ(f.room->publicLines()[0].kind, app::kChatBroadcast);
    EXPECT_EQ(f.room->publicLines()[0].senderName, L"Server Message");
    EXPECT_EQ(f.room->publicLines()[0].color, app::kChatSystemColor);
    EXPECT_TRUE(f.room->publicLines()[1].own);
    EXPECT_EQ(f.sounds, std::vector<std::string>{"IM"});
    // The box is put off to a queued task and must not open while the events are still being
    // handled; runTasks() then shows it.
    EXPECT_TRUE(f.boxes.empty());
    f.runTasks();
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0], std::make_pair(std::wstring(L"maintenance"), std::wstring(L"Server Message")));
}

TEST_F(RoomEvents, PresenceNoticesGoToThePublicChatAndThePrivateTab) {
    // parseJson fills an output argument, so the lambda turns it into a value that can be used
    // inside the initialiser.
    app::UserRecord sara = app::parseUserRecord([] {
        app::JsonValue v;
        app::parseJson(kSara, v);
        return v;
    }());
    // The tab must be open before the events: Sara's leaving is then written to the public chat
    // and to this tab. Mike's joining goes to the public chat alone, and the own user's joining
    // gives no line.
    app::Conversation* c = f.room->openConversation(sara, true);
    f.events(R"([{"type":"presence","action":"left","user":)" + kSara +
             R"(},{"type":"presence","action":"joined","user":)" + user("u3", "Mike") +
             R"(},{"type":"presence","action":"joined","user":)" + kOwn + "}]");
    ASSERT_EQ(f.room->publicLines().size(), 2u);
    EXPECT_EQ(f.room->publicLines()[0].text, L"Sara has left the room.");
    EXPECT_EQ(f.room->publicLines()[0].noticeKind, app::kNoticeLeave);
    EXPECT_EQ(f.room->publicLines()[0].kind, app::kChatNotice);
    EXPECT_EQ(f.room->publicLines()[1].text, L"Mike has joined the room.");
    EXPECT_EQ(f.room->publicLines()[1].noticeKind, app::kNoticeJoin);
    ASSERT_EQ(c->lines.size(), 1u);
    EXPECT_EQ(c->lines[0].text, L"Sara has left the room.");
    EXPECT_EQ(f.sounds, (std::vector<std::string>{"LEAVE", "ADD"}));

    // Turning room notices off removes both the line and its sound, so the count stays at 2.
    app::g_settings.roomNotices = false;
    f.sounds.clear();
    f.events(R"([{"type":"presence","action":"left","user":)" + kSara + "}]");
    EXPECT_EQ(f.room->publicLines().size(), 2u);
    EXPECT_TRUE(f.sounds.empty());
}

// With noAdminNotices set, a notice is hidden unless the own user is the target or the actor. An
// unknown action, a target without an id or an actor without a name gives no line, and neither
// does an automatic unmute, though an automatic unmuteText does.
TEST_F(RoomEvents, ModerationNoticesAndTheirEffects) {
    const std::string boss = user("u8", "Boss");
    const struct {
        std::string event;
        bool quiet;  // noAdminNotices
        // Null means that no line may appear at all.
        const wchar_t* notice;
        // Empty means the session goes on; a kick or ban of the own user sets the text instead.
        const wchar_t* endMessage;
    } cases[] = {
        {R"({"type":"moderation","action":"kick","actor":)" + boss + R"(,"user":)" + kSara + "}", false,
         L"Sara has been kicked out by Boss", L""},
        {R"({"type":"moderation","action":"kick","actor":)" + boss + R"(,"user":)" + kSara + "}", true,
         nullptr, L""},
        {R"({"type":"moderation","action":"kick","actor":)" + boss + R"(,"user":)" + kOwn + "}", true,
         L"Tester has been kicked out by Boss", L"You have been Kicked out by Boss"},
        {R"({"type":"moderation","action":"ban","actor":)" + boss + R"(,"user":)" + kOwn + "}", false,
         L"Tester has been Banned by Boss", L"You Are Banned"},
        {R"({"type":"moderation","action":"muteVoice","actor":)" + boss + R"(,"user":)" + kSara + "}", false,
         L"Sara has been Muted by Boss", L""},
        {R"({"type":"moderation","action":"unmute","auto":true,"actor":)" + boss + R"(,"user":)" + kOwn + "}",
         false, nullptr, L""},
        {R"({"type":"moderation","action":"unmuteText","auto":true,"actor":)" + boss + R"(,"user":)" + kOwn +
             "}",
         false, L"Tester has been UnMuted by Boss", L""},
        {R"({"type":"moderation","action":"shout","actor":)" + boss + R"(,"user":)" + kSara + "}", false,
         nullptr, L""},
        {R"({"type":"moderation","action":"kick","actor":)" + boss + R"(,"user":{"username":"x"}})", false,
         nullptr, L""},
        {R"({"type":"moderation","action":"settingsUpdate","actor":)" + boss + "}", false,
         L"Boss has updated the room settings", L""},
        {R"({"type":"moderation","action":"accountAdd","target":"Newbie","actor":)" + boss + "}", false,
         L"Boss has added new member Newbie", L""},
        {R"({"type":"moderation","action":"accountDelete","target":"Old","actor":)" + boss + "}", true,
         nullptr, L""},
        {R"({"type":"moderation","action":"accountEdit","target":"Me","actor":)" + kOwn + "}", true,
         L"Tester has edited member Me", L""},
        {R"({"type":"moderation","action":"settingsUpdate","actor":{"id":"u4"}})", false, nullptr, L""},
    };
    for (const auto& c : cases) {
        // A fresh room for each case, because public lines and the end message stay in the room
        // and would spill into the next case.
        FakeRoom room;
        room.enter();
        // Written on every pass, so a quiet case does not leave the setting on for the next one.
        app::g_settings.noAdminNotices = c.quiet;
        room.events("[" + c.event + "]");
        if (c.notice) {
            ASSERT_EQ(room.room->publicLines().size(), 1u) << c.event;
            const app::ChatMsg& line = room.room->publicLines()[0];
            EXPECT_EQ(line.text, c.notice);
            EXPECT_EQ(line.noticeKind, app::kNoticeAlert);
            EXPECT_EQ(line.kind, app::kChatNotice);
        } else {
            EXPECT_TRUE(room.room->publicLines().empty()) << c.event;
        }
        EXPECT_EQ(room.room->endMessage(), c.endMessage) << c.event;
        EXPECT_TRUE(room.sounds.empty()) << c.event;
    }
}

// This is the second way to a warning line, through a moderation action. The actor takes the
// sender's place, and warning oneself again adds nothing, so the count stays at 1.
TEST_F(RoomEvents, AWarnActionWarnsTheOwnUser) {
    f.events(R"([{"type":"moderation","action":"warn","text":"stop","actor":)" + kSara + R"(,"user":)" +
             kOwn + "}]");
    ASSERT_EQ(f.room->publicLines().size(), 1u);
    EXPECT_EQ(f.room->publicLines()[0].kind, app::kChatWarning);
    EXPECT_EQ(f.room->publicLines()[0].senderName, L"WARNING FROM : Sara");
    EXPECT_EQ(f.room->publicLines()[0].senderId, "u2");
    EXPECT_EQ(f.sounds, std::vector<std::string>{"ALERT"});
    f.events(R"([{"type":"moderation","action":"warn","text":"x","actor":)" + kOwn + R"(,"user":)" + kOwn +
             "}]");
    EXPECT_EQ(f.room->publicLines().size(), 1u);
}

// Covers the clear command while the chat is paused on a private tab, then in a second room where
// the public chat is on view. The paused room must lose its stored and its held public lines but
// keep everything private.
TEST_F(RoomEvents, ClearTextEmptiesThePublicChatOnly) {
    f.events("[" + message(kSara, "one") + "," + message(kSara, "two", R"("private":true)") + "]");
    app::Conversation* c = f.room->findConversation("u2");
    ASSERT_NE(c, nullptr);
    f.records().activeConversation() = c;
    // While paused, new lines wait in heldLines as pairs of conversation and line instead of
    // reaching the lists.
    f.room->chatPaused_ = true;
    f.events("[" + message(kSara, "held public") + "," + message(kSara, "held private", R"("private":true)") +
             "]");
    f.events(R"([{"type":"clearText","actor":)" + user("u8", "Boss") + "}]");
    EXPECT_EQ(c->lines.size(), 1u);
    EXPECT_EQ(f.chatResets, 0);
    // Of the two held lines the public one is gone and the private one stays first; the clear
    // notice is then held behind it.
    ASSERT_EQ(f.room->heldLines().size(), 2u);
    EXPECT_EQ(f.room->heldLines()[0].first, c);
    EXPECT_EQ(f.room->heldLines()[1].second.text, L"Boss has cleared the text chat");
    EXPECT_TRUE(f.room->publicLines().empty());

    FakeRoom shown;
    shown.enter();
    shown.events("[" + message(kSara, "one") + "]");
    // The notice is suppressed here, so an empty list shows that the old line was removed. The
    // view is reset once all the same.
    app::g_settings.noAdminNotices = true;
    shown.events(R"([{"type":"clearText","actor":)" + user("u8", "Boss") + "}]");
    EXPECT_TRUE(shown.room->publicLines().empty());
    EXPECT_EQ(shown.chatResets, 1);
    EXPECT_TRUE(shown.sounds.empty());
}

TEST_F(RoomEvents, PictureLinesNeedAPath) {
    // The second picture has an empty path and must leave no line.
    f.events(R"([{"type":"image","at":"2024-05-06T10:11:12Z","from":)" + kSara +
             R"(,"imagePath":"/uploads/p.png"},)" + R"({"type":"image","from":)" + kSara +
             R"(,"imagePath":""}])");
    ASSERT_EQ(f.room->publicLines().size(), 1u);
    const app::ChatMsg& line = f.room->publicLines()[0];
    EXPECT_EQ(line.kind, app::kChatPicture);
    EXPECT_EQ(line.picturePath, "/uploads/p.png");
    EXPECT_EQ(line.time, L"10:11");
    EXPECT_EQ(line.avatar, 5);
    EXPECT_TRUE(f.sounds.empty());
}

// A record from an event fills a gap but does not overwrite one from the user list: u2 stays
// "Listed", while the line itself shows the name sent with the event. The event of unknown type is
// passed over without disturbing the others.
TEST_F(RoomEvents, EventUsersEnterTheKnownUsersOnlyWhenNew) {
    f.poll(200, R"({"users":[)" + user("u2", "Listed") + R"(],"cursor":3})");
    f.events("[" + message(kSara, "x") + "," + message(user("u6", "Six"), "y") + R"(,{"type":"unknown"}])");
    EXPECT_EQ(f.records().usersById()["u2"].displayName, L"Listed");
    EXPECT_EQ(f.records().usersById()["u6"].displayName, L"Six");
    EXPECT_EQ(f.room->publicLines()[0].senderName, L"Sara");
}

TEST_F(RoomEvents, TheSoundSettingsApply) {
    app::g_settings.soundAlerts = false;
    f.events("[" + message(kSara, "psst", R"("private":true)") + "]");
    EXPECT_TRUE(f.sounds.empty());
}

// The list holds 500 lines. Lines "0" to "500" are added, so the last one pushes out "0" and "1"
// becomes the first.
TEST_F(RoomEvents, ALineOverTheCapDropsTheOldest) {
    // Drops entries made on entering, so that the index matches the line number in the loop.
    f.chatChanges.clear();
    for (int i = 0; i < 501; ++i) {
        app::ChatMsg line;
        line.text = std::to_wstring(i);
        f.room->addChatMessage(nullptr, line);
    }
    EXPECT_EQ(f.room->publicLines().size(), 500u);
    EXPECT_EQ(f.room->publicLines().front().text, L"1");
    // The flag goes with dropping old lines: the 500th line still fits, the 501st does not.
    EXPECT_FALSE(f.chatChanges[499]);
    EXPECT_TRUE(f.chatChanges[500]);
}

}  // namespace
