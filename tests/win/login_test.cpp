/*
 * Drives the login window without showing it, feeding replies to its handlers and reading the
 * outcome from its controls, the session and the global settings. LoginTest resets those globals
 * before each test and restores them afterwards; a test adjusts the room or settings first and
 * then calls build(), which creates the window from them. LoginService reuses that setup but sends
 * real requests to a local service. There replies arrive only while messages are pumped, so each
 * wait goes through pumpUntil.
 */
#include "lobby/login.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/errors.h"
#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/label.h"
#include "forms/controls/list_view.h"
#include "forms/lang/translate.h"
#include "tests/win/program_pack.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::pumpUntil;

// An unshown login window of the program's form, fed with replies directly.
class LoginTest : public ::testing::Test {
protected:
    LoginTest() : dir_(L"zuna-login"), env_(L"ZUNA_DATA_DIR", dir_.path()) {}

    // Gives the globals known values but builds no window, so a test can still change the room,
    // the settings or the language before it calls build().
    void SetUp() override {
        ASSERT_TRUE(wintest::indexProgramPack());
        app::setLanguage(app::kLanguageEnglish);
        app::g_settings.soundAlerts = false;
        app::g_settings.loginMode = 0;
        app::g_settings.avatar = 0;
        app::g_settings.name.clear();
        app::g_settings.clientId = "client-1";
        app::g_loginOptions = app::LoginOptions{};
        room.rkey = "us1002";
        room.rid = 1002;
        room.name = L"Coffee Corner";
    }
    // The window is destroyed before the globals go back, so anything it does while closing meets
    // the test's settings and not the restored ones.
    void TearDown() override {
        ctx.reset();
        app::g_settings = saved_;
        app::g_loginOptions = app::LoginOptions{};
    }

    // A second call replaces the window, as the member-only test does in its loop. The room and
    // session are the fixture's own, which is why tests can read the session after a login.
    void build() {
        ctx = std::make_unique<app::LoginWindow>(room, session);
        ASSERT_TRUE(ctx->build(nullptr));
    }

    // Imitates a reply that reached the client: the transport succeeded whatever the status is,
    // and `parsed` tells whether the body was JSON. A reply of 200 with "not json" therefore
    // differs from a failed connection, which the tests express as a default net::Reply.
    static net::Reply reply(int status, const std::string& body) {
        net::Reply r;
        r.transportOk = true;
        r.status = status;
        r.body = body;
        r.parsed = app::parseJson(body, r.json);
        return r;
    }

    // Asks for the effective state rather than the control's own flag, and counts a control that
    // is not found as disabled.
    bool enabled(const char* name) {
        vcl::Ctl* c = ctx->findChild(name);
        return c && c->isEffectivelyEnabled();
    }

    vcl::Edit* edit(const char* name) { return ctx->findChildAs<vcl::Edit>(name); }
    void click(const char* name) { ctx->findChild(name)->click(); }

    // A missing label gives a text no test expects, so the comparison fails with a readable value
    // instead of a null dereference.
    std::wstring status() const {
        auto* label = ctx->findChildAs<vcl::Label>("lblStat");
        return label ? label->caption : L"<missing>";
    }
    // CLR_INVALID has its high byte set, so it never equals a value made by RGB().
    COLORREF statusColor() const {
        auto* label = ctx->findChildAs<vcl::Label>("lblStat");
        return label ? label->font.color : CLR_INVALID;
    }

    // Puts the window into the join-request wait for the id.
    void waitForGate(const char* id) {
        app::onLoginReply(*ctx, {"Waiter", "", "", 0, 0},
                          reply(202, std::string(R"({"ok":false,"error":"gate-pending","gateRequestId":")") +
                                         id + R"("})"));
        ASSERT_TRUE(ctx->waitingGate());
    }

