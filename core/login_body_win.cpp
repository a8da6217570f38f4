#include "core/login_body.h"

#include <windows.h>

namespace app {

std::string userNetworkCountry() {
    GEOID nation = GetUserGeoID(GEOCLASS_NATION);
    if (nation == GEOID_NOT_AVAILABLE) return {};
    wchar_t iso2[8] = {};
    if (GetGeoInfoW(nation, GEO_ISO2, iso2, 8, 0) <= 0) return {};
    return networkCountryFromIso2(iso2);
}

}  // namespace app
