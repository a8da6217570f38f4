// The room session against the local chat service through the program's own
// REST client: a fixture that logs a room in, polls it every 900 ms as the
// room window's timer does and records what the session asks of the window.
// tests/program scripts start the service and a second one (another origin)
// and name them in ZUNA_TEST_ROOM_URL and ZUNA_TEST_OTHER_URL; without them
// the tests are skipped.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/lang/translate.h"
#include "lobby/login_logic.h"
#include "room/open_room_records.h"
#include "room/room_session.h"
#include "tests/win/live_client.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace livetest {

using wintest::control;
using wintest::serviceLog;

constexpr char kRoomKey[] = "us1002";
constexpr DWORD kPollMs = 900;
constexpr DWORD kWatchdogMs = 20000;

class LiveRoom : public ::testing::Test {
protected:
    // The session on the program's services; its hooks record into the
    // fixture.
    class Session : public app::RoomSession {
    public:
        explicit Session(LiveRoom& test) : app::RoomSession(app::programRoomServices()), test_(test) {}
        void emitSound(const std::string& name) override { test_.sounds.push_back(name); }
        void alertUser(const std::wstring& text, const std::wstring&) override {
            test_.boxes.push_back(text);
        }
        void leaveRoom() override { ++test_.leaves; }
        void showStrip(bool shown, int attempt, bool) override {
            if (shown) test_.attempts.push_back(attempt);
        }
        void unsentLines(const std::vector<app::OutboxLine>& lines) override {
            test_.unsent.insert(test_.unsent.end(), lines.begin(), lines.end());
            if (test_.onUnsent) test_.onUnsent(lines);
        }
        void conversationOpened(app::Conversation& c) override { test_.opened.push_back(c.id); }
        void markUnread(app::Conversation* c) override { test_.unread.push_back(c); }
        void refreshUserList() override { ++test_.snapshots; }

    private:
        LiveRoom& test_;
    };

    void SetUp() override {
        url = wintest::env("ZUNA_TEST_ROOM_URL");
        otherUrl = wintest::env("ZUNA_TEST_OTHER_URL");
        if (url.empty() || otherUrl.empty())
            GTEST_SKIP() << "the local chat service is not running (tests/program/room_session.sh)";
        ASSERT_TRUE(wintest::startLiveClient(url, app::kLanguageEnglish));
        control(otherUrl, "POST", "/__test/reset");
        room = std::make_unique<Session>(*this);
    }
    void TearDown() override {
        if (room) room->closeSession();
        room.reset();
        net::shutdown();
        app::g_settings = saved_;
    }

    // The login body of a guest (mode 0) or member (mode 1) of the test room.
    std::string loginBody(const std::string& name, int mode = 0, const std::string& password = {}) {
        return app::buildLoginBody(kRoomKey, name, mode, 3, app::g_settings, password, "");
    }

    // Logs the room in through the REST client and applies its first state.
    void enter(const std::string& name, int mode = 0, const std::string& password = {}) {
        app::Session s = wintest::loginThroughClient(loginBody(name, mode, password));
        ASSERT_FALSE(s.sessionId.empty());
        s.roomSecret = password;
        s.loginMode = mode;
        s.roomDisplayName = L"Coffee Corner";
        room->setSession(s);
        room->openSession();
        room->markShown();
        own = s.sessionId;
        room->pollState();
        ASSERT_TRUE(runUntil([&] { return room->cursorKnown(); }));
    }

    // Another user of the room, logged in by the test itself: its session id.
    std::string other(const std::string& name, int mode = 0, const std::string& password = {}) {
        app::JsonValue reply;
        EXPECT_TRUE(app::parseJson(control(url, "POST", app::kRoomLoginPath, loginBody(name, mode, password)),
                                   reply));
        const std::string id = reply.getString("sessionId");
        EXPECT_FALSE(id.empty()) << name;
        return id;
    }

    void inject(const std::string& eventJson) {
        EXPECT_EQ(control(url, "POST", "/__test/event",
                          std::string(R"({"roomKey":")") + kRoomKey + R"(","event":)" + eventJson + "}"),
                  R"({"ok":true})");
    }

    // Runs the message loop and polls every 900 ms, as the room window's
    // timer does, until `done` holds or the watchdog fires.
    template <typename Done>
    bool runUntil(Done done, DWORD limitMs = kWatchdogMs) {
        DWORD lastPoll = GetTickCount();
        return wintest::pumpUntil(
            [&] {
                if (done()) return true;
                if (GetTickCount() - lastPoll >= kPollMs) {
                    lastPoll = GetTickCount();
                    room->pollState();
                }
                return false;
            },
            limitMs);
    }

    // The first public line with that text, or null.
    const app::ChatMsg* line(const std::wstring& text) const {
        for (const app::ChatMsg& l : room->publicLines())
            if (l.text == text) return &l;
        return nullptr;
    }
    bool waitForLine(const std::wstring& text) {
        return runUntil([&] { return line(text) != nullptr; });
    }

    // The service's log entries of a method and a path prefix.
    std::vector<app::JsonValue> requests(const std::string& base, const std::string& method,
                                         const std::string& prefix) {
        std::vector<app::JsonValue> out;
        for (const app::JsonValue& e : serviceLog(base))
            if (e.getString("method") == method && e.getString("path").rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }

    std::string url;
    std::string otherUrl;
    std::string own;
    std::unique_ptr<app::RoomSession> room;
    std::vector<std::string> sounds;
    std::vector<std::wstring> boxes;
    std::vector<int> attempts;
    std::vector<app::OutboxLine> unsent;
    std::vector<std::string> opened;
    std::vector<app::Conversation*> unread;
    int leaves = 0;
    int snapshots = 0;
    // Where the unsent lines go besides `unsent`, when set.
    std::function<void(const std::vector<app::OutboxLine>&)> onUnsent;

private:
    app::Settings saved_ = app::g_settings;
};

}  // namespace livetest
