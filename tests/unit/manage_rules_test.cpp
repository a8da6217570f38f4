// The Room Manage window's portable rules: rights, roles, permission letters,
// accounts, server times, log rows and paging, and the backup texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "admin/capabilities.h"
#include "admin/manage_accounts.h"
#include "admin/manage_backups.h"
#include "admin/manage_logs.h"
#include "admin/server_time.h"
#include "core/json.h"
#include "tests/unit/json_test_util.h"
#include "core/text.h"
#include "forms/lang/translate.h"
#include "forms/pack/form_texts.h"
#include "tests/unit/lang_test_util.h"

namespace {

using jsontest::parsed;

// Handed to parseAccounts as its lowering function, so names that differ just in ASCII case
// compare as equal there.
std::wstring lowerAscii(const std::wstring& text) {
    return app::asciiLower(text);
}

// Sets the C library's time zone for the object's lifetime.
class TimeZone {
public:
    // Keeps the present zone before replacing it. Objects of this class must end in reverse order
    // of creation, or an older zone would be restored too early.
    explicit TimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid after setenv.
        if (had_) old_ = old;
        setenv("TZ", zone, 1);
        // The C library reads TZ again here, so conversions that follow use the new zone.
        tzset();
    }
    // A variable that was unset before is removed again instead of being left empty, since an
    // empty TZ is a setting of its own.
    ~TimeZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset variable from one set to an empty text, which old_ alone could not.
    bool had_ = false;
    std::string old_;
};

TEST(Capabilities, ReadsTheTwelveRightsAndTheFourRoleRights) {
    const app::Capabilities caps = app::parseCapabilities(parsed(
        R"({"capabilities":{"canAccounts":true,"canUnban":true,"canMute":"yes","canEditSettings":1,
            "canClearLoginHistory":true,"canManageRoles":{"member":true,"master":true,"admin":false}}})"));
    EXPECT_TRUE(caps.canAccounts);
    EXPECT_TRUE(caps.canUnban);
    EXPECT_TRUE(caps.canClearLoginHistory);
    EXPECT_FALSE(caps.canMute) << "a text is not a bool";
    EXPECT_FALSE(caps.canEditSettings) << "a number is not a bool";
    EXPECT_FALSE(caps.canDeviceBan);
    EXPECT_TRUE(caps.manageMember);
    EXPECT_TRUE(caps.manageMaster);
    EXPECT_FALSE(caps.manageAdmin);
    EXPECT_FALSE(caps.manageSuperadmin);

    // The same right placed outside the capabilities object grants nothing.
    const app::Capabilities none = app::parseCapabilities(parsed(R"({"canAccounts":true})"));
    EXPECT_FALSE(none.canAccounts) << "only the capabilities object counts";
    // A missing canManageRoles object leaves the four role rights false without disturbing the
    // others.
    const app::Capabilities noRoles = app::parseCapabilities(parsed(R"({"capabilities":{"canAccounts":true}})"));
    EXPECT_TRUE(noRoles.canAccounts);
    EXPECT_FALSE(noRoles.manageMember || noRoles.manageAdmin || noRoles.manageSuperadmin || noRoles.manageMaster);
}

