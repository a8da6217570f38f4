/*
 * Tests the decisions behind the login dialog as plain functions: reading a prepared login case,
 * checking names, interpreting the server's reply, keeping the recent name list and computing
 * animation and layout values. Most take their input and return a result, while a few change what
 * they are given, such as the session, the name list or the random seed. Those are checked for
 * what must stay unchanged as well as for what changes.
 */
#include "lobby/login_logic.h"

#include <gtest/gtest.h>

#include "core/net.h"
#include "core/text.h"
#include "room/room_session.h"

namespace {

TEST(LoginCase, ExitCodesAndFields) {
    struct Case {
        bool readOk;
        const char* bytes;
        const char* server;
        int code;
    } cases[] = {
        {false, "", "http://127.0.0.1:8080", 6},
        {true, "{\"roomKey\":", "http://127.0.0.1:8080", 6},
        {true, "[1]", "http://127.0.0.1:8080", 6},
        {true, "{\"roomKey\":\"k\"}", "https://127.0.0.1:8080", 7},
        {true, "{\"roomKey\":\"k\"}", "http://127.0.0.1:1@example.net/", 7},
        {true, "{\"roomKey\":\"k\"}", "http://127.0.0.2:8080", 0},
        {true, "{\"roomKey\":\"k\"}", "http://localhost.example:8080", 7},
        {true, "{\"roomKey\":\"k\"}", "http://localhost:1", 0},
    };
    for (const Case& c : cases) {
        app::LoginOptions options;
        std::wstring key;
        EXPECT_EQ(app::readLoginCase(c.readOk, c.bytes, c.server, options, key), c.code)
            << c.bytes << c.server;
        // The case may only become active when every check has passed.
        EXPECT_EQ(options.caseActive, c.code == 0);
    }

    app::LoginOptions options;
    std::wstring key;
    ASSERT_EQ(
        app::readLoginCase(true,
                           "{\"roomKey\":\"us1002\",\"mode\":2.9,\"username\":\"\xd8\xb9\xd9\x84\","
                           "\"roomSecret\":\"r\",\"nameSecret\":\"n\",\"resultFile\":\"C:\\\\out.json\"}",
                           "http://127.0.0.1:9", options, key),
        0);
    EXPECT_EQ(key, L"us1002");
    // The fraction is cut off, so 2.9 becomes mode 2.
    EXPECT_EQ(options.mode, 2);
    EXPECT_EQ(options.caseUser, L"\x0639\x0644");
    EXPECT_EQ(options.caseRoomSecret, L"r");
    EXPECT_EQ(options.caseNameSecret, L"n");
    EXPECT_EQ(options.caseResultFile, "C:\\out.json");

    // A mode left out gives -1, which keeps it distinct from an explicit mode 0.
    app::LoginOptions noMode;
    ASSERT_EQ(app::readLoginCase(true, "{\"roomKey\":\"k\"}", "http://localhost:2", noMode, key), 0);
    EXPECT_EQ(noMode.mode, -1);
}

// The first two characters are skipped and reading stops at the first other character, so "RK12x4"
// gives 12. Keys too short or without digits give 0.
TEST(LoginLogic, RoomIdFromKey) {
    EXPECT_EQ(app::roomIdFromKey(L"us1002"), 1002);
    EXPECT_EQ(app::roomIdFromKey(L"RK12x4"), 12);
    EXPECT_EQ(app::roomIdFromKey(L"abc"), 0);
    EXPECT_EQ(app::roomIdFromKey(L"1"), 0);
}

// Lengths from 2 to 30 are accepted, both ends included. An empty result means the name is fine;
// otherwise it is an error code.
TEST(LoginLogic, NameChecksCountCharacters) {
    EXPECT_EQ(app::checkLoginName(""), "empty-username");
    EXPECT_EQ(app::checkLoginName("a"), "username-too-short");
    EXPECT_EQ(app::checkLoginName("\xd8\xb9\xd9\x84"), "");  // two Arabic letters, four bytes
    EXPECT_EQ(app::checkLoginName(std::string(30, 'x')), "");
    EXPECT_EQ(app::checkLoginName(std::string(31, 'x')), "username-too-long");
    // Trimming happens before the check, so a name of blanks is reported as empty rather than too
    // short.
    EXPECT_EQ(app::checkLoginName(app::trimWhitespace("  ab\t")), "");
    EXPECT_EQ(app::checkLoginName(app::trimWhitespace(" \t ")), "empty-username");
}

TEST(LoginLogic, SessionFromReply) {
    app::JsonValue reply;
    ASSERT_TRUE(
        app::parseJson("{\"ok\":true,\"sessionId\":\"s\",\"roomKey\":\"k\",\"username\":\"u\","
                       "\"role\":\"master\",\"roomId\":12.7,\"avatar\":50,\"color\":\"#FF0000\","
                       "\"loginMode\":2,\"identityKind\":\"registered\","
                       "\"permissions\":{\"sendText\":false,\"sendVoice\":1,\"sendPhoto\":true}}",
                       reply));
    app::Session session;
    app::fillSessionFromLogin(reply, session);
    EXPECT_EQ(session.sessionId, "s");
    EXPECT_EQ(session.roomKey, "k");
    EXPECT_EQ(session.username, "u");
    EXPECT_EQ(session.role, "master");
    EXPECT_EQ(session.roomId, 12);
    EXPECT_EQ(session.avatar, 50);
    // Red is stored in the low byte, so "#FF0000" becomes 255.
    EXPECT_EQ(session.color, 255u);
    EXPECT_EQ(session.loginMode, 2);
    EXPECT_EQ(session.identityKind, "registered");
    EXPECT_FALSE(session.permissions.sendText);
    // Only a real JSON true grants a permission; the number 1 does not.
    EXPECT_FALSE(session.permissions.sendVoice);
    // Permissions missing from the object take their defaults: sending is allowed, while clearing
    // text and managing the room are not.
    EXPECT_TRUE(session.permissions.sendPrivate && session.permissions.sendPublic &&
                session.permissions.sendCamera);
    EXPECT_TRUE(session.permissions.sendPhoto);
    EXPECT_FALSE(session.permissions.clearText || session.permissions.manageRoom);

    // A reply with no permissions object at all must leave the session's existing ones alone,
    // rather than reset them to the defaults.
    app::Session kept;
    kept.permissions.manageRoom = true;
    kept.permissions.sendText = false;
    ASSERT_TRUE(app::parseJson("{\"sessionId\":\"s\"}", reply));
    app::fillSessionFromLogin(reply, kept);
    EXPECT_TRUE(kept.permissions.manageRoom);
    EXPECT_FALSE(kept.permissions.sendText);
}

// The gate-pending error decides the outcome with status 202 or 403, with or without a request id.
// A 200 alone is not enough: a body that is not JSON is a failure, as is an empty reply.
TEST(LoginLogic, ReplyOutcomes) {
    EXPECT_EQ(app::classifyLoginReply(app::makeTestReply(200, "{\"ok\":true,\"sessionId\":\"s\"}")),
              app::LoginOutcome::Success);
    EXPECT_EQ(app::classifyLoginReply(app::makeTestReply(
                  202, "{\"ok\":false,\"error\":\"gate-pending\",\"gateRequestId\":\"g\"}")),
              app::LoginOutcome::GatePending);
    EXPECT_EQ(app::classifyLoginReply(app::makeTestReply(403, "{\"ok\":false,\"error\":\"gate-pending\"}")),
              app::LoginOutcome::GatePending);
    EXPECT_EQ(app::classifyLoginReply(
                  app::makeTestReply(409, "{\"ok\":false,\"error\":\"username-already-in-room\"}")),
              app::LoginOutcome::Failure);
    EXPECT_EQ(app::classifyLoginReply(app::makeTestReply(200, "not json")), app::LoginOutcome::Failure);
    EXPECT_EQ(app::classifyLoginReply(net::Reply{}), app::LoginOutcome::Failure);
}

TEST(LoginLogic, RecentNames) {
    std::vector<std::wstring> names = {L"b", L"A", L"c"};
    // A name already present in the same spelling changes nothing and does not move to the front.
    // "a" differs from "A" here, so it is put in front and the limit of 3 pushes out "c".
    app::rememberLoginName(names, L"A", 20);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"b", L"A", L"c"}));
    app::rememberLoginName(names, L"a", 3);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b", L"A"}));

    // These two ignore case. Both "Bob" and "BOB" are removed and the spelling just typed goes
    // first; dropping returns whether something was removed.
    names = {L"x", L"Bob", L"y", L"BOB"};
    EXPECT_TRUE(app::frontRecentName(names, L"bOb", 30));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"bOb", L"x", L"y"}));
    EXPECT_FALSE(app::dropRecentName(names, L"zz"));
    EXPECT_TRUE(app::dropRecentName(names, L"X"));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"bOb", L"y"}));
}

