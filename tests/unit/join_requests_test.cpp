// Join requests as the answering side reads and answers them: the state
// reply's requests and capabilities, the row's location, the ban durations
// and which decisions the selection allows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/join_requests.h"
#include "core/json.h"
#include "forms/lang/translate.h"
#include "forms/pack/form_texts.h"

namespace {

// A non-fatal check is used because the fatal kind returns without a value and cannot stand in a
// function with a result. The text is attached to the message, so a broken literal is easy to
// find.
app::GateState read(const std::string& text) {
    app::JsonValue value;
    EXPECT_TRUE(app::parseJson(text, value)) << text;
    return app::readGateState(value);
}

// The id is the same for all requests built here, so two of them differ only in what a test sets.
// No address or device is filled in, which the ban tests rely on.
app::JoinRequest request(const std::string& country, const std::string& location) {
    app::JoinRequest r;
    r.id = "r1";
    r.country = country;
    r.location = location;
    return r;
}

TEST(JoinRequests, ReadsTheRequestsInOrderSkippingThoseWithoutAnId) {
    const app::GateState state = read(R"({"gateCapabilities":{"canBanDevice":true},"gateRequests":[
        {"id":"a1","username":"Hala","country":"SA","location":"Riyadh","ip":"10.0.0.7","ipDisplay":"10.0.x.x",
         "displayId":"AB12","avatar":7.9,"hasDeviceId":true},
        {"id":"","username":"NoId"},
        {"username":"Missing"},
        {"id":42,"avatar":60},
        {"id":"c3","avatar":-3}]})");
    // The second capability is absent from the reply and must read as false.
    EXPECT_TRUE(state.canBanDevice);
    EXPECT_FALSE(state.canBanIp);
    // Five entries come in and three remain: the one with an empty id and the one with none are
    // dropped, as an answer could not refer to them.
    ASSERT_EQ(state.requests.size(), 3u);
    const app::JoinRequest& first = state.requests[0];
    EXPECT_EQ(first.id, "a1");
    EXPECT_EQ(first.username, "Hala");
    EXPECT_EQ(first.country, "SA");
    EXPECT_EQ(first.location, "Riyadh");
    EXPECT_EQ(first.ip, "10.0.0.7");
    EXPECT_EQ(first.ipDisplay, "10.0.x.x");
    EXPECT_EQ(first.displayId, "AB12");
    // Fractions are cut off, so 7.9 reads as 7.
    EXPECT_EQ(first.avatar, 7);
    EXPECT_TRUE(first.hasDeviceId);
    // A numeric id is accepted and kept as text.
    EXPECT_EQ(state.requests[1].id, "42");
    // Avatar numbers are held to a range: 60 comes down to 44 here, and -3 goes up to 0 in the
    // next request.
    EXPECT_EQ(state.requests[1].avatar, 44);
    EXPECT_EQ(state.requests[2].avatar, 0);
}

// A member of the wrong type counts as missing. The word "yes" must not grant a ban right, since a
// capability needs a real JSON true.
TEST(JoinRequests, MissingOrMalformedMembersReadEmpty) {
    for (const char* text : {R"({})", R"({"gateRequests":{"id":"x"},"gateCapabilities":true})",
                             R"({"gateRequests":"x","gateCapabilities":{"canBanIp":"yes"}})"}) {
        const app::GateState state = read(text);
        EXPECT_TRUE(state.requests.empty()) << text;
        EXPECT_FALSE(state.canBanDevice || state.canBanIp) << text;
    }
}

// The masked address is compared while the full one is not. Copying a into b again before each
// change leaves one difference at a time, so a failure points to a single member.
TEST(JoinRequests, EqualityIgnoresOnlyTheAddress) {
    app::JoinRequest a = request("SA", "Riyadh");
    a.ip = "10.0.0.1";
    app::JoinRequest b = a;
    b.ip = "10.0.0.2";
    EXPECT_EQ(a, b);
    b.ipDisplay = "10.0.x.x";
    EXPECT_NE(a, b);
    b = a;
    b.avatar = 3;
    EXPECT_NE(a, b);
    b = a;
    b.hasDeviceId = true;
    EXPECT_NE(a, b);
}

