// The room's requests: each call's method, path and body byte for byte, the
// token it goes under, the one reply policy, the guards and the task that
// waits for the UI thread.
#include "room/room_api.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "admin/manage_accounts.h"
#include "admin/manage_settings.h"
#include "core/json.h"
#include "profile/own_profile.h"
#include "room/room_session.h"
#include "tests/unit/json_test_util.h"
#include "tests/unit/room_test_util.h"

namespace {

// The quote and the space make each encoding visible: a query carries s%221%202, a JSON body s\"1
// 2, and a header the text as it stands.
constexpr char kOwn[] = "s\"1 2";

using jsontest::parsed;

using Sent = roomtest::Request;

// The fixture is the host of the RoomApi it tests. Its services send nothing: they record each
// request with its handler and token, and a test plays the server by calling a recorded handler
// with a reply of its choice.
class Api : public ::testing::Test, public app::RoomApiHost {
protected:
    Api() {
        // GET and POST record empty options, so a test that looks at content type or headers needs
        // a call that goes through startRequest.
        services.get = [this](const std::string& path, net::ReplyHandler handler, net::AliveToken token) {
            sent.push_back({"GET", path, {}, {}, std::move(handler), std::move(token)});
        };
        services.post = [this](const std::string& path, const std::string& body, net::ReplyHandler handler,
                               net::AliveToken token) {
            sent.push_back({"POST", path, body, {}, std::move(handler), std::move(token)});
        };
        // The general entry, where the method comes from the caller and the options are kept for
        // the header tests.
        services.startRequest = [this](const std::string& method, const std::string& path,
                                       const std::string& body, const net::RequestOptions& options,
                                       net::ReplyHandler handler, net::AliveToken token) {
            sent.push_back({method, path, body, options, std::move(handler), std::move(token)});
        };
        services.isReady = [this] { return ready; };
        // Tasks are queued and not run, so a test can close the room between posting and running.
        services.postToUi = [this](app::Task task) { tasks.push_back(std::move(task)); };
        // A fixed country keeps the relogin body predictable, where it appears as networkCountry.
        services.networkCountry = [] { return std::string("SA"); };
        // Besides the id, these values feed the relogin row of the call table: loginMode becomes
        // "mode":2, roomSecret becomes password and nameSecret becomes password2.
        session.sessionId = kOwn;
        session.roomKey = "us1002";
        session.username = "Tester";
        session.loginMode = 2;
        session.avatar = 7;
        session.clientId = "0123456789abcdef0123456789abcdef";
        session.roomSecret = "room";
        session.nameSecret = "name";
    }

    // The tests switch this answer while requests or tasks are pending, to show at which moment
    // the room's state is asked for.
    bool roomClosed() const override { return closed; }
    // Counted, not carried out, so a test can tell one resync from several or none.
    void resync() override { ++resyncs; }
    // Codes are kept in order, so a reply reported twice would show up as a second entry.
    void reportError(const std::string& code) override { reported.push_back(code); }

    app::RoomServices services;
    app::Session session;
    net::AliveToken alive = net::makeAliveToken();
    // Members are built in the order they are declared, so services, session and alive must stay
    // above api, which takes all three. The constructor fills services and session afterwards, and
    // the tests change them later still. The api has to see those changes, so it must work on
    // these objects and not on copies.
    app::RoomApi api{services, session, alive, *this};