TEST(Roles, NamesColoursAndRoleRights) {
    langtest::PackedTable table(langtest::shippedTable());
    // The login colour is a signed 64-bit value so that -1 can mean no colour, which black (0)
    // could not. Code 6 shows why the two colours are separate: it has a login colour, but no name
    // and a plain colour of 0.
    const struct {
        int code;
        const wchar_t* name;
        std::uint32_t color;
        std::int64_t loginColor;
    } cases[] = {
        {0, L"", 0x000000, 0x000000},          {1, L"Member", 0x9E4992, 0x9E4992},
        {2, L"Administrator", 0xBE0E1B, 0xBE0E1B}, {3, L"Super Admin", 0x029027, 0x029027},
        {4, L"Master", 0x0404CA, 0x0404CA},     {5, L"Master (Girl)", 0xEB33FF, 0xEB33FF},
        {6, L"", 0, 0x0080FF},                 {7, L"", 0, -1},
        {-1, L"", 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::roleName(c.code), c.name) << c.code;
        EXPECT_EQ(app::roleColor(c.code), c.color) << c.code;
        EXPECT_EQ(app::loginRoleColor(c.code), c.loginColor) << c.code;
    }
    {
        // The same code 4 now gives the Arabic word, so the name depends on the language set at
        // the time of the call.
        langtest::Language arabic(1);
        EXPECT_EQ(app::roleName(4), L"مدير");
    }

    app::Capabilities caps;
    caps.manageMember = true;
    caps.manageMaster = true;
    EXPECT_TRUE(app::canManageRole(caps, 0)) << "below 1 counts as a member";
    EXPECT_TRUE(app::canManageRole(caps, 1));
    // Each role needs its own right: holding member and master does not open the two roles between
    // them.
    EXPECT_FALSE(app::canManageRole(caps, 2));
    EXPECT_FALSE(app::canManageRole(caps, 3));
    EXPECT_TRUE(app::canManageRole(caps, 5)) << "master covers the master girl";
}

TEST(PermissionLetters, DefaultsBoxesAndFlags) {
    // The letters grow with the role as prefixes of one sequence: six for role 2, eight for role 3
    // and fifteen for roles 4 and 5. Codes outside 2 to 5 have none here.
    for (const auto& [role, letters] : std::initializer_list<std::pair<int, const char*>>{
             {0, ""}, {1, ""}, {2, "abcdef"}, {3, "abcdefgh"}, {4, "abcdefghijklmno"}, {5, "abcdefghijklmno"},
             {6, ""}})
        EXPECT_EQ(app::defaultPermissionLetters(role), letters) << role;

    app::Capabilities caps;
    caps.canDeviceBan = caps.canMute = caps.canKick = caps.canLoginLog = true;
    // A superadmin's letters a..h, of which the manager holds a, b, c, h;
    // 'b' is switched off for the account.
    const app::PermissionBoxes boxes = app::permissionBoxes(3, "b", caps);
    // One character stands for each box, in letter order. Positions 0, 1, 2 and 7 are a, b, c and
    // h, which both the role and the manager have. The checked text differs just at position 1,
    // because b is switched off.
    const std::string enabled = "11100001000000", checked = "10100001000000";
    for (int k = 0; k < 14; ++k) {
        EXPECT_EQ(boxes.enabled[k], enabled[k] == '1') << k;
        EXPECT_EQ(boxes.checked[k], checked[k] == '1') << k;
    }
    // The fifteenth box lies past the end of both 14-character texts, so it is checked apart from
    // the loop.
    EXPECT_FALSE(boxes.enabled[14]);
    // Boxes that are unchecked or disabled switch their role letters off.
    EXPECT_EQ(app::flagsFromBoxes(3, boxes.checked), "bdefg");
    // The flags list what is off, so a full set of boxes gives an empty text.
    std::array<bool, app::kPermissionCount> all{};
    all.fill(true);
    EXPECT_EQ(app::flagsFromBoxes(4, all), "");
    EXPECT_EQ(app::flagsFromBoxes(1, {}), "") << "a member has no letters to switch off";
    // Box names do not follow the order of the letters: index 3 belongs to CheckBox6. A box has to
    // be found through the table, not by counting.
    EXPECT_EQ(app::kPermissionLetters[3].box, std::string("CheckBox6"));
}