    // dir_ has to stand before env_: members are initialised in declaration order and env_ takes
    // its path. In reverse, the variable goes before the folder does.
    wintest::ScratchDir dir_;
    wintest::EnvVar env_;
    // Copied while the fixture is constructed, before SetUp() overwrites the settings, so
    // TearDown() can put the earlier values back.
    app::Settings saved_ = app::g_settings;
    app::RoomInfo room;
    app::Session session;
    // Declared after room and session so that it is destroyed before the objects it was given.
    std::unique_ptr<app::LoginWindow> ctx;
};

TEST_F(LoginTest, MemberOnlyRoomOpensInMemberMode) {
    room.loginMode = 2;
    // The room's rule has to win over a remembered mode, so both stored modes other than member
    // (1) are tried.
    for (int settingsMode : {0, 2}) {
        app::g_settings.loginMode = settingsMode;
        build();
        EXPECT_EQ(ctx->mode(), 1) << settingsMode;
        EXPECT_FALSE(enabled("chkGuest"));
        EXPECT_FALSE(enabled("chkReg"));
        EXPECT_FALSE(enabled("Label8"));
        EXPECT_TRUE(enabled("chkMember"));
        // Calling the handlers directly leaves out the controls' disabled state: the handlers
        // themselves must refuse to change the mode.
        ctx->findChild("chkGuest")->onClick(ctx->findChild("chkGuest"));
        ctx->findChild("Label8")->onClick(ctx->findChild("Label8"));
        EXPECT_EQ(ctx->mode(), 1);
    }
}

// Avatars run from 0 to 44. One step back from 0 gives 44, and one step forward from there gives 0
// again.
TEST_F(LoginTest, AvatarButtonsWrapAround) {
    build();
    click("btn1");
    EXPECT_EQ(ctx->avatar(), 44);
    click("btn2");
    EXPECT_EQ(ctx->avatar(), 0);
}

TEST_F(LoginTest, RegisteredModeTabCycle) {
    build();
    vcl::Edit* name = edit("edtName");
    vcl::Edit* roomPass = edit("edtPass");
    click("chkGuest");
    // The key handler's result tells whether it consumed the key. Guest mode leaves Tab alone,
    // while registered mode takes it in both fields; an ordinary letter passes in either case.
    EXPECT_FALSE(name->onKeyDown(name, VK_TAB));
    click("chkReg");
    EXPECT_EQ(ctx->mode(), 2);
    EXPECT_TRUE(name->onKeyDown(name, VK_TAB));
    EXPECT_TRUE(roomPass->onKeyDown(roomPass, VK_TAB));
    EXPECT_FALSE(name->onKeyDown(name, 'A'));
}

TEST_F(LoginTest, NameChecksShowTheirErrorInTheOverlay) {
    build();
    // Names are trimmed before they are measured: the first case becomes empty, " a " has three
    // characters but counts as one, and the last has 31 with nothing to trim.
    struct Case {
        const wchar_t* name;
        const char* code;
    } cases[] = {{L" \t ", "empty-username"},
                 {L" a ", "username-too-short"},
                 {L"abcdefghijabcdefghijabcdefghijk", "username-too-long"}};
    for (const Case& c : cases) {
        edit("edtName")->setText(c.name);
        app::submitLogin(*ctx);
        EXPECT_EQ(ctx->lastError(), c.code);
        // The name is refused before a request starts, so the window is not left busy and no reply
        // is needed for the error to show.
        EXPECT_FALSE(ctx->busy());
        EXPECT_TRUE(ctx->isLoginOverlayShown());
        EXPECT_EQ(status(), app::errorText(c.code));
        EXPECT_EQ(statusColor(), RGB(200, 30, 30));
        // The first Return closes the overlay and is consumed; the second finds no overlay and is
        // passed on. Closing it also gives the next case a fresh start.
        EXPECT_TRUE(ctx->onKeyDown(VK_RETURN));
        EXPECT_FALSE(ctx->isLoginOverlayShown());
        EXPECT_FALSE(ctx->onKeyDown(VK_RETURN));
    }
}

