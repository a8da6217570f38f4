/*
 * Covers both directions of the login data: the JSON body sent to the server and the room elements
 * read back from it. Body tests compare either the exact text or the values after parsing it
 * again. Room tests go through a small helper that parses a JSON text, checks whether the element
 * is accepted and returns the filled record. The country label test changes the shared name table
 * and therefore empties it at both ends.
 */
#include "core/login_body.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace {

constexpr char kId[] = "0123456789abcdef0123456789abcdef";

// Compares the whole text, so the order of members is fixed too. The name holds a quote and a line
// break, which must come out escaped.
TEST(LoginBody, MembersInOrder) {
    EXPECT_EQ(app::buildLoginBody("r1", "b\"o\nb", 2, 7, kId, "room", "name", "EG"),
              std::string("{\"username\":\"b\\\"o\\nb\",\"roomKey\":\"r1\",\"clientId\":\"") + kId +
                  "\",\"password\":\"room\",\"password2\":\"name\",\"networkCountry\":\"EG\",\"mode\":2,"
                  "\"avatar\":7}");
}

// Mode 0 sends neither password, mode 1 only the room's and mode 2 both, whatever the caller
// passes in.
TEST(LoginBody, PasswordsFollowTheMode) {
    struct Case {
        int mode;
        const char* password;
        const char* password2;
    } cases[] = {{0, "", ""}, {1, "room", ""}, {2, "room", "name"}};
    for (const Case& c : cases) {
        app::JsonValue body;
        ASSERT_TRUE(app::parseJson(app::buildLoginBody("r", "u", c.mode, 0, kId, "room", "name", ""), body));
        EXPECT_EQ(body.getString("password"), c.password) << c.mode;
        EXPECT_EQ(body.getString("password2"), c.password2) << c.mode;
        // Unused passwords are sent as empty strings rather than left out, so the members must
        // exist in each mode.
        EXPECT_NE(body.find("password"), nullptr);
        EXPECT_NE(body.find("password2"), nullptr);
        EXPECT_EQ(body.getString("networkCountry"), "");
        EXPECT_EQ(body.getNumber("mode"), c.mode);
    }
}

