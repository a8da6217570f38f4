/*
 * Builds the JSON body of a room login, turns elements of the room list into RoomInfo records and
 * gives country codes a label. The builder and the parser keep no state between calls. The labels
 * come from one process-wide table that setCountryNames replaces and countryLabel reads, with
 * fallback labels for codes the table lacks.
 */
#include "core/login_body.h"

#include <climits>
#include <utility>

#include "core/settings.h"
#include "core/text.h"

namespace app {
namespace {

constexpr size_t kCountryCodeLength = 2;

// The table is created on first use and handed out by reference, so the setter can replace it in
// place. No lock guards it, which is why both users must stay on one thread.
std::map<int, std::wstring>& countryNames() {
    static std::map<int, std::wstring> names;
    return names;
}

}  // namespace

std::string buildLoginBody(std::string_view roomKey, std::string_view userName, int mode, int avatar,
                           std::string_view clientId, std::string_view roomPassword,
                           std::string_view namePassword, std::string_view networkCountry) {
    // Mode 1 fills "password" and leaves "password2" empty, mode 2 fills both, and mode 0 sends
    // both as empty strings.
    JsonFields texts = {
        {"username", std::string(userName)},
        {"roomKey", std::string(roomKey)},
        {"clientId", std::string(clientId)},
        {"password", mode != 0 ? std::string(roomPassword) : std::string()},
        {"password2", mode == 2 ? std::string(namePassword) : std::string()},
        {"networkCountry", std::string(networkCountry)},
    };
    return writeJsonObject(texts, {{"mode", mode}, {"avatar", avatar}});
}

std::string networkCountryFromIso2(std::wstring_view iso2) {
    std::string code;
    for (wchar_t c : iso2) {
        // Stops after two kept characters, so "usa" gives "US", while "d" ends with one character
        // and returns empty.
        if (code.size() == kCountryCodeLength) break;
        if (static_cast<unsigned>(c) < 128) code += static_cast<char>(c >= L'a' && c <= L'z' ? c - 32 : c);
    }
    return code.size() == kCountryCodeLength ? code : std::string();
}

bool parseRoomInfo(const JsonValue& element, RoomInfo& out) {
    // Filled locally, so `out` stays untouched when the key is missing.
    RoomInfo room;
    room.rkey = element.getString("rkey");
    if (room.rkey.empty()) return false;
    room.rid = element.getInt("rid");
    // Without a usable "rid" the number is taken from the key after its first two characters:
    // "xy123" hands "123" to parseDecimal.
    if (room.rid == 0 && room.rkey.size() > 2) room.rid = parseDecimal(std::string_view(room.rkey).substr(2));
    room.name = repairMojibake(element.getString("name"));
    room.users = static_cast<int>(jsonInteger(element.getNumber("users"), 0, INT_MAX));
    room.nat = element.getInt("nat");
    room.category = element.getString("category");
    const JsonValue* featured = element.find("featured");
    // Only a non-zero number or a true boolean counts; a string such as "1" leaves the room
    // unfeatured.
    room.featured = featured && ((featured->kind == JsonKind::Number && featured->number != 0) ||
                                 (featured->kind == JsonKind::Bool && featured->boolean));
    if (element.find("loginMode")) {
        room.loginMode = element.getInt("loginMode");
    } else {
        std::string access = element.getString("accessMode");
        // Used only when "loginMode" is absent: "1" becomes 1, "-1" becomes 2, and anything else,
        // a missing member included, becomes 0.
        room.loginMode = access == "1" ? 1 : access == "-1" ? 2 : 0;
    }
    out = std::move(room);
    return true;
}

void setCountryNames(std::map<int, std::wstring> names) {
    countryNames() = std::move(names);
}

std::wstring countryLabel(int code) {
    const auto& names = countryNames();
    auto it = names.find(code);
    // The table is asked first, so an entry for 0 takes precedence over "Other".
    if (it != names.end()) return it->second;
    if (code == 0) return L"Other";
    return L"Country " + utf8ToWide(std::to_string(code));
}

}  // namespace app