    std::vector<Sent> sent;
    std::vector<app::Task> tasks;
    bool ready = true;
    bool closed = false;
    int resyncs = 0;
    std::vector<std::string> reported;
};

// Which token a recorded request must carry: the room's own, none at all, or the one the caller
// passed in.
enum class Token { Room, None, Given };

// One row per call, with the request expected from it. The bodies are compared as text, so the
// order of the members counts and not just their values. Optional members show up in pairs of
// rows: "message" has a recipient, colour and bold, while "public message" passes an empty
// recipient, -1 and false and sends none of the three.
TEST_F(Api, EachCallSendsItsMethodPathAndBody) {
    // A second token beside the room's, so a call that mixes up the two fails its row.
    const net::AliveToken given = net::makeAliveToken();
    const net::ReplyHandler ignore = [](const net::Reply&) {};
    struct Case {
        const char* name;
        // The lambdas capture by reference and run in the loop below, not while the table is
        // built.
        std::function<void()> call;
        const char* method;
        const char* path;
        // A std::string and not a C string, because the picture and photo bodies hold a zero byte:
        // "\x89PNG\0x" is given with its length of 6 and would end after 4 bytes otherwise.
        std::string body;
        // Calls such as leave, videoStop and cameraViewClose go out without a token. Calls that
        // take a token pass on what they get, so voiceRelease with nullptr also counts as None.
        Token token;
    };
    // Path values are percent-encoded one by one, so "p/1" becomes p%2F1 and "u&5" becomes u%265
    // and neither can split the path or the query. Negative event numbers are valid for "after"
    // and are sent as they are. The private state row passes four tabs, of which the empty one and
    // the session's own id are dropped. Expected bodies with é are joined from several literals,
    // because a raw string does not read the \xc3\xa9 escape.
    const Case cases[] = {
        {"state", [&] { api.state(std::nullopt, [](const net::Reply&, bool) {}); }, "GET",
         "/api/v1/room/state?sessionId=s%221%202", "", Token::Room},
        {"state after", [&] { api.state(-42, [](const net::Reply&, bool) {}); }, "GET",
         "/api/v1/room/state?sessionId=s%221%202&after=-42", "", Token::Room},
        {"message", [&] { api.message("hi", "u-2", 0x1000FF, true, ignore, ignore); }, "POST",
         "/api/v1/room/message",
         R"({"sessionId":"s\"1 2","text":"hi","toUserId":"u-2","textColor":"#FF0010","textBold":true})",
         Token::Room},
        {"public message", [&] { api.message("a\"b", "", -1, false, ignore, ignore); }, "POST",
         "/api/v1/room/message", R"({"sessionId":"s\"1 2","text":"a\"b"})", Token::Room},
        {"typing", [&] { api.typing(true); }, "POST", "/api/v1/room/typing",
         R"({"sessionId":"s\"1 2","typing":true})", Token::Room},
        {"typing off", [&] { api.typing(false); }, "POST", "/api/v1/room/typing",
         R"({"sessionId":"s\"1 2","typing":false})", Token::Room},
        {"status", [&] { api.status(3); }, "POST", "/api/v1/room/status", R"({"sessionId":"s\"1 2","status":3})",
         Token::Room},
        {"status with avatar", [&] { api.statusAndAvatar(2, 41); }, "POST", "/api/v1/room/status",
         R"({"sessionId":"s\"1 2","status":2,"avatar":41})", Token::Room},
        {"playback mute", [&] { api.playbackMute(true); }, "POST", "/api/v1/room/status",
         R"({"sessionId":"s\"1 2","playbackMuted":true})", Token::Room},
        {"leave", [&] { api.leave(); }, "POST", "/api/v1/room/leave", R"({"sessionId":"s\"1 2"})", Token::None},
        {"clear text", [&] { api.clearText(ignore); }, "POST", "/api/v1/room/clear-text",
         R"({"sessionId":"s\"1 2"})", Token::Room},
        {"picture", [&] { api.picture(std::string("\x89PNG\0x", 6), "image/png", ignore); }, "POST",
         "/api/v1/room/image", std::string("\x89PNG\0x", 6), Token::Room},
        {"picture download", [&] { api.downloadPicture("/uploads/p.png", ignore); }, "GET", "/uploads/p.png", "",
         Token::Room},
        {"profile photo", [&] { api.uploadProfilePhoto(std::string("\xFF\xD8\0j", 4), "c", ignore, given); },
         "POST", "/api/v1/room/profile/photo", std::string("\xFF\xD8\0j", 4), Token::Given},
        {"password", [&] { api.changePassword(L"old", L"new \u00e9", L"new \u00e9", L"c1", ignore, given); },
         "POST", "/api/v1/room/profile/password",
         R"({"sessionId":"s\"1 2","currentPassword":"old","newPassword":"new )"
         "\xc3\xa9"
         R"(","confirmPassword":"new )"
         "\xc3\xa9"
         R"(","nameCode":"c1"})",
         Token::Given},
        {"manage", [&] { api.manage(2, 1, ignore, given); }, "GET",
         "/api/v1/room/manage?sessionId=s%221%202&loginPage=2&adminPage=1", "", Token::Given},
        {"account edit", [&] {
             // No password and no flags are set here. The body leaves the password member out but
             // still sends flags as an empty string and machineLock as false.
             app::AccountSave save;
             save.edit = true;
             save.username = L"Layla";
             save.roleCode = 2;
             api.saveAccount(save, ignore, given);
         },
         "POST", "/api/v1/room/manage/accounts",
         R"({"sessionId":"s\"1 2","action":"edit","username":"Layla","roleCode":2,"flags":"","machineLock":false})",
         Token::Given},
        {"account delete", [&] { api.deleteAccount("Omar", ignore, given); }, "POST", "/api/v1/room/manage/accounts",
         R"({"sessionId":"s\"1 2","action":"delete","username":"Omar"})", Token::Given},
        {"ban", [&] { api.manageBan("ban", "ip", "10.0.0.1", ignore, given); }, "POST", "/api/v1/room/manage/ban",
         R"({"sessionId":"s\"1 2","action":"ban","kind":"ip","value":"10.0.0.1"})", Token::Given},
        {"user-name unban", [&] { api.unbanUser("Troll", ignore, given); }, "POST", "/api/v1/room/user/action",
         R"({"sessionId":"s\"1 2","action":"unban","username":"Troll"})", Token::Given},
        {"backup list", [&] { api.backups("list", "", "", ignore, given); }, "POST", "/api/v1/room/manage/backups",
         R"({"sessionId":"s\"1 2","action":"list"})", Token::Given},
        {"backup restore", [&] { api.backups("restore", "id", "b1", ignore, given); }, "POST",
         "/api/v1/room/manage/backups", R"({"sessionId":"s\"1 2","action":"restore","id":"b1"})", Token::Given},
        {"backup create", [&] { api.backups("create", "description", "before \"b\"", ignore, given); }, "POST",
         "/api/v1/room/manage/backups",
         R"({"sessionId":"s\"1 2","action":"create","description":"before \"b\""})", Token::Given},
        {"log clear", [&] { api.clearLoginLog(ignore, given); }, "POST", "/api/v1/room/manage/logs",
         R"({"sessionId":"s\"1 2","action":"clear"})", Token::Given},
        {"room settings", [&] {
             // Only the title is set, so the rest of the body shows the defaults: "all" for each
             // who-can group, 0 for the durations and "open" for the lock. The title cannot be
             // left out, since a save without one gives an empty body.
             app::SettingsSave save;
             save.values.title = L"T";
             api.saveRoomSettings(save, ignore, given);
         },
         "POST", "/api/v1/room/settings",
         R"({"sessionId":"s\"1 2","settings":{"title":"T","welcome":"","whoCanTalk":"all","whoCanStartCamera":"all",)"
         R"("whoCanStartPrivate":"all","guestDuration":0,"memberDuration":0,"adminDuration":0,"superAdminDuration":0,)"
         R"("masterDuration":0,"roomLockMode":"open"}})",
         Token::Given},
        {"user profile", [&] { api.userProfile("u&5", ignore, given); }, "GET",
         "/api/v1/room/user/profile?sessionId=s%221%202&userId=u%265&recordView=1", "", Token::Given},
        {"user album", [&] { api.userAlbum("u&5", ignore, given); }, "GET",
         "/api/v1/room/user/album?sessionId=s%221%202&userId=u%265", "", Token::Given},
        {"photo comments", [&] { api.photoComments("Nour Z", "p/1", ignore, given); }, "GET",
         "/api/v1/room/profile/photo/comments?sessionId=s%221%202&username=Nour%20Z&photoId=p%2F1", "",
         Token::Given},
        {"comment post", [&] { api.changePhotoComment(false, {"Nour", "p1", "nice \"one\"", ""}, ignore, given); },
         "POST", "/api/v1/room/profile/photo/comments",
         R"({"sessionId":"s\"1 2","username":"Nour","photoId":"p1","text":"nice \"one\"","commentId":""})",
         Token::Given},
        {"comment delete", [&] { api.changePhotoComment(true, {"Nour", "p1", "", "c9"}, ignore, given); }, "POST",
         "/api/v1/room/profile/photo/comments/delete",
         R"({"sessionId":"s\"1 2","username":"Nour","photoId":"p1","text":"","commentId":"c9"})", Token::Given},
        {"profile photo set", [&] { api.ownPhoto(true, "p1", ignore, given); }, "POST",
         "/api/v1/room/profile/photo/set", R"({"sessionId":"s\"1 2","photoId":"p1"})", Token::Given},
        {"own photo delete", [&] { api.ownPhoto(false, "p1", ignore, given); }, "POST",
         "/api/v1/room/profile/photo/delete", R"({"sessionId":"s\"1 2","photoId":"p1"})", Token::Given},
        {"user report", [&] { api.report({"user", "u-5", "Nour", ""}, ignore, given); }, "POST",
         "/api/v1/room/report",
         R"({"sessionId":"s\"1 2","type":"user","targetUserId":"u-5","targetUsername":"Nour"})", Token::Given},
        {"photo report", [&] { api.report({"photo", "u-5", "Nour", "p1"}, ignore, given); }, "POST",
         "/api/v1/room/report",
         R"({"sessionId":"s\"1 2","type":"photo","targetUserId":"u-5","targetUsername":"Nour","photoId":"p1"})",
         Token::Given},
        {"own profile", [&] { api.ownProfile(ignore, given); }, "GET",
         "/api/v1/room/user/profile?sessionId=s%221%202&userId=s%221%202", "", Token::Given},
        {"own profile save", [&] {
             // The fields go by position: index 0 is sent as realName and index 6 as work, and the
             // ones not set are sent as empty strings. Reordering them would put texts under the
             // wrong member.
             app::OwnProfile record;
             record.fields[0] = L"Nour \u00e9";
             record.fields[6] = L"Dev";
             // A real line break here, which the body carries as the two characters \n.
             record.about = L"a\nb";
             record.style = 2;
             record.enabled[0] = true;
             // The quote checks that link values are escaped too. All five links are sent,
             // including the four that are off and empty.
             record.links[0] = "x\"y";
             api.saveOwnProfile(record, ignore, given);
         },
         "POST", "/api/v1/room/profile",
         R"({"sessionId":"s\"1 2","profile":{"realName":"Nour )"
         "\xc3\xa9"
         R"(","gender":"","birthdate":"","birthPlace":"","livesIn":"","relationship":"","work":"Dev",)"
         R"("aboutMe":"a\nb","mood":"","style":2,"social":[{"enabled":true,"value":"x\"y"},)"
         R"({"enabled":false,"value":""},{"enabled":false,"value":""},{"enabled":false,"value":""},)"
         R"({"enabled":false,"value":""}]}})",
         Token::Given},
        {"own rights", [&] { api.ownRights(ignore, given); }, "GET", "/api/v1/room/manage?sessionId=s%221%202", "",
         Token::Given},
        {"user command", [&] { api.userCommand("KICK", "u7", 0, ignore); }, "POST", "/api/v1/room/user/action",
         R"({"sessionId":"s\"1 2","userId":"u7","action":"originalCommand","sourceMenu":"PPMenu","commandPrefix":"KICK"})",
         Token::Room},
        {"user command with option", [&] { api.userCommand("BANID", "u7", 3, ignore); }, "POST",
         "/api/v1/room/user/action",
         R"({"sessionId":"s\"1 2","userId":"u7","action":"originalCommand","sourceMenu":"PPMenu","commandPrefix":"BANID",)"
         R"("commandOptionId":3})",
         Token::Room},
        {"warning", [&] { api.warning("u7", "stop \"that\"", ignore); }, "POST", "/api/v1/room/user/action",
         R"({"sessionId":"s\"1 2","userId":"u7","action":"warn","text":"stop \"that\""})", Token::Room},
        {"broadcast", [&] { api.broadcast("hi", true, true, ignore); }, "POST", "/api/v1/room/broadcast",
         R"({"sessionId":"s\"1 2","text":"hi","popup":true,"onlyAdmins":true})", Token::Room},
        {"broadcast to admins", [&] { api.broadcast("a\nb", false, true, ignore); }, "POST",
         "/api/v1/room/broadcast", R"({"sessionId":"s\"1 2","text":"a\nb","onlyAdmins":true})", Token::Room},
        {"private state", [&] { api.privateState({"u-1", "", kOwn, "u\"2"}, false); }, "POST",
         "/api/v1/room/private-state", R"({"sessionId":"s\"1 2","mode":2,"tabs":["u-1","u\"2"]})", Token::Room},
        {"private state rejected", [&] { api.privateState({}, true); }, "POST", "/api/v1/room/private-state",
         R"({"sessionId":"s\"1 2","mode":0,"tabs":[]})", Token::Room},
        {"voice request", [&] { api.voiceRequest(ignore, given); }, "POST", "/api/v1/room/voice/request",
         R"({"sessionId":"s\"1 2"})", Token::Given},
        {"voice release", [&] { api.voiceRelease(ignore, nullptr); }, "POST", "/api/v1/room/voice/release",
         R"({"sessionId":"s\"1 2"})", Token::None},
        {"voice token", [&] { api.voiceToken(ignore, given); }, "POST", "/api/v1/room/voice/token",
         R"({"sessionId":"s\"1 2","roomKey":"us1002"})", Token::Given},
        {"video token", [&] { api.videoToken(ignore, given); }, "POST", "/api/v1/room/video/token",
         R"({"sessionId":"s\"1 2"})", Token::Given},
        {"video ready", [&] { api.videoReady(ignore, given); }, "POST", "/api/v1/room/video/ready",
         R"({"sessionId":"s\"1 2"})", Token::Given},
        {"video state", [&] { api.videoState(ignore, given); }, "GET",
         "/api/v1/room/video/state?sessionId=s%221%202", "", Token::Given},
        {"video stop", [&] { api.videoStop(false); }, "POST", "/api/v1/room/video/stop", R"({"sessionId":"s\"1 2"})",
         Token::None},
        {"video pause", [&] { api.videoStop(true); }, "POST", "/api/v1/room/video/stop",
         R"({"sessionId":"s\"1 2","paused":true})", Token::None},
        {"view request answer", [&] { api.cameraRespond("q\"1", "ignore", ignore, given); }, "POST",
         "/api/v1/room/camera/respond", R"({"sessionId":"s\"1 2","requestId":"q\"1","action":"ignore"})",
         Token::Given},
        {"watcher remove", [&] { api.watcherRemove("u\"3", ignore); }, "POST", "/api/v1/room/camera/watcher-remove",
         R"({"sessionId":"s\"1 2","userId":"u\"3"})", Token::Room},
        {"camera request", [&] { api.cameraRequest("u-4", ignore, given); }, "POST", "/api/v1/room/camera/request",
         R"({"sessionId":"s\"1 2","targetUserId":"u-4"})", Token::Given},
        {"camera view close", [&] { api.cameraViewClose("u-4"); }, "POST", "/api/v1/room/camera/view-close",
         R"({"sessionId":"s\"1 2","targetUserId":"u-4"})", Token::None},
        {"camera report", [&] { api.cameraReport("u-4", "/9j/4A+=", ignore); }, "POST",
         "/api/v1/room/camera/report", R"({"sessionId":"s\"1 2","targetUserId":"u-4","snapshotBase64":"/9j/4A+="})",
         Token::Room},
        {"vote question", [&] { api.vote(L"VTMGs^;Qu\u00e9?^;a^;b^;c", "", ignore, given); }, "POST",
         "/api/v1/room/vote",
         R"({"sessionId":"s\"1 2","packet":"VTMGs^;Qu)"
         "\xc3\xa9"
         R"(?^;a^;b^;c"})",
         Token::Given},
        {"vote answer", [&] { api.vote(L"VTRTB", "u\"9", ignore, given); }, "POST", "/api/v1/room/vote",
         R"({"sessionId":"s\"1 2","packet":"VTRTB","toUserId":"u\"9"})", Token::Given},
        {"gate state", [&] { api.gateState(0, ignore, given); }, "GET",
         "/api/v1/room/state?sessionId=s%221%202&after=0", "", Token::Given},
        {"gate state before the first event", [&] { api.gateState(-3, ignore, given); }, "GET",
         "/api/v1/room/state?sessionId=s%221%202&after=-3", "", Token::Given},
        {"gate accept", [&] { api.gateRespond("r\"1", "accept", 0, ignore, given); }, "POST",
         "/api/v1/room/gate/respond",
         R"({"sessionId":"s\"1 2","requestId":"r\"1","decision":"accept","accept":true,"durationMinutes":0})",
         Token::Given},
        {"gate address ban", [&] { api.gateRespond("r2", "ban-ip", 10080, ignore, given); }, "POST",
         "/api/v1/room/gate/respond",
         R"({"sessionId":"s\"1 2","requestId":"r2","decision":"ban-ip","accept":false,"durationMinutes":10080})",
         Token::Given},
        {"room request", [&] { api.postRoomRequest("/api/v1/room/status", R"({"x":1})", ignore); }, "POST",
         "/api/v1/room/status", R"({"x":1})", Token::Room},
        {"relogin", [&] { api.relogin(ignore); }, "POST", "/api/v1/room/login",
         R"({"username":"Tester","roomKey":"us1002","clientId":"0123456789abcdef0123456789abcdef",)"
         R"("password":"room","password2":"name","networkCountry":"SA","mode":2,"avatar":7})",
         Token::Room},
    };
    for (const Case& c : cases) {
        // Without this, sent[0] would still be the request of the first row.
        sent.clear();
        c.call();
        // Stops the test when a call sent nothing or sent twice, since the lines below index
        // sent[0].
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].method, c.method) << c.name;
        EXPECT_EQ(sent[0].path, c.path) << c.name;
        EXPECT_EQ(sent[0].body, c.body) << c.name;
        // Turns the row's kind into the token itself. None becomes a null token.
        const net::AliveToken expected = c.token == Token::Room ? alive : c.token == Token::Given ? given : nullptr;
        EXPECT_EQ(sent[0].alive, expected) << c.name;
    }
}

