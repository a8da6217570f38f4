/*
 * Gathers a room's bans from several overlapping arrays of one JSON reply into two lists, one for
 * devices and user names and one for addresses. The detailed records are read first and note their
 * values in sets, and the plainer arrays then add only what those sets lack, so the order of the
 * passes decides which source a row comes from. For records and for plain device and address
 * entries, a separate lookup finds who placed the ban and when. Nothing is kept between calls, and
 * the current time is passed in by the caller.
 */
#include "admin/manage_bans.h"

#include <set>

#include "admin/server_time.h"
#include "core/json.h"
#include "core/text.h"
#include "forms/lang/translate.h"

namespace app {
namespace {

constexpr std::size_t kShortIdChars = 8;

// Treats a missing member and one of another kind alike, so callers need a single null test before
// they loop.
const JsonValue* arrayOf(const JsonValue& reply, const char* name) {
    const JsonValue* array = reply.find(name);
    return array && array->kind == JsonKind::Array ? array : nullptr;
}

// The first object of the array whose member equals the value; null when none.
const JsonValue* firstWith(const JsonValue& reply, const char* array, const char* member, const std::string& value) {
    // The result points into the reply, so it is valid only as long as the reply is neither
    // changed nor destroyed.
    if (const JsonValue* items = arrayOf(reply, array))
        for (const JsonValue& item : items->items)
            if (item.getString(member) == value) return &item;
    return nullptr;
}

// The names of "usernames" joined with ", ", else "username".
std::string userNamesOf(const JsonValue& item) {
    std::string names;
    if (const JsonValue* list = item.find("usernames"); list && list->kind == JsonKind::Array)
        for (const JsonValue& name : list->items) {
            // Entries that are not text or are empty are skipped without leaving a stray
            // separator: "ann", "" and "bob" give "ann, bob".
            if (name.kind != JsonKind::String || name.text.empty()) continue;
            if (!names.empty()) names += ", ";
            names += name.text;
        }
    return names.empty() ? item.getString("username") : names;
}

bool isBanAction(const std::string& action) {
    return action == "ban-pc" || action == "ban-ip" || action == "ban";
}

void applyOrigin(BanRow& row, const BanOrigin& origin) {
    row.by = origin.by;
    row.at = origin.at;
    row.until = origin.until;
}

}  // namespace

// Fills the three values from the sources in turn, and a later source only fills what is still
// empty. The raw texts are kept until the end, because the tests for empty must see what the reply
// held and not its formatted form.
BanOrigin findBanOrigin(const JsonValue& reply, const std::string& value, const std::string& user, bool isIp,
                        std::int64_t now) {
    std::string by, at, until;
    if (const JsonValue* history = arrayOf(reply, "adminHistory"))
        for (const JsonValue& item : history->items)
            if (isBanAction(item.getString("action")) && item.getString("target") == value) {
                by = item.getString("actor");
                at = item.getString("at");
                // The first matching entry wins, so the result depends on the order of the history
                // in the reply.
                break;
            }
    if (!user.empty())
        if (const JsonValue* ban = firstWith(reply, "bannedUsers", "username", user)) {
            if (by.empty()) by = ban->getString("by");
            if (at.empty()) at = ban->getString("at");
            // The end of a ban comes from the user bans alone. Without a matching user it is
            // formatted from an empty text.
            until = ban->getString("until");
        }
    // The address's users are consulted only while the date is still unknown. An actor found
    // earlier is kept.
    if (isIp && at.empty())
        if (const JsonValue* ban = firstWith(reply, "bannedIpUsers", "ip", value)) {
            if (by.empty()) by = ban->getString("by");
            if (at.empty()) at = ban->getString("at");
        }
    return {repairMojibake(by), formatServerTime(at), formatBanUntil(until, now)};
}

BanLists parseBans(const JsonValue& reply, std::int64_t now) {
    BanLists lists;
    std::set<std::string> seenClients, seenIps, seenUsers;
    if (const JsonValue* records = arrayOf(reply, "bannedRecords"))
        for (const JsonValue& item : records->items) {
            BanRow row;
            row.value = item.getString("value");
            // A ban without a value could not be lifted later, since the unban request names it by
            // that value.
            if (row.value.empty()) continue;
            row.names = repairMojibake(userNamesOf(item));
            row.ip = utf8ToWide(item.getString("ip"));
            row.location = repairMojibake(item.getString("location"));
            const std::string user = item.getString("username");
            if (item.getString("kind") == "ip") {
                row.kind = kBanIp;
                // For an address ban the value is itself the address, so it replaces the record's
                // "ip" member.
                row.ip = utf8ToWide(row.value);
                applyOrigin(row, findBanOrigin(reply, row.value, user, true, now));
                seenIps.insert(row.value);
                lists.ipBans.push_back(std::move(row));
                continue;
            }
            row.kind = kBanDevice;
            applyOrigin(row, findBanOrigin(reply, row.value, user, false, now));
            // The record's own date takes precedence over the one found in the history or the user
            // bans.
            if (item.find("at")) row.at = formatServerTime(item.getString("at"));
            if (const JsonValue* names = item.find("usernames"); names && names->kind == JsonKind::Array)
                for (const JsonValue& name : names->items)
                    if (name.kind == JsonKind::String) seenUsers.insert(name.text);
            // Names of a device record are noted so that the "bannedUsers" pass adds no second row
            // for them. An empty name does no harm here, as that pass skips empty names anyway.
            seenUsers.insert(user);
            seenClients.insert(row.value);
            lists.deviceBans.push_back(std::move(row));
        }
    if (const JsonValue* clients = arrayOf(reply, "bannedClients"))
        for (const JsonValue& item : clients->items) {
            if (item.kind != JsonKind::String || item.text.empty() || seenClients.count(item.text)) continue;
            BanRow row;
            row.value = item.text;
            // With no user name known, the start of the id stands in: "a1b2c3d4e5f6" shows as
            // "a1b2c3d4...". The dots are added to shorter ids too.
            row.names = utf8ToWide(item.text.substr(0, kShortIdChars)) + L"...";
            applyOrigin(row, findBanOrigin(reply, row.value, std::string(), false, now));
            // Noting the id here as well keeps a value repeated within the array itself to one
            // row.
            seenClients.insert(row.value);
            lists.deviceBans.push_back(std::move(row));
        }
    if (const JsonValue* users = arrayOf(reply, "bannedUsers"))
        for (const JsonValue& item : users->items) {
            const std::string name = item.getString("username");
            if (name.empty() || seenUsers.count(name)) continue;
            BanRow row;
            row.kind = kBanUserName;
            row.value = name;
            row.names = repairMojibake(name);
            // The entry itself is the user ban, so its members are read directly without
            // findBanOrigin.
            row.by = repairMojibake(item.getString("by"));
            row.at = formatServerTime(item.getString("at"));
            row.until = formatBanUntil(item.getString("until"), now);
            seenUsers.insert(name);
            lists.deviceBans.push_back(std::move(row));
        }
    if (const JsonValue* ips = arrayOf(reply, "bannedIps"))
        for (const JsonValue& item : ips->items) {
            if (item.kind != JsonKind::String || item.text.empty() || seenIps.count(item.text)) continue;
            BanRow row;
            row.kind = kBanIp;
            row.value = item.text;
            row.ip = utf8ToWide(item.text);
            // A plain address carries no names. They come from the first "bannedIpUsers" entry for
            // that address, and stay empty when there is none.
            if (const JsonValue* users = firstWith(reply, "bannedIpUsers", "ip", item.text))
                row.names = repairMojibake(userNamesOf(*users));
            applyOrigin(row, findBanOrigin(reply, row.value, std::string(), true, now));
            seenIps.insert(row.value);
            lists.ipBans.push_back(std::move(row));
        }
    return lists;
}

std::wstring banQuestion(const std::string& kind, const std::string& value, const std::wstring& shownName) {
    // The raw value is the fallback, so the question still says what is about to be banned.
    const std::wstring name = shownName.empty() ? utf8ToWide(value) : shownName;
    const std::wstring sure = resourceString("UnitManage_rsAUSR");
    return name + resourceString(kind == "ip" ? "UnitManage_rsWBBK" : "UnitManage_rsWBBD") + L"\r\n" +
           (sure.empty() ? translateText(L"Are you sure?") : sure);
}

}  // namespace app