TEST_F(LoginTest, JoinRequestWaitKeepsItsIdUntilTheServerAnswers) {
    build();
    app::LoginCapture capture{"Waiter", "", "", 0, 3};
    app::onLoginReply(*ctx, capture,
                      reply(202, R"({"ok":false,"error":"gate-pending","gateRequestId":"g1"})"));
    EXPECT_TRUE(ctx->waitingGate());
    EXPECT_EQ(ctx->gateRequestId(), "g1");
    EXPECT_FALSE(ctx->busy());
    EXPECT_EQ(status(), L"Requesting ...");
    EXPECT_FALSE(enabled("edtName"));
    EXPECT_FALSE(enabled("btnNames"));
    EXPECT_FALSE(enabled("aVqxaecWQd4415"));
    // The waiting state locks the inputs but not the login button, which stays usable.
    EXPECT_TRUE(enabled("btnLogin"));
    // The avatar picture must not open its list during the wait either.
    click("Image3");
    EXPECT_FALSE(ctx->avatarListShown());

    // A refusal ends the wait and unlocks the inputs, yet the request id stays.
    app::onLoginReply(*ctx, capture, reply(403, R"({"ok":false,"error":"room-locked"})"));
    EXPECT_FALSE(ctx->waitingGate());
    EXPECT_EQ(ctx->gateRequestId(), "g1");
    EXPECT_EQ(ctx->lastError(), "room-locked");
    EXPECT_TRUE(ctx->isLoginOverlayShown());
    EXPECT_TRUE(enabled("aVqxaecWQd4415"));

    // A pending reply without an id clears the old one, so "g1" cannot outlive a newer answer that
    // does not name it.
    app::onLoginReply(*ctx, capture, reply(202, R"({"ok":false,"error":"gate-pending"})"));
    EXPECT_TRUE(ctx->waitingGate());
    EXPECT_EQ(ctx->gateRequestId(), "");
}

TEST_F(LoginTest, SuccessFillsTheSessionTheSettingsAndTheSavedLogin) {
    app::g_settings.name = {L"First", L"Layla"};
    build();
    // Starting from a pending join request shows that success also clears the wait and its id.
    waitForGate("g1");
    app::LoginCapture capture{"Layla", "room-pass", "", 1, 12};
    app::onLoginReply(
        *ctx, capture,
        reply(200, R"({"ok":true,"sessionId":"s1","roomKey":"us1002","username":"Layla",)"
                   R"("role":"admin","roomId":1002,"avatar":12,"color":"#FF0000","loginMode":1,)"
                   R"("identityKind":"member","permissions":{"sendText":false}})"));
    EXPECT_TRUE(ctx->succeeded());
    EXPECT_FALSE(ctx->waitingGate());
    EXPECT_TRUE(ctx->gateRequestId().empty());
    EXPECT_EQ(session.sessionId, "s1");
    EXPECT_EQ(session.role, "admin");
    // The reply carries no password, so this one comes from the capture made when the login was
    // submitted.
    EXPECT_EQ(session.roomSecret, "room-pass");
    EXPECT_EQ(session.clientId, "client-1");
    EXPECT_EQ(session.roomDisplayName, L"Coffee Corner");
    // A COLORREF keeps red in its lowest byte, so "#FF0000" becomes 0x0000FF, which is 255.
    EXPECT_EQ(session.color, 255u);
    EXPECT_FALSE(session.permissions.sendText);
    // Permissions the reply leaves out stay granted; only the explicit false takes one away.
    EXPECT_TRUE(session.permissions.sendVoice && session.permissions.sendCamera);
    EXPECT_EQ(app::g_settings.username, L"Layla");
    EXPECT_EQ(app::g_settings.avatar, 12);
    EXPECT_EQ(app::g_settings.loginMode, 1);
    // A name already in the list is neither added again nor moved to the front, unlike in
    // saveAccount().
    EXPECT_EQ(app::g_settings.name, (std::vector<std::wstring>{L"First", L"Layla"}));
    const auto saved = app::savedLoginsForRoom("us1002");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].username, L"Layla");
    EXPECT_EQ(saved[0].roomSecret, L"room-pass");
    EXPECT_EQ(saved[0].mode, 1);
}

