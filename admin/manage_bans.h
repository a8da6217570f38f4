// The room's bans gathered from the arrays of the manage reply: one row per
// banned device, user name or address, with who banned, when and until when.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct JsonValue;

constexpr std::int32_t kBanDevice = 0;
constexpr std::int32_t kBanIp = 1;
constexpr std::int32_t kBanUserName = 2;

struct BanRow {
    std::int32_t kind = kBanDevice;
    std::string value;  // what the service knows the ban by (UTF-8)
    std::wstring names;
    std::wstring ip;
    std::wstring location;
    std::wstring by;
    std::wstring at;     // local time
    std::wstring until;  // time left, or "Permanent"
};

struct BanLists {
    std::vector<BanRow> deviceBans;  // devices and user names
    std::vector<BanRow> ipBans;
};

struct BanOrigin {
    std::wstring by;
    std::wstring at;
    std::wstring until;
};

// Who placed the ban on the value, when and until when, from the admin
// history, the user bans (when `user` is given) and, for an address, the
// address's users.
BanOrigin findBanOrigin(const JsonValue& reply, const std::string& value, const std::string& user, bool isIp,
                        std::int64_t now);

// Every ban of "bannedRecords", "bannedClients", "bannedUsers" and
// "bannedIps", each listed once: a record's device, address and user names
// are not listed again from the plainer arrays. `now`: seconds since 1601.
BanLists parseBans(const JsonValue& reply, std::int64_t now);

// The question before a ban: the shown name (the value when it is empty),
// the kind's sentence ("ip": " Will be IP Blocked", else " Will be banned"),
// a line break and "Are you sure ?".
std::wstring banQuestion(const std::string& kind, const std::string& value, const std::wstring& shownName);

}  // namespace app
