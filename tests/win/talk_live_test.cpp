// The talk button of a room window whose voice connection joined the local
// service's media double, with no sound server: the room says that no
// microphone was found, in English and Arabic, and is pictured. The script
// tests/media/voice_talk.sh (case no-microphone) starts the service inside a
// network of its own and names it in ZUNA_TEST_VOICE_URL, and a folder for
// the pictures in ZUNA_TEST_VOICE_PICTURES; without them the test is skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/glossy_btn.h"
#include "forms/lang/translate.h"
#include "lobby/login_logic.h"
#include "room/room_window.h"
#include "room/talk.h"
#include "tests/win/live_client.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

constexpr char kRoomKey[] = "us1002";
constexpr DWORD kJoinWaitMs = 30000;

class TalkLive : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        url = wintest::env("ZUNA_TEST_VOICE_URL");
        pictures = wintest::env("ZUNA_TEST_VOICE_PICTURES");
        if (url.empty()) GTEST_SKIP() << "no voice service (tests/media/voice_talk.sh no-microphone)";
        ASSERT_TRUE(wintest::startLiveClient(url, GetParam()));
    }
    void TearDown() override {
        net::shutdown();
        app::setLanguage(app::kLanguageEnglish);
        app::g_settings = saved_;
    }

    // The session of a guest logged in through the program's REST client.
    app::Session login(const std::string& name) {
        app::Session s =
            wintest::loginThroughClient(app::buildLoginBody(kRoomKey, name, 0, 3, app::g_settings, "", ""));
        s.roomDisplayName = L"Coffee Corner";
        return s;
    }

    std::string url;
    std::string pictures;

private:
    app::Settings saved_ = app::g_settings;
};

TEST_P(TalkLive, TheTalkButtonWithoutASoundServerSaysNoMicrophone) {
    bool closed = false;
    app::RoomWindow* room = app::openRoom(login("Guest1"), [&] { closed = true; });
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(wintest::pumpUntil(
        [&] { return room->talk && room->talk->connState() == app::VoiceConnState::Joined; }, kJoinWaitMs))
        << "the voice connection never joined";
    ASSERT_NE(room->btnTalk, nullptr);
    room->btnTalk->onClick(room->btnTalk);
    const std::wstring expected = app::errorText("no-microphone");
    const auto said = [&] { return !room->publicLines.empty() && room->publicLines.back().text == expected; };
    EXPECT_TRUE(wintest::pumpUntil(said))
        << (room->publicLines.empty() ? "no line" : app::wideToUtf8(room->publicLines.back().text));
    EXPECT_FALSE(room->talk->isTalking());
    EXPECT_EQ(room->btnTalk->caption, app::resourceString("UnitMain_rsTalk"));
    if (!pictures.empty()) {
        const std::string name =
            GetParam() == app::kLanguageArabic ? "no-microphone-ar.png" : "no-microphone-en.png";
        EXPECT_TRUE(room->saveSnapshot(app::utf8ToWide(pictures + "\\" + name)));
    }
    room->close();
    EXPECT_TRUE(wintest::pumpUntil([&] { return closed; }));
}

INSTANTIATE_TEST_SUITE_P(Languages, TalkLive, ::testing::Values(app::kLanguageEnglish, app::kLanguageArabic));

}  // namespace