TEST_F(LoginTest, SuccessWithoutSessionIsAnError) {
    build();
    // An ok reply without a session id cannot open a room, so it counts as a failure with its own
    // code.
    app::onLoginReply(*ctx, {"Tester", "", "", 0, 0}, reply(200, R"({"ok":true})"));
    EXPECT_FALSE(ctx->succeeded());
    EXPECT_EQ(ctx->lastError(), "room-state-unavailable");
    // A body that is not JSON yields no error code: the earlier code is replaced by an empty one
    // and the text for that is shown.
    app::onLoginReply(*ctx, {"Tester", "", "", 0, 0}, reply(200, "not json"));
    EXPECT_EQ(ctx->lastError(), "");
    EXPECT_EQ(status(), app::errorText(""));
}

TEST_F(LoginTest, LoginCaseErrorClosesWithoutTheOverlay) {
    app::g_loginOptions.caseActive = true;
    build();
    // Starts at a value other than 0, so that the 0 checked below proves the window was closed.
    // The cancel tests do the same.
    ctx->modalResult = -1;
    app::onLoginReply(*ctx, {"Tester", "", "", 0, 0},
                      reply(409, R"({"ok":false,"error":"username-already-in-room"})"));
    EXPECT_EQ(ctx->lastError(), "username-already-in-room");
    EXPECT_FALSE(ctx->isLoginOverlayShown());
    EXPECT_EQ(ctx->modalResult, 0);
}

TEST_F(LoginTest, LoginInfoShowsALockedRoomInTheStatusLine) {
    build();
    app::onLoginInfoReply(*ctx, reply(200, R"({"ok":true,"roomLockMode":"open"})"));
    EXPECT_EQ(status(), L"Ready.");
    app::onLoginInfoReply(*ctx, reply(200, R"({"ok":true,"roomLockMode":"locked"})"));
    EXPECT_EQ(status(), app::errorText("room-locked"));
    EXPECT_EQ(statusColor(), RGB(200, 30, 30));
    // The lock is only announced in the status line; the overlay is kept for login attempts.
    EXPECT_FALSE(ctx->isLoginOverlayShown());
    app::onLoginInfoReply(*ctx, reply(404, R"({"ok":false,"error":"room-not-found"})"));
    EXPECT_EQ(status(), app::errorText("room-not-found"));
    // A default Reply stands for a request that got no answer. Even then the login button stays
    // enabled, so the user can still try.
    app::onLoginInfoReply(*ctx, net::Reply{});
    EXPECT_EQ(status(), app::errorText("network-error"));
    EXPECT_TRUE(enabled("btnLogin"));
}

TEST_F(LoginTest, SavingAndDeletingAccounts) {
    // "layla" differs from the name typed below only in case. Saving has to treat them as one
    // name, take the new spelling and move it to the front.
    app::g_settings.name = {L"x", L"layla"};
    build();
    click("chkMember");
    edit("edtName")->setText(L"Layla");
    edit("edtPass")->setText(L"secret");
    // Member mode uses only the room password, so this text must not reach the saved login's
    // nameSecret.
    edit("edtPass2")->setText(L"ignored");
    EXPECT_EQ(ctx->saveAccount(), L"Account saved");
    EXPECT_EQ(app::g_settings.name, (std::vector<std::wstring>{L"Layla", L"x"}));
    auto saved = app::savedLoginsForRoom("us1002");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].roomSecret, L"secret");
    EXPECT_TRUE(saved[0].nameSecret.empty());
    // Saving the same name again updates the entry, and the message says so.
    EXPECT_EQ(ctx->saveAccount(), L"Account edited");
    auto* accounts = ctx->findChildAs<vcl::ListView>("UA");
    // The list shows the remembered names, not just the saved logins: two rows, although only
    // Layla has a login stored for this room.
    ASSERT_EQ(accounts->itemCount(), 2);
    EXPECT_EQ(accounts->itemText(1, 0), L"x");

    // A name without a saved login deletes nothing and returns an empty message.
    edit("edtName")->setText(L"Nobody");
    EXPECT_EQ(ctx->deleteSavedAccount(), L"");
    // Deleting ignores case as well, and removes the saved login and the remembered name together
    // before the field is cleared.
    edit("edtName")->setText(L"LAYLA");
    EXPECT_EQ(ctx->deleteSavedAccount(), L"Account deleted");
    EXPECT_TRUE(app::savedLoginsForRoom("us1002").empty());
    EXPECT_EQ(app::g_settings.name, (std::vector<std::wstring>{L"x"}));
    EXPECT_TRUE(edit("edtName")->getText().empty());
}

