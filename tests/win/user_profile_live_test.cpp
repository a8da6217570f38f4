// The user-profile window against the local chat service through the
// program's own REST client: Nour's profile photo and album picture live at
// another origin, and the raw downloads of them carry no session id.
// tests/program/user_profile_live.sh starts the two services and runs these.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/json.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/net_policy.h"
#include "core/settings.h"
#include "lobby/login_logic.h"
#include "profile/user_profile_view.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "tests/win/live_client.h"
#include "tests/win/modal_driver.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::control;

constexpr char kRoomKey[] = "us1002";
constexpr char kPassword[] = "nour123";
constexpr char kPortraitPath[] = "/elsewhere/portrait.png";
constexpr char kMediaPath[] = "/elsewhere/album-1.jpg";
constexpr char kAccepted[] = R"({"ok":true})";

class LiveProfile : public ::testing::Test {
protected:
    void SetUp() override {
        url = wintest::env("ZUNA_TEST_ROOM_URL");
        otherUrl = wintest::env("ZUNA_TEST_OTHER_URL");
        if (url.empty() || otherUrl.empty())
            GTEST_SKIP() << "the local chat service is not running (tests/program/user_profile_live.sh)";
        ASSERT_TRUE(wintest::startLiveClient(url, app::kLanguageEnglish));
        control(otherUrl, "POST", "/__test/reset");
        session = wintest::loginThroughClient(
            app::buildLoginBody(kRoomKey, "Nour", 2, 3, app::g_settings, "", kPassword));
        ASSERT_FALSE(session.sessionId.empty());
        room = std::make_unique<app::RoomWindow>();
        room->setSession(session);
        room->openSession();
        ASSERT_TRUE(room->build());
    }
    void TearDown() override {
        if (room) room->closeSession();
        room.reset();
        net::shutdown();
        app::g_settings = saved_;
    }

    std::string url;
    std::string otherUrl;
    app::Session session;
    std::unique_ptr<app::RoomWindow> room;

private:
    app::Settings saved_ = app::g_settings;
};

TEST_F(LiveProfile, RawDownloadsOfAnotherOriginCarryNoSessionId) {
    const std::string seed = R"({"people":{"Nour":{"album":[{"caption":"Elsewhere","base64":"/9j/4A==","mediaUrl":)" +
                             app::quoteJson(otherUrl + kMediaPath) + "}]}}}";
    ASSERT_EQ(control(url, "POST", "/__test/seed", seed), kAccepted);
    ASSERT_EQ(control(url, "POST", "/__test/user",
                      R"({"id":)" + app::quoteJson(session.sessionId) + R"(,"photo":)" +
                          app::quoteJson(otherUrl + kPortraitPath) + "}"),
              kAccepted);

    app::UserRecord own;
    own.id = session.sessionId;
    own.username = "Nour";
    own.displayName = L"Nour";
    own.identityKind = "registered";
    app::UserProfileView view(*room, own, 1, nullptr);
    ASSERT_TRUE(view.build());
    wintest::ModalDriver driver("TFRMUSERPROFILE", [&](vcl::Form& form) {
        EXPECT_TRUE(wintest::pumpUntil([&] {
            return wintest::seen(otherUrl, "GET", kPortraitPath).size() == 1 &&
                   wintest::seen(otherUrl, "GET", kMediaPath).size() == 1 && view.picturesInFlight() == 0;
        }, 20000)) << "the pictures were not asked for";
        form.endModal(0);
    });
    view.run();

    for (const char* path : {kPortraitPath, kMediaPath}) {
        for (const app::JsonValue& entry : wintest::seen(otherUrl, "GET", path)) {
            EXPECT_FALSE(wintest::hasHeader(entry, net::kSessionHeaderName)) << path;
            EXPECT_EQ(entry.getString("path").find("sessionId"), std::string::npos) << path;
            EXPECT_EQ(entry.getString("body"), "") << path;
        }
    }
    EXPECT_EQ(view.album().size(), 1u);
    EXPECT_TRUE(view.album()[0].done);
}

}  // namespace