TEST(ManageAccounts, ParsesSortsAndFindsThePrimaryMaster) {
    // The roles come as whole numbers, text, a fraction and not at all, so the order below also
    // proves how each is read.
    const app::JsonValue reply = parsed(R"({"accounts":[
        {"username":"omar","roleCode":1},
        {"username":"Zed","roleCode":"4","flags":"ab","machineLock":true},
        {"username":"Sami","roleCode":4,"protected":true},
        {"username":"Layla","roleCode":2.9,"clientId":"c1"},
        {"username":"girl","roleCode":5},
        {"username":"nobody"}]})");
    // "SAMI" finds the account Sami through the lowering function. The primary master must be the
    // own account and protected as well, which is why Zed, also role 4, fails further down.
    const app::AccountList list = app::parseAccounts(reply, "SAMI", lowerAscii);
    EXPECT_TRUE(list.primaryMaster);
    std::vector<std::string> order;
    for (const app::ManageAccount& a : list.accounts) order.push_back(a.username);
    // Higher roles come first and names break ties: girl has 5, Sami and Zed have 4, Layla has 2,
    // and nobody and omar have 1.
    EXPECT_EQ(order, (std::vector<std::string>{"girl", "Sami", "Zed", "Layla", "nobody", "omar"}));
    EXPECT_EQ(list.accounts[2].flags, "ab");
    EXPECT_TRUE(list.accounts[2].machineLock);
    // The fraction is dropped, not rounded: 2.9 becomes 2.
    EXPECT_EQ(list.accounts[3].roleCode, 2);
    EXPECT_EQ(list.accounts[4].roleCode, 1) << "no role reads as a member";

    EXPECT_FALSE(app::parseAccounts(reply, "Zed", lowerAscii).primaryMaster) << "Zed's account is not protected";
    // With the last argument false the accounts keep the reply's order, so omar stays in front
    // despite the lowest role.
    EXPECT_EQ(app::parseAccounts(reply, "x", lowerAscii, false).accounts.front().username, "omar");

    // A role beyond the 32-bit range, as a number or as text, reads as its end.
    for (const auto& [json, role] : std::initializer_list<std::pair<const char*, std::int32_t>>{
             {R"({"roleCode":"4294967297"})", INT32_MAX},
             {R"({"roleCode":"-4294967295"})", INT32_MIN},
             {R"({"roleCode":"99999999999999999999"})", INT32_MAX},
             {R"({"roleCode":1e19})", INT32_MAX},
             {R"({"roleCode":-1e999})", INT32_MIN}})
        EXPECT_EQ(app::accountRole(parsed(json)), role) << json;
}

TEST(AccountSave, Checks) {
    app::AccountSave save;
    save.username = L"Ab";
    save.password = L"abcd";
    // An empty text means the account may be saved. This first case also relies on edit having its
    // default value.
    EXPECT_EQ(app::checkAccountSave(save), "");
    // The rows sit on the limits: one letter is too short, 30 letters pass and 31 do not. A new
    // account needs a password, whereas an edit may leave it empty, but a password of three
    // characters is refused in both.
    const struct {
        bool edit;
        std::wstring name;
        std::wstring password;
        const char* error;
    } cases[] = {
        {false, L"A", L"abcd", "short-username"},
        {false, std::wstring(30, L'n'), L"abcd", ""},
        {false, std::wstring(31, L'n'), L"abcd", "invalid-username"},
        {false, L"Ab", L"", "short-password"},
        {true, L"Ab", L"", ""},
        {true, L"Ab", L"abc", "short-password"},
    };
    // One object serves all the rows, so each turn sets all three fields and nothing carries over
    // from the row before.
    for (const auto& c : cases) {
        save.edit = c.edit;
        save.username = c.name;
        save.password = c.password;
        EXPECT_EQ(app::checkAccountSave(save), c.error) << app::wideToUtf8(c.name) << " " << c.edit;
    }
}

