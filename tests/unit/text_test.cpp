/*
 * Checks the core text helpers: UTF-8 and wide conversion, mojibake repair, role ranks, colours,
 * hex, percent encoding, trimming, counting and time parsing. Nearly every test walks a table of
 * inputs and expected results, and most name the failing row through SCOPED_TRACE. Wide strings
 * are treated as UTF-16 code units, so a character above U+FFFF is two entries. The small
 * converters at the top let tables state units as numbers and let traces show raw bytes; apart
 * from the constant sample names, the tests share no state.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Units = std::vector<std::uint32_t>;

// Turns each wide character into a plain number, so surrogates and control characters can be
// compared and printed in a failure.
Units units(const std::wstring& w) {
    Units out;
    for (wchar_t c : w) out.push_back(static_cast<std::uint32_t>(c));
    return out;
}

std::wstring wide(const Units& u) {
    std::wstring out;
    for (std::uint32_t c : u) out += static_cast<wchar_t>(c);
    return out;
}

// Makes invalid UTF-8 and control bytes readable in a trace: the bytes C3 and 28 give "C3 28 ".
// The loop variable is unsigned so that bytes from 80 up stay positive.
std::string hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        app::appendHex(out, c, true);
        out += ' ';
    }
    return out;
}

// A sequence cut short costs one U+FFFD for its whole valid start: E2 82 28 gives FFFD, 28. Bytes
// that can never form a character cost one each: after E0 a second byte of 80 would be overlong,
// so E0 80 80 gives three. The same holds for encoded surrogates (ED A0 80) and values above
// U+10FFFF (F4 90 80 80).
TEST(Utf8ToWide, DecodesAndReplacesInvalidSequences) {
    struct Case {
        std::string utf8;
        Units expected;
    };
    // F0 9F 98 80 is U+1F600. Less 0x10000 that leaves 0xF600, whose upper ten bits, 0x3D, give
    // D83D and lower ten, 0x200, give DE00. The zero byte needs the counted constructor, as a
    // literal would end at it.
    const Case cases[] = {
        {"", {}},
        {"abc", {'a', 'b', 'c'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"\xEF\xBF\xBF", {0xFFFF}},
        {std::string(1, '\0'), {0}},
        {"\xC3", {0xFFFD}},
        {"\xC3\x28", {0xFFFD, 0x28}},
        {"\xE2\x82", {0xFFFD}},
        {"\xE2\x82\x28", {0xFFFD, 0x28}},
        {"\xF0\x9F\x98", {0xFFFD}},
        {"a\xF0\x9Fz", {'a', 0xFFFD, 'z'}},
        {"\x80", {0xFFFD}},
        {"\x80\xBF", {0xFFFD, 0xFFFD}},
        {"\xFF\xFE", {0xFFFD, 0xFFFD}},
        {"\xC0\x80", {0xFFFD, 0xFFFD}},
        {"\xC1\xBF", {0xFFFD, 0xFFFD}},
        {"\xE0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xF5\x80", {0xFFFD, 0xFFFD}},
        {"\xE1\x80\xE1\x80\x80", {0xFFFD, 0x1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.utf8));
        EXPECT_EQ(units(app::utf8ToWide(c.utf8)), c.expected);
    }
}

// A high surrogate counts only if a low one follows directly. In D83D D83D DE00 the first becomes
// EF BF BD and the other two still join into one character; a pair in reversed order gives two
// replacements.
TEST(WideToUtf8, EncodesAndReplacesUnpairedSurrogates) {
    struct Case {
        Units wide;
        std::string utf8;
    };
    const Case cases[] = {
        {{}, ""},
        {{'a', 0xE9, 0x20AC}, "a\xC3\xA9\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xD800}, "\xEF\xBF\xBD"},
        {{'a', 0xDC00, 'z'},
         "a\xEF\xBF\xBD"
         "z"},
        {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {{0xD83D, 'x'}, "\xEF\xBF\xBDx"},
        {{0}, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.utf8));
        EXPECT_EQ(app::wideToUtf8(wide(c.wide)), c.utf8);
    }
}

// The second and third rows hold the edges of each encoded length: U+007F, U+0080, U+07FF, U+0800,
// U+FFFF, U+10000 and U+10FFFF. Only valid text can round trip, since invalid bytes come back as
// EF BF BD.
TEST(WideToUtf8, ValidTextRoundTrips) {
    const std::string cases[] = {
        "plain ascii",
        "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
        "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
        "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF \xF0\x9F\x98\x80 caf\xC3\xA9",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(hex(text));
        EXPECT_EQ(app::wideToUtf8(app::utf8ToWide(text)), text);
    }
}

// "محمد علي" as typed, then read once and twice as code page 1256 and stored
// again as UTF-8.
const std::string kName = "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF\x20\xD8\xB9\xD9\x84\xD9\x8A";
// The first letter shows the step: its bytes D9 85 read as code page 1256 are U+0638 and U+2026,
// stored as D8 B8 and E2 80 A6.
const std::string kNameOnce =
    "\xD8\xB8\xE2\x80\xA6\xD8\xB7\xC2\xAD\xD8\xB8\xE2\x80\xA6\xD8\xB7\xC2\xAF\x20\xD8\xB7\xC2\xB9"
    "\xD8\xB8\xE2\x80\x9E\xD8\xB8\xD9\xB9";
// The same step applied to kNameOnce: its first byte D8 becomes D8 B7 and the next, B8, becomes C2
// B8.
const std::string kNameTwice =
    "\xD8\xB7\xC2\xB8\xC3\xA2\xE2\x82\xAC\xC2\xA6\xD8\xB7\xC2\xB7\xD8\xA2\xC2\xAD\xD8\xB7\xC2\xB8"
    "\xC3\xA2\xE2\x82\xAC\xC2\xA6\xD8\xB7\xC2\xB7\xD8\xA2\xC2\xAF\x20\xD8\xB7\xC2\xB7\xD8\xA2\xC2"
    "\xB9\xD8\xB7\xC2\xB8\xC3\xA2\xE2\x82\xAC\xE2\x80\x8D\xD8\xB7\xC2\xB8\xD8\xB8\xC2\xB9";

// Text that is already right must come back unchanged. The accented letter in the latin row is the
// single byte E9 in code page 1256, which is not valid UTF-8 by itself, so there is no layer to
// undo. The "unmapped char" row starts with a repairable piece, but its last character does not
// exist in that code page, so the whole string is left as it is.
TEST(RepairMojibake, UndoesUpToTwoLayers) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"ascii", "Room 12 (test)", "Room 12 (test)"},
        {"empty", "", ""},
        {"correct arabic", kName, kName},
        {"one layer", kNameOnce, kName},
        {"two layers", kNameTwice, kName},
        {"latin accent", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"emoji", "\xF0\x9F\x98\x80 hi", "\xF0\x9F\x98\x80 hi"},
        {"unmapped char", "\xD8\xB8\xE2\x80\xA6\xE4\xB8\xAD", "\xD8\xB8\xE2\x80\xA6\xE4\xB8\xAD"},
        {"invalid input", "\xC3", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::wideToUtf8(app::repairMojibake(c.input)), c.expected);
    }
}

TEST(RepairMojibake, StopsAfterTwoPasses) {
    // The letter "م" read as code page 1256 and stored as UTF-8 three times:
    // two passes bring it back to the first layer only.
    const std::string threeLayers =
        "\xD8\xB7\xC2\xB7\xD8\xA2\xC2\xB8\xD8\xA3\xC2\xA2\xC3\xA2\xE2\x80\x9A\xC2\xAC\xD8"
        "\xA2\xC2\xA6";
    // These are the first five bytes of kNameOnce, which one more pass would turn into D9 85.
    EXPECT_EQ(app::wideToUtf8(app::repairMojibake(threeLayers)), "\xD8\xB8\xE2\x80\xA6");
}

// The match is exact in case and spacing, and an unknown name gets 0, the same rank as guest.
// Admin and moderator share rank 2.
TEST(RoleRank, ExactNames) {
    struct Case {
        const char* role;
        int rank;
    };
    const Case cases[] = {
        {"root", 6},   {"master", 4}, {"superadmin", 3}, {"admin", 2}, {"moderator", 2},
        {"member", 1}, {"guest", 0},  {"", 0},           {"Admin", 0}, {"admin ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(app::roleRank(c.role), c.rank);
    }
}

// Red ends up in the lowest byte: #123456 becomes 0x00563412. Reading stops at the first character
// that is not a hex digit, so #12345G is the number 0x12345, with red 01, green 23 and blue 45.
// With extra digits the low 24 bits count: #FF800000 keeps 800000. The default is returned when
// the # is missing or fewer than six characters follow it.
TEST(ParseHtmlColor, ReadsHashAndSixDigits) {
    // Differs from every colour the other rows expect, so a fallback cannot be mistaken for a
    // parsed value.
    const app::ColorRef kDefault = 0x00123456;
    struct Case {
        const char* text;
        app::ColorRef color;
    };
    const Case cases[] = {
        {"#FF8000", 0x000080FF},
        {"#ff8000", 0x000080FF},
        {"#123456", 0x00563412},
        {"#000000", 0x00000000},
        {"#FFFFFF", 0x00FFFFFF},
        {"#GG0000", 0x00000000},
        {"#12345G", 0x00452301},
        {"#FF8000 trailing", 0x000080FF},
        {"#FF800000", 0x00000080},
        {"#FFFFFFFFFFFF", 0x00FFFFFF},
        {"FF8000", kDefault},
        {"FF80001", kDefault},
        {"#F80", kDefault},
        {"#FF800", kDefault},
        {"", kDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::parseHtmlColor(c.text, kDefault), c.color);
    }
}

TEST(HexDigits, BothCasesAndEveryByteRoundTrip) {
    EXPECT_EQ(app::hexDigit(0), '0');
    EXPECT_EQ(app::hexDigit(10), 'a');
    EXPECT_EQ(app::hexDigit(15, true), 'F');
    EXPECT_EQ(app::hexDigit(0x1B), 'b') << "only the low four bits count";
    for (int byte = 0; byte < 256; ++byte) {
        for (bool upper : {false, true}) {
            // Starts with a character that is no hex digit, to show that appendHex adds to the
            // string instead of replacing it. Byte 0x2F in upper case gives "x2F", and 2 * 16 + 15
            // is 47 again.
            std::string two = "x";
            app::appendHex(two, static_cast<unsigned char>(byte), upper);
            ASSERT_EQ(two.size(), 3u);
            EXPECT_EQ(app::hexDigitValue(two[1]) * 16 + app::hexDigitValue(two[2]), byte);
            // Looks for letters of the wrong case; the leading x is in neither set.
            EXPECT_EQ(two.find_first_of(upper ? "abcdef" : "ABCDEF"), std::string::npos) << two;
        }
    }
}

// Works byte by byte, so a two-byte character becomes two escapes. The percent sign is escaped as
// well, which means that encoding a text twice changes it again.
TEST(PercentEncode, EscapesWhatTheRuleRefusesWithUpperCaseDigits) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"Az09-_.~", "Az09-_.~"},
        {"a b/c?d=e&f", "a%20b%2Fc%3Fd%3De%26f"},
        {"100%", "100%25"},
        {"\xC3\xA9\xFF", "%C3%A9%FF"},
        {std::string(1, '\0'), "%00"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::percentEncode(c.text, app::isUrlUnreserved), c.encoded) << c.text;
    // The predicate names the bytes to keep, so here only the a is escaped and the space stays.
    EXPECT_EQ(app::percentEncode("a b", [](unsigned char c) { return c != 'a'; }), "%61 b");
}

// Vertical tab and form feed stay, although isspace would accept them, and so does the
// non-breaking space C2 A0. Blanks inside the text are kept.
TEST(TrimWhitespace, OnlyBlanksTabsCrLf) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    const Case cases[] = {
        {"", ""},           {" \t\r\n", ""},
        {" a b ", "a b"},   {"\r\n\tname\t\r\n", "name"},
        {"\va\f", "\va\f"}, {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        {"x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.text));
        EXPECT_EQ(app::trimWhitespace(c.text), c.trimmed);
    }
}

// Counts the bytes that are not continuation bytes (80 to BF) and does not check validity: a lone
// C3 counts as one, and stray 80 bytes add nothing. kName has seven two-byte letters and a space,
// so its 15 bytes give 8.
TEST(Utf8CharCount, CountsLeadBytes) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    const Case cases[] = {
        {"", 0}, {"abc", 3}, {kName, 8}, {"\xF0\x9F\x98\x80", 1}, {"a\x80\x80", 1}, {"\xC3", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.text));
        EXPECT_EQ(app::utf8CharCount(c.text), c.count);
    }
}

// Whatever follows the seconds is ignored, so +02:00 does not shift the hour. A leading blank and
// single digits are accepted, but the separator must be a capital T.
TEST(ParseIsoTime, NeedsAllSixFields) {
    struct Case {
        const char* text;
        bool ok;
        app::IsoTime time;
    };
    const Case cases[] = {
        {"2024-03-05T10:20:30Z", true, {2024, 3, 5, 10, 20, 30}},
        {"2024-03-05T10:20:30.123+02:00", true, {2024, 3, 5, 10, 20, 30}},
        {" 2024-3-5T1:2:3", true, {2024, 3, 5, 1, 2, 3}},
        {"2024-03-05T23:59:59", true, {2024, 3, 5, 23, 59, 59}},
        {"2024-03-05", false, {}},
        {"2024-03-05T10:20", false, {}},
        {"2024-03-05 10:20:30", false, {}},
        {"2024-03-05t10:20:30", false, {}},
        {"x2024-03-05T10:20:30", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        app::IsoTime t;
        ASSERT_EQ(app::parseIsoTime(c.text, t), c.ok);
        // After a failed parse only the return value is checked; the fields of t are not relied
        // on.
        if (!c.ok) continue;
        EXPECT_EQ(t.year, c.time.year);
        EXPECT_EQ(t.month, c.time.month);
        EXPECT_EQ(t.day, c.time.day);
        EXPECT_EQ(t.hour, c.time.hour);
        EXPECT_EQ(t.minute, c.time.minute);
        EXPECT_EQ(t.second, c.time.second);
    }
}

}  // namespace
