// The talk button of a room window whose voice connection joined the local
// service's media double, with no sound server: the room says that no
// microphone was found, in English and Arabic, and is pictured; with a
// stand-in microphone it goes live (the button says "Stop" and is pressed,
// the level bar shows) and shows who may talk when the service says that the
// microphone is closed. The script
// tests/media/voice_talk.sh (case no-microphone) starts the service inside a
// network of its own and names it in ZUNA_TEST_VOICE_URL, and a folder for
// the pictures in ZUNA_TEST_VOICE_PICTURES; without them the test is skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/progress_marquee.h"
#include "forms/lang/translate.h"
#include "lobby/login_logic.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "room/talk.h"
#include "room/talk_services.h"
#include "tests/win/live_client.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

constexpr char kRoomKey[] = "us1002";
constexpr DWORD kJoinWaitMs = 30000;
constexpr char kRequestPath[] = "/api/v1/room/voice/request";
constexpr int kSteadyLevel = 57;  // shown as 12 of the level bar's 20

// A microphone that opens at once, sends nothing and hears a steady level.
struct SteadyMicrophone : app::VoiceInput {
    bool start(voice::PacketHandler, int) override { return true; }
    void stop() override {}
    void setGainPercent(int) override {}
    int level() const override { return kSteadyLevel; }
    std::string lastError() const override { return {}; }
};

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

    // The room window of a guest whose voice connection joined, with the
    // stand-in microphone; null (and the test failed) otherwise.
    app::RoomWindow* joinedRoom() {
        app::RoomWindow* room = app::openRoom(login("Guest1"), [this] { closed = true; });
        EXPECT_NE(room, nullptr);
        if (!room) return nullptr;
        app::OpenRoomRecords(*room).services().talk.makeInput = [] {
            return std::make_shared<SteadyMicrophone>();
        };
        const bool joined = wintest::pumpUntil(
            [&] { return room->talk() && room->talk()->connState() == app::VoiceConnState::Joined; }, kJoinWaitMs);
        EXPECT_TRUE(joined) << "the voice connection never joined";
        EXPECT_NE(room->controls().btnTalk, nullptr);
        if (joined && room->controls().btnTalk) return room;
        closeRoom(room);
        return nullptr;
    }
    void closeRoom(app::RoomWindow* room) {
        room->close();
        EXPECT_TRUE(wintest::pumpUntil([&] { return closed; }));
    }

    std::string url;
    std::string pictures;
    bool closed = false;

private:
    app::Settings saved_ = app::g_settings;
};

TEST_P(TalkLive, TheTalkButtonWithoutASoundServerSaysNoMicrophone) {
    app::RoomWindow* room = app::openRoom(login("Guest1"), [this] { closed = true; });
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(wintest::pumpUntil(
        [&] { return room->talk() && room->talk()->connState() == app::VoiceConnState::Joined; }, kJoinWaitMs))
        << "the voice connection never joined";
    ASSERT_NE(room->controls().btnTalk, nullptr);
    room->controls().btnTalk->onClick(room->controls().btnTalk);
    const std::wstring expected = app::errorText("no-microphone");
    const auto said = [&] { return !room->publicLines().empty() && room->publicLines().back().text == expected; };
    EXPECT_TRUE(wintest::pumpUntil(said))
        << (room->publicLines().empty() ? "no line" : app::wideToUtf8(room->publicLines().back().text));
    EXPECT_FALSE(room->talk()->isTalking());
    EXPECT_EQ(room->controls().btnTalk->caption, app::resourceString("UnitMain_rsTalk"));
    if (!pictures.empty()) {
        const std::string name =
            GetParam() == app::kLanguageArabic ? "no-microphone-ar.png" : "no-microphone-en.png";
        EXPECT_TRUE(room->saveSnapshot(app::utf8ToWide(pictures + "\\" + name)));
    }
    closeRoom(room);
}

TEST_P(TalkLive, WhileLiveTheButtonSaysStopAndTheLevelBarShows) {
    app::RoomWindow* room = joinedRoom();
    if (!room) return;
    vcl::ProgressMarquee* level = room->controls().vstprbrVoice;
    ASSERT_NE(level, nullptr);
    room->controls().btnTalk->onClick(room->controls().btnTalk);
    EXPECT_TRUE(wintest::pumpUntil([&] { return room->talk()->talkState() == app::TalkState::Live; }, kJoinWaitMs))
        << "never live: talk state " << static_cast<int>(room->talk()->talkState());
    EXPECT_EQ(room->controls().btnTalk->caption, app::resourceString("UnitMain_rsStop"));
    EXPECT_TRUE(room->controls().btnTalk->down);
    EXPECT_TRUE(level->visible);
    EXPECT_EQ(level->max, 20);
    EXPECT_EQ(level->position, (kSteadyLevel + 4) / 5);
    room->controls().btnTalk->onClick(room->controls().btnTalk);
    EXPECT_FALSE(room->talk()->isTalking());
    EXPECT_EQ(room->controls().btnTalk->caption, app::resourceString("UnitMain_rsTalk"));
    EXPECT_FALSE(room->controls().btnTalk->down);
    EXPECT_FALSE(level->visible);
    closeRoom(room);
}

// The floor request answered "microphone-closed" (the room's microphone
// closed after the last snapshot): the room's explanation of who may talk.
TEST_P(TalkLive, AClosedMicrophoneShowsWhoMayTalk) {
    wintest::control(url, "POST", "/__test/room",
                     std::string(R"({"roomKey":")") + kRoomKey + R"(","settings":{"whoCanTalk":"members"}})");
    app::RoomWindow* room = joinedRoom();
    if (!room) return;
    ASSERT_TRUE(room->voiceOpen());
    int requests = 0;
    app::OpenRoomRecords(*room).services().post = [&requests, room,
                                                   post = app::OpenRoomRecords(*room).services().post](
                                                      const std::string& path, const std::string& body,
                                                      net::ReplyHandler handler, net::AliveToken alive) {
        if (path != kRequestPath) {
            post(path, body, std::move(handler), std::move(alive));
            return;
        }
        ++requests;
        room->services().postToUi([handler] {
            handler(app::makeTestReply(403, R"({"ok":false,"error":"microphone-closed"})"));
        });
    };
    room->controls().btnTalk->onClick(room->controls().btnTalk);
    const std::wstring expected = app::resourceString("UnitMain_rsM4M");
    EXPECT_TRUE(wintest::pumpUntil(
        [&] { return !room->publicLines().empty() && room->publicLines().back().text == expected; }))
        << (room->publicLines().empty() ? "no line" : app::wideToUtf8(room->publicLines().back().text));
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(room->talk()->isTalking());
    EXPECT_EQ(room->controls().btnTalk->caption, app::resourceString("UnitMain_rsTalk"));
    closeRoom(room);
}

INSTANTIATE_TEST_SUITE_P(Languages, TalkLive, ::testing::Values(app::kLanguageEnglish, app::kLanguageArabic));

}  // namespace
