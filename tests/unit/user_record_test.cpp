/*
 * Feeds small JSON values through parseUserRecord and checks the fields of the resulting record.
 * The cases concentrate on wrong types, missing members and out-of-range numbers, which must give
 * defaults or limited values instead of a failure. Each case parses its own record, so the tests
 * share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/json.h"
#include "core/session.h"

namespace {

app::UserRecord userOf(const std::string& json) {
    app::JsonValue value;
    EXPECT_TRUE(app::parseJson(json, value)) << json;
    return app::parseUserRecord(value);
}

// The fraction is cut off and the result is held within 0 to 54, so 99 becomes 54 and -3 becomes
// 0. A number in quotes is not converted and gives 0.
TEST(UserRecord, AvatarIsTruncatedAndClamped) {
    const struct {
        const char* avatar;
        int expected;
    } cases[] = {{"-3", 0}, {"99", 54}, {"12.9", 12}, {"54", 54}, {"\"7\"", 0}, {"null", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(userOf(std::string("{\"id\":\"a\",\"avatar\":") + c.avatar + "}").avatar, c.expected)
            << c.avatar;
}

// A roleCode from 0 to 6 overrides the role name, and 6.7 is cut to 6. Codes outside that range,
// such as 9 and -1, are ignored and the name decides. Names are case-sensitive: "root" ranks 6,
// "Root" ranks 0.
TEST(UserRecord, RoleRankAndRoleCode) {
    const struct {
        const char* json;
        int rank;
    } cases[] = {
        {R"({"role":"admin"})", 2},
        {R"({"role":"admin","roleCode":5})", 5},
        {R"({"role":"admin","roleCode":9})", 2},
        {R"({"role":"admin","roleCode":-1})", 2},
        {R"({"role":"admin","roleCode":0})", 0},
        {R"({"role":"admin","roleCode":6.7})", 6},
        {R"({"role":"root"})", 6},
        {R"({"role":"Root"})", 0},
        {R"({"role":"guest","roleCode":4})", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(userOf(c.json).roleRank, c.rank) << c.json;
}

// A missing permission allows sending, but one that is present must be the JSON value true; 1 and
// "true" both deny. A permissions member that is not an object counts as missing.
TEST(UserRecord, SendFlagsFollowThePermissionRule) {
    const struct {
        const char* json;
        bool text, voice, priv;
    } cases[] = {
        {R"({})", true, true, true},
        {R"({"permissions":{"sendText":1}})", false, true, true},
        {R"({"permissions":{"sendVoice":false,"sendPrivate":true}})", true, false, true},
        {R"({"permissions":{"sendPrivate":"true"}})", true, true, false},
        {R"({"permissions":"none"})", true, true, true},
    };
    for (const auto& c : cases) {
        app::UserRecord u = userOf(c.json);
        EXPECT_EQ(u.sendText, c.text) << c.json;
        EXPECT_EQ(u.sendVoice, c.voice) << c.json;
        EXPECT_EQ(u.sendPrivate, c.priv) << c.json;
    }
}

TEST(UserRecord, IdentityAndSourceFlags) {
    EXPECT_EQ(userOf(R"({"identity":"premium"})").identityKind, "");
    EXPECT_EQ(userOf(R"({"identity":{"kind":"premium"}})").identityKind, "premium");

    // An empty top-level string gives way to the one under permissions, while a non-empty one
    // wins. The second flag depends on position: "12" sets it, "2" alone does not.
    app::UserRecord fallback = userOf(R"({"sourceFlags":"","permissions":{"sourceFlags":"12"}})");
    EXPECT_EQ(fallback.sourceFlags, "12");
    EXPECT_TRUE(fallback.sourceFlag2);
    EXPECT_FALSE(userOf(R"({"sourceFlags":"2"})").sourceFlag2);
    EXPECT_EQ(userOf(R"({"sourceFlags":"r","permissions":{"sourceFlags":"12"}})").sourceFlags, "r");
}

TEST(UserRecord, TextsColourAndNumbers) {
    app::UserRecord u = userOf(
        R"({"id":"u1","username":"\u0646\u0648\u0631","role":"member","status":3.8,"color":"#FF0000",)"
        R"("cameraPublishing":true,"profilePhotoUrl":"/uploads/p.png","nameStyle":4,"profileMood":"hi"})");
    EXPECT_EQ(u.id, "u1");
    EXPECT_EQ(u.displayName, L"\x0646\x0648\x0631");
    EXPECT_EQ(u.status, 3);
    // Red ends up in the lowest byte, so #FF0000 is 255 and not 0xFF0000. Text that is not a
    // colour gives 0.
    EXPECT_EQ(u.color, 255u);
    EXPECT_TRUE(u.cameraPublishing);
    EXPECT_EQ(u.profilePhotoUrl, "/uploads/p.png");
    EXPECT_EQ(u.nameStyle, 4);
    EXPECT_EQ(u.profileMood, L"hi");
    EXPECT_EQ(userOf(R"({"color":"red"})").color, 0u);
    EXPECT_EQ(userOf(R"({"id":7})").id, "7");

    // A value that is not an object still yields a usable record, with an empty id and sending
    // allowed.
    app::UserRecord empty = userOf("[]");
    EXPECT_TRUE(empty.id.empty());
    EXPECT_TRUE(empty.sendText);
}

}  // namespace
