/*
 * Asks Windows for the user's nation and passes it, with the client id from the settings, to the
 * portable login body builder.
 */
#include "core/login_body.h"

#include <windows.h>

namespace app {

std::string userNetworkCountry() {
    GEOID nation = GetUserGeoID(GEOCLASS_NATION);
    if (nation == GEOID_NOT_AVAILABLE) return {};
    wchar_t iso2[8] = {};
    // The result is the number of characters written, so zero means failure and the country is
    // then sent as empty.
    if (GetGeoInfoW(nation, GEO_ISO2, iso2, 8, 0) <= 0) return {};
    return networkCountryFromIso2(iso2);
}

std::string buildLoginBody(std::string_view roomKey, std::string_view userName, int mode, int avatar,
                           const Settings& settings, std::string_view roomPassword,
                           std::string_view namePassword) {
    return buildLoginBody(roomKey, userName, mode, avatar, settings.clientId, roomPassword, namePassword,
                          userNetworkCountry());
}

}  // namespace app
