// The moderator's dialogs against the local chat service through the
// program's own REST client: Sami, a master, mutes a guest from the user
// list's menu and the guest's room window takes the mute.
// tests/program/moderation_live.sh starts the services and runs these.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/endpoints.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "forms/controls/combo.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "room/room_window.h"
#include "tests/win/live_client.h"
#include "tests/win/modal_driver.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::ModalDriver;

constexpr char kRoomKey[] = "us1002";
constexpr std::uint64_t kHourMs = 3600000;
constexpr std::uint64_t kSlackMs = 60000;

class LiveModeration : public ::testing::Test {
protected:
    void SetUp() override {
        url = wintest::env("ZUNA_TEST_ROOM_URL");
        if (url.empty()) GTEST_SKIP() << "the local chat service is not running (tests/program/moderation_live.sh)";
        ASSERT_TRUE(wintest::startLiveClient(url, app::kLanguageEnglish));
        sami = openRoom(app::buildLoginBody(kRoomKey, "Sami", 1, 3, "sami-device", "sami123", "", "SA"));
        guest = openRoom(app::buildLoginBody(kRoomKey, "Hala", 0, 4, "hala-device", "", "", "SA"));
    }
    void TearDown() override {
        for (auto* room : {&sami, &guest}) {
            if (*room) (*room)->closeSession();
            room->reset();
        }
        net::shutdown();
        app::g_settings = saved_;
    }
    static std::unique_ptr<app::RoomWindow> openRoom(const std::string& loginBody) {
        app::Session session = wintest::loginThroughClient(loginBody);
        EXPECT_FALSE(session.sessionId.empty()) << loginBody;
        auto room = std::make_unique<app::RoomWindow>();
        room->setSession(session);
        room->aliveToken() = net::makeAliveToken();
        EXPECT_TRUE(room->build());
        return room;
    }
    // Polls the room as its timer would until `done` holds.
    static bool pollUntil(app::RoomWindow& room, const std::function<bool()>& done) {
        for (int i = 0; i < 30 && !done(); ++i) {
            room.pollState();
            wintest::pumpFor(300);
        }
        return done();
    }

    std::string url;
    std::unique_ptr<app::RoomWindow> sami;
    std::unique_ptr<app::RoomWindow> guest;

private:
    app::Settings saved_ = app::g_settings;
};

TEST_F(LiveModeration, SamiMutesAGuestFromTheUserMenuAndTheGuestSeesIt) {
    ASSERT_TRUE(sami && guest);
    const std::string guestId = guest->session().sessionId;
    ASSERT_TRUE(pollUntil(*sami, [&] { return sami->findUser(guestId) != nullptr; }));
    ASSERT_TRUE(pollUntil(*guest, [&] { return !guest->users().empty(); }));
    ASSERT_TRUE(guest->session().permissions.sendText);

    sami->setSelectedUserId(guestId);
    sami->controls().ULMenu->onPopup();
    vcl::MenuItem* mute = sami->findMenuItem(sami->controls().ULMenu, "Silent1");
    ASSERT_TRUE(mute && mute->visible && mute->onClick);
    {
        ModalDriver driver("TFRMMUTEUSER", [](vcl::Form& dialog) {
            dialog.findChildAs<vcl::Combo>("cmbTime")->setItemIndex(1);  // 1 hour
            dialog.findChild("btnBan")->click();
        });
        mute->onClick(mute);
        ASSERT_TRUE(wintest::pumpUntil(
            [&] { return !wintest::seen(url, "POST", app::kRoomUserActionPath).empty(); }, 15000));
    }

    ASSERT_TRUE(pollUntil(*guest, [&] { return guest->ownMute().muted; }));
    const std::uint64_t left = guest->ownMute().endTick - guest->services().tickCount();
    EXPECT_FALSE(guest->ownMute().forever);
    EXPECT_GT(left, kHourMs - kSlackMs);
    EXPECT_LE(left, kHourMs);
    EXPECT_EQ(guest->ownMute().flags & app::kMutePrivate, static_cast<std::uint32_t>(app::kMutePrivate));
    ASSERT_TRUE(pollUntil(*guest, [&] { return !guest->session().permissions.sendText; }));
    EXPECT_FALSE(guest->session().permissions.sendVoice);
    bool noticed = false;
    for (const app::ChatMsg& line : guest->publicLines())
        noticed = noticed || line.text.find(L"Muted by Sami") != std::wstring::npos;
    EXPECT_TRUE(noticed);
}

}  // namespace
