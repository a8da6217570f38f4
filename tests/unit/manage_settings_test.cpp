// The room settings page's load and save body.
#include <gtest/gtest.h>

#include <string>

#include "admin/manage_settings.h"
#include "core/json.h"
#include "tests/unit/json_test_util.h"

namespace {

using jsontest::parsed;

// The "settings" object of a save body.
app::JsonValue sentSettings(const std::string& body) {
    const app::JsonValue sent = parsed(body);
    const app::JsonValue* settings = sent.find("settings");
    return settings ? *settings : app::JsonValue();
}

app::SettingsSave loaded(const std::string& settings) {
    app::SettingsSave save;
    save.values = app::readRoomSettings(parsed(settings));
    return save;
}

TEST(RoomSettings, LoadsThePageValues) {
    const app::SettingsValues v = app::readRoomSettings(parsed(R"({
        "title":"Hall","welcome":"First\nSecond\r","whoCanTalk":"admins","whoCanStartCamera":"registered",
        "roomLockMode":"gate","memberDuration":42,"designTheme":"3","mobileTheme":"18",
        "desktopThemeFlat":true,"desktopTextStyle":"classic",
        "desktopTheme":["#112233","#445566","#778899","#AABBCC","#DDEEFF"]})"));
    EXPECT_EQ(v.title, L"Hall");
    EXPECT_EQ(v.welcome, L"First\r\nSecond");
    EXPECT_EQ(v.whoCanTalk.index, 2);
    EXPECT_EQ(v.whoCanStartCamera.index, 0) << "an unknown value shows as all";
    EXPECT_EQ(v.whoCanStartPrivate.index, 0);
    EXPECT_EQ(v.roomLock.index, 2);
    EXPECT_EQ(v.durations[1], L"42");
    EXPECT_EQ(v.durations[0], L"0");
    EXPECT_EQ(v.designIndex, 3);
    EXPECT_EQ(v.phoneIndex, 0) << "18 is past the phone themes";
    EXPECT_TRUE(v.flat);
    EXPECT_EQ(v.textStyleIndex, 1);
    ASSERT_TRUE(v.desktopTheme);
    EXPECT_EQ((*v.desktopTheme)[0], 0x332211u);
    EXPECT_FALSE(app::readRoomSettings(parsed(R"({"desktopTheme":["#112233"]})")).desktopTheme);
    EXPECT_EQ(app::readRoomSettings(parsed(R"({"roomLockMode":"password"})")).roomLock.index, app::kLockLocked);
}

// A save keeps what the page cannot show: a who-can value or lock mode that
// the page has no choice for goes back as it came unless its group changed.
TEST(RoomSettings, ASaveSendsBackTheValuesThePageCannotShow) {
    app::SettingsSave save =
        loaded(R"({"title":"Old","whoCanTalk":"registered","roomLockMode":"password","videoQuality":"hd"})");
    save.values.title = L"New title";
    app::JsonValue sent = sentSettings(app::settingsBody("s", save));
    EXPECT_EQ(sent.getString("title"), "New title");
    EXPECT_EQ(sent.getString("whoCanTalk"), "registered");
    EXPECT_EQ(sent.getString("roomLockMode"), "password");
    EXPECT_EQ(sent.find("roomLockReason"), nullptr);
    EXPECT_EQ(sent.find("videoQuality"), nullptr) << "a key the page never shows is left to the service";
    EXPECT_EQ(sent.getString("whoCanStartCamera"), "all");

    save.values.whoCanTalk.index = 1;
    save.values.roomLock.index = 2;
    sent = sentSettings(app::settingsBody("s", save));
    EXPECT_EQ(sent.getString("whoCanTalk"), "members") << "a changed group sends its choice";
    EXPECT_EQ(sent.getString("roomLockMode"), "gate");

    save.values.roomLock.index = 0;
    save.values.whoCanTalk.index = 0;
    sent = sentSettings(app::settingsBody("s", save));
    EXPECT_EQ(sent.getString("whoCanTalk"), "registered") << "back on the loaded choice: as loaded";
    EXPECT_EQ(sent.getString("roomLockMode"), "open");
}

TEST(RoomSettings, TheBodyInTheServicesOrder) {
    app::SettingsSave save = loaded(R"({"title":"T","welcome":"a\nb","roomLockMode":"locked",
        "roomLockReason":"closed","guestDuration":5})");
    save.values.durations = {L"12a", L"0420", L"", L"9999", L"7"};
    EXPECT_EQ(app::settingsBody("s1", save),
              R"({"sessionId":"s1","settings":{"title":"T","welcome":"a\nb","whoCanTalk":"all",)"
              R"("whoCanStartCamera":"all","whoCanStartPrivate":"all","guestDuration":0,"memberDuration":420,)"
              R"("adminDuration":0,"superAdminDuration":9999,"masterDuration":7,"roomLockMode":"locked",)"
              R"("roomLockReason":"closed"}})");

    save.phoneColor = app::phoneThemeColor(3);
    save.desktopTheme = app::designPreset(1);
    save.flat = false;
    save.textStyleIndex = 0;
    save.primaryMaster = true;
    save.values.allowAddMaster = true;
    save.designTheme = 1;
    save.mobileTheme = 3;
    const std::string body = app::settingsBody("s1", save);
    const std::string start =
        R"({"sessionId":"s1","color":"#E2A944","settings":{"desktopTheme":["#F0F0F0","#E4E4E4",)";
    EXPECT_EQ(body.substr(0, start.size()), start);
    const app::JsonValue sent = sentSettings(body);
    EXPECT_FALSE(sent.getBool("desktopThemeFlat"));
    ASSERT_NE(sent.find("desktopThemeFlat"), nullptr);
    EXPECT_EQ(sent.getString("desktopTextStyle"), "modern");
    EXPECT_TRUE(sent.getBool("allowAddMaster"));
    ASSERT_NE(sent.find("allowEditSettings"), nullptr);
    EXPECT_EQ(sent.getString("designTheme"), "1");
    EXPECT_EQ(sent.getString("mobileTheme"), "3");

    save.values.title.clear();
    EXPECT_EQ(app::settingsBody("s1", save), "") << "no title, nothing sent";
}

TEST(RoomSettings, PresetsAndPhoneThemes) {
    EXPECT_EQ(app::designPreset(0)[0], 0xFF7DFFu);
    EXPECT_EQ(app::designPreset(14)[4], 0x937DB7u);
    EXPECT_EQ(app::designPreset(99), app::designPreset(0));
    EXPECT_EQ(app::colorText(app::phoneThemeColor(3)), "#E2A944");
    EXPECT_EQ(app::phoneThemeImage(17), 2);
    EXPECT_EQ(app::phoneThemeColor(18), 0xB0B0B0u);
    EXPECT_EQ(app::phoneThemeImage(-1), 0);
}

}  // namespace
