// The state poll and the snapshot of the room session.
#include <gtest/gtest.h>

#include "core/errors.h"

#include "room/open_room_records.h"
#include "tests/unit/lang_test_util.h"
#include "tests/unit/room_test_util.h"

namespace {

using roomtest::FakeRoom;
using roomtest::user;

// Without the query, because the fake finds requests by the start of their path. The same constant
// therefore matches polls with and without an "after" part.
constexpr char kState[] = "/api/v1/room/state";

// The first call sends a request and the other three leave a single reminder. Its reply triggers
// one more poll, and the reply to that one triggers none, so the count goes 1, 2, 2.
TEST(RoomPoll, PollsAskedDuringAFlightCollapseIntoOne) {
    FakeRoom f;
    f.room->pollState();
    f.room->pollState();
    f.room->pollState();
    f.room->pollState();
    EXPECT_EQ(f.count(kState), 1u);
    f.answer(kState, 200, "{}");
    EXPECT_EQ(f.count(kState), 2u);
    f.answer(kState, 200, "{}");
    EXPECT_EQ(f.count(kState), 2u);
}

TEST(RoomPoll, TheCursorDecidesTheAfterParameter) {
    FakeRoom f;
    // A blank and a slash in the id have to be escaped, as they would otherwise break up the
    // address: "a b/c" becomes "a%20b%2Fc".
    f.records().session().sessionId = "a b/c";
    f.room->pollState();
    EXPECT_EQ(f.lastPath(), "/api/v1/room/state?sessionId=a%20b%2Fc");
    f.answer(kState, 200, R"({"cursor":42})");
    f.room->pollState();
    EXPECT_EQ(f.lastPath(), "/api/v1/room/state?sessionId=a%20b%2Fc&after=42");
    f.answer(kState, 200, R"({"cursor":7.9})");
    // A state without a cursor sets it to 0 rather than keeping the last one. The cursor still
    // counts as known, so "after=0" is sent and not left out.
    f.poll(200, "{}");
    f.room->pollState();
    EXPECT_EQ(f.lastPath(), "/api/v1/room/state?sessionId=a%20b%2Fc&after=0");
    // A cursor beyond the 64-bit range is its end.
    f.poll(200, R"({"cursor":1e19})");
    f.room->pollState();
    EXPECT_EQ(f.lastPath(), "/api/v1/room/state?sessionId=a%20b%2Fc&after=9223372036854775807");
    // The lower end works in the same way: a number too large even for a double ends at the
    // smallest 64-bit value.
    f.poll(200, R"({"cursor":-1e999})");
    f.room->pollState();
    EXPECT_EQ(f.lastPath(), "/api/v1/room/state?sessionId=a%20b%2Fc&after=-9223372036854775808");
}

// Sorts replies into three groups. A body that is no JSON object, a lost connection, a 5xx, 408 or
// 429 count as a failure and show the strip. The 403 and 404 end the session. A readable object
// with status 200 is a state, even when it says "ok" is false.
TEST(RoomPoll, RepliesAreClassified) {
    const struct {
        int status;
        const char* body;
        bool transport;
        int failures;
        bool ended;
    } cases[] = {
        {200, "[]", true, 1, false},
        {200, "not json", true, 1, false},
        {200, "", true, 1, false},
        {0, "", false, 1, false},
        {500, R"({"ok":false,"error":"x"})", true, 1, false},
        {503, "", true, 1, false},
        {429, R"({"ok":false,"error":"rate-limited"})", true, 1, false},
        {408, "", true, 1, false},
        {403, R"({"ok":false,"error":"user-banned-from-room"})", true, 0, true},
        {404, "", true, 0, true},
        {200, R"({"ok":false,"cursor":3})", true, 0, false},
    };
    for (const auto& c : cases) {
        FakeRoom f;
        net::Reply reply = app::makeTestReply(c.status, c.body);
        // Set apart from the status, since the row with status 0 stands for a request that got no
        // answer at all.
        reply.transportOk = c.transport;
        f.poll(reply);
        EXPECT_EQ(f.room->failureCount(), c.failures) << c.status << " " << c.body;
        EXPECT_EQ(f.room->reconnectShown(), c.failures > 0) << c.status << " " << c.body;
        EXPECT_EQ(f.room->ended(), c.ended) << c.status << " " << c.body;
        EXPECT_FALSE(f.room->reloginPending()) << c.status;
    }
}

TEST(RoomPoll, RateLimitsAndTimeOutsKeepTheRoom) {
    for (int status : {429, 408}) {
        FakeRoom f;
        for (int i = 0; i < 3; ++i) f.poll(status, R"({"ok":false,"error":"slow-down"})");
        // The strip is given the running number of failures, and its flag is true for the first
        // one only. A good state afterwards resets the count and passes -1 to the strip.
        EXPECT_EQ(f.strips, (std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {3, false}}));
        f.poll(200, R"({"cursor":5})");
        EXPECT_FALSE(f.room->ended());
        EXPECT_FALSE(f.room->reconnectShown());
        EXPECT_EQ(f.room->failureCount(), 0);
        EXPECT_EQ(f.strips.back().first, -1);
    }
}

