/*
 * Builds a login request body, parses it back as JSON and checks single fields, so key order and
 * spacing play no part.
 */
#include "core/login_body.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

TEST(LoginBodyWin, TakesTheClientIdAndTheSystemCountry) {
    app::Settings settings;
    settings.clientId = "0123456789abcdef0123456789abcdef";
    app::JsonValue body;
    ASSERT_TRUE(app::parseJson(app::buildLoginBody("r1", "bob", 1, 4, settings, "rp", "np"), body));
    EXPECT_EQ(body.getString("clientId"), settings.clientId);
    EXPECT_EQ(body.getString("password"), "rp");
    EXPECT_EQ(body.getString("password2"), "");
    const std::string country = body.getString("networkCountry");
    EXPECT_EQ(country, app::userNetworkCountry());
    // The system may report no country, which passes; the size assert guards the two index reads
    // below it.
    if (!country.empty()) {
        ASSERT_EQ(country.size(), 2u);
        EXPECT_TRUE(isupper(static_cast<unsigned char>(country[0])) &&
                    isupper(static_cast<unsigned char>(country[1])))
            << country;
    }
}

}  // namespace
