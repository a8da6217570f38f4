/*
 * Turns single items of the login and admin histories into rows of display text, and holds the
 * rules for page counts, action labels, row images and clipboard text. loginLogRow and adminLogRow
 * read the members of one item and put them, through the text, time and role helpers, into a fixed
 * column order. adminLogRow gives the same raw action code to the label and the image lookup.
 * Nothing is kept between calls, so the functions can run in any order.
 */
#include "admin/manage_logs.h"

#include <climits>
#include <cstdint>

#include "admin/capabilities.h"
#include "admin/server_time.h"
#include "core/json.h"
#include "core/text.h"
#include "forms/lang/translate.h"
#include "forms/pack/form_texts.h"

namespace app {
namespace {

struct ActionLabel {
    const char* code;
    const wchar_t* label;
};

// Codes are compared whole, so "ban" does not match "ban-ip". Several codes may share one label,
// and a code without a row falls through to the fallbacks in adminActionLabel.
constexpr ActionLabel kActionLabels[] = {
    {"kick", L"Kick user"},
    {"kick-master-session", L"Kick user"},
    {"mute", L"Mute user"},
    {"unmute", L"Unmute user"},
    {"ban", L"Ban user"},
    {"ban-server", L"Ban user"},
    {"ban-pc", L"Ban machine"},
    {"ban-ip", L"Block IP address"},
    {"unban", L"Unban user"},
    {"unban-pc", L"Unban machine"},
    {"unban-ip", L"Unban IP address"},
    {"delete-account", L"Delete account"},
    {"add-account", L"Add account"},
    {"edit-account", L"Edit account"},
    {"settings", L"Change room settings"},
    {"save-settings", L"Change room settings"},
    {"set-role", L"Change role"},
    {"role", L"Change role"},
    {"clear-public-text", L"Clear public text"},
    {"broadcast-message", L"Broadcast message"},
    {"create-room", L"Create room"},
    {"set-master-code", L"Change master code"},
    {"reset-master-credentials", L"Reset master credentials"},
    {"change-master-password", L"Change master password"},
    {"initialize-master-credentials", L"Initialize master credentials"},
};

constexpr std::size_t kAddressDisplayChars = 8;

bool startsWith(const std::string& text, const char* prefix) {
    // With start position 0, rfind can match only at the very beginning and does not search the
    // rest of the text.
    return text.rfind(prefix, 0) == 0;
}

// Exactly eight of 0-9 and A-F.
bool isAddressDisplay(const std::string& text) {
    if (text.size() != kAddressDisplayChars) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::int32_t integerMember(const JsonValue& item, const char* name) {
    return item.getInt(name);
}

}  // namespace

int historyPages(std::int64_t count) {
    // An empty history still has a page 1, so a current page of 1 is in range.
    if (count <= 0) return 1;
    // Rounds up by testing the remainder: 200 rows give 2 + 0 pages, 201 rows give 2 + 1. Adding
    // 99 before dividing could overflow for a count near the 64-bit limit.
    const std::int64_t pages = count / kHistoryRowsPerPage + (count % kHistoryRowsPerPage != 0);
    return pages > INT_MAX ? INT_MAX : static_cast<int>(pages);
}

std::wstring adminActionLabel(const std::string& action) {
    for (const ActionLabel& row : kActionLabels)
        if (action == row.code) return translateText(row.label);
    if (startsWith(action, "update-")) return translateText(L"Update room");
    return utf8ToWide(action);
}

int adminActionCategory(const std::string& action) {
    if (action == "add-account") return 1;
    if (action == "delete-account") return 2;
    if (action == "edit-account") return 3;
    if (action == "settings" || action == "save-settings") return 4;
    // The prefix test also takes "unban-pc" and "unban-ip". It cannot collide with the "ban" test
    // below, since both look only at the start of the code.
    if (startsWith(action, "unban")) return 5;
    if (action == "clear-login-history") return 6;
    if (startsWith(action, "ban") || action == "kick" || action == "kick-master-session") return 7;
    return -1;
}

LoginLogRow loginLogRow(const JsonValue& item) {
    LoginLogRow row;
    row.roleCode = integerMember(item, "roleCode");
    row.clientId = item.getString("clientId");
    row.ip = item.getString("ip");
    row.columns[0] = utf8ToWide(item.getString("infoId"));
    row.columns[1] = repairMojibake(item.getString("username"));
    const std::string display = item.getString("ipDisplay");
    // A display that is not eight upper-case hexadecimal digits leaves the column empty, while
    // row.ip still holds the address for a ban.
    if (isAddressDisplay(display)) row.columns[2] = utf8ToWide(display);
    row.columns[3] = countryName(item.getString("country"));
    if (row.columns[3].empty()) row.columns[3] = repairMojibake(item.getString("location"));
    row.columns[4] = roleName(row.roleCode);
    row.columns[5] = formatServerTime(item.getString("at"));
    row.columns[6] = formatServerTime(item.getString("logoutAt"));
    // Stays negative when no duration could be read. A numeric "durationSeconds" wins; if it is
    // missing or of another kind, the "duration" text is parsed instead.
    std::int64_t seconds = -1;
    if (const JsonValue* given = item.find("durationSeconds"); given && given->kind == JsonKind::Number)
        seconds = jsonInteger(given->number, INT64_MIN, INT64_MAX);
    else
        seconds = parseDuration(item.getString("duration"));
    // A duration that gives no seconds of 0 or more is shown as the text the item carried.
    row.columns[7] = seconds >= 0 ? formatDuration(seconds) : utf8ToWide(item.getString("duration"));
    return row;
}

AdminLogRow adminLogRow(const JsonValue& item) {
    AdminLogRow row;
    const std::string action = item.getString("action");
    row.image = adminActionCategory(action);
    row.columns[0] = repairMojibake(item.getString("actor"));
    row.columns[1] = adminActionLabel(action);
    row.columns[2] = repairMojibake(item.getString("target"));
    const std::int32_t role = integerMember(item, "roleCode");
    // The role describes the target, so it is not added when the target is empty or the role is
    // below 1.
    if (role >= 1 && !row.columns[2].empty()) row.columns[2] += L" (" + roleName(role) + L")";
    row.columns[3] = formatServerTime(item.getString("at"));
    return row;
}

std::wstring copyRowText(const std::vector<std::wstring>& columns) {
    std::wstring text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Only the first column is dropped when empty. Later empty ones keep their tab once text
        // has begun: "", "a", "", "b" gives a, two tabs, b.
        if (i == 0 && columns[i].empty()) continue;
        if (!text.empty()) text += L'\t';
        text += columns[i];
    }
    return text;
}

}  // namespace app