// An ended room stops its poll timer, shows one box with the text of the error code, leaves once
// and sends no further poll.
TEST(RoomPoll, AClientErrorEndsTheSessionWithItsText) {
    FakeRoom f;
    f.poll(403, R"({"ok":false,"error":"user-banned-from-room"})");
    EXPECT_TRUE(f.room->ended());
    EXPECT_EQ(f.pollTimerKills, 1);
    // The box and the leaving are looked at after the posted tasks have run, not directly after
    // the reply.
    f.runTasks();
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].first, L"You are banned from this room.");
    EXPECT_EQ(f.boxes[0].second, L"");
    EXPECT_EQ(f.leaves, 1);
    f.room->pollState();
    EXPECT_EQ(f.count(kState), 1u);
}

TEST(RoomPoll, AReplyOfAnOlderSessionIsDropped) {
    FakeRoom f;
    f.room->pollState();
    // Asked while the first poll is open, so it leaves the reminder that is checked at the end.
    f.room->pollState();
    // The id changes while the poll is on its way, so the reply belongs to a session that is no
    // longer current. Neither its cursor nor its users may be taken over, and it must not use up
    // the reminder: pollAgain() stays set and no second request goes out.
    f.records().session().sessionId = "renewed";
    f.answer(kState, 200, R"({"cursor":9,"users":[{"id":"x"}]})");
    EXPECT_FALSE(f.room->cursorKnown());
    EXPECT_TRUE(f.room->users().empty());
    EXPECT_TRUE(f.room->pollAgain());
    EXPECT_EQ(f.count(kState), 1u);
}

TEST(RoomPoll, EventsOfAFirstSnapshotAreSkipped) {
    FakeRoom f;
    const std::string events = R"([{"type":"message","text":"one","from":{"id":"u2","username":"Sara"}},)"
                               R"({"type":"message","text":"two","from":{"id":"u2","username":"Sara"}}])";
    // With no cursor known yet, the events are passed over and just the cursor is taken. The next
    // state brings the same two events and both are shown, so it is the first snapshot that
    // matters and not their content.
    f.poll(200, R"({"events":)" + events + R"(,"cursor":1})");
    EXPECT_TRUE(f.room->publicLines().empty());
    f.poll(200, R"({"events":)" + events + R"(,"cursor":2})");
    ASSERT_EQ(f.room->publicLines().size(), 2u);
    EXPECT_EQ(f.room->publicLines()[1].text, L"two");
}

