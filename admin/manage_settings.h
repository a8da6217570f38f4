// The room settings page's values: what a manage reply's "room" -> "settings"
// loads into the page, the design presets and phone themes, and what a save
// sends, which gives back what the page cannot show as it was loaded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct JsonValue;

constexpr int kDesktopSlots = 5;
constexpr int kDesignPresets = 15;
constexpr int kPhoneThemes = 18;
using DesktopColors = std::array<std::uint32_t, kDesktopSlots>;  // COLORREF

// The five desktop colours of a design preset (index below 15).
const DesktopColors& designPreset(int index);
// The accent colour of a phone theme (0xB0B0B0 off the table) and its image
// in the phone theme images (0 off the table).
std::uint32_t phoneThemeColor(int index);
int phoneThemeImage(int index);

// A radio group of the page whose choices stand for texts ("all",
// "members", "admins", "none"; "open", "locked", "gate"). It remembers the
// text it loaded: a value it cannot show is sent back as it was until the
// user clicks a choice of the group, the shown one included.
struct ChoiceGroup {
    std::string loaded;   // the text as the reply gave it
    int loadedIndex = 0;  // the choice shown for it
    int index = 0;        // the choice shown now
    bool picked = false;  // a choice of the group was clicked
};

// Who may talk, publish a camera or open private chats.
ChoiceGroup loadWhoCan(const std::string& value);
// The room lock: "locked" and "password" show as the members' lock.
ChoiceGroup loadRoomLock(const std::string& value);
std::string whoCanValue(const ChoiceGroup& group);
std::string roomLockValue(const ChoiceGroup& group);

constexpr int kLockLocked = 1;

// Everything the settings page shows and edits.
struct SettingsValues {
    std::wstring title;
    std::wstring welcome;  // CR LF line breaks
    ChoiceGroup whoCanTalk, whoCanStartCamera, whoCanStartPrivate, roomLock;
    std::array<std::wstring, 5> durations;  // edit texts, guest to master
    std::wstring lockReason;
    bool allowAddMaster = false;
    bool allowEditSettings = false;
    int designIndex = 0;
    int phoneIndex = 0;
    bool flat = false;
    int textStyleIndex = 0;  // 0 modern, 1 classic
};

// The page's values of a "settings" object; indices out of range read 0.
SettingsValues readRoomSettings(const JsonValue& settings);
// The desktop colours of a "settings" object over the start colours: when
// "desktopTheme" has exactly five items, each replaces its slot, and an item
// that does not read as a colour keeps the start value.
DesktopColors readDesktopTheme(const JsonValue& settings, const DesktopColors& start);

// What a save sends besides the page's values: only what changed of the
// look, and the masters' privileges only for the primary master.
struct SettingsSave {
    SettingsValues values;
    std::optional<std::uint32_t> phoneColor;     // "color" "#RRGGBB"
    std::optional<DesktopColors> desktopTheme;   // when a colour changed
    std::optional<bool> flat;                    // when it differs from the loaded
    std::optional<int> textStyleIndex;           // when it differs from the loaded
    std::optional<int> designTheme;              // when it differs from the loaded
    std::optional<int> mobileTheme;              // when it differs from the loaded
    bool primaryMaster = false;
};

// "#RRGGBB" of a COLORREF.
std::string colorText(std::uint32_t color);

// The members of the durations in a "settings" object, guest to master.
inline constexpr const char* kDurationKeys[5] = {"guestDuration", "memberDuration", "adminDuration",
                                                 "superAdminDuration", "masterDuration"};
// A duration edit's value as sent: all digits, capped at 9999; else "0".
std::string durationValue(const std::wstring& text);

}  // namespace app