TEST_F(LoginTest, AccountWithOnlyARoomPasswordSelectsMemberMode) {
    build();
    app::SavedLogin account;
    account.username = L"Omar";
    account.roomKey = "us1002";
    account.roomSecret = L"omar123";
    account.avatar = 60;
    // The account says registered mode but has no name password, so the window falls back to
    // member mode, 1. Its avatar of 60 lies past the last one and is limited to 44.
    account.mode = 2;
    ctx->applySavedLogin(account);
    EXPECT_EQ(ctx->mode(), 1);
    EXPECT_EQ(ctx->avatar(), 44);
    EXPECT_EQ(ctx->height, 248);
}

TEST_F(LoginTest, ArabicCaptions) {
    app::setLanguage(app::kLanguageArabic);
    build();
    EXPECT_EQ(ctx->findChild("btnLogin")->caption, L"دخول");
    EXPECT_EQ(ctx->findChild("Label1")->caption, L"زائر");
    EXPECT_EQ(ctx->findChild("lblTitle")->caption, L"Zuna - دخول");
    // TearDown() restores the settings but not the language, so the test puts English back itself.
    app::setLanguage(app::kLanguageEnglish);
}

TEST_F(LoginTest, CancelClosesEvenWhenTheCancelRequestFails) {
    ASSERT_TRUE(net::init());
    // Nothing is expected to listen on this local port, so the cancel request fails without
    // needing a service.
    ASSERT_TRUE(net::setServer("http://127.0.0.1:1"));
    build();
    waitForGate("g1");
    ctx->modalResult = -1;
    app::cancelLogin(*ctx);
    // The window does not close inside cancelLogin(); it waits for the request to end, and that
    // result arrives only once messages are pumped.
    EXPECT_EQ(ctx->modalResult, -1);
    EXPECT_TRUE(pumpUntil([&] { return ctx->modalResult == 0; }));
    net::shutdown();
}

// Against the local chat service that tests/program/login.sh starts and
// names in ZUNA_TEST_HTTP_URL.
class LoginService : public LoginTest {
protected:
    void SetUp() override {
        const char* url = std::getenv("ZUNA_TEST_HTTP_URL");
        // The skip leaves SetUp() at once, but TearDown() still runs; `started` then keeps it from
        // shutting down a network client that was never started.
        if (!url || !*url) GTEST_SKIP() << "the local chat service is not running (tests/program/login.sh)";
        LoginTest::SetUp();
        // Set before the asserts below, so the client is also shut down when one of them fails.
        started = true;
        ASSERT_TRUE(net::init());
        ASSERT_TRUE(net::setServer(url));
        ASSERT_TRUE(call("/__test/reset", "{}").status == 200);
    }
    void TearDown() override {
        LoginTest::TearDown();
        if (started) net::shutdown();
    }

    bool started = false;

    // Turns the asynchronous client into a blocking call by pumping messages until the handler has
    // run. An empty body selects GET, so a POST without content has to pass "{}".
    net::Reply call(const std::string& path, const std::string& body) {
        net::Reply got;
        bool done = false;
        auto handler = [&](const net::Reply& r) {
            got = r;
            done = true;
        };
        if (body.empty())
            net::get(path, handler);
        else
            net::post(path, body, handler);
        EXPECT_TRUE(pumpUntil([&] { return done; })) << path;
        return got;
    }