// The sound needs a floor that was free before, a new holder who is not the user, and an earlier
// snapshot. Passing the floor from "u2" to "u3" is silent, as is finding it taken on entering.
TEST(RoomPoll, TheFloorSoundPlaysOnlyWhenSomeoneTakesAFreeFloor) {
    const struct {
        const char* before;
        const char* after;
        bool first;
        bool talk;
    } cases[] = {
        {"", "u2", false, true}, {"u2", "u3", false, false}, {"", "own-1", false, false},
        {"", "u2", true, false}, {"u2", "u2", false, false}, {"u2", "", false, false},
    };
    for (const auto& c : cases) {
        FakeRoom f;
        f.records().voiceHolderId() = c.before;
        // Stands in for an earlier snapshot: a known cursor makes the coming state a later one
        // without an extra poll.
        f.room->cursorKnown_ = !c.first;
        f.poll(200, std::string(R"({"voice":{"holderId":")") + c.after + R"(","holderName":"Sara"}})");
        EXPECT_EQ(f.sounds == std::vector<std::string>{"TALK"}, c.talk) << c.before << " -> " << c.after;
    }
}

TEST(RoomPoll, VoiceMembersAreReadOrCleared) {
    FakeRoom f;
    // Just above 32 bits, to show that the stored tick keeps the low 32 bits: 0x100000005 becomes
    // 5. Code that measures time from it has to use the same width.
    f.tick = 0x100000005ULL;
    f.poll(200, R"({"voice":{"open":false,"holderId":"u2","holderName":"Sara","unlimited":true,)"
                R"("remainingSeconds":75.8,"canManage":true,"available":true,"transition":true,)"
                R"("queue":[{"id":"u3"},{"id":""},{"x":1}],"duplex":[{"id":"u4"}]}})");
    roomtest::RecordingSession& r = *f.room;
    EXPECT_FALSE(r.voiceOpen());
    EXPECT_EQ(r.voiceHolderName(), L"Sara");
    EXPECT_TRUE(r.voiceUnlimited() && r.voiceCanManage() && r.voiceAvailable() && r.voiceTransition());
    // The fraction is cut off, not rounded: 75.8 gives 75. In the queue below, the entries with an
    // empty or absent id are dropped.
    EXPECT_EQ(r.voiceRemainingSeconds(), 75);
    EXPECT_EQ(r.voiceQueue(), (std::set<std::string>{"u3"}));
    EXPECT_EQ(r.voiceDuplex(), (std::set<std::string>{"u4"}));
    EXPECT_EQ(r.voiceStateTick(), 5u);
    // Members that are absent or of the wrong type fall back: the floor is open by default, a
    // queue that is no array is empty, and a holder name without a holder id is ignored.
    f.poll(200, R"({"voice":{"queue":"none","holderName":"ghost"}})");
    EXPECT_TRUE(r.voiceOpen());
    EXPECT_TRUE(r.voiceQueue().empty());
    EXPECT_EQ(r.voiceHolderName(), L"");
    // A state with no voice object at all differs from one with an empty object: the queue and the
    // availability are cleared, but the open flag keeps its value.
    r.voiceOpen_ = false;
    app::OpenRoomRecords(r).voiceQueue() = {"u9"};
    f.poll(200, "{}");
    EXPECT_FALSE(r.voiceOpen());
    EXPECT_TRUE(r.voiceQueue().empty());
    EXPECT_FALSE(r.voiceAvailable());
}

TEST(RoomPoll, TheWelcomeLineIsShownOnce) {
    FakeRoom f;
    // The name contains the placeholder itself. It has to come out unchanged, so inserted text is
    // not searched again. The placeholder is found in either case, and "|" becomes a line break.
    f.records().session().username = "Nour %name%";
    f.poll(200, R"({"room":{"settings":{"welcome":"Hi %NAME%|and %Name%!"}}})");
    ASSERT_EQ(f.room->publicLines().size(), 1u);
    const app::ChatMsg& line = f.room->publicLines()[0];
    EXPECT_EQ(line.kind, app::kChatWelcome);
    EXPECT_EQ(line.text, L"Hi Nour %name%\nand Nour %name%!");
    EXPECT_EQ(line.color, app::kChatSystemColor);
    // The stored text is replaced, but no second line appears.
    f.poll(200, R"({"room":{"settings":{"welcome":"Another"}}})");
    EXPECT_EQ(f.room->publicLines().size(), 1u);
    EXPECT_EQ(f.room->welcomeText(), L"Another");

    FakeRoom quiet;
    // With notices turned off the line is withheld, yet the welcome still counts as shown.
    app::g_settings.noAdminNotices = true;
    quiet.poll(200, R"({"room":{"settings":{"welcome":"Hi"}}})");
    EXPECT_TRUE(quiet.room->publicLines().empty());
    EXPECT_TRUE(quiet.room->welcomeShown());
}

// Absent members are treated in two ways. Within the settings, an absent whoCanStartPrivate
// becomes "all"; an absent room name leaves the one the room already had.
TEST(RoomPoll, RoomSettingsNameAndColour) {
    FakeRoom f;
    f.poll(
        200,
        R"({"room":{"settings":{"title":"T","roomLockMode":"gate","whoCanTalk":"members"},"color":"#112233"}})");
    EXPECT_EQ(f.room->roomTitle(), L"T");
    EXPECT_EQ(f.room->roomLockMode(), "gate");
    EXPECT_EQ(f.room->whoCanTalk(), "members");
    EXPECT_EQ(f.room->whoCanStartPrivate(), "all");
    EXPECT_EQ(f.room->roomColor(), "#112233");
    EXPECT_EQ(f.room->roomName(), L"Coffee Corner");
    // No settings object and an empty colour: the title and the colour of the state before must
    // survive.
    f.poll(200, R"({"room":{"name":"Renamed","color":""}})");
    EXPECT_EQ(f.room->roomName(), L"Renamed");
    EXPECT_EQ(f.room->roomTitle(), L"T");
    EXPECT_EQ(f.room->roomColor(), "#112233");
}

// The theme gets the room object even when the colour is the same as before, hence the repeated
// entry. A state without a room object hands over nothing, so four states give three entries.
TEST(RoomPoll, EveryStateHandsItsRoomObjectToTheTheme) {
    FakeRoom f;
    f.poll(200, R"({"room":{"color":"#112233"}})");
    f.poll(200, R"({"room":{"color":"#112233"}})");
    f.poll(200, R"({"users":[]})");
    f.poll(200, R"({"room":{"color":"#445566"}})");
    EXPECT_EQ(f.themedRooms, (std::vector<std::string>{"#112233", "#112233", "#445566"}));
}

TEST(RoomPoll, TheSessionMemberUpdatesTheOwnRecord) {
    FakeRoom f;
    roomtest::RecordingSession& r = *f.room;
    app::OpenRoomRecords(r).session().role = "member";
    app::OpenRoomRecords(r).session().color = 0x123456;
    // Values that cannot be used are handled without harm to the record: "blue" is no hex colour,
    // so the old one stays, and avatar 99 is brought down to 54. The role is the same as before,
    // so the composer is left alone.
    f.poll(200, R"({"session":{"role":"member","color":"blue","avatar":99}})");
    EXPECT_EQ(r.session().color, 0x123456u);
    EXPECT_EQ(r.session().avatar, 54);
    EXPECT_EQ(f.composerUpdates, 0);
    f.poll(200, R"({"session":{"role":"admin","color":"#FF0000","identity":"x"}})");
    EXPECT_EQ(r.session().role, "admin");
    // Red sits in the lowest byte, as in a Windows COLORREF, so "#FF0000" is 255 and not 0xFF0000.
    EXPECT_EQ(r.session().color, 255u);
    EXPECT_EQ(f.composerUpdates, 1);
    app::OpenRoomRecords(r).session().identityKind = "premium";
    // An identity that is no object clears the stored kind. Losing the camera right closes the
    // viewers, and the changed permissions update the composer.
    f.poll(200, R"({"session":{"identity":"x","permissions":{"sendCamera":false,"clearText":true}}})");
    EXPECT_EQ(r.session().identityKind, "");
    EXPECT_FALSE(r.session().permissions.sendCamera);
    EXPECT_TRUE(r.session().permissions.clearText);
    EXPECT_EQ(f.composerUpdates, 2);
    EXPECT_EQ(f.viewerClosings, 1);
    // The same permissions again change nothing, so neither counter moves. The user list, in
    // contrast, is refreshed by each of the four states.
    f.poll(200, R"({"session":{"permissions":{"sendCamera":false,"clearText":true}}})");
    EXPECT_EQ(f.composerUpdates, 2);
    EXPECT_EQ(f.viewerClosings, 1);
    EXPECT_EQ(f.userListRefreshes, 4);
}

// A higher rank comes first, and users of equal rank keep the order of the reply, so "a" stays
// before "c". An entry without an id is dropped whatever its role.
TEST(RoomPoll, UsersAreListedByRankInReplyOrder) {
    FakeRoom f;
    f.poll(200, R"({"users":[)" + user("a", "First", R"("role":"member")") + "," +
                    user("b", "Second", R"("role":"master")") + "," +
                    user("c", "Third", R"("role":"member")") + R"(,{"username":"NoId","role":"root"}]})");
    std::vector<std::string> ids;
    for (const app::UserRecord& u : f.room->users()) ids.push_back(u.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(f.room->usersById().size(), 3u);
    f.poll(200, R"({"users":[]})");
    EXPECT_TRUE(f.room->users().empty());
    // The map outlives the list: users who have left can still be looked up by id, and a later
    // state overwrites the record of the same id.
    EXPECT_EQ(f.room->usersById().size(), 3u);
    f.poll(200, R"({"users":[)" + user("a", "Renamed") + "]}");
    EXPECT_EQ(f.records().usersById()["a"].displayName, L"Renamed");
}

TEST(RoomPoll, PhotosAreFetchedOnceWithoutTheSession) {
    FakeRoom f;
    // Of the five addresses two qualify: the path below /uploads and the clean https address. The
    // raw string keeps \r\n as a JSON escape, so the line break appears when the reply is parsed.
    const std::string list = R"({"users":[)" + user("a", "A", R"("profilePhotoUrl":"ftp://x/p.png")") + "," +
                             user("b", "B", R"("profilePhotoUrl":"/uploads/b.png")") + "," +
                             user("c", "C", R"("profilePhotoUrl":"https://cdn.example/c\r\n.png")") + "," +
                             user("d", "D", R"("profilePhotoUrl":"https://cdn.example/d.png")") + "," +
                             user("e", "E", R"("profilePhotoUrl":"/elsewhere/e.png")") + "]}";
    f.poll(200, list);
    f.answer("/api/v1/room/private-state", 200, "{}");  // the first snapshot's report
    std::vector<roomtest::Request*> photos = f.open("");
    ASSERT_EQ(photos.size(), 2u);
    for (roomtest::Request* photo : photos) {
        EXPECT_EQ(photo->method, "GET");
        EXPECT_TRUE(photo->options.raw);
        // Chat pictures carry the session id in a header; photos must be asked for without one.
        // They also have their own size limit and time limit.
        EXPECT_TRUE(photo->options.extraHeaders.empty());
        EXPECT_EQ(photo->options.maxBodyBytes, app::kMaxPhotoBytes);
        EXPECT_EQ(photo->options.timeoutMs, app::kPhotoTimeoutMs);
    }
    EXPECT_EQ(photos[0]->path, "/uploads/b.png");
    EXPECT_EQ(photos[1]->path, "https://cdn.example/d.png");
    // Both downloads are still open, so the same list must not start them again.
    f.poll(200, list);
    EXPECT_EQ(f.open("").size(), 2u);

    f.answer("/uploads/b.png", 200, "PNG");
    // Moves the clock past the time limit between the two replies. The second one is then too
    // late: although it is a good 200, its path is kept in the cache without a picture.
    f.tick += app::kPhotoTimeoutMs + 1;
    f.answer("https://cdn.example/d.png", 200, "PNG");
    const app::BitmapPtr photo = f.room->imageCache().picture("/uploads/b.png");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->bytes, "PNG");
    EXPECT_EQ(photo->maxWidth, app::kMaxPhotoSide);
    EXPECT_EQ(photo->maxHeight, app::kMaxPhotoSide);
    EXPECT_TRUE(f.room->imageCache().contains("https://cdn.example/d.png"));
    EXPECT_FALSE(f.room->imageCache().picture("https://cdn.example/d.png"));
    EXPECT_TRUE(f.room->pendingImages().empty());
    // Neither path is asked for again, the loaded one and the late one alike, because an entry
    // without a picture counts as settled.
    f.poll(200, list);
    EXPECT_TRUE(f.open("/uploads").empty());
    EXPECT_TRUE(f.open("https").empty());
}

// A reply that gives no picture still leaves an entry for its path, with a null picture. It has to
// be there, as contains() is what tells a settled path from one never asked for. The status counts
// before the body, and one byte over the limit is too much.
TEST(RoomPoll, PhotoRepliesThatAreNoPictureAreNull) {
    const struct {
        int status;
        std::string body;
        bool kept;
    } cases[] = {
        {200, "PNG", true},
        {200, "", false},
        {404, "PNG", false},
        {200, std::string(app::kMaxPhotoBytes + 1, 'x'), false},
        {200, "not a picture", false},
    };
    for (const auto& c : cases) {
        FakeRoom f;
        f.poll(200, R"({"users":[)" + user("a", "A", R"("profilePhotoUrl":"/uploads/a.png")") + "]}");
        f.answer("/uploads/a.png", c.status, c.body);
        ASSERT_TRUE(f.room->imageCache().contains("/uploads/a.png"));
        EXPECT_EQ(f.room->imageCache().picture("/uploads/a.png") != nullptr, c.kept)
            << c.status << " " << c.body.size();
    }
}

TEST(RoomPoll, PrivateConversationsFollowTheUserList) {
    FakeRoom f;
    app::UserRecord sara;
    sara.id = "old";
    sara.displayName = L"SARA";
    sara.avatar = 3;
    app::Conversation* c = f.room->openConversation(sara, true);
    // Forgets what opening the conversation reported, so that the one change left is the avatar of
    // the listed user.
    f.avatarChanges.clear();
    f.poll(200, R"({"users":[)" + user("new", "sara", R"("avatar":9,"role":"member")") + "]}");
    // The conversation was opened under another id and finds its user by name, regardless of case:
    // "SARA" matches "sara". It then takes over the new id and avatar. When the name is gone from
    // the list, the conversation is marked as left but stays.
    EXPECT_EQ(c->id, "new");
    EXPECT_EQ(c->avatar, 9);
    EXPECT_FALSE(c->left);
    EXPECT_EQ(f.avatarChanges, std::vector<std::int32_t>{9});
    f.poll(200, R"({"users":[]})");
    EXPECT_TRUE(c->left);
}

// A plain guest name can be taken by anyone, so a tab must not move to a new id on the name alone.
// It moves when the newcomer is a member, has a protected identity or carries the source flag of
// the last row.
TEST(RoomPoll, AGuestsTabIsNeverHandedToAnotherGuestOfThatName) {
    struct Case {
        std::string extra;
        bool follows;
    };
    const Case cases[] = {
        {R"("role":"guest")", false},
        {R"("role":"member")", true},
        {R"("identity":{"kind":"protected"})", true},
        {R"("sourceFlags":"r")", true},
    };
    for (const Case& c : cases) {
        FakeRoom f;
        f.enter();
        f.poll(200, R"({"users":[)" + user("guest-a", "Amal") + "]}");
        // A copy, since the polls below go on changing the map.
        app::UserRecord amal = f.room->usersById().at("guest-a");
        app::Conversation* tab = f.room->openConversation(amal, true);
        f.poll(200, R"({"users":[]})");
        EXPECT_TRUE(tab->left);
        // Another user takes the name.
        f.poll(200, R"({"users":[)" + user("guest-b", "amal", c.extra) + "]}");
        EXPECT_EQ(tab->id, c.follows ? "guest-b" : "guest-a") << c.extra;
        EXPECT_EQ(tab->left, !c.follows) << c.extra;
        const app::UserRecord b = f.room->usersById().at("guest-b");
        // Asking for the newcomer's conversation gives the old tab when it has moved. For a guest
        // it opens a second one, which is where the private line below has to go.
        EXPECT_EQ(f.room->openConversation(b, false) == tab, c.follows) << c.extra;
        // A private line of the newcomer opens a tab of its own for a guest.
        f.events(R"([{"type":"message","private":true,"toUserId":"own-1","from":)" +
                 user("guest-b", "amal", c.extra) + R"(,"text":"hi"}])");
        EXPECT_EQ(f.room->conversations().size(), c.follows ? 1u : 2u) << c.extra;
        // Exactly one of the two holds: the old tab is empty, or it has followed the newcomer and
        // so received the line.
        EXPECT_TRUE(tab->lines.empty() != c.follows) << c.extra;
    }
}

// A member gets neither a count nor a prompt, even if the reply lists requests.
TEST(RoomPoll, JoinRequestsPromptMastersOnly) {
    FakeRoom member;
    member.records().session().role = "member";
    member.poll(200, R"({"gateRequests":[{"id":"g1"}]})");
    EXPECT_EQ(member.room->pendingGateCount(), 0);
    EXPECT_TRUE(member.tasks.empty());

    FakeRoom f;
    f.records().session().role = "master";
    // Three entries, but just one with a usable id, so the pending count is 1.
    f.poll(200, R"({"gateRequests":[{"id":"g1"},{"id":""},{"x":1}]})");
    EXPECT_EQ(f.room->pendingGateCount(), 1);
    EXPECT_TRUE(f.room->gatePromptPosted());
    // The prompt is already posted and not yet run; a second state must not post another.
    f.poll(200, R"({"gateRequests":[{"id":"g1"}]})");
    EXPECT_EQ(f.tasks.size(), 1u);
    // Running the prompt clears the mark and remembers "g1" as seen, so the next state with it
    // stays quiet. Once "g1" is gone from the reply it is forgotten here too.
    f.runTasks();
    EXPECT_FALSE(f.room->gatePromptPosted());
    EXPECT_EQ(f.room->seenGateRequests(), (std::set<std::string>{"g1"}));
    f.poll(200, R"({"gateRequests":[{"id":"g1"}]})");
    EXPECT_TRUE(f.tasks.empty());
    f.poll(200, R"({"gateRequests":[]})");
    EXPECT_TRUE(f.room->seenGateRequests().empty());

    // An open modal dialog holds the prompt back. An open window of join requests does so too, but
    // there the request counts as seen.
    f.records().modalDepth() = 1;
    f.poll(200, R"({"gateRequests":[{"id":"g2"}]})");
    EXPECT_TRUE(f.tasks.empty());
    f.records().modalDepth() = 0;
    f.records().joinRequestsOpen() = true;
    f.poll(200, R"({"gateRequests":[{"id":"g2"}]})");
    EXPECT_TRUE(f.tasks.empty());
    EXPECT_EQ(f.room->seenGateRequests(), (std::set<std::string>{"g2"}));
}

// The text comes from an environment variable and is put in by a posted task, so the composer is
// still empty after both polls. The second state adds nothing, as it is no first snapshot.
TEST(RoomPoll, TheComposeHookFillsTheComposerAfterAFirstSnapshot) {
    FakeRoom f;
    f.environment["ZUNA_TEST_COMPOSE"] = "draft";
    f.poll(200, "{}");
    f.poll(200, "{}");
    EXPECT_TRUE(f.composed.empty());
    f.runTasks();
    EXPECT_EQ(f.composed, std::vector<std::wstring>{L"draft"});
}

// Closes the room while a poll is on its way. The late reply must leave the cursor unknown, and a
// new poll must send nothing, so the count stays at 1.
TEST(RoomPoll, NothingRunsOnceClosed) {
    FakeRoom f;
    f.room->pollState();
    f.room->closeSession();
    f.answer(kState, 200, R"({"cursor":3})");
    EXPECT_FALSE(f.room->cursorKnown());
    f.room->pollState();
    EXPECT_EQ(f.count(kState), 1u);
}

}  // namespace
