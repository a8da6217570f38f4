/*
 * Checks a JSON reader and writer with tables of texts. The parse tests run parseJson and, where
 * it succeeds, inspect the JsonValue tree it filled; the write tests compare exact output or parse
 * it back. An object is held as two parallel lists, keys and items, while an array uses items and
 * leaves keys empty. Named lookups answer a missing member or a wrong kind with a neutral value,
 * not an error. The tests share no data, but the locale test changes the process-wide numeric
 * locale and has to restore it.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using app::JsonKind;
using app::JsonValue;

// The inner text ends up one level deeper than the brackets: nested(2, "1") gives [[1]]. levels
// must not be negative, because it is converted to an unsigned string length.
std::string nested(int levels, const std::string& inner) {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

// Whitespace may stand before, after and between tokens, and a scalar may be the whole document.
TEST(JsonParse, AcceptsWholeValues) {
    struct Case {
        std::string text;
        JsonKind kind;
    };
    const Case cases[] = {
        {"{}", JsonKind::Object},
        {"{ }", JsonKind::Object},
        {" \t\r\n{\r\n}\n ", JsonKind::Object},
        {"[]", JsonKind::Array},
        {"[ \t]", JsonKind::Array},
        {"[ 1 , \"a\" , [ ] , { } ]", JsonKind::Array},
        {"{ \"a\" : 1 , \"b\" : [ ] }", JsonKind::Object},
        {"true", JsonKind::Bool},
        {"null", JsonKind::Null},
        {"\"x\"", JsonKind::String},
        {" 12 ", JsonKind::Number},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonValue v;
        // Stops the test at the first text that does not parse, because the kind of an unfilled
        // value would say nothing.
        ASSERT_TRUE(app::parseJson(c.text, v));
        EXPECT_EQ(v.kind, c.kind);
    }
}

TEST(JsonParse, RejectsMalformedText) {
    // The elements are std::string because two rows contain a NUL. Their explicit lengths, 2 and
    // 5, keep the bytes from the NUL onwards; as plain literals they would be cut there, leaving a
    // valid 1 in one row and a merely unclosed string in the other.
    const std::string cases[] = {
        "",
        " \t\r\n",
        "{} x",
        "{}}",
        "{} {}",
        "[1,]",
        "[,1]",
        "[1 2]",
        "[1",
        "{\"a\":1,}",
        "{,}",
        "{\"a\" 1}",
        "{\"a\":}",
        "{a:1}",
        "{\"a\":1",
        "tru",
        "True",
        "truex",
        "nul",
        "\"abc",
        "\"a\tb\"",
        "\"a\nb\"",
        std::string("\"a\x01\""),
        "\"\\x\"",
        "\"\\u12G4\"",
        "\"\\u12\"",
        "\"\\",
        "1.2.3",
        "-",
        "+",
        ".",
        "e5",
        "1e",
        "1e+",
        "1-2",
        "++1",
        "+-1",
        "-+1",
        "0x10",
        "}",
        std::string("1\0", 2),
        std::string("\"a\0b\"", 5),
        "\v{}",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        JsonValue v;
        // Only the return value is checked; what v holds after a failed parse is left open here.
        EXPECT_FALSE(app::parseJson(text, v));
    }
}

// The number syntax is wider than standard JSON: a leading plus, leading zeros and a point with
// digits on one side only are accepted. At least one digit is still needed, and an exponent needs
// its own digits, as the rejected texts above show. A magnitude outside the range of double
// becomes infinity or zero instead of an error.
TEST(JsonParse, NumbersFollowTheLenientRule) {
    struct Case {
        const char* text;
        double value;
    };
    // The last row guards the way a number is scaled: 100000e-312 is 1e-307, an ordinary double,
    // although 1e-312 alone is already subnormal and has lost precision. Applying the power of ten
    // in a separate step would therefore give a slightly wrong result.
    const Case cases[] = {
        {"0", 0.0},
        {"+1", 1.0},
        {"007", 7.0},
        {"1.", 1.0},
        {".5", 0.5},
        {"+.5", 0.5},
        {"-.5e-3", -0.0005},
        {"1e5", 100000.0},
        {"1E+2", 100.0},
        {"2.5", 2.5},
        {"0.1", 0.1},
        {"-42", -42.0},
        {"123456789012345678", 123456789012345678.0},
        {"12345678901234567890123", 1.2345678901234568e22},
        {"1e-320", 1e-320},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1e999", std::numeric_limits<double>::infinity()},
        {"-1e999", -std::numeric_limits<double>::infinity()},
        {"0.00001e-400", 0.0},
        {"1e-400", 0.0},
        {"-1e-400", 0.0},
        {"100000e-312", 1e-307},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonValue v;
        ASSERT_TRUE(app::parseJson(c.text, v));
        EXPECT_EQ(v.kind, JsonKind::Number);
        // The comparison is exact, without a tolerance, so the parser has to round to the same
        // double as the compiler does for the literal.
        EXPECT_EQ(v.number, c.value);
    }
    // Negative zero compares equal to zero, so the table cannot see a lost sign; signbit can.
    JsonValue negativeZero;
    ASSERT_TRUE(app::parseJson("-0", negativeZero));
    EXPECT_TRUE(std::signbit(negativeZero.number));
    JsonValue tinyNegative;
    ASSERT_TRUE(app::parseJson("-1e-400", tinyNegative));
    EXPECT_TRUE(std::signbit(tinyNegative.number));
}

// Counting the root as level 0, a value may sit at level 64 but not at 65, and scalars count like
// containers. In nested(65, "") the innermost array is at level 64 and passes; in nested(65, "1")
// the number is at level 65 and fails.
TEST(JsonParse, NestingLimitIs64LevelsBelowTheRoot) {
    JsonValue v;
    EXPECT_TRUE(app::parseJson(nested(65, ""), v));
    EXPECT_FALSE(app::parseJson(nested(66, ""), v));
    EXPECT_FALSE(app::parseJson(nested(65, "1"), v));
    EXPECT_TRUE(app::parseJson(nested(64, "1"), v));
    EXPECT_TRUE(app::parseJson(nested(64, "{}"), v));
    EXPECT_FALSE(app::parseJson(nested(64, "{\"a\":1}"), v));
    // Recursion without a limit could exhaust the stack on this text, so the depth has to be
    // checked on the way down.
    EXPECT_FALSE(app::parseJson(nested(100000, ""), v));

    std::string objects;
    // After 64 openings the next value is at level 64. The 1 fits there, while in [1] the array
    // fits and its element does not.
    for (int i = 0; i < 64; ++i) objects += "{\"a\":";
    std::string closing(64, '}');
    EXPECT_TRUE(app::parseJson(objects + "1" + closing, v));
    EXPECT_FALSE(app::parseJson(objects + "[1]" + closing, v));
}

// Escapes are stored as UTF-8, and hex digits may be in either case. Unescaped bytes are copied as
// they are, even when they are not valid UTF-8.
TEST(JsonParse, StringEscapes) {
    struct Case {
        std::string text;
        std::string value;
    };
    // A surrogate pair is joined before encoding: D83D and DE00 give 10000 + F400 + 200 = 1F600 in
    // hex, stored as F0 9F 98 80. A low surrogate on its own becomes U+FFFD, the bytes EF BF BD.
    // The row ending in b splits its literal because b is a hex digit and would be read as part of
    // the preceding \xBD.
    const Case cases[] = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uDE00")", "\xEF\xBF\xBD"},
        {R"("a\uDE00\uDE00b")",
         "a\xEF\xBF\xBD\xEF\xBF\xBD"
         "b"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\u07FF\u0800\uFFFF")", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {"\"\xD9\x85\xD8\xAD\"", "\xD9\x85\xD8\xAD"},
        {"\"\xFF\xC3\x7F\"", "\xFF\xC3\x7F"},
        {"\"/\"", "/"},
        {"\"\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonValue v;
        ASSERT_TRUE(app::parseJson(c.text, v));
        EXPECT_EQ(v.kind, JsonKind::String);
        EXPECT_EQ(v.text, c.value);
    }
}

// Unlike a lone low surrogate, which is replaced, a high one without its partner makes the whole
// parse fail. The low half must follow at once as a complete escape, so a space between the two or
// a three-digit DE0 is an error too.
TEST(JsonParse, HighSurrogateNeedsALowSurrogateEscape) {
    const char* cases[] = {
        R"("\uD83D")",   R"("\uD83Dx")",     R"("\uD83D\u0041")",  R"("\uD83D\uD83D")",
        R"("\uD83D\n")", R"("\uD83D\uDE0")", R"("\uD83D \uDE00")",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        JsonValue v;
        EXPECT_FALSE(app::parseJson(text, v));
    }
}

TEST(JsonParse, ObjectKeepsMembersInOrderWithDuplicates) {
    JsonValue v;
    ASSERT_TRUE(app::parseJson(R"({"a":1,"b":{"c":[true,null,"x"]},"a":2})", v));
    ASSERT_EQ(v.kind, JsonKind::Object);
    ASSERT_EQ(v.keys.size(), 3u);
    // Both sizes are asserted before indexing, since an index past the end would be undefined
    // behaviour.
    ASSERT_EQ(v.items.size(), 3u);
    EXPECT_EQ(v.keys[0], "a");
    EXPECT_EQ(v.keys[1], "b");
    EXPECT_EQ(v.keys[2], "a");
    EXPECT_EQ(v.items[2].number, 2.0);
    // Both members named a are kept, in document order, but a lookup by name returns the first: 1,
    // not the 2 at index 2.
    EXPECT_EQ(v.getNumber("a"), 1.0);

    const JsonValue* c = v.find("b")->find("c");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->kind, JsonKind::Array);
    ASSERT_EQ(c->items.size(), 3u);
    EXPECT_TRUE(c->keys.empty());
    EXPECT_EQ(c->items[0].kind, JsonKind::Bool);
    EXPECT_TRUE(c->items[0].boolean);
    EXPECT_EQ(c->items[1].kind, JsonKind::Null);
    EXPECT_EQ(c->items[2].text, "x");
}

TEST(JsonParse, FailureAfterSuccessLeavesNoStaleTree) {
    JsonValue v;
    ASSERT_TRUE(app::parseJson(R"({"a":1})", v));
    // Parses into the same v again: the key and item left by the first text have to go, or the
    // array would carry an object's members.
    ASSERT_TRUE(app::parseJson("[]", v));
    EXPECT_EQ(v.kind, JsonKind::Array);
    EXPECT_TRUE(v.keys.empty());
    EXPECT_TRUE(v.items.empty());
}

TEST(JsonValue, CopyIsDeepAndIndependent) {
    JsonValue v;
    ASSERT_TRUE(app::parseJson(R"({"list":[{"name":"x"}]})", v));
    JsonValue copy = v;
    // Goes down from the root through the list and its first object to the name string. If the
    // copy shared nodes at one of these levels, the change would show up in v as well.
    copy.items[0].items[0].items[0].text = "changed";
    EXPECT_EQ(v.find("list")->items[0].getString("name"), "x");
    EXPECT_EQ(copy.find("list")->items[0].getString("name"), "changed");
}

TEST(JsonValue, LookupsOnTheWrongKindGiveNeutralResults) {
    JsonValue v;
    ASSERT_TRUE(app::parseJson(R"({"s":"5","n":7,"t":true,"f":false,"z":null,"a":[1],"o":{"n":1}})", v));
    EXPECT_EQ(v.find("missing"), nullptr);
    EXPECT_FALSE(v.getBool("s"));
    EXPECT_FALSE(v.getBool("n"));
    EXPECT_FALSE(v.getBool("f"));
    EXPECT_TRUE(v.getBool("t"));
    // Text is not converted to a number, so "5" reads as 0 just like a missing member. A caller
    // that must tell the two apart has to use find and look at the kind.
    EXPECT_EQ(v.getNumber("s"), 0.0);
    EXPECT_EQ(v.getNumber("t"), 0.0);
    EXPECT_EQ(v.getNumber("missing"), 0.0);
    EXPECT_EQ(v.getInt("s"), 0);
    EXPECT_EQ(v.getString("z"), "");
    EXPECT_EQ(v.getString("a"), "");
    EXPECT_EQ(v.getString("o"), "");
    EXPECT_EQ(v.getString("missing"), "");
    // getString does convert booleans and numbers to text; null, arrays and objects give an empty
    // string.
    EXPECT_EQ(v.getString("f"), "false");

    const JsonValue* array = v.find("a");
    // Array elements cannot be reached by name, not even by a name that looks like an index.
    EXPECT_EQ(array->find("0"), nullptr);
    EXPECT_EQ(array->getNumber("n"), 0.0);
    EXPECT_EQ(JsonValue().find(""), nullptr);
}

// Whole numbers that fit a signed 64-bit integer print in full; others print with six significant
// digits, so 123456789.5 becomes 1.23457e+08. That is why -2^63 prints all its digits and +2^63
// does not. The value is already a double by then: 9007199254740993 is 2^53 + 1 and has been
// rounded to an even neighbour.
TEST(JsonValue, GetStringPrintsNumbers) {
    struct Case {
        const char* json;
        const char* text;
    };
    const Case cases[] = {
        {"3", "3"},
        {"2.5", "2.5"},
        {"-0", "0"},
        {"-17", "-17"},
        {"1e20", "1e+20"},
        {"-1e20", "-1e+20"},
        {"9007199254740993", "9007199254740992"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"9223372036854775808", "9.22337e+18"},
        {"0.0001", "0.0001"},
        {"0.00001", "1e-05"},
        {"123456789.5", "1.23457e+08"},
        {"1e999", "inf"},
        {"\"007\"", "007"},
        {"true", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        JsonValue v;
        ASSERT_TRUE(app::parseJson(std::string("{\"v\":") + c.json + "}", v));
        EXPECT_EQ(v.getString("v"), c.text);
    }
}

// The fraction is dropped towards zero, values beyond int stop at its limits, and NaN becomes 0.
// Converting such values directly would be undefined in C++, so the range has to be tested while
// the number is still a double.
TEST(JsonValue, IntegersAreTruncatedAndClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double number;
        int value;
    };
    const Case cases[] = {
        {3.9, 3},
        {-3.9, -3},
        {0.0, 0},
        {2147483647.0, INT_MAX},
        {2147483647.5, INT_MAX},
        {2147483648.0, INT_MAX},
        {1e20, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483648.9, INT_MIN},
        {-2147483649.0, INT_MIN},
        {-1e20, INT_MIN},
        {inf, INT_MAX},
        {-inf, INT_MIN},
        {nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(app::jsonToInt(c.number), c.value);
    }

    JsonValue v;
    ASSERT_TRUE(app::parseJson(R"({"big":1e20,"neg":-99999999999,"id":42.7})", v));
    EXPECT_EQ(v.getInt("big"), INT_MAX);
    EXPECT_EQ(v.getInt("neg"), INT_MIN);
    EXPECT_EQ(v.getInt("id"), 42);
    EXPECT_EQ(v.getInt("missing"), 0);
}

// Same rule with inclusive bounds chosen by the caller. NaN counts as 0 and is then clamped,
// giving 5 for 5..10 and -5 for -10..-5.
TEST(JsonValue, IntegersInARangeAreTruncatedAndClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double number;
        std::int64_t lo, hi, value;
    };
    // INT64_MAX has no exact double: it rounds up to 2^63, which is already out of range, and the
    // next double below is 2^63 - 1024. The rows on both sides of that gap catch a comparison that
    // treats 2^63 as fitting. The last row, 2^32 + 1, would turn into 1 if it were narrowed before
    // clamping.
    const Case cases[] = {
        {1e19, INT64_MIN, INT64_MAX, INT64_MAX},
        {-1e19, INT64_MIN, INT64_MAX, INT64_MIN},
        {9223372036854775808.0, INT64_MIN, INT64_MAX, INT64_MAX},
        {9223372036854774784.0, INT64_MIN, INT64_MAX, 9223372036854774784},
        {-9223372036854775808.0, INT64_MIN, INT64_MAX, INT64_MIN},
        {-9223372036854774784.0, INT64_MIN, INT64_MAX, -9223372036854774784},
        {inf, INT64_MIN, INT64_MAX, INT64_MAX},
        {-inf, INT64_MIN, INT64_MAX, INT64_MIN},
        {nan, INT64_MIN, INT64_MAX, 0},
        {nan, 5, 10, 5},
        {nan, -10, -5, -5},
        {2.5, 0, 10, 2},
        {-2.5, -10, 10, -2},
        {-0.5, 0, 10, 0},
        {-3, 0, 100, 0},
        {1e19, 0, 100, 100},
        {-1e19, 0, 100, 0},
        {inf, 0, 100, 100},
        {-inf, 0, 100, 0},
        {0, 1, 4, 1},
        {4.0, 1, 4, 4},
        {4.9, 1, 4, 4},
        {5.0, 1, 4, 4},
        {1.0, 1, 4, 1},
        {7, 3, 3, 3},
        {4294967297.0, INT32_MIN, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " in " << c.lo << ".." << c.hi);
        EXPECT_EQ(app::jsonInteger(c.number, c.lo, c.hi), c.value);
    }
}

TEST(JsonWrite, QuoteJsonEscapes) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"a\x01", R"("a\u0001")"},
        {"\x1f", R"("\u001f")"},
        {"\b\f", R"("\u0008\u000c")"},
        {std::string(1, '\0'), R"("\u0000")"},
        {"\t\n\r", R"("\t\n\r")"},
        {"\"\\", R"("\"\\")"},
        {"a/b", R"("a/b")"},
        {"\x7f", "\"\x7f\""},
        {"\xD9\x85\xFF", "\"\xD9\x85\xFF\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(app::quoteJson(c.text), c.quoted);
    }
}

TEST(JsonWrite, QuotedTextParsesBack) {
    std::string all;
    // Starts at 1 because the NUL byte has its own case below. The upper half is not valid UTF-8,
    // so the round trip holds only while neither side checks the encoding.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string cases[] = {all, std::string("a\0b", 3), "\xF0\x9F\x98\x80 \xD9\x85"};
    for (const std::string& text : cases) {
        JsonValue v;
        ASSERT_TRUE(app::parseJson(app::quoteJson(text), v));
        EXPECT_EQ(v.text, text);
    }
}

// Strings come first and integers second, each group in the order given, without spaces. Names are
// escaped like values, and the integer list may be left out.
TEST(JsonWrite, ObjectPutsStringMembersFirst) {
    EXPECT_EQ(app::writeJsonObject({{"a", "x"}}, {{"n", 5}}), R"({"a":"x","n":5})");
    EXPECT_EQ(app::writeJsonObject({}, {}), "{}");
    EXPECT_EQ(app::writeJsonObject({{"s", ""}, {"k\"", "v\n"}}), R"({"s":"","k\"":"v\n"})");
    EXPECT_EQ(app::writeJsonObject({}, {{"lo", INT_MIN}, {"hi", INT_MAX}, {"z", 0}}),
              R"({"lo":-2147483648,"hi":2147483647,"z":0})");

    JsonValue v;
    ASSERT_TRUE(app::parseJson(app::writeJsonObject({{"b", "1"}, {"a", "2"}}, {{"c", -3}}), v));
    ASSERT_EQ(v.keys.size(), 3u);
    EXPECT_EQ(v.keys[0], "b");
    EXPECT_EQ(v.keys[1], "a");
    EXPECT_EQ(v.getInt("c"), -3);
}

TEST(JsonLocale, DecimalPointIgnoresTheLocale) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "German_Germany.1252"};
    // A null name only queries the locale. The result is copied because a later setlocale call may
    // overwrite the returned buffer.
    std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* chosen = nullptr;
    for (const char* name : names) {
        // A name that is not installed returns null and leaves the locale unchanged, so the search
        // can simply go on.
        if (std::setlocale(LC_NUMERIC, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
    JsonValue v;
    bool parsed = app::parseJson(R"({"v":2.5})", v);
    std::string printed = v.getString("v");
    // Parsing and printing have both run under the comma locale by now. It is restored before the
    // checks, so neither they nor later tests run under it.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_TRUE(parsed);
    EXPECT_EQ(v.getNumber("v"), 2.5);
    EXPECT_EQ(printed, "2.5");
}

}  // namespace