// Saved logins come first, then recent names that have no saved entry in the same spelling.
// "saved" therefore gets its own row. Rows made from a bare name have no secrets but take the
// given room key.
TEST(LoginLogic, AccountRowsAndTheirModes) {
    app::SavedLogin saved;
    saved.username = L"Saved";
    saved.roomKey = "k";
    saved.roomSecret = L"r";
    const auto rows = app::accountRows({saved}, {L"Saved", L"saved", L"Other"}, "k");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].username, L"Saved");
    EXPECT_EQ(rows[1].username, L"saved");
    EXPECT_EQ(rows[2].username, L"Other");
    EXPECT_TRUE(rows[2].roomSecret.empty() && rows[2].nameSecret.empty());
    EXPECT_EQ(rows[2].roomKey, "k");

    // The mode follows from the secrets present, not from the stored mode: a name secret means 2,
    // a room secret alone 1, neither 0. The last case stores mode 2 and still gives 0.
    EXPECT_EQ(app::modeOfAccount(rows[0]), 1);
    saved.mode = 0;
    saved.nameSecret = L"n";
    EXPECT_EQ(app::modeOfAccount(saved), 2);
    saved.roomSecret.clear();
    saved.nameSecret.clear();
    saved.mode = 2;
    EXPECT_EQ(app::modeOfAccount(saved), 0);
}

