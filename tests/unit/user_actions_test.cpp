// The moderator's actions on a user: command codes, duration choices, the
// broadcast text and the user-information lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "admin/admin_services.h"
#include "admin/user_actions.h"
#include "core/json.h"
#include "forms/lang/translate.h"
#include "forms/pack/form_texts.h"
#include "tests/unit/room_test_util.h"

namespace {

// A parse failure is recorded but does not stop the test, which then continues with whatever value
// the parser left.
app::JsonValue object(const std::string& text) {
    app::JsonValue value;
    EXPECT_TRUE(app::parseJson(text, value)) << text;
    return value;
}

// Reads the current language before the constructor body changes it, and restores it at the end of
// the scope, even when a fatal assertion returns early.
struct LanguageScope {
    explicit LanguageScope(int id) : saved_(app::languageId()) { app::setLanguage(id); }
    ~LanguageScope() { app::setLanguage(saved_); }
    int saved_;
};

// Chosen mute kinds add their letters in the order T, P, V, W, and dashes fill the rest up to four
// places, so webcam alone gives "W---". A duration index becomes index plus one, held within 1 to
// 8: -1 gives 1, 5 gives 6 and 20 gives 8. A server ban drops the duration and sends 0.
TEST(UserCommands, DialogChoicesBecomeCodesAndValues) {
    struct Case {
        const char* name;
        app::UserCommand command;
        const char* code;
        int option;
    } cases[] = {
        {"all kinds, 1 day", {app::muteCode({true, true, true, true}), app::durationChoice(3)}, "SILENTTPVW", 4},
        {"webcam, forever", {app::muteCode({false, false, false, true}), app::durationChoice(7)}, "SILENTW---", 8},
        {"text and voice", {app::muteCode({true, false, true, false}), app::durationChoice(0)}, "SILENTTV--", 1},
        {"ban, 1 month", app::banCommand(false, app::durationChoice(5)), "BANID", 6},
        {"server ban", app::banCommand(true, app::durationChoice(5)), "RBNID", 0},
        {"no combo box", app::banCommand(false, app::durationChoice(-1)), "BANID", 1},
        {"index past the list", app::banCommand(false, app::durationChoice(20)), "BANID", 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.command.code, c.code) << c.name;
        EXPECT_EQ(c.command.option, c.option) << c.name;
    }
    // With no kind chosen there is no command at all, not a code padded with four dashes.
    EXPECT_EQ(app::muteCode({}), "");
}

TEST(UserCommands, SentBodiesCarryTheValueOnlyAboveZeroAndAnOkReplyPolls) {
    struct Case {
        const char* code;
        int option;
        const char* tail;
    } cases[] = {
        {"SILENTTPVW", 4, R"("commandPrefix":"SILENTTPVW","commandOptionId":4})"},
        {"BANID", 6, R"("commandPrefix":"BANID","commandOptionId":6})"},
        {"RBNID", 0, R"("commandPrefix":"RBNID"})"},
        {"KICK", 0, R"("commandPrefix":"KICK"})"},
    };
    for (const Case& c : cases) {
        roomtest::FakeRoom f;
        app::sendUserCommand(*f.room, c.code, "u-9", c.option);
        ASSERT_EQ(f.requests.size(), 1u) << c.code;
        const std::string& body = f.requests[0].body;
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix.
        EXPECT_EQ(body.rfind(R"({"sessionId":"own-1","userId":"u-9","action":"originalCommand",)", 0), 0u) << body;
        // Stops the test before the subtraction below could wrap around on a short body and make
        // substr throw.
        ASSERT_GE(body.size(), std::string(c.tail).size());
        EXPECT_EQ(body.substr(body.size() - std::string(c.tail).size()), c.tail) << c.code;
        f.answer("/api/v1/room/user/action", 200, R"({"ok":true})");
        // A successful reply triggers one request for the room state; the refused command further
        // down must trigger none.
        EXPECT_EQ(f.count("/api/v1/room/state"), 1u) << c.code;
    }
    roomtest::FakeRoom refused;
    app::sendUserCommand(*refused.room, "KICK", "u-9", 0);
    refused.answer("/api/v1/room/user/action", 403, R"({"ok":false,"error":"forbidden"})");
    EXPECT_EQ(refused.count("/api/v1/room/state"), 0u);
}

// Length must match exactly, and lower case fails in both alphabets. Letters accepts digits too,
// as "ZZ09" shows. Empty text passes when the wanted length is 0.
TEST(CodeText, OnlyExactLengthUpperCaseOfTheAlphabet) {
    using app::CodeAlphabet;
    struct Case {
        const char* text;
        std::size_t length;
        CodeAlphabet alphabet;
        bool ok;
    } cases[] = {
        {"0A1B2C3D", 8, CodeAlphabet::Hex, true},      {"0a1b2c3d", 8, CodeAlphabet::Hex, false},
        {"0A1B2C3", 8, CodeAlphabet::Hex, false},      {"0A1B2C3D4", 8, CodeAlphabet::Hex, false},
        {"0A1B2C3G", 8, CodeAlphabet::Hex, false},     {"AB12", 4, CodeAlphabet::Letters, true},
        {"ZZ09", 4, CodeAlphabet::Letters, true},      {"ab12", 4, CodeAlphabet::Letters, false},
        {"AB123", 4, CodeAlphabet::Letters, false},    {"AB-1", 4, CodeAlphabet::Letters, false},
        {"", 0, CodeAlphabet::Hex, true},
    };
    for (const Case& c : cases) EXPECT_EQ(app::isCodeText(c.text, c.length, c.alphabet), c.ok) << c.text;
}

// Carriage returns go first, inner line feeds stay, and blanks at both ends are trimmed. Text made
// only of blanks and line ends becomes empty. The result is UTF-8.
TEST(BroadcastText, DropsCarriageReturnsAndTrims) {
    EXPECT_EQ(app::broadcastText(L"  hello\r\nroom \r\n"), "hello\nroom");
    EXPECT_EQ(app::broadcastText(L"\r\n \r\n\t\r\n"), "");
    EXPECT_EQ(app::broadcastText(L"\u0645\u0631\u062D\u0628\u0627"), "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7");
}

// A durationSeconds field wins whenever it is present, even as a string, which counts as 0.
// Numbers lose their fraction, negatives become 0 and huge ones stop at INT64_MAX. Otherwise the
// duration text must be three whole numbers split by colons: 1:02:03 is 3600 + 120 + 3 = 3723.
// Anything else gives -1.
TEST(UserInfo, DurationFromSecondsOrColonText) {
    struct Case {
        const char* json;
        long long seconds;
    } cases[] = {
        {R"({"durationSeconds":-5})", 0},
        {R"({"durationSeconds":90.9})", 90},
        {R"({"duration":"1:02:03"})", 3723},
        {R"({"durationSeconds":7,"duration":"1:00:00"})", 7},
        {R"({"duration":"about an hour"})", -1},
        {R"({"duration":"12:30"})", -1},
        {R"({})", -1},
        {R"({"durationSeconds":1e19})", INT64_MAX},
        {R"({"durationSeconds":1e999})", INT64_MAX},
        {R"({"durationSeconds":-1e999})", 0},
        {R"({"durationSeconds":"12"})", 0},
        {R"({"duration":"1.02:00:00"})", -1},
        {R"({"duration":"0:0:9223372036854775807"})", INT64_MAX},
        {R"({"duration":"0:153722867280912930:7"})", INT64_MAX},
        {R"({"duration":"0:153722867280912930:8"})", -1},
        {R"({"duration":"2562047788015215:30:8"})", -1},
        {R"({"duration":"99999999999999999999:0:0"})", -1},
        {R"({"duration":"1:0:99999999999999999999"})", -1},
        {R"({"duration":"-9223372036854775807:0:0"})", -1},
        {R"({"duration":"-2562047788015215:-30:-8"})", INT64_MIN},
    };
    // The long colon values test overflow: 153722867280912930 minutes are 9223372036854775800
    // seconds, so 7 more reach INT64_MAX and 8 more give -1. Negative parts are not raised to 0
    // here; the last row lands on INT64_MIN.
    for (const Case& c : cases) EXPECT_EQ(app::userInfoSeconds(object(c.json)), c.seconds) << c.json;
}

TEST(UserInfo, LinesInEnglish) {
    LanguageScope english(app::kLanguageEnglish);
    const app::JsonValue info = object(
        R"({"username":"Layla","networkId":"0A1B2C3D","country":"SA","duration":"1:02:03","id":"AB12"})");
    // Country and duration are built with the same helpers the code under test can use, so this
    // checks the layout and not their wording.
    const std::wstring rows = L"Name : Layla\r\nNetwork ID : 0A1B2C3D\r\nCountry : " + app::countryName("SA") +
                              L"\r\nDuration : " + app::formatDuration(3723);
    EXPECT_EQ(app::userInfoText(info, L"Asked", false), rows);
    EXPECT_EQ(app::userInfoText(info, L"Asked", true), rows + L"\r\nID : AB12");

    // Shows the fallback for each field: an empty name gives the name asked for, a lower-case
    // network ID leaves its value blank, an empty country reads "Unavailable", and an unreadable
    // duration is shown as received. The invalid ID drops its whole line even though the ID was
    // requested.
    const app::JsonValue sparse =
        object(R"({"username":"","networkId":"0a1b2c3d","country":"","duration":"soon","id":"ab12"})");
    EXPECT_EQ(app::userInfoText(sparse, L"Asked", true),
              L"Name : Asked\r\nNetwork ID : \r\nCountry : Unavailable\r\nDuration : soon");
    EXPECT_EQ(app::userInfoText(object(R"({"id":"AB123","durationSeconds":-5})"), L"A", true),
              L"Name : A\r\nNetwork ID : \r\nCountry : Unavailable\r\nDuration : " + app::formatDuration(0));
}

// The labels must be Arabic even though this test supplies no table of its own. The network label
// is compared through translateText, so it follows whatever that lookup returns.
TEST(UserInfo, ArabicLabelsWithoutTheTable) {
    LanguageScope arabic(app::kLanguageArabic);
    const std::wstring text = app::userInfoText(object(R"({"username":"Layla"})"), L"", false);
    EXPECT_EQ(text.rfind(L"\u0627\u0644\u0627\u0633\u0645 : Layla\r\n", 0), 0u);
    EXPECT_NE(text.find(L"\u063A\u064A\u0631 \u0645\u062A\u0627\u062D\u0629"), std::wstring::npos);
    EXPECT_NE(text.find(app::translateText(L"Network ID") + L" : \r\n"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Unavailable"), std::wstring::npos);
}

}  // namespace
