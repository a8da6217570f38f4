// The own-camera window of a room window against the local service and its
// media double: with the synthetic camera (ZUNA_CAM_TEST) it goes live and
// the service lists the camera; a view request shows "Requested by : " and
// the name in the 417 x 255 window; the accepted user is listed as watcher;
// pausing tells the service with the paused flag. Without the synthetic
// camera (Wine lists none) it says "No webcam found". Pictures of each go to
// ZUNA_TEST_CAM_PICTURES. The script tests/media/cam_publish.sh (case window)
// starts the service in a network of its own and names it in
// ZUNA_TEST_CAM_URL; without it the tests are skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/avatar_lists.h"
#include "core/endpoints.h"
#include "core/json.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/label.h"
#include "forms/lang/translate.h"
#include "lobby/login_logic.h"
#include "room/camera_windows.h"
#include "room/my_cam_window.h"
#include "room/room_window.h"
#include "tests/win/live_client.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

constexpr char kRoomKey[] = "us1002";
constexpr DWORD kLiveWaitMs = 40000;

// The parameter is the language id: it is handed to the client at the start and picks the ending
// of the picture names. TearDown also runs after a skip or a failed SetUp, so its steps must cope
// with a client that never started.
class CamLive : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        url = wintest::env("ZUNA_TEST_CAM_URL");
        pictures = wintest::env("ZUNA_TEST_CAM_PICTURES");
        if (url.empty()) GTEST_SKIP() << "no camera service (tests/media/cam_publish.sh window)";
        ASSERT_TRUE(wintest::startLiveClient(url, GetParam()));
        app::buildAvatarImageLists();
        // Clears what an earlier test left at the service, so that its log and camera states
        // belong to this test alone.
        wintest::control(url, "POST", "/__test/reset");
    }
    void TearDown() override {
        // An empty value removes the variable, so the test without a camera does not inherit the
        // synthetic one.
        _putenv_s("ZUNA_CAM_TEST", "");
        net::shutdown();
        app::setLanguage(app::kLanguageEnglish);
        app::g_settings = saved_;
    }

    std::string loginBody(const std::string& name) {
        return app::buildLoginBody(kRoomKey, name, 0, 3, app::g_settings, "", "");
    }
    // Logs in through the program's own client and opens the room window. The callback captures
    // the fixture, so a test has to end with closeRoom, which waits for it, before the fixture
    // goes away.
    app::RoomWindow* enter(const std::string& name) {
        app::Session s = wintest::loginThroughClient(loginBody(name));
        s.roomDisplayName = L"Coffee Corner";
        app::RoomWindow* room = app::openRoom(s, [this] { closed = true; });
        EXPECT_NE(room, nullptr);
        return room;
    }
    // Another user logged in by the test itself: its session id.
    std::string other(const std::string& name) {
        // The id returned here also serves as the user id: the test sends it as the requester and
        // later finds it as the watcher's userId.
        app::JsonValue reply;
        EXPECT_TRUE(app::parseJson(wintest::control(url, "POST", app::kRoomLoginPath, loginBody(name)), reply));
        return reply.getString("sessionId");
    }
    app::JsonValue videoState(const std::string& sessionId) {
        app::JsonValue reply;
        EXPECT_TRUE(app::parseJson(
            wintest::control(url, "GET", std::string(app::kRoomVideoStatePath) + net::urlEncode(sessionId)), reply));
        return reply;
    }
    // Does nothing unless a picture folder is named, so the checks run the same with or without
    // pictures.
    void picture(app::MyCamWindow& window, const std::string& what) {
        if (pictures.empty()) return;
        const std::string name =
            "mycam-" + what + (GetParam() == app::kLanguageArabic ? "-ar.png" : "-en.png");
        EXPECT_TRUE(window.form().saveSnapshot(app::utf8ToWide(pictures + "\\" + name)));
    }
    void closeRoom(app::RoomWindow* room) {
        room->close();
        // The callback given in enter sets closed; pumping until then lets the window finish
        // before TearDown shuts the network down.
        EXPECT_TRUE(wintest::pumpUntil([&] { return closed; }));
    }
    // Height without title bar and borders, so the numbers compared do not depend on the window
    // frame.
    static int clientHeight(app::MyCamWindow& window) {
        RECT r = {};
        GetClientRect(window.form().hwnd, &r);
        return r.bottom - r.top;
    }

    std::string url;
    std::string pictures;
    bool closed = false;

private:
    // Copied when the fixture is constructed, before SetUp can change the settings.
    app::Settings saved_ = app::g_settings;
};

