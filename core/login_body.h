// The body of the room login request and the rooms of the lobby's list.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/settings.h"

namespace app {

// One room of the lobby list.
struct RoomInfo {
    int rid = 0;
    std::string rkey;
    std::wstring name;
    int users = 0;  // never negative
    int nat = 0;  // country code, shown through countryLabel
    int loginMode = 0;
    bool featured = false;
    std::string category;
};

// The JSON body of POST /api/v1/room/login. The room password is sent only
// for modes 1 and 2, the name password only for mode 2; both members are
// always present. `networkCountry` is the two-letter code or empty.
std::string buildLoginBody(std::string_view roomKey, std::string_view userName, int mode, int avatar,
                           std::string_view clientId, std::string_view roomPassword,
                           std::string_view namePassword, std::string_view networkCountry);

// The network country from the system's two-letter nation code: its ASCII
// characters upper-cased, empty unless exactly two result.
std::string networkCountryFromIso2(std::wstring_view iso2);

// Reads one element of the reply's "rooms" array; false when it has no
// room key.
bool parseRoomInfo(const JsonValue& element, RoomInfo& out);

// Replaces the names of the country codes (UI thread only).
void setCountryNames(std::map<int, std::wstring> names);
// The country's name, else "Country " and the code, or "Other" for 0
// (untranslated).
std::wstring countryLabel(int code);

#ifdef _WIN32
// The user's nation as a two-letter code from the system; empty when unknown.
std::string userNetworkCountry();
// The login body with the client id of `settings` and the system's network
// country.
std::string buildLoginBody(std::string_view roomKey, std::string_view userName, int mode, int avatar,
                           const Settings& settings, std::string_view roomPassword,
                           std::string_view namePassword);
#endif

}  // namespace app