// These calls have no JSON body to hold the session id, so it travels in a header, where the quote
// and the space stay unescaped. The upload keeps the content type it was given. Only the download
// sets raw; here it is given a full address instead of a path.
TEST_F(Api, RawRequestsCarryTheSessionInTheirHeader) {
    api.picture("bytes", "image/webp", {});
    api.downloadPicture("https://cdn.example/p.png", {});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].options.contentType, "image/webp");
    EXPECT_FALSE(sent[0].options.raw);
    EXPECT_TRUE(sent[1].options.raw);
    for (const Sent& s : sent) EXPECT_EQ(s.options.extraHeaders, "x-zuna-session-id: s\"1 2\r\n") << s.path;
}

// The caption loses the blanks at both ends before it is encoded, so " Desktop test\t" becomes
// Desktop%20test. The caller gives no content type, and the request goes out as image/jpeg.
TEST_F(Api, PhotoUploadCarriesSessionRoomKeyAndCaptionInHeaders) {
    api.uploadProfilePhoto("jpeg", " Desktop test\t", {}, nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].options.contentType, "image/jpeg");
    EXPECT_FALSE(sent[0].options.raw);
    EXPECT_EQ(sent[0].options.extraHeaders,
              "X-Zuna-Session-Id: s\"1 2\r\nX-Zuna-Room-Key: us1002\r\nX-Zuna-Photo-Caption: Desktop%20test\r\n");
}

