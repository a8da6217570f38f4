/*
 * Tests the functions that turn numbers, durations and country codes into English or Arabic text,
 * and the parser that reads durations back into seconds. Tables of inputs and expected results
 * drive the checks. Where the wording depends on the current language, a Language object is
 * created first and kept in scope during the calls; formatCount instead takes the language as an
 * argument.
 */
#include "forms/pack/form_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "core/text.h"
#include "tests/unit/lang_test_util.h"

namespace {

using langtest::Language;

// Seven days of 86400 seconds, the point where durations switch from days to weeks.
constexpr std::int64_t kWeekSeconds = 604800;

// The smallest 64-bit value has no positive counterpart, so a formatter that simply negated it
// would overflow.
TEST(FormatInt64, Values) {
    struct Case {
        std::int64_t value;
        std::wstring text;
    } cases[] = {
        {0, L"0"},
        {7, L"7"},
        {-7, L"-7"},
        {1000000, L"1000000"},
        {std::numeric_limits<std::int64_t>::max(), L"9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), L"-9223372036854775808"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::formatInt64(c.value), c.text) << c.value;
}

// English uses the bare word only for exactly 1 and adds an s otherwise, also for 0 and -1. Arabic
// uses the FEW form for 3 to 10 and the OTHER form for the remaining counts tested, 1 and 2
// included.
TEST(FormatCount, PluralsInBothLanguages) {
    struct Case {
        bool arabic;
        std::int64_t count;
        std::wstring text;
    } cases[] = {
        {false, 1, L"1 file"}, {false, 0, L"0 files"}, {false, 2, L"2 files"}, {false, -1, L"-1 files"},
        {true, 2, L"2 OTHER"}, {true, 3, L"3 FEW"},    {true, 10, L"10 FEW"},  {true, 11, L"11 OTHER"},
        {true, 1, L"1 OTHER"}, {true, 0, L"0 OTHER"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::formatCount(c.arabic, c.count, L"OTHER", L"FEW", L"file"), c.text) << c.count;
}

// Only the largest unit is shown, rounded down, except that hours also name their minutes when
// there are any. So 3659 is "1 hour" with 59 seconds dropped, 3660 adds "and 1 minute", and 90000
// is "1 day" without its extra hour. Negative input counts as zero.
TEST(FormatDuration, English) {
    Language english(app::kLanguageEnglish);
    struct Case {
        std::int64_t seconds;
        std::wstring text;
    } cases[] = {
        {0, L"0 seconds"},
        {1, L"1 second"},
        {59, L"59 seconds"},
        {60, L"1 minute"},
        {119, L"1 minute"},
        {120, L"2 minutes"},
        {3599, L"59 minutes"},
        {3600, L"1 hour"},
        {3659, L"1 hour"},
        {3660, L"1 hour and 1 minute"},
        {7322, L"2 hours and 2 minutes"},
        {86399, L"23 hours and 59 minutes"},
        {86400, L"1 day"},
        {90000, L"1 day"},
        {6 * 86400 + 86399, L"6 days"},
        {kWeekSeconds, L"1 week"},
        {2 * kWeekSeconds, L"2 weeks"},
        {2 * kWeekSeconds + 86400 * 6, L"2 weeks"},
        {-5, L"0 seconds"},
        {std::numeric_limits<std::int64_t>::min(), L"0 seconds"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::formatDuration(c.seconds), c.text) << c.seconds;
}

// In a two-part text each number picks its own plural form: in 2 hours and 5 minutes, 2 takes the
// general form and 5 the form for few. Eleven days print as one week, with the other four days
// dropped.
TEST(FormatDuration, Arabic) {
    Language arabic(app::kLanguageArabic);
    struct Case {
        std::int64_t seconds;
        std::wstring text;
    } cases[] = {
        {3 * 86400, L"3 أيام"},
        {2 * 86400, L"2 يوم"},
        {11 * 86400, L"1 أسبوع"},
        {5 * kWeekSeconds, L"5 أسابيع"},
        {11 * kWeekSeconds, L"11 أسبوع"},
        {3600, L"1 ساعة"},
        {4 * 3600, L"4 ساعات"},
        {2 * 3600 + 5 * 60, L"2 ساعة و 5 دقائق"},
        {3 * 3600 + 60, L"3 ساعات و 1 دقيقة"},
        {3 * 60, L"3 دقائق"},
        {10 * 60, L"10 دقائق"},
        {11 * 60, L"11 دقيقة"},
        {2 * 60, L"2 دقيقة"},
        {0, L"0 ثانية"},
        {7, L"7 ثوانٍ"},
        {45, L"45 ثانية"},
    };
    // The expected text is printed as UTF-8 too, so a failing row can be recognised in the test
    // output.
    for (const Case& c : cases)
        EXPECT_EQ(app::formatDuration(c.seconds), c.text) << c.seconds << " " << app::wideToUtf8(c.text);
}

// The form is [days.]hours:minutes:seconds, and -1 reports text that does not fit it. Parts have
// no upper limit, so 0:75:0 is 75 * 60 = 4500. Unreadable days count as zero, spaces may come
// before a number but not before a colon, and text after the seconds is ignored.
TEST(ParseDuration, Texts) {
    struct Case {
        std::string text;
        std::int64_t seconds;
    } cases[] = {
        {"01:02:03", 3723},     {"2.01:00:00", 176400},
        {"00:00:00", 0},        {"0:75:0", 4500},
        {" 1: 2: 3", 3723},     {"1:2:3 and more", 3723},
        {"-1:0:0", -3600},      {"x.1:0:0", 3600},
        {" -2.0:0:0", -172800}, {"1.5.0:0:0", -1},
        {"12:30:00.5", 45000},  {"1:2", -1},
        {"10:00", -1},          {"", -1},
        {"a:b:c", -1},          {"1 :2:3", -1},
        {"1::3", -1},           {"2.", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(app::parseDuration(c.text), c.seconds) << c.text;
}

// Codes match in any letter case but must be exactly two letters, without trimming; anything
// unknown gives an empty name. Rows without an Arabic name, such as AX, give the English one in
// both languages.
TEST(CountryName, EnglishAndArabic) {
    struct Case {
        std::string code;
        std::wstring english;
        std::wstring arabic;
    } cases[] = {
        {"sa", L"Saudi Arabia", L"السعودية"},
        {"AF", L"Afghanistan", L"أفغانستان"},
        {"Jo", L"Jordan", L"الأردن"},
        {"SY", L"Syria", L"سوريا"},
        {"US", L"United States", L"الولايات المتحدة"},
        {"ae", L"UAE", L"الامارات العربية المتحدة"},
        {"PS", L"Palestine", L"فلسطين"},
        {"IL", L"Palestine", L"فلسطين"},
        {"AX", L"Åland Islands", L"Åland Islands"},
        {"ZW", L"Zimbabwe", L"Zimbabwe"},
        {"XK", L"", L""},
        {"", L"", L""},
        {"S", L"", L""},
        {"SAU", L"", L""},
        {" SA", L"", L""},
    };
    for (const Case& c : cases) {
        {
            // The inner block ends the English object's life before the Arabic one is created, so
            // the two never overlap.
            Language english(app::kLanguageEnglish);
            EXPECT_EQ(app::countryName(c.code), c.english) << c.code;
        }
        Language arabic(app::kLanguageArabic);
        EXPECT_EQ(app::countryName(c.code), c.arabic) << c.code;
    }
}

// The exact totals are meant to change with the table: adding a row alters 248, and translating
// one lowers the 111 that repeat the English name.
TEST(CountryTable, HoldsEachIsoCodeOnceWithBothNames) {
    std::size_t count = 0;
    const app::CountryRow* rows = app::countryTable(count);
    ASSERT_EQ(count, 248u);
    std::set<std::string> codes;
    int englishOnly = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string code = rows[i].code;
        ASSERT_EQ(code.size(), 2u) << i;
        EXPECT_TRUE(code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z') << code;
        EXPECT_TRUE(codes.insert(code).second) << "twice: " << code;
        EXPECT_NE(std::wstring(rows[i].english), L"") << code;
        EXPECT_NE(std::wstring(rows[i].arabic), L"") << code;
        // An Arabic column that differs from the English one must contain right-to-left text,
        // which catches a misspelt copy of the English name.
        if (std::wstring(rows[i].arabic) == rows[i].english)
            ++englishOnly;
        else
            EXPECT_TRUE(app::containsRtl(rows[i].arabic)) << code;
    }
    EXPECT_EQ(englishOnly, 111);
    EXPECT_EQ(std::string(rows[0].code), "AF");
    EXPECT_EQ(std::string(rows[count - 1].code), "ZW");
}

}  // namespace