TEST(ServerTime, ParsesFormatsInLocalTimeAndCountsDown) {
    const std::optional<app::IsoTime> t = app::parseServerTime("2026-03-04T05:06:07.250Z");
    // Stops here when nothing was parsed, as the next lines dereference the optional.
    ASSERT_TRUE(t);
    EXPECT_EQ(t->year, 2026);
    EXPECT_EQ(t->second, 7);
    // A date without a time is refused, and so are dates that do not exist: 2026 is no leap year,
    // and minutes end at 59.
    for (const char* bad : {"", "2026-03-04", "2026-02-29T00:00:00", "2026-01-01T00:60:00", "x"})
        EXPECT_FALSE(app::parseServerTime(bad)) << bad;
    // The civil-date arithmetic is the mute's: 1970 lies 11644473600 s after 1601.
    EXPECT_EQ(app::secondsSince1601(*app::parseServerTime("1970-01-01T00:00:00")), 11644473600LL);

    {
        TimeZone utc("UTC0");
        EXPECT_EQ(app::formatServerTime("2026-03-04T05:06:07Z"), L"2026-03-04 05:06:07");
        // An impossible date gives an empty text instead of rolling over into March.
        EXPECT_EQ(app::formatServerTime("2026-02-30T05:06:07Z"), L"");
        EXPECT_EQ(app::formatServerTime(""), L"");
    }
    {
        // In a POSIX zone text the sign is reversed, so "AST-3" lies three hours east of UTC.
        // 22:30 on the last day of December becomes 01:30 in the next year, which carries through
        // day, month and year.
        TimeZone riyadh("AST-3");
        EXPECT_EQ(app::formatServerTime("2026-12-31T22:30:00Z"), L"2027-01-01 01:30:00");
    }

    langtest::PackedTable table(langtest::shippedTable());
    const std::int64_t now = app::secondsSince1601(*app::parseServerTime("2026-01-01T10:00:00"));
    // Time left is cut to whole units, but a running ban never shows less than a minute: 59
    // seconds and 90 seconds both give "1m". An end equal to now counts as over. 7500 seconds give
    // "2h 5m". A text that is no time, such as "never", counts as no end.
    const struct {
        const char* until;
        const wchar_t* shown;
    } cases[] = {
        {"2026-01-01T09:00:00Z", L"0"},        {"2026-01-01T10:00:00Z", L"0"},
        {"2026-01-01T10:00:59Z", L"1m"},       {"2026-01-01T10:01:30Z", L"1m"},
        {"2026-01-01T10:59:59Z", L"59m"},      {"2026-01-01T12:05:00Z", L"2h 5m"},
        {"2026-01-03T13:00:00Z", L"2d 3h"},    {"", L"Permanent"},
        {"never", L"Permanent"},
    };
    for (const auto& c : cases) EXPECT_EQ(app::formatBanUntil(c.until, now), c.shown) << c.until;
}

TEST(ManageLogs, PagesLabelsAndCategories) {
    // A page holds 100 rows, and even an empty or negative count has one page. 214748364601 rows
    // need exactly INT_MAX pages, and one page more is held at that value. The extreme counts
    // catch rounding up by adding 99 first, which would overflow at INT64_MAX.
    const std::pair<std::int64_t, int> pageCases[] = {
        {0, 1},
        {1, 1},
        {100, 1},
        {101, 2},
        {250, 3},
        {-5, 1},
        {INT64_MIN, 1},
        {214748364600, INT_MAX - 1},
        {214748364601, INT_MAX},
        {214748364701, INT_MAX},
        {INT64_MAX, INT_MAX},
    };
    for (const auto& [count, pages] : pageCases) EXPECT_EQ(app::historyPages(count), pages) << count;

    langtest::PackedTable table(langtest::shippedTable());
    // Label and category are independent. "mute" has a label but category -1,
    // "clear-login-history" has a category but shows its raw name, and "restore-backup" has
    // neither.
    const struct {
        const char* action;
        const wchar_t* label;
        int category;
    } cases[] = {
        {"add-account", L"Add account", 1},
        {"delete-account", L"Delete account", 2},
        {"edit-account", L"Edit account", 3},
        {"save-settings", L"Change room settings", 4},
        {"settings", L"Change room settings", 4},
        {"unban-ip", L"Unban IP address", 5},
        {"unban", L"Unban user", 5},
        {"clear-login-history", L"clear-login-history", 6},
        {"ban-pc", L"Ban machine", 7},
        {"ban-server", L"Ban user", 7},
        {"kick-master-session", L"Kick user", 7},
        {"mute", L"Mute user", -1},
        {"update-title", L"Update room", -1},
        {"restore-backup", L"restore-backup", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::adminActionLabel(c.action), c.label) << c.action;
        EXPECT_EQ(app::adminActionCategory(c.action), c.category) << c.action;
    }
}