// The caption is encoded byte by byte from its UTF-8 text, so one Arabic letter gives two groups
// such as %D8%B5. A space becomes %20 and a plus %2B, while the tilde stays. A line break inside
// the caption becomes %0D%0A, which keeps the caption on its one header line. A caption of blanks
// is trimmed to nothing and its line is left out.
TEST(RoomBodies, PhotoCaptionHeaderIsPercentEncodedAndLeftOutWhenBlank) {
    const struct {
        const char* caption;
        const char* line;  // null: no caption line
    } cases[] = {
        {"", nullptr},
        {" \t\r\n ", nullptr},
        {"a b+c/~", "a%20b%2Bc%2F~"},
        {"\xD8\xB5\xD9\x88\xD8\xB1\xD8\xA9 1", "%D8%B5%D9%88%D8%B1%D8%A9%201"},
        {"line\r\nX-Evil: 1", "line%0D%0AX-Evil%3A%201"},
    };
    for (const auto& c : cases) {
        // These two lines are there in each case, and the caption line comes last when there is
        // one.
        std::string expected = "X-Zuna-Session-Id: s1\r\nX-Zuna-Room-Key: k1\r\n";
        if (c.line) expected += std::string("X-Zuna-Photo-Caption: ") + c.line + "\r\n";
        EXPECT_EQ(app::profilePhotoHeaders("s1", "k1", c.caption), expected) << c.caption;
    }
}