    // The parsed bodies of the logged requests to `path`, in order.
    std::vector<app::JsonValue> bodiesOf(const std::string& path) {
        std::vector<app::JsonValue> bodies;
        const net::Reply log = call("/__test/log", "");
        for (const app::JsonValue& entry : log.json.items) {
            if (entry.getString("path") != path) continue;
            app::JsonValue body;
            // The log stores each body as text inside its own JSON, hence the second parse. Its
            // result is not checked, so an unreadable body still takes its place in the count.
            app::parseJson(entry.getString("body"), body);
            bodies.push_back(body);
        }
        return bodies;
    }
};

TEST_F(LoginService, JoinRequestResubmitsWithItsIdAndCancels) {
    ASSERT_EQ(call("/__test/gate", R"({"roomKey":"us1002","pending":10})").status, 200);
    build();
    edit("edtName")->setText(L"SvcWaiter");
    app::submitLogin(*ctx);
    EXPECT_TRUE(ctx->busy());
    // Waits for both conditions, because the window is busy from the submit until the first reply
    // has brought the id.
    ASSERT_TRUE(pumpUntil([&] { return ctx->waitingGate() && !ctx->busy(); }));
    const std::string id = ctx->gateRequestId();
    ASSERT_FALSE(id.empty());
    // The test submits once; the further requests come from the window itself while messages are
    // pumped. Three bodies mean the first login and two repeats.
    ASSERT_TRUE(pumpUntil([&] { return bodiesOf("/api/v1/room/login").size() >= 3; }));
    EXPECT_TRUE(ctx->waitingGate());
    EXPECT_EQ(ctx->gateRequestId(), id);

    ctx->modalResult = -1;
    app::cancelLogin(*ctx);
    ASSERT_TRUE(pumpUntil([&] { return ctx->modalResult == 0; }));

    // Read again after the cancel, so that repeats sent in the meantime are checked too.
    const std::vector<app::JsonValue> logins = bodiesOf("/api/v1/room/login");
    ASSERT_GE(logins.size(), 3u);
    // The first login cannot know an id yet. Each later one must carry the same id, as the last
    // key of its body.
    EXPECT_EQ(logins[0].find("gateRequestId"), nullptr);
    for (std::size_t i = 1; i < logins.size(); ++i) {
        EXPECT_EQ(logins[i].getString("gateRequestId"), id) << i;
        EXPECT_EQ(logins[i].keys.back(), "gateRequestId") << i;
    }
    const std::vector<app::JsonValue> cancels = bodiesOf("/api/v1/room/gate/cancel");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].keys, (std::vector<std::string>{"gateRequestId", "roomKey", "clientId"}));
    EXPECT_EQ(cancels[0].getString("gateRequestId"), id);
    EXPECT_EQ(cancels[0].getString("roomKey"), "us1002");
    EXPECT_EQ(cancels[0].getString("clientId"), "client-1");
}

TEST_F(LoginService, LockedRoomShowsInTheStatusLineAndTheLoginIsRefused) {
    // Must come before build(), since the window is created for this room.
    room.rkey = "gb1009";
    build();
    ASSERT_TRUE(call("/api/v1/room/login-info?roomKey=gb1009", "").ok());
    app::onLoginInfoReply(*ctx, call("/api/v1/room/login-info?roomKey=gb1009", ""));
    EXPECT_EQ(status(), app::errorText("room-locked"));
    edit("edtName")->setText(L"LockedOut");
    // The lock shown in the status line does not stop an attempt: the login is still sent, and its
    // reply brings the refusal.
    app::submitLogin(*ctx);
    ASSERT_TRUE(pumpUntil([&] { return !ctx->busy(); }));
    EXPECT_EQ(ctx->lastError(), "room-locked");
    EXPECT_FALSE(ctx->succeeded());
}

}  // namespace