// When the second argument is 2 the result is 1 for each first argument tried. Otherwise the first
// is used, and 7 is limited to 2.
TEST(LoginLogic, InitialModeOfMemberOnlyRooms) {
    EXPECT_EQ(app::initialLoginMode(0, 2), 1);
    EXPECT_EQ(app::initialLoginMode(2, 2), 1);
    EXPECT_EQ(app::initialLoginMode(1, 2), 1);
    EXPECT_EQ(app::initialLoginMode(2, 0), 2);
    EXPECT_EQ(app::initialLoginMode(7, 1), 2);
}

// From 15 to 255 is 240, an average of 20 a step. The end value must be exactly 255, since
// overshooting would also end the loop.
TEST(LoginLogic, FadeTakesTwelveSteps) {
    int alpha = 15;
    int steps = 0;
    while (alpha < 255) {
        alpha = app::nextFadeAlpha(alpha);
        ++steps;
    }
    EXPECT_EQ(steps, 12);
    EXPECT_EQ(alpha, 255);
}

// The offset runs from -10 to 9, so around 100 the result lies in 90 to 109. The two narrower
// limits make sure that the range is really used and the window does not just hover near the
// middle.
TEST(LoginLogic, ShakeStaysWithinTenPixels) {
    std::uint32_t seed = 12345;
    int low = 1000, high = -1000;
    for (int i = 0; i < 1000; ++i) {
        const int left = app::shakeLeft(seed, 100);
        low = std::min(low, left);
        high = std::max(high, left);
    }
    EXPECT_GE(low, 90);
    EXPECT_LE(high, 109);
    EXPECT_LT(low, 93);
    EXPECT_GT(high, 106);
    // The seed is advanced in place, so the caller has to keep it between calls or each shake
    // would give the same position.
    std::uint32_t one = 0;
    EXPECT_EQ(app::shakeLeft(one, 0), -10);  // x = 1: (1 * 20) >> 32 is 0
    EXPECT_EQ(one, 1u);
}

// Three fields form a ring: forward from 2 returns to 0, and backward from 0 goes to 2.
TEST(LoginLogic, TabCycle) {
    EXPECT_EQ(app::nextLoginEdit(0, false), 1);
    EXPECT_EQ(app::nextLoginEdit(1, false), 2);
    EXPECT_EQ(app::nextLoginEdit(2, false), 0);
    EXPECT_EQ(app::nextLoginEdit(0, true), 2);
}

// Whoever reads the result gets a fixed member order, and accepted as 1 or 0 instead of true or
// false. All members are written even when empty.
TEST(LoginLogic, CaseResultFile) {
    app::Session session;
    session.role = "guest";
    session.sessionId = "s1";
    EXPECT_EQ(app::loginCaseResultJson(session, "", true),
              "{\"role\":\"guest\",\"sessionId\":\"s1\",\"error\":\"\",\"accepted\":1}");
    EXPECT_EQ(app::loginCaseResultJson(app::Session{}, "room-locked", false),
              "{\"role\":\"\",\"sessionId\":\"\",\"error\":\"room-locked\",\"accepted\":0}");
}

// A top of -1 marks a panel that the mode does not show. Mode 2 shows both password panels, 30
// pixels apart, and needs 37 pixels more height than mode 0.
TEST(LoginLogic, LayoutTable) {
    const app::LoginLayout guest = app::loginLayout(0);
    EXPECT_EQ(guest.clientHeight, 240);
    EXPECT_EQ(guest.roomPassPanelTop, -1);
    EXPECT_EQ(guest.listTop, 195);
    const app::LoginLayout reg = app::loginLayout(2);
    EXPECT_EQ(reg.clientHeight, 277);
    EXPECT_EQ(reg.namePassPanelTop, 157);
    EXPECT_EQ(reg.roomPassPanelTop, 187);
    EXPECT_EQ(reg.listHeight, 90);
    EXPECT_EQ(app::loginLayout(1).roomPassLabelTop, 162);
}

}  // namespace