// Each row gives one reply and what must come of it. A 401 asks for a resync and reports no code,
// but still counts as failed for the caller. Other failures report the error named in the body,
// then the HTTP status as in "http-503", or "network-error" when there was no answer. A reply that
// reaches a closed room does nothing at all, whether it is good or bad.
TEST_F(Api, OneReplyPolicy) {
    struct Case {
        const char* name;
        net::Reply reply;
        // Whether the room closes between the request and its reply.
        bool closedFirst;
        int done;
        int failed;
        int resyncs;
        std::vector<std::string> reported;
    };
    // A reply left as constructed stands for a request that got no answer.
    net::Reply transportFailed;
    const Case cases[] = {
        {"ok", app::makeTestReply(200, R"({"ok":true})"), false, 1, 0, 0, {}},
        {"ok false", app::makeTestReply(200, R"({"ok":false,"error":"muted"})"), false, 0, 1, 0, {"muted"}},
        {"expired", app::makeTestReply(401, ""), false, 0, 1, 1, {}},
        {"refused", app::makeTestReply(403, R"({"ok":false,"error":"clear-text-not-allowed"})"), false, 0, 1, 0,
         {"clear-text-not-allowed"}},
        {"server error", app::makeTestReply(503, "busy"), false, 0, 1, 0, {"http-503"}},
        {"no transport", transportFailed, false, 0, 1, 0, {"network-error"}},
        {"closed", app::makeTestReply(401, ""), true, 0, 0, 0, {}},
        {"closed ok", app::makeTestReply(200, "{}"), true, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        // Each row sends into an open room. The last two rows close it, so the flag has to be
        // reset here along with the records.
        closed = false;
        resyncs = 0;
        reported.clear();
        sent.clear();
        int done = 0;
        int failed = 0;
        // The message brings both handlers of its own, so the row can see which one the reply
        // reaches. The status call after it brings none.
        api.message(
            "x", "", -1, false, [&](const net::Reply&) { ++done; }, [&](const net::Reply&) { ++failed; });
        api.status(1);
        ASSERT_EQ(sent.size(), 2u) << c.name;
        // Set after sending, because the policy is tested at the moment the reply arrives.
        closed = c.closedFirst;
        sent[0].handler(c.reply);
        EXPECT_EQ(done, c.done) << c.name;
        EXPECT_EQ(failed, c.failed) << c.name;
        EXPECT_EQ(resyncs, c.resyncs) << c.name;
        EXPECT_EQ(reported, c.reported) << c.name;
        // A call without a handler of its own applies the same policy.
        resyncs = 0;
        // Cleared so that the second handler is measured alone and not added to the message's
        // results.
        reported.clear();
        sent[1].handler(c.reply);
        EXPECT_EQ(resyncs, c.resyncs) << c.name;
        EXPECT_EQ(reported, c.reported) << c.name;
    }
}

// Each step takes away one condition: a ready service, an open room, a session id, and last the
// post service itself. The records are not cleared in between, so one check that sent is empty
// covers all the calls before it.
TEST_F(Api, GuardedCallsSendNothing) {
    ready = false;
    api.typing(true);
    // Readiness comes back before the room is closed, so the next calls can be stopped only by the
    // closed room.
    ready = true;
    closed = true;
    api.typing(true);
    api.privateState({"u-1"}, false);
    closed = false;
    // The room is open again by now, and the empty id is the one thing missing.
    session.sessionId.clear();
    api.typing(true);
    api.privateState({"u-1"}, false);
    api.leave();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(api.hasSession());
    // canPost has to notice an unset service, since calling an empty std::function throws.
    services.post = nullptr;
    EXPECT_FALSE(api.canPost());
    // The session is put back so that the missing service alone keeps the status call from
    // sending.
    session.sessionId = kOwn;
    api.status(1);
    EXPECT_TRUE(sent.empty());
}

// All three tasks are posted while the room is alive, so the checks must happen when a task runs,
// not when it is posted.
TEST_F(Api, LaterRunsOnlyWhileTheRoomLives) {
    int runs = 0;
    api.later([&] { ++runs; });
    api.later([&] { ++runs; });
    api.later([&] { ++runs; });
    ASSERT_EQ(tasks.size(), 3u);
    tasks[0]();
    EXPECT_EQ(runs, 1);
    // The second task meets a closed room and does nothing.
    closed = true;
    tasks[1]();
    // Opened again so that the token, set to false next, is the only thing that can stop the third
    // task.
    closed = false;
    *alive = false;
    tasks[2]();
    EXPECT_EQ(runs, 1);
}

// The bool given to a state handler says whether the session is still the one the request was sent
// under. The test answers the same poll twice, once before and once after the new session is
// taken, and expects true and then false.
TEST_F(Api, TheReloginSessionIsTakenAndAnOlderPollSeesTheChange) {
    std::vector<bool> same;
    api.state(std::nullopt, [&](const net::Reply&, bool sameSession) { same.push_back(sameSession); });
    // An empty session id is refused even though the reply says ok, and the old id stays in use.
    EXPECT_FALSE(api.adoptRelogin(app::makeTestReply(200, R"({"ok":true,"sessionId":""})")));
    EXPECT_EQ(session.sessionId, kOwn);
    sent[0].handler(app::makeTestReply(200, "{}"));
    // A usable reply also brings the role and the identity kind, which are stored with the new id.
    EXPECT_TRUE(api.adoptRelogin(
        app::makeTestReply(200, R"({"ok":true,"sessionId":"fresh","role":"member","identityKind":"registered"})")));
    EXPECT_EQ(session.role, "member");
    EXPECT_EQ(session.identityKind, "registered");
    EXPECT_TRUE(api.isOwn("fresh"));
    EXPECT_FALSE(api.isOwn(kOwn));
    // This handler belongs to the request made under the old id, so it now sees a different
    // session.
    sent[0].handler(app::makeTestReply(200, "{}"));
    EXPECT_EQ(same, (std::vector<bool>{true, false}));
}

// Recipient, colour and bold are optional and independent: an empty recipient, -1 and false each
// leave their member out. The colour holds red in its low byte, so its bytes turn round on the way
// to text: 0xABCDEF is written as #EFCDAB. The é is sent as plain UTF-8 and not as an escape.
TEST(RoomBodies, MessageBodiesAreExact) {
    struct Case {
        std::string to;
        std::int64_t color;
        bool bold;
        std::string body;
    };
    const Case cases[] = {
        {"", -1, false, R"({"sessionId":"s-1","text":"a \"q\" \\ é"})"},
        {"u-9", -1, false, R"({"sessionId":"s-1","text":"a \"q\" \\ é","toUserId":"u-9"})"},
        // red 255, green 0, blue 16 as a COLORREF
        {"", 0x1000FF, false, R"({"sessionId":"s-1","text":"a \"q\" \\ é","textColor":"#FF0010"})"},
        {"u-9", 0x1000FF, true,
         R"({"sessionId":"s-1","text":"a \"q\" \\ é","toUserId":"u-9","textColor":"#FF0010","textBold":true})"},
        {"", -1, true, R"({"sessionId":"s-1","text":"a \"q\" \\ é","textBold":true})"},
        {"", 0xABCDEF, false, R"({"sessionId":"s-1","text":"a \"q\" \\ é","textColor":"#EFCDAB"})"},
    };
    for (const Case& c : cases) {
        const std::string body = app::messageBody("s-1", "a \"q\" \\ é", c.to, c.color, c.bold);
        EXPECT_EQ(body, c.body);
        app::JsonValue parsed;
        // Text comparison alone would accept a mistake copied into the table, so the body must
        // also parse as JSON.
        EXPECT_TRUE(app::parseJson(body, parsed)) << body;
    }
}

