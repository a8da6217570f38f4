// The room settings page's load, presets and phone themes.
#include <gtest/gtest.h>

#include <string>

#include "admin/manage_settings.h"
#include "core/json.h"
#include "tests/unit/json_test_util.h"

namespace {

using jsontest::parsed;

TEST(RoomSettings, LoadsThePageValues) {
    // Inside the raw string "\n" and "\r" stay JSON escapes, so the parser, not the C++ compiler,
    // turns them into control characters.
    const app::SettingsValues v = app::readRoomSettings(parsed(R"({
        "title":"Hall","welcome":"First\nSecond\r","whoCanTalk":"admins","whoCanStartCamera":"registered",
        "roomLockMode":"gate","memberDuration":42,"designTheme":"3","mobileTheme":"18",
        "desktopThemeFlat":true,"desktopTextStyle":"classic",
        "desktopTheme":["#112233","#445566","#778899","#AABBCC","#DDEEFF"]})"));
    EXPECT_EQ(v.title, L"Hall");
    // A lone line feed becomes a Windows line break, and the carriage return at the end is
    // dropped.
    EXPECT_EQ(v.welcome, L"First\r\nSecond");
    EXPECT_EQ(v.whoCanTalk.index, 2);
    EXPECT_EQ(v.whoCanStartCamera.index, 0) << "an unknown value shows as all";
    // A missing setting gives the same first choice as an unknown one.
    EXPECT_EQ(v.whoCanStartPrivate.index, 0);
    EXPECT_EQ(v.roomLock.index, 2);
    // The member's duration fills slot 1, and a slot without a setting reads "0".
    EXPECT_EQ(v.durations[1], L"42");
    EXPECT_EQ(v.durations[0], L"0");
    EXPECT_EQ(v.designIndex, 3);
    EXPECT_EQ(v.phoneIndex, 0) << "18 is past the phone themes";
    EXPECT_TRUE(v.flat);
    EXPECT_EQ(v.textStyleIndex, 1);
    EXPECT_EQ(app::readRoomSettings(parsed(R"({"roomLockMode":"password"})")).roomLock.index, app::kLockLocked);
}

// Five items replace the start colours; one that is no colour keeps its
// slot's start value, and anything but five items keeps them all.
TEST(RoomSettings, DesktopThemeOverTheStartColours) {
    // Each slot starts with a different value, so a colour kept in the wrong slot would show.
    const app::DesktopColors start = {0x010101, 0x020202, 0x030303, 0x040404, 0x050505};
    // Red sits in the lowest byte: "#112233" is stored as 0x332211. In the second row the word,
    // the number and the empty text keep slots 1 to 3, while slots 0 and 4 change.
    const struct {
        const char* settings;
        app::DesktopColors colors;
    } cases[] = {
        {R"({"desktopTheme":["#112233","#445566","#778899","#AABBCC","#DDEEFF"]})",
         {0x332211, 0x665544, 0x998877, 0xCCBBAA, 0xFFEEDD}},
        {R"({"desktopTheme":["#112233","red",5,"","#DDEEFF"]})", {0x332211, 0x020202, 0x030303, 0x040404, 0xFFEEDD}},
        {R"({"desktopTheme":["#112233"]})", start},
        {R"({"desktopTheme":"#112233"})", start},
        {R"({})", start},
    };
    for (const auto& c : cases) EXPECT_EQ(app::readDesktopTheme(parsed(c.settings), start), c.colors) << c.settings;
}

TEST(RoomSettings, PresetsAndPhoneThemes) {
    EXPECT_EQ(app::designPreset(0)[0], 0xFF7DFFu);
    EXPECT_EQ(app::designPreset(14)[4], 0x937DB7u);
    // An index past the presets falls back to the first one.
    EXPECT_EQ(app::designPreset(99), app::designPreset(0));
    EXPECT_EQ(app::colorText(app::phoneThemeColor(3)), "#E2A944");
    EXPECT_EQ(app::phoneThemeImage(17), 2);
    // 17 is still a phone theme, whereas 18 gets the fallback grey, and -1 below gets image 0.
    EXPECT_EQ(app::phoneThemeColor(18), 0xB0B0B0u);
    EXPECT_EQ(app::phoneThemeImage(-1), 0);
}

}  // namespace