// Takes the first two ASCII letters in upper case: "USA" gives "US", and the É in "EÉG" is skipped
// to give "EG". With fewer than two such letters the result is empty.
TEST(LoginBody, NetworkCountryFromSystemCode) {
    struct Case {
        const wchar_t* iso2;
        const char* code;
    } cases[] = {
        {L"eg", "EG"}, {L"Sa", "SA"},    {L"US", "US"},       {L"", ""},
        {L"E", ""},    {L"\x00C9G", ""}, {L"E\x00C9G", "EG"}, {L"USA", "US"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::networkCountryFromIso2(c.iso2), c.code);
}

// Returns the record even when the element is refused, so refusal tests can call this for the
// check alone and ignore the result.
app::RoomInfo room(const char* json, bool expectOk = true) {
    app::JsonValue v;
    EXPECT_TRUE(app::parseJson(json, v)) << json;
    app::RoomInfo r;
    EXPECT_EQ(app::parseRoomInfo(v, r), expectOk) << json;
    return r;
}

TEST(RoomInfo, ReadsAnElement) {
    app::RoomInfo r = room(R"({"rid":12,"rkey":"ab12","name":"Caf\u00e9","users":5.9,"nat":20,)"
                           R"("featured":true,"category":"music","loginMode":1})");
    EXPECT_EQ(r.rid, 12);
    EXPECT_EQ(r.rkey, "ab12");
    EXPECT_EQ(r.name, L"Caf\x00E9");
    EXPECT_EQ(r.users, 5);
    EXPECT_EQ(r.nat, 20);
    EXPECT_TRUE(r.featured);
    EXPECT_EQ(r.category, "music");
    EXPECT_EQ(r.loginMode, 1);
}

// Counts are limited before conversion to int, since converting an out-of-range double is
// undefined in C++. Negatives become 0, too large values INT_MAX, fractions are cut off, and a
// string counts as 0.
TEST(RoomInfo, UsersAreACountWithinInt) {
    const std::pair<const char*, int> cases[] = {
        {R"({"rkey":"a","users":-5})", 0},
        {R"({"rkey":"a","users":-1e19})", 0},
        {R"({"rkey":"a","users":1e19})", INT_MAX},
        {R"({"rkey":"a","users":1e999})", INT_MAX},
        {R"({"rkey":"a","users":2147483647.9})", INT_MAX},
        {R"({"rkey":"a","users":"7"})", 0},
    };
    for (const auto& [json, users] : cases) EXPECT_EQ(room(json).users, users) << json;
}

// A room needs a key that is not empty, and the element has to be an object.
TEST(RoomInfo, RefusesAnElementWithoutKey) {
    room(R"({"rid":3,"name":"x"})", false);
    room(R"({"rkey":""})", false);
    room(R"([1])", false);
}

// A missing or zero id is read from the key after its first two characters, so "ab123" gives 123.
// A nonzero id takes precedence over the key. Both sources stop at the largest int, and a key
// without digits there leaves 0.
TEST(RoomInfo, IdFromKeyWhenZero) {
    struct Case {
        const char* json;
        int rid;
    } cases[] = {
        {R"({"rkey":"ab123"})", 123},
        {R"({"rkey":"ab123","rid":0})", 123},
        {R"({"rkey":"ab123","rid":9})", 9},
        {R"({"rkey":"ab"})", 0},
        {R"({"rkey":"abxy"})", 0},
        {R"({"rkey":"ab99999999999"})", 2147483647},
        {R"({"rkey":"x","rid":1e20})", 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(room(c.json).rid, c.rid) << c.json;
}

// Any nonzero number counts, even -2, but a string never does, not even "1".
TEST(RoomInfo, FeaturedOnlyForNumbersAndTrue) {
    struct Case {
        const char* json;
        bool featured;
    } cases[] = {
        {R"({"rkey":"k","featured":1})", true},
        {R"({"rkey":"k","featured":true})", true},
        {R"({"rkey":"k","featured":-2})", true},
        {R"({"rkey":"k","featured":"1"})", false},
        {R"({"rkey":"k","featured":0})", false},
        {R"({"rkey":"k","featured":false})", false},
        {R"({"rkey":"k"})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(room(c.json).featured, c.featured) << c.json;
}

// A loginMode member hides accessMode even when it has the wrong type: "2" as a string gives 0
// although accessMode is -1. Without it, accessMode -1 means 2 and 1 means 1, as number or string;
// "2" gives 0.
TEST(RoomInfo, LoginModeOrAccessMode) {
    struct Case {
        const char* json;
        int mode;
    } cases[] = {
        {R"({"rkey":"k","loginMode":2})", 2},
        {R"({"rkey":"k","loginMode":"2"})", 0},
        {R"({"rkey":"k","loginMode":"2","accessMode":-1})", 0},
        {R"({"rkey":"k","accessMode":-1})", 2},
        {R"({"rkey":"k","accessMode":"-1"})", 2},
        {R"({"rkey":"k","accessMode":1})", 1},
        {R"({"rkey":"k","accessMode":"1"})", 1},
        {R"({"rkey":"k","accessMode":"2"})", 0},
        {R"({"rkey":"k"})", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(room(c.json).loginMode, c.mode) << c.json;
}

// Code 0 has its own fallback, "Other", and the remaining codes use their number. A name in the
// table replaces either one.
TEST(CountryLabel, NamesThenFallbacks) {
    app::setCountryNames({});
    EXPECT_EQ(app::countryLabel(0), L"Other");
    EXPECT_EQ(app::countryLabel(20), L"Country 20");
    EXPECT_EQ(app::countryLabel(-4), L"Country -4");
    app::setCountryNames({{20, L"\x0645\x0635\x0631"}, {0, L"World"}});
    EXPECT_EQ(app::countryLabel(20), L"\x0645\x0635\x0631");
    EXPECT_EQ(app::countryLabel(0), L"World");
    EXPECT_EQ(app::countryLabel(21), L"Country 21");
    app::setCountryNames({});
}

}  // namespace