// The session id goes through the JSON escaping like any other text, and the flag is a bare true
// or false without quotes.
TEST(RoomBodies, TypingBodyQuotesTheSession) {
    EXPECT_EQ(app::typingBody("s\"1", true), R"({"sessionId":"s\"1","typing":true})");
    EXPECT_EQ(app::typingBody("s1", false), R"({"sessionId":"s1","typing":false})");
}

// Passwords are not trimmed: the blanks at both ends of " new\"pw " arrive intact, and only the
// quote is escaped. The wide texts become UTF-8, so é is sent as the bytes C3 A9.
TEST(RoomBodies, PasswordBodyKeepsMemberOrderAndTextsAsTyped) {
    const std::string body = app::passwordChangeBody("s1", L"old", L" new\"pw ", L" new\"pw ", L"c\u00e9");
    EXPECT_EQ(body,
              "{\"sessionId\":\"s1\",\"currentPassword\":\"old\",\"newPassword\":\" new\\\"pw \","
              "\"confirmPassword\":\" new\\\"pw \",\"nameCode\":\"c\xc3\xa9\"}");
    app::JsonValue parsed;
    EXPECT_TRUE(app::parseJson(body, parsed));
}

// The id is put in before the closing brace of a finished body. An empty object gets no comma in
// front of it, and an empty id leaves the body as it was.
TEST(RoomBodies, GateRequestIdIsTheLastMember) {
    EXPECT_EQ(app::withGateRequestId("{\"a\":1}", "g\"1"), "{\"a\":1,\"gateRequestId\":\"g\\\"1\"}");
    EXPECT_EQ(app::withGateRequestId("{\"a\":1}", ""), "{\"a\":1}");
    EXPECT_EQ(app::withGateRequestId("{}", "g"), "{\"gateRequestId\":\"g\"}");
    EXPECT_EQ(app::gateCancelBody("g", "us1002", "c"),
              "{\"gateRequestId\":\"g\",\"roomKey\":\"us1002\",\"clientId\":\"c\"}");
}

