// Reads arbitrary bytes as a reply of the room administration: the manage
// reply (rights, accounts, bans, both histories and their pages, the room's
// settings and look), a backups list, a restore refused for role limits, the
// join requests of a gated room and a user's information. Every record read
// must keep the bounds its readers promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "admin/capabilities.h"
#include "admin/join_requests.h"
#include "admin/manage_accounts.h"
#include "admin/manage_backups.h"
#include "admin/manage_bans.h"
#include "admin/manage_logs.h"
#include "admin/manage_settings.h"
#include "admin/room_theme.h"
#include "admin/user_actions.h"
#include "core/json.h"
#include "core/text.h"

namespace {

// 2026-01-01T00:00:00Z in seconds since 1601.
constexpr std::int64_t kNow = 13411699200;

// Unlike assert, this still stops the run when NDEBUG is defined.
void require(bool condition) {
    if (!condition) std::abort();
}

// Changes only A to Z, so the result doesn't depend on the locale. It is handed to parseAccounts
// as its lowering function.
std::wstring lowerAscii(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
}

// A missing member and one of another kind both give null, which the callers count as zero
// records.
const app::JsonValue* arrayOf(const app::JsonValue& reply, std::string_view name) {
    const app::JsonValue* array = reply.find(name);
    return array && array->kind == app::JsonKind::Array ? array : nullptr;
}

// Reads the same accounts twice, sorted and in the reply's order. Only the unsorted list can be
// matched with the JSON items by index; the sorted one is checked for its grouping.
void checkAccounts(const app::JsonValue& reply) {
    const app::Capabilities caps = app::parseCapabilities(reply);
    const app::AccountList sorted = app::parseAccounts(reply, "Sami", lowerAscii);
    const app::AccountList plain = app::parseAccounts(reply, "Sami", lowerAscii, false);
    require(sorted.accounts.size() == plain.accounts.size() && sorted.primaryMaster == plain.primaryMaster);
    const app::JsonValue* items = arrayOf(reply, "accounts");
    // Each array item must give an account, even one that is not an object or lacks its members.
    require(plain.accounts.size() == (items ? items->items.size() : 0));
    for (std::size_t i = 0; i < plain.accounts.size(); ++i) {
        require(plain.accounts[i].roleCode == app::accountRole(items->items[i]));
        if (i > 0) {
            const bool before = sorted.accounts[i - 1].roleCode >= app::kRoleMaster;
            const bool after = sorted.accounts[i].roleCode >= app::kRoleMaster;
            // Accounts at or above kRoleMaster must come first. The check fails only when a lower
            // role is directly followed by such an account; the order inside either group is left
            // open.
            require(before || !after);
        }
    }
    for (const app::ManageAccount& account : sorted.accounts) {
        // The results of these three calls are not used; they run so that odd role codes from the
        // input reach them.
        app::canManageRole(caps, account.roleCode);
        app::roleColor(account.roleCode);
        app::roleName(account.roleCode);
        const app::PermissionBoxes boxes = app::permissionBoxes(account.roleCode, account.flags, caps);
        const std::string off = app::flagsFromBoxes(account.roleCode, boxes.checked);
        // The text of flags may hold at most one character for each permission.
        require(off.size() <= static_cast<std::size_t>(app::kPermissionCount));
    }
}

// Bans by device and by user name share one list, while address bans have their own. A record
// without a value must not reach either.
void checkBans(const app::JsonValue& reply) {
    const app::BanLists bans = app::parseBans(reply, kNow);
    for (const app::BanRow& row : bans.deviceBans)
        require(!row.value.empty() && (row.kind == app::kBanDevice || row.kind == app::kBanUserName));
    for (const app::BanRow& row : bans.ipBans) require(!row.value.empty() && row.kind == app::kBanIp);
}

// The readers of one object of a reply (a history row, an account, a user's
// information); the whole reply is read as such an object too, so that a
// flat input reaches every member they read.
void checkObject(const app::JsonValue& item) {
    const app::LoginLogRow login = app::loginLogRow(item);
    app::loginRoleColor(login.roleCode);
    app::copyRowText({login.columns.begin(), login.columns.end()});
    const int image = app::adminLogRow(item).image;
    // -1 is a legal result, so code that uses the image as an index has to handle it first.
    require(image >= -1 && image <= 7);
    app::roleName(app::accountRole(item));
    // For both language numbers, a message may exist only if roleIndex is 1 to 4. A reply with
    // roleIndex 5 must therefore give none.
    for (int language : {0, 1})
        if (app::roleLimitMessage(item, language)) {
            const int index = item.getInt("roleIndex");
            require(index >= 1 && index <= 4);
        }
    // Checked only when the member is present; a negative duration in the input must not come
    // through as negative.
    if (item.find("durationSeconds")) require(app::userInfoSeconds(item) >= 0);
    app::userInfoText(item, L"Asked", true);
}

void checkHistories(const app::JsonValue& reply) {
    for (const char* count : {"loginHistoryCount", "adminHistoryCount"}) {
        // Even a count that is missing, zero or negative must give at least one page.
        const int pages = app::historyPages(reply.getInt(count));
        require(pages >= 1);
    }
    if (const app::JsonValue* items = arrayOf(reply, "loginHistory"))
        for (const app::JsonValue& item : items->items) checkObject(item);
    if (const app::JsonValue* items = arrayOf(reply, "adminHistory"))
        for (const app::JsonValue& item : items->items) checkObject(item);
    const std::vector<app::BackupRow> backups = app::readBackups(reply);
    const app::JsonValue* items = arrayOf(reply, "backups");
    // As with the accounts, malformed items still count: three items in the array must give three
    // rows.
    require(backups.size() == (items ? items->items.size() : 0));
}

void checkSettings(const app::JsonValue& room) {
    // The palette starts as all zero values and stands for the colours in use before the room's
    // look is read.
    const app::ColorRef current[app::kPaletteColours] = {};
    app::lookSignature(app::readRoomLook(room, current));
    const app::JsonValue* settings = room.find("settings");
    // Without a "settings" member the room object itself is read as the settings, so a flat input
    // reaches them too.
    const app::SettingsValues values = app::readRoomSettings(settings ? *settings : room);
    // Both indexes are checked before they are passed to the preset and colour lookups below.
    require(values.designIndex >= 0 && values.designIndex < app::kDesignPresets);
    require(values.phoneIndex >= 0 && values.phoneIndex < app::kPhoneThemes);
    app::designPreset(values.designIndex);
    app::phoneThemeColor(values.phoneIndex);
}

void checkGate(const app::JsonValue& reply) {
    const app::GateState gate = app::readGateState(reply);
    // A request without an id must be dropped, and the avatar number must already be within its
    // range.
    for (const app::JoinRequest& request : gate.requests)
        require(!request.id.empty() && request.avatar >= 0 && request.avatar <= app::kMaxJoinAvatar);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app::JsonValue reply;
    if (!app::parseJson(std::string_view(reinterpret_cast<const char*>(data), size), reply)) return 0;
    // The readers below expect an object at the top, so other valid JSON, such as an array or a
    // number, ends here.
    if (reply.kind != app::JsonKind::Object) return 0;
    checkAccounts(reply);
    checkBans(reply);
    checkHistories(reply);
    // Any "room" member is taken, whatever its kind, so the settings readers also meet values that
    // are not objects.
    checkSettings(reply.find("room") ? *reply.find("room") : reply);
    checkGate(reply);
    checkObject(reply);
    return 0;
}
