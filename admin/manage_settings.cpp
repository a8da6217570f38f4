/*
 * Converts room settings between the texts of the settings JSON and the values a page can show:
 * choice indices, theme indices, colours and duration texts. Loading goes through readRoomSettings
 * and readDesktopTheme, which replace unusable values with defaults. For saving, whoCanValue,
 * roomLockValue, durationValue and colorText turn page values back into text. A ChoiceGroup links
 * the two directions by carrying the loaded text along with the shown index. The tables are
 * constant and no other state is kept.
 */
#include "admin/manage_settings.h"

#include <cstdio>

#include "core/json.h"
#include "core/text.h"

namespace app {
namespace {

// The position of a text is its choice index in the radio group, so the order here must match the
// order of the choices. In the lock table below, "locked" must also stay at kLockLocked.
constexpr const char* kWhoCanValues[] = {"all", "members", "admins", "none"};
constexpr const char* kLockValues[] = {"open", "locked", "gate"};
constexpr int kMaxDuration = 9999;
// Its three bytes are equal, so it needs no rgb() to be a valid COLORREF.
constexpr std::uint32_t kNoPhoneTheme = 0xB0B0B0;

// Swaps the red and blue bytes of an HTML-style number, as a COLORREF keeps red lowest: 0xFF1A5F
// becomes 0x5F1AFF.
constexpr std::uint32_t rgb(std::uint32_t hex) {
    return ((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16);
}

// The row number is the index stored as "designTheme", so moving a row would change the look of
// rooms already saved with it.
constexpr DesktopColors kPresets[kDesignPresets] = {
    {rgb(0xFF7DFF), rgb(0xFFA6F1), rgb(0xFF1A5F), rgb(0x800039), rgb(0xFFAEFF)},
    {rgb(0xF0F0F0), rgb(0xE4E4E4), rgb(0x515151), rgb(0x3C3C3C), rgb(0xD3D3D3)},
    {rgb(0x9A9A9A), rgb(0xFF9D3C), rgb(0x7D3F00), rgb(0x800000), rgb(0x969696)},
    {rgb(0xFFC1C1), rgb(0xFFBFBF), rgb(0xB30000), rgb(0x800000), rgb(0xFF8080)},
    {rgb(0xD6ADAD), rgb(0xCB9696), rgb(0x552B00), rgb(0x400000), rgb(0xE4C9C9)},
    {rgb(0xE9EAC8), rgb(0xEAE89D), rgb(0x9D8C4A), rgb(0x434127), rgb(0xE4DD87)},
    {rgb(0xE2E2E2), rgb(0xE2E2E2), rgb(0x0080C0), rgb(0x004080), rgb(0xC0C0C0)},
    {rgb(0x61AFAF), rgb(0xABD6D6), rgb(0x004040), rgb(0x000000), rgb(0x408080)},
    {rgb(0x9F9FD0), rgb(0xCBCBE4), rgb(0x3C3C77), rgb(0x181830), rgb(0x8080C0)},
    {rgb(0x0F87FF), rgb(0x71B8FF), rgb(0x003264), rgb(0x0000A0), rgb(0x9FCFFF)},
    {rgb(0xD5AAFF), rgb(0xDCB9FF), rgb(0x6B00D7), rgb(0x8000FF), rgb(0xDCB9FF)},
    {rgb(0x9A9A4E), rgb(0xDCDCBA), rgb(0x58582C), rgb(0x000000), rgb(0x8C8C46)},
    {rgb(0x9696CB), rgb(0xCCCCE6), rgb(0x5454A9), rgb(0x3E3E7B), rgb(0xBDC0DD)},
    {rgb(0xD18252), rgb(0xF1D28B), rgb(0x804040), rgb(0x6D3636), rgb(0xEDA747)},
    {rgb(0xBB687E), rgb(0xD2AABD), rgb(0x823E6F), rgb(0x000000), rgb(0xB77D93)},
};

struct PhoneTheme {
    std::uint32_t color;
    int image;
};

// The row number is the index stored as "mobileTheme". The image number is separate and does not
// follow it: row 2 uses image 7.
constexpr PhoneTheme kPhoneThemeTable[kPhoneThemes] = {
    {rgb(0xB0B0B0), 0},  {rgb(0x8B8A8A), 1},  {rgb(0xE05F5F), 7},  {rgb(0xE2A944), 4},  {rgb(0xDEBF54), 3},
    {rgb(0xC1B655), 17}, {rgb(0xBBC645), 5},  {rgb(0xA6C645), 6},  {rgb(0x93C84E), 8},  {rgb(0x74D192), 9},
    {rgb(0x4BAA89), 10}, {rgb(0x7DC4D4), 11}, {rgb(0x61A9DB), 12}, {rgb(0x6C7DE5), 13}, {rgb(0xAD72DF), 14},
    {rgb(0xCC5FE0), 15}, {rgb(0xE05FB4), 16}, {rgb(0xC29C61), 2},
};

// A non-empty text of decimal digits below `count`; else 0.
int indexText(const std::string& text, int count) {
    // At most four digits keep the value at 9999 or less, so the sum below cannot overflow.
    if (text.empty() || text.size() > 4) return 0;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    // With a count of 18, "17" gives 17 and "18" gives 0; leading zeros are accepted, so "007"
    // gives 7.
    return value < count ? value : 0;
}

template <std::size_t N>
int indexOf(const char* const (&values)[N], const std::string& value) {
    for (std::size_t i = 0; i < N; ++i)
        if (value == values[i]) return static_cast<int>(i);
    return -1;
}

template <std::size_t N>
std::string choiceValue(const ChoiceGroup& group, const char* const (&values)[N]) {
    // Until a choice is clicked, the loaded text goes back unchanged. An unknown "friends" shows
    // as choice 0 but is saved as "friends"; after a click on choice 0 it is saved as "all".
    if (!group.picked && !group.loaded.empty()) return group.loaded;
    return group.index >= 0 && group.index < static_cast<int>(N) ? values[group.index] : values[0];
}

std::wstring withCrLf(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        // Existing CRs are dropped and one is put before each LF, so CR LF is not doubled and a
        // bare LF gains its CR. A CR without an LF disappears.
        if (c == L'\r') continue;
        if (c == L'\n') out += L'\r';
        out += c;
    }
    return out;
}

}  // namespace

// An index outside the table gives preset 0. The reference is to a constant table and stays valid.
const DesktopColors& designPreset(int index) {
    return kPresets[index >= 0 && index < kDesignPresets ? index : 0];
}

std::uint32_t phoneThemeColor(int index) {
    return index >= 0 && index < kPhoneThemes ? kPhoneThemeTable[index].color : kNoPhoneTheme;
}

int phoneThemeImage(int index) {
    return index >= 0 && index < kPhoneThemes ? kPhoneThemeTable[index].image : 0;
}

ChoiceGroup loadWhoCan(const std::string& value) {
    const int index = indexOf(kWhoCanValues, value);
    // An unknown text shows as the first choice, while the text itself is kept in loaded for the
    // save.
    const int shown = index < 0 ? 0 : index;
    return {value, shown, shown};
}

ChoiceGroup loadRoomLock(const std::string& value) {
    int index = indexOf(kLockValues, value);
    // "password" is not in the table, so it is mapped by hand to the locked choice. The group
    // still holds "password" and returns it unless a choice is clicked.
    if (value == "password") index = kLockLocked;
    const int shown = index < 0 ? 0 : index;
    return {value, shown, shown};
}

std::string whoCanValue(const ChoiceGroup& group) {
    return choiceValue(group, kWhoCanValues);
}

std::string roomLockValue(const ChoiceGroup& group) {
    return choiceValue(group, kLockValues);
}

SettingsValues readRoomSettings(const JsonValue& settings) {
    SettingsValues v;
    v.title = repairMojibake(settings.getString("title"));
    v.welcome = withCrLf(repairMojibake(settings.getString("welcome")));
    v.whoCanTalk = loadWhoCan(settings.getString("whoCanTalk"));
    v.whoCanStartCamera = loadWhoCan(settings.getString("whoCanStartCamera"));
    v.whoCanStartPrivate = loadWhoCan(settings.getString("whoCanStartPrivate"));
    v.roomLock = loadRoomLock(settings.getString("roomLockMode"));
    // Both arrays run from guest to master, so one index joins each key to its edit.
    for (int i = 0; i < 5; ++i) v.durations[i] = std::to_wstring(settings.getInt(kDurationKeys[i]));
    v.lockReason = utf8ToWide(settings.getString("roomLockReason"));
    v.allowAddMaster = settings.getBool("allowAddMaster");
    v.allowEditSettings = settings.getBool("allowEditSettings");
    v.designIndex = indexText(settings.getString("designTheme"), kDesignPresets);
    v.phoneIndex = indexText(settings.getString("mobileTheme"), kPhoneThemes);
    v.flat = settings.getBool("desktopThemeFlat");
    v.textStyleIndex = settings.getString("desktopTextStyle") == "classic" ? 1 : 0;
    return v;
}

DesktopColors readDesktopTheme(const JsonValue& settings, const DesktopColors& start) {
    DesktopColors colors = start;
    const JsonValue* theme = settings.find("desktopTheme");
    // An array of any other length is ignored as a whole, so a partial theme does not mix with the
    // start colours.
    if (!theme || theme->kind != JsonKind::Array || theme->items.size() != kDesktopSlots) return colors;
    for (int i = 0; i < kDesktopSlots; ++i) colors[i] = parseHtmlColor(theme->items[i].text, start[i]);
    return colors;
}

std::string colorText(std::uint32_t color) {
    // Room for the hash sign, six digits and the terminating null.
    char text[8];
    // The low byte is red and is printed first, which reverses rgb(): 0x5F1AFF gives "#FF1A5F".
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(color & 0xFF),
                  static_cast<unsigned>((color >> 8) & 0xFF), static_cast<unsigned>((color >> 16) & 0xFF));
    return text;
}

std::string durationValue(const std::wstring& text) {
    if (text.empty()) return "0";
    long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return "0";
        // Stops growing past the cap, so a long text cannot overflow, yet the loop still checks
        // the remaining characters: "123456" gives 9999, "12345x" gives 0.
        if (value <= kMaxDuration) value = value * 10 + (c - L'0');
    }
    return std::to_string(value > kMaxDuration ? kMaxDuration : value);
}

}  // namespace app