TEST(ManageLogs, LoginAndAdminRows) {
    langtest::PackedTable table(langtest::shippedTable());
    // The row holds local time, so the zone is fixed before any row is built.
    TimeZone utc("UTC0");
    const app::LoginLogRow row = app::loginLogRow(parsed(
        R"({"infoId":"7","username":"Sami","clientId":"c","ip":"10.0.0.1","ipDisplay":"0A00FF01",
            "location":"Riyadh","roleCode":4,"at":"2026-01-01T10:00:00Z","durationSeconds":3725,"duration":"9:9:9"})"));
    EXPECT_EQ(row.columns[0], L"7");
    // The shown address comes from ipDisplay, while the row's ip field keeps the address from the
    // reply.
    EXPECT_EQ(row.columns[2], L"0A00FF01");
    EXPECT_EQ(row.columns[3], L"Riyadh");
    EXPECT_EQ(row.columns[4], L"Master");
    EXPECT_EQ(row.columns[5], L"2026-01-01 10:00:00");
    EXPECT_EQ(row.columns[6], L"");
    // The number of seconds wins over the duration text "9:9:9" when both are present.
    EXPECT_EQ(row.columns[7], app::formatDuration(3725));
    EXPECT_EQ(row.roleCode, 4);
    EXPECT_EQ(row.ip, "10.0.0.1");

    // A display text that is not eight upper-case hex digits leaves the column empty. The samples
    // fail by lower case, by dots and by having seven digits.
    for (const char* display : {"0a00ff01", "10.0.0.1", "0A00FF0"})
        EXPECT_EQ(app::loginLogRow(parsed(std::string(R"({"ipDisplay":")") + display + "\"}")).columns[2], L"")
            << display;
    // The part before the dot counts days: 86400 plus two hours of 7200 makes 93600 seconds.
    EXPECT_EQ(app::loginLogRow(parsed(R"({"duration":"1.02:00:00"})")).columns[7], app::formatDuration(93600));
    // A duration that cannot be read is shown as it came.
    EXPECT_EQ(app::loginLogRow(parsed(R"({"duration":"soon"})")).columns[7], L"soon");
    // Seconds past the 64-bit range count as its end; below it, as negative.
    for (const auto& [json, shown] : std::initializer_list<std::pair<const char*, std::wstring>>{
             {R"({"durationSeconds":1e19,"duration":"x"})", app::formatDuration(INT64_MAX)},
             {R"({"durationSeconds":1e999,"duration":"x"})", app::formatDuration(INT64_MAX)},
             {R"({"durationSeconds":-1e19,"duration":"x"})", L"x"},
             {R"({"durationSeconds":-1e999,"duration":"x"})", L"x"}})
        EXPECT_EQ(app::loginLogRow(parsed(json)).columns[7], shown) << json;

    const app::AdminLogRow admin =
        app::adminLogRow(parsed(R"({"action":"ban-pc","actor":"Sami","target":"Omar","roleCode":1,"at":""})"));
    // The image number equals the action's category, which is 7 for "ban-pc".
    EXPECT_EQ(admin.image, 7);
    EXPECT_EQ(admin.columns[2], L"Omar (Member)");
    EXPECT_EQ(app::adminLogRow(parsed(R"({"action":"x","roleCode":2})")).columns[2], L"") << "no target, no role";

    // Empty columns at the front are dropped without their tabs, but one between filled columns
    // keeps its tab so that the later ones stay in place.
    EXPECT_EQ(app::copyRowText({L"", L"", L"c", L"d"}), L"c\td");
    EXPECT_EQ(app::copyRowText({L"a", L"", L"c"}), L"a\t\tc");
}

