// The room's bans gathered once each from the manage reply's arrays.
#include <gtest/gtest.h>

#include <string>

#include "admin/manage_bans.h"
#include "admin/server_time.h"
#include "core/json.h"
#include "tests/unit/json_test_util.h"
#include "tests/unit/lang_test_util.h"

namespace {

using jsontest::parsed;

// The text has to hold a full date and time, because the optional result is dereferenced without a
// check.
std::int64_t at(const char* text) {
    return app::secondsSince1601(*app::parseServerTime(text));
}

// Both identifiers are spliced into the JSON below by closing and reopening the raw string, so
// they may hold no quote or backslash.
const std::string kDevice = "0123456789abcdef0123456789abcdef";
const std::string kOther = "fedcba9876543210fedcba9876543210";

TEST(Bans, EachBanIsListedOnceWithItsOrigin) {
    langtest::PackedTable table(langtest::shippedTable());
    // Device rows come from the records first, then the clients, then the users. Here that gives
    // kDevice, kOther, Mona and Tariq. Omar2 adds no row because the first record already lists
    // that name, and the two empty values add none either.
    const app::JsonValue reply = parsed(R"({
        "bannedRecords":[
            {"kind":"pc","value":")" + kDevice + R"(","username":"Omar","usernames":["Omar","Omar2"],
             "ip":"10.0.0.9","location":"Cairo"},
            {"kind":"ip","value":"10.0.0.7","username":"Mona"},
            {"kind":"pc","value":""}],
        "bannedClients":[")" + kDevice + R"(",")" + kOther + R"(",""],
        "bannedUsers":[
            {"username":"Omar2","by":"Layla","until":"2026-01-01T12:00:00Z"},
            {"username":"Mona","by":"Sami","at":"2025-12-31T10:00:00Z","until":"2026-01-02T10:00:00Z"},
            {"username":"Tariq","by":"Sami"}],
        "bannedIps":["10.0.0.7","10.0.0.8"],
        "bannedIpUsers":[{"ip":"10.0.0.8","usernames":["Zed","Zoe"],"by":"Layla","at":"2025-12-30T10:00:00Z"}],
        "adminHistory":[
            {"action":"kick","target":")" + kDevice + R"(","actor":"Nobody"},
            {"action":"ban-pc","target":")" + kDevice + R"(","actor":"Sami","at":"2025-12-29T10:00:00Z"}]})");
    // The current time is passed in, so the remaining times are fixed: Mona's ban ends 86400
    // seconds later and shows as "1d 0h".
    const app::BanLists lists = app::parseBans(reply, at("2026-01-01T10:00:00"));

    // This must stop the test on failure, since the lines below index up to row 3.
    ASSERT_EQ(lists.deviceBans.size(), 4u) << "the device in two arrays and Omar2 are listed once";
    const app::BanRow& record = lists.deviceBans[0];
    EXPECT_EQ(record.kind, app::kBanDevice);
    EXPECT_EQ(record.value, kDevice);
    EXPECT_EQ(record.names, L"Omar, Omar2");
    EXPECT_EQ(record.ip, L"10.0.0.9");
    EXPECT_EQ(record.location, L"Cairo");
    EXPECT_EQ(record.by, L"Sami") << "the ban action of the history, not the kick";
    // The expected text goes through the same formatter, so the check holds in whatever time zone
    // the test runs.
    EXPECT_EQ(record.at, app::formatServerTime("2025-12-29T10:00:00Z"));
    EXPECT_EQ(record.until, L"Permanent") << "Omar has no user ban of his own";

    const app::BanRow& client = lists.deviceBans[1];
    EXPECT_EQ(client.value, kOther);
    // A device known only by its identifier is named by the first eight characters and three dots.
    EXPECT_EQ(client.names, L"fedcba98...");
    EXPECT_EQ(client.until, L"Permanent");

    EXPECT_EQ(lists.deviceBans[2].kind, app::kBanUserName);
    EXPECT_EQ(lists.deviceBans[2].value, "Mona");
    EXPECT_EQ(lists.deviceBans[2].until, L"1d 0h");
    EXPECT_EQ(lists.deviceBans[3].value, "Tariq");
    EXPECT_EQ(lists.deviceBans[3].until, L"Permanent");

    ASSERT_EQ(lists.ipBans.size(), 2u) << "the address in two arrays is listed once";
    const app::BanRow& ipRecord = lists.ipBans[0];
    EXPECT_EQ(ipRecord.kind, app::kBanIp);
    EXPECT_EQ(ipRecord.ip, L"10.0.0.7");
    // The address record has no author of its own. Its username Mona leads to the user ban, which
    // supplies both the author and the end.
    EXPECT_EQ(ipRecord.by, L"Sami") << "from Mona's user ban";
    EXPECT_EQ(ipRecord.until, L"1d 0h");
    const app::BanRow& ipOnly = lists.ipBans[1];
    EXPECT_EQ(ipOnly.names, L"Zed, Zoe");
    EXPECT_EQ(ipOnly.by, L"Layla");
    EXPECT_EQ(ipOnly.at, app::formatServerTime("2025-12-30T10:00:00Z"));
}

TEST(Bans, AnEmptyReplyHasNoBansAndTheQuestionNamesTheKind) {
    langtest::PackedTable table(langtest::shippedTable());
    const app::BanLists lists = app::parseBans(parsed("{}"), 0);
    EXPECT_TRUE(lists.deviceBans.empty());
    EXPECT_TRUE(lists.ipBans.empty());
    EXPECT_EQ(app::banQuestion("ip", "10.0.0.1", L""), L"10.0.0.1 Will be IP Blocked\r\nAre you sure ?");
    // A known name replaces the device identifier in the question, while the address above is
    // shown itself because its name is empty.
    EXPECT_EQ(app::banQuestion("pc", kDevice, L"Omar"), L"Omar Will be banned\r\nAre you sure ?");
}

}  // namespace