// The "settings" object of a save body.
app::JsonValue sentSettings(const std::string& body) {
    // The value found points into this local, so the function returns a copy. A body without
    // settings gives an empty value, and the checks on its members then fail instead of following
    // a null pointer.
    const app::JsonValue sent = parsed(body);
    const app::JsonValue* settings = sent.find("settings");
    return settings ? *settings : app::JsonValue();
}

app::SettingsSave loaded(const std::string& settings) {
    // Fills a save the way the page does after loading, with no group clicked yet.
    app::SettingsSave save;
    save.values = app::readRoomSettings(parsed(settings));
    return save;
}

// A save keeps what the page cannot show: a who-can value or lock mode that
// the page has no choice for goes back as it came until a choice of its
// group is clicked; then the clicked choice goes, the shown one included.
TEST(RoomBodies, SettingsSaveSendsBackTheValuesThePageCannotShow) {
    // Neither "registered" nor "password" is a choice on the page, so both must survive a save
    // that changes just the title.
    app::SettingsSave save =
        loaded(R"({"title":"Old","whoCanTalk":"registered","roomLockMode":"password","videoQuality":"hd"})");
    save.values.title = L"New title";
    app::JsonValue sent = sentSettings(app::settingsBody("s", save));
    EXPECT_EQ(sent.getString("title"), "New title");
    EXPECT_EQ(sent.getString("whoCanTalk"), "registered");
    EXPECT_EQ(sent.getString("roomLockMode"), "password");
    // The loaded settings had no lock reason, so none is made up.
    EXPECT_EQ(sent.find("roomLockReason"), nullptr);
    EXPECT_EQ(sent.find("videoQuality"), nullptr) << "a key the page never shows is left to the service";
    // A group missing from the loaded settings goes out as "all".
    EXPECT_EQ(sent.getString("whoCanStartCamera"), "all");

    // The first row picks other choices. The second picks the ones already shown, which must now
    // replace "registered" and "password".
    const struct {
        int talk, lock;
        const char *talkSent, *lockSent;
    } clicks[] = {
        {1, 2, "members", "gate"},
        {0, app::kLockLocked, "all", "locked"},  // the choices shown for the loaded texts
    };
    for (const auto& click : clicks) {
        save.values.whoCanTalk.index = click.talk;
        save.values.roomLock.index = click.lock;
        // The index alone does not count. Until picked is set, the text that was loaded is sent
        // back, whatever choice the page shows.
        save.values.whoCanTalk.picked = save.values.roomLock.picked = true;
        sent = sentSettings(app::settingsBody("s", save));
        EXPECT_EQ(sent.getString("whoCanTalk"), click.talkSent);
        EXPECT_EQ(sent.getString("roomLockMode"), click.lockSent);
        EXPECT_EQ(sent.getString("whoCanStartCamera"), "all") << "a group not clicked";
    }
}