TEST(ManageBackups, ListRows) {
    langtest::PackedTable table(langtest::shippedTable());
    TimeZone utc("UTC0");
    const std::vector<app::BackupRow> rows = app::readBackups(parsed(R"({"backups":[
        {"id":"b1","description":"Before the party","master":"Sami","createdAt":"2026-01-01T10:00:00Z"},
        {"id":7,"createdAt":"soon"}]})"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "b1");
    EXPECT_EQ(rows[0].description, L"Before the party");
    EXPECT_EQ(rows[0].master, L"Sami");
    EXPECT_EQ(rows[0].createdAt, L"2026-01-01 10:00:00");
    // An id sent as a number is kept as text, so both kinds can be handled alike.
    EXPECT_EQ(rows[1].id, "7");
    EXPECT_EQ(rows[1].description, app::resourceString("UnitManage_rsBKT"));
    // Without this check the comparison above would also pass if the default text were missing and
    // both sides were empty.
    EXPECT_FALSE(rows[1].description.empty());
    EXPECT_EQ(rows[1].createdAt, L"");
    // An object where the array belongs gives no rows.
    EXPECT_TRUE(app::readBackups(parsed(R"({"backups":{}})")).empty());
}

TEST(ManageBackups, RoleLimitMessages) {
    langtest::PackedTable table(langtest::shippedTable());
    // The message depends on roleIndex and count alone: the later replies carry no error field and
    // still give a text. The last argument picks the language, 0 for English and 1 for Arabic.
    EXPECT_EQ(app::roleLimitMessage(parsed(R"({"error":"backup-role-limit","roleIndex":3,"count":12})"), 0),
              L"This backup contain 12 Super Admins thats larger than allowed for this room");
    EXPECT_EQ(app::roleLimitMessage(parsed(R"({"roleIndex":1.7,"count":5})"), 1),
              L"هذه النسخة تحتوي على 5 أعضاء وهذا أكثر من المسموح لهذه الغرفة");
    // 1e19 lies above the 64-bit range, so the count is held at its largest value.
    EXPECT_EQ(app::roleLimitMessage(parsed(R"({"roleIndex":2,"count":1e19})"), 0),
              L"This backup contain 9223372036854775807 Admins thats larger than allowed for this room");
    EXPECT_EQ(app::roleLimitMessage(parsed(R"({"roleIndex":2,"count":-1e19})"), 0),
              L"This backup contain -9223372036854775808 Admins thats larger than allowed for this room");
    // An index outside 1 to 4 gives no message. 4294967297 and -4294967295 would both become 1 if
    // cut to 32 bits, so the range must be checked before narrowing.
    for (const char* bad : {R"({"roleIndex":0,"count":1})", R"({"roleIndex":5})", R"({"count":1})",
                            R"({"roleIndex":4294967297,"count":1})", R"({"roleIndex":-4294967295,"count":1})",
                            R"({"roleIndex":1e19,"count":1})", R"({"roleIndex":-1e999,"count":1})"})
        EXPECT_FALSE(app::roleLimitMessage(parsed(bad), 0)) << bad;
    const std::wstring question = app::restoreQuestion(L"Before the party", L"2026-01-01 10:00:00");
    EXPECT_NE(question.find(L"Before the party"), std::wstring::npos);
    EXPECT_NE(question.find(L"2026-01-01 10:00:00"), std::wstring::npos);
    // The ending is 16 characters long, two for the line break and 14 for the words. A question
    // shorter than that would make substr throw.
    EXPECT_EQ(question.substr(question.size() - 16), L"\r\nAre you sure ?");
}

}  // namespace