TEST(JoinRequests, LocationPrefersTheCountryNameThenTheLocationThenTheCountry) {
    app::setLanguage(app::kLanguageEnglish);
    // The expected name comes from the same function the row uses, so the test does not depend on
    // its spelling. An empty name would make the first case meaningless, hence the fatal check.
    const std::wstring saudi = app::countryName("SA");
    ASSERT_FALSE(saudi.empty());
    // A country that is not a known code gives way to the location, and is shown itself when there
    // is none. The code QQ is shown even though a location is given.
    struct Case {
        const char* country;
        const char* location;
        std::wstring shown;
    } cases[] = {
        {"SA", "Riyadh", saudi},
        {"Saudi Arabia", "Riyadh", L"Riyadh"},
        {"Saudi Arabia", "", L"Saudi Arabia"},
        {"QQ", "Somewhere", L"QQ"},
        {"", "", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::joinRequestLocation(request(c.country, c.location)), c.shown) << c.country << "/" << c.location;
}

TEST(JoinRequests, BanMenusCarryEightDurations) {
    ASSERT_EQ(std::size(app::kBanDurations), 8u);
    EXPECT_STREQ(app::kBanDurations[4].ipItem, "MenuItem5");
    // The entry holds minutes: 7 * 24 * 60 = 10080. The last entry carries 0 instead of a length,
    // so code that adds minutes to a time must treat it separately.
    EXPECT_EQ(app::kBanDurations[4].minutes, 10080);
    EXPECT_STREQ(app::kBanDurations[4].caption, L"1 week");
    EXPECT_STREQ(app::kBanDurations[7].deviceItem, "Forever1");
    EXPECT_EQ(app::kBanDurations[7].minutes, 0);
}

// Roles are compared exactly, including case, and a superadmin is refused like the lower roles.
TEST(JoinRequests, OnlyMastersAndRootAnswer) {
    for (const char* role : {"master", "root"}) EXPECT_TRUE(app::isGateKeeper(role)) << role;
    for (const char* role : {"superadmin", "admin", "member", "guest", "Master", ""})
        EXPECT_FALSE(app::isGateKeeper(role)) << role;
}

// A ban needs four things: enabled buttons, an index inside the list, the matching capability, and
// a request that has the address or device to ban. Accept depends on the enabled flag alone and
// stays on for index 2 in a list of two, so the caller has to check the selection itself before
// using it.
TEST(JoinRequests, ButtonsAndBansFollowTheSelectionAndCapabilities) {
    app::JoinRequest withBoth = request("SA", "");
    withBoth.ip = "10.0.0.1";
    withBoth.hasDeviceId = true;
    const app::JoinRequest withNeither = request("SA", "");
    const std::vector<app::JoinRequest> list = {withBoth, withNeither};
    struct Case {
        const char* name;
        bool enabled;
        int index;
        bool canDevice, canIp;
        bool accept, device, ip;
    } cases[] = {
        {"all allowed", true, 0, true, true, true, true, true},
        {"no capabilities", true, 0, false, false, true, false, false},
        {"request without device or address", true, 1, true, true, true, false, false},
        {"disabled (in flight)", false, 0, true, true, false, false, false},
        {"index out of range", true, 2, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        const app::JoinRequestButtons b = app::joinRequestButtons(c.enabled, c.index, list, c.canDevice, c.canIp);
        // Accept and reject share one expected value, as they are always switched together in
        // these cases.
        EXPECT_EQ(b.accept, c.accept) << c.name;
        EXPECT_EQ(b.reject, c.accept) << c.name;
        EXPECT_EQ(b.banDevice, c.device) << c.name;
        EXPECT_EQ(b.banIp, c.ip) << c.name;
    }
    // The last two arguments are the device and the address capability, in that order. Here a
    // decision is checked against the request itself, without the button states, and having the
    // other capability does not help.
    EXPECT_TRUE(app::gateDecisionAllowed("ban-ip", withBoth, false, true));
    EXPECT_FALSE(app::gateDecisionAllowed("ban-ip", withBoth, true, false));
    EXPECT_FALSE(app::gateDecisionAllowed("ban-ip", withNeither, true, true));
    EXPECT_FALSE(app::gateDecisionAllowed("ban-device", withNeither, true, true));
    EXPECT_FALSE(app::gateDecisionAllowed("ban-device", withBoth, false, true));
    // Accepting needs neither capability and no address or device.
    EXPECT_TRUE(app::gateDecisionAllowed("accept", withNeither, false, false));
}

}  // namespace