TEST_P(CamLive, PublishesAnswersARequestListsTheWatcherAndPauses) {
    _putenv_s("ZUNA_CAM_TEST", "1");
    app::RoomWindow* room = enter("Alice");
    ASSERT_NE(room, nullptr);
    const std::string alice = room->api().ownId();
    app::openMyCamWindow(*room);
    app::MyCamWindow* window = room->cameras().myCamWindow.get();
    ASSERT_NE(window, nullptr);
    // The publisher can be null, so it is tested before its state; an empty status text shows that
    // no message covers the picture any more.
    const auto live = [&] {
        return window->publisher() && window->publisher()->state() == app::PubState::Live &&
               window->statusText().empty();
    };
    ASSERT_TRUE(wintest::pumpUntil(live, kLiveWaitMs))
        << "not live: " << app::wideToUtf8(window->statusText());
    // The service is asked separately, because the window's own state does not prove that others
    // can see the camera.
    EXPECT_TRUE(wintest::pumpUntil([&] { return videoState(alice).getBool("publishing"); }, 10000))
        << "the service does not list the camera";

    const std::string bob = other("Bob");
    app::JsonValue asked;
    // Bob has no window here, so his request goes straight to the service. The id it returns is
    // then handed to Alice's window by deliverViewRequest, so that her answer names a request the
    // service knows.
    ASSERT_TRUE(app::parseJson(wintest::control(url, "POST", "/api/v1/room/camera/request",
                                                R"({"sessionId":")" + bob + R"(","targetUserId":")" + alice + "\"}"),
                               asked));
    const app::JsonValue* request = asked.find("request");
    ASSERT_NE(request, nullptr);
    app::deliverViewRequest(*room, request->getString("requestId"), bob, L"Bob");
    ASSERT_EQ(window->pending().size(), 1u);
    // The window is taller while a request waits: 255 here against 218 once it is answered, so the
    // request area takes 37 pixels.
    EXPECT_EQ(clientHeight(*window), 255);
    auto* requester = window->form().findChildAs<vcl::Label>("lblRequester");
    ASSERT_NE(requester, nullptr);
    EXPECT_EQ(requester->caption, app::resourceString("UnitMain_rsRequestBy") + L"Bob");
    // The condition is never true, so this just runs the message loop for 600 ms and lets the
    // window paint before its picture is taken.
    wintest::pumpUntil([] { return false; }, 600);
    picture(*window, "request");

    window->answerFirst("accept");
    EXPECT_EQ(clientHeight(*window), 218);
    // Accepting does not list the watcher at once; the entry needs messages to be pumped, hence
    // the wait before front() is read.
    ASSERT_TRUE(wintest::pumpUntil([&] { return !window->watchers().empty(); }, 10000)) << "no watcher listed";
    EXPECT_EQ(window->watchers().front().userId, bob);
    EXPECT_EQ(window->watchers().front().name, L"Bob");
    wintest::pumpUntil([] { return false; }, 600);
    picture(*window, "live");

    window->togglePause();
    ASSERT_TRUE(wintest::pumpUntil([&] { return videoState(alice).getBool("paused"); }, 10000));
    bool pausedFlag = false;
    // The state above shows only the result. The log shows how it came about: a request to the
    // stop path whose body carries the flag, which tells a pause from a plain stop.
    for (const app::JsonValue& e : wintest::serviceLog(url))
        if (e.getString("path") == app::kRoomVideoStopPath && e.getString("body").find("\"paused\":true") != std::string::npos)
            pausedFlag = true;
    EXPECT_TRUE(pausedFlag) << "no stop with the paused flag in the service's log";
    closeRoom(room);
}

TEST_P(CamLive, WithoutACameraTheWindowSaysNoWebcamFound) {
    app::RoomWindow* room = enter("Alice");
    ASSERT_NE(room, nullptr);
    app::openMyCamWindow(*room);
    app::MyCamWindow* window = room->cameras().myCamWindow.get();
    ASSERT_NE(window, nullptr);
    // Read straight after opening, without pumping, so the message has to be there from the start.
    EXPECT_EQ(window->statusText(), app::resourceString("UnitMycam_rsNoCam"));
    EXPECT_EQ(window->publisher(), nullptr);
    wintest::pumpUntil([] { return false; }, 600);
    // Checked again after 600 ms of messages, to catch a publisher that would start late.
    EXPECT_EQ(window->publisher(), nullptr);
    picture(*window, "nocam");
    closeRoom(room);
}

// Two languages for two tests make four runs, each with a fixture of its own.
INSTANTIATE_TEST_SUITE_P(Languages, CamLive, ::testing::Values(app::kLanguageEnglish, app::kLanguageArabic));

}  // namespace