// Starts with a save that has none of the optional design parts and fixes the whole text, then
// sets those parts and looks at what they add.
TEST(RoomBodies, SettingsBodyInTheServicesOrder) {
    app::SettingsSave save = loaded(R"({"title":"T","welcome":"a\nb","roomLockMode":"locked",
        "roomLockReason":"closed","guestDuration":5})");
    // In the order guest, member, admin, super admin, master. A text that is not a whole number
    // gives 0, so "12a" is neither 12 nor the loaded 5. Leading zeros are harmless: "0420" is 420.
    // An empty text is 0 too.
    save.values.durations = {L"12a", L"0420", L"", L"9999", L"7"};
    EXPECT_EQ(app::settingsBody("s1", save),
              R"({"sessionId":"s1","settings":{"title":"T","welcome":"a\nb","whoCanTalk":"all",)"
              R"("whoCanStartCamera":"all","whoCanStartPrivate":"all","guestDuration":0,"memberDuration":420,)"
              R"("adminDuration":0,"superAdminDuration":9999,"masterDuration":7,"roomLockMode":"locked",)"
              R"("roomLockReason":"closed"}})");

    // The phone colour is written beside the settings object and not inside it, between the
    // session id and the settings.
    save.phoneColor = app::phoneThemeColor(3);
    save.desktopTheme = app::designPreset(1);
    save.flat = false;
    // Index 0 is a real choice, sent as "modern", and must not be taken for nothing chosen.
    save.textStyleIndex = 0;
    // The first body, written before this was set, has neither allowAddMaster nor
    // allowEditSettings. Both are present below.
    save.primaryMaster = true;
    save.values.allowAddMaster = true;
    // The two theme numbers are sent as strings, "1" and "3".
    save.designTheme = 1;
    save.mobileTheme = 3;
    const std::string body = app::settingsBody("s1", save);
    // Only the beginning is compared as text, which fixes the place of the colour and the first
    // theme entries. The other members are looked up by name.
    const std::string start =
        R"({"sessionId":"s1","color":"#E2A944","settings":{"desktopTheme":["#F0F0F0","#E4E4E4",)";
    EXPECT_EQ(body.substr(0, start.size()), start);
    const app::JsonValue sent = sentSettings(body);
    EXPECT_FALSE(sent.getBool("desktopThemeFlat"));
    // Proves that the false above was written into the body and is not just the answer for a
    // missing member.
    ASSERT_NE(sent.find("desktopThemeFlat"), nullptr);
    EXPECT_EQ(sent.getString("desktopTextStyle"), "modern");
    EXPECT_TRUE(sent.getBool("allowAddMaster"));
    ASSERT_NE(sent.find("allowEditSettings"), nullptr);
    EXPECT_EQ(sent.getString("designTheme"), "1");
    EXPECT_EQ(sent.getString("mobileTheme"), "3");

    // An empty body is the sign for the caller that there is nothing valid to send.
    save.values.title.clear();
    EXPECT_EQ(app::settingsBody("s1", save), "") << "no title, nothing sent";
}

// The same save is used twice, first as an edit and then as a new account, so the flags and the
// role carry over. The password member stands between the name and the role, and its ä is sent as
// the bytes C3 A4.
TEST(RoomBodies, AccountSaveBody) {
    app::AccountSave save;
    save.edit = true;
    save.username = L"Layla";
    save.roleCode = 2;
    save.flags = "ab";
    save.machineLock = true;
    EXPECT_EQ(app::accountSaveBody("s\"1", save),
              R"({"sessionId":"s\"1","action":"edit","username":"Layla","roleCode":2,"flags":"ab","machineLock":true})")
        << "an edit with an empty password sends no password";
    save.edit = false;
    save.password = L"pässword";
    save.machineLock = false;
    EXPECT_EQ(app::accountSaveBody("s", save),
              "{\"sessionId\":\"s\",\"action\":\"add\",\"username\":\"Layla\",\"password\":\"p\xC3\xA4ssword\","
              "\"roleCode\":2,\"flags\":\"ab\",\"machineLock\":false}");
}

// The accept member follows from the decision: it is false for "reject" and for "ban-device", and
// the call table above shows it true for "accept". The duration is in minutes, so 525600 is 365
// days of 1440 minutes, and it is sent as 0 when none applies.
TEST(RoomBodies, JoinRequestRespondBodyKeepsItsMemberOrder) {
    EXPECT_EQ(app::gateRespondBody("s1", "r1", "reject", 0),
              R"({"sessionId":"s1","requestId":"r1","decision":"reject","accept":false,"durationMinutes":0})");
    EXPECT_EQ(app::gateRespondBody("s1", "r1", "ban-device", 525600),
              R"({"sessionId":"s1","requestId":"r1","decision":"ban-device","accept":false,"durationMinutes":525600})");
}

// Goes through profileToSave first, as one chain from record to body. The fourth link is switched
// off but its value is still sent, so turning a link off does not lose its text.
TEST(RoomBodies, OwnProfileBodyOfTheFixture) {
    const app::OwnProfile saved = app::profileToSave(app::profileTestFixture(3), true);
    EXPECT_EQ(app::ownProfileBody("s1", saved),
              "{\"sessionId\":\"s1\",\"profile\":{\"realName\":\"Test Name\",\"gender\":\"Male\","
              "\"birthdate\":\"01/01/2000\",\"birthPlace\":\"Syria\",\"livesIn\":\"Damascus\","
              "\"relationship\":\"Single\",\"work\":\"Developer\",\"aboutMe\":\"Line one\\nLine two\","
              "\"mood\":\"Feeling good\",\"style\":3,\"social\":[{\"enabled\":true,\"value\":\"/prof.test\"},"
              "{\"enabled\":true,\"value\":\"/proftest\"},{\"enabled\":true,\"value\":\"watch?v=abc123\"},"
              "{\"enabled\":false,\"value\":\"/proftest\"},{\"enabled\":true,\"value\":\"/@proftest\"}]}}");
}

}  // namespace
