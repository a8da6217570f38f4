/*
 * Builds form streams byte by byte and checks the tree that the reader makes of them. Small
 * helpers produce strings, little-endian numbers and floats, two wrappers add the signature and
 * end marks, and the result goes through one read function that gives a node tree, or null for bad
 * input. The lookups by property name are then checked on such trees. Binary values are not copied
 * but point into the stream, so the bytes must outlive any use of them.
 */
#include "forms/pack/form_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using vcl::FormValueKind;

// The length takes one byte, so the text may have 255 bytes at most. An empty string is a single
// 0, which is why a 0 can also serve as the end mark where a name is expected.
Bytes shortStr(const std::string& s) {
    Bytes out(s.size() + 1);
    out[0] = std::uint8_t(s.size());
    std::copy(s.begin(), s.end(), out.begin() + 1);
    return out;
}

// Each part may be a braced list of bytes, so {0} adds one zero byte and {} adds nothing.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Writes the low byte first. Negative values are passed as their unsigned bit pattern: 0xFFFFFFFE
// with width 4 becomes FE FF FF FF and is read back as -2.
Bytes le(std::uint64_t v, int width) {
    Bytes out;
    for (int i = 0; i < width; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    return out;
}

// A whole stream: the form "frm: TFRMX" with these property bytes and children.
Bytes formWith(const Bytes& props, const Bytes& children = {}) {
    // The first 0 ends the properties and the last one ends the children. A child has the same
    // layout without the signature.
    return cat({{'T', 'P', 'F', '0'}, shortStr("TFRMX"), shortStr("frm"), props, {0}, children, {0}});
}

// The stream of one property "P" whose value is these bytes.
Bytes formWithValue(const Bytes& value) {
    return formWith(cat({shortStr("P"), value}));
}

// With a temporary as argument the bytes are gone after the statement, so a caller that looks at a
// Binary value must keep the stream in a variable.
std::unique_ptr<vcl::FormNode> read(const Bytes& b) {
    return vcl::readFormStream(b.data(), b.size());
}

// The 80-bit format has a 64-bit mantissa with its leading 1 written out, then a word with the
// sign in the top bit and an exponent biased by 16383. For 6.5 the mantissa 0xD000000000000000
// stands for 1.625 and the exponent 16385 for 2, and 1.625 * 4 is 6.5.
Bytes extended(std::uint64_t mantissa, std::uint16_t word) {
    return cat({le(mantissa, 8), le(word, 2)});
}

Bytes doubleBytes(double d) {
    // The bits are copied with memcpy, since reading a double through an integer pointer would
    // break the aliasing rules.
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return le(bits, 8);
}

Bytes floatBytes(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return le(bits, 4);
}

// The value begins with its type byte. Fields that don't belong to the kind are 0 or empty, and
// the test compares these too, so a value may not leave traces in the wrong field.
struct ScalarCase {
    const char* label;
    Bytes value;
    FormValueKind kind;
    std::int64_t integer;
    double number;
    std::wstring text;
};

// Short integers are sign-extended, so 0xFF gives -1. Currency is a 64-bit count of
// ten-thousandths, which makes 12345 into 1.2345. The byte strings are tried as UTF-8, and a lone
// 0xC7 falls back to code page 1256, while an identifier takes each byte as one character. A wide
// string counts units, not bytes, and keeps a lone surrogate as it is.
TEST(FormStreamTest, EachScalarType) {
    const std::wstring alef = L"\x0627";
    const ScalarCase cases[] = {
        {"null 0", {0}, FormValueKind::Null, 0, 0, L""},
        {"nil 13", {13}, FormValueKind::Null, 0, 0, L""},
        {"int8 0xFF", {2, 0xFF}, FormValueKind::Integer, -1, 0, L""},
        {"int8 0x7F", {2, 0x7F}, FormValueKind::Integer, 127, 0, L""},
        {"int16 0xFFFF", {3, 0xFF, 0xFF}, FormValueKind::Integer, -1, 0, L""},
        {"int16 0x8000", {3, 0x00, 0x80}, FormValueKind::Integer, -32768, 0, L""},
        {"int32", cat({{4}, le(0xFFFFFFFEu, 4)}), FormValueKind::Integer, -2, 0, L""},
        {"int32 positive", cat({{4}, le(100000, 4)}), FormValueKind::Integer, 100000, 0, L""},
        {"int64", cat({{19}, le(0x8000000000000000ull, 8)}), FormValueKind::Integer, INT64_MIN, 0, L""},
        {"extended 1.0", cat({{5}, extended(0x8000000000000000ull, 16383)}), FormValueKind::Float, 0, 1.0,
         L""},
        {"extended -1.0", cat({{5}, extended(0x8000000000000000ull, 0x8000 | 16383)}), FormValueKind::Float,
         0, -1.0, L""},
        {"extended 0", cat({{5}, extended(0, 0)}), FormValueKind::Float, 0, 0.0, L""},
        {"extended 6.5", cat({{5}, extended(0xD000000000000000ull, 16385)}), FormValueKind::Float, 0, 6.5,
         L""},
        {"single", cat({{15}, floatBytes(1.5f)}), FormValueKind::Float, 0, 1.5, L""},
        {"currency", cat({{16}, le(12345, 8)}), FormValueKind::Float, 0, 1.2345, L""},
        {"currency negative", cat({{16}, le(std::uint64_t(-25000), 8)}), FormValueKind::Float, 0, -2.5, L""},
        {"double", cat({{17}, doubleBytes(-0.125)}), FormValueKind::Float, 0, -0.125, L""},
        {"short string", cat({{6}, shortStr("Hello")}), FormValueKind::String, 0, 0, L"Hello"},
        {"empty string", {6, 0}, FormValueKind::String, 0, 0, L""},
        {"code page 1256", {6, 1, 0xC7}, FormValueKind::String, 0, 0, alef},
        {"utf-8 arabic", {6, 4, 0xD9, 0x84, 0xD8, 0xA7}, FormValueKind::String, 0, 0, L"\x0644\x0627"},
        {"long string", cat({{12}, le(3, 4), {'a', 'b', 'c'}}), FormValueKind::String, 0, 0, L"abc"},
        {"utf-8 string", cat({{20}, le(4, 4), {0xF0, 0x9F, 0x98, 0x80}}), FormValueKind::String, 0, 0,
         L"\xD83D\xDE00"},
        {"wide string", cat({{18}, le(2, 4), {0x27, 0x06, 0x00, 0xD8}}), FormValueKind::String, 0, 0,
         L"\x0627\xD800"},
        {"identifier", cat({{7}, shortStr("clBtnFace")}), FormValueKind::Identifier, 0, 0, L"clBtnFace"},
        {"identifier high byte", {7, 1, 0xE9}, FormValueKind::Identifier, 0, 0, L"\x00E9"},
        {"false", {8}, FormValueKind::Boolean, 0, 0, L""},
        {"true", {9}, FormValueKind::Boolean, 1, 0, L""},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The stream is a temporary, which is allowed here because no row holds a Binary value.
        auto form = read(formWithValue(c.value));
        ASSERT_NE(form, nullptr);
        const vcl::FormValue* v = form->findProp("P");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->kind, c.kind);
        EXPECT_EQ(v->integer, c.integer);
        EXPECT_DOUBLE_EQ(v->number, c.number);
        EXPECT_EQ(v->text, c.text);
        EXPECT_TRUE(v->items.empty());
    }
}

TEST(FormStreamTest, BinaryPointsIntoTheStream) {
    // Kept in a variable because the pointers checked below lead into its buffer.
    Bytes stream = formWithValue(cat({{10}, le(3, 4), {7, 8, 9}}));
    auto form = read(stream);
    ASSERT_NE(form, nullptr);
    const vcl::FormValue* v = form->findProp("P");
    ASSERT_EQ(v->kind, FormValueKind::Binary);
    ASSERT_EQ(v->binary.size, 3u);
    EXPECT_GE(v->binary.data, stream.data());
    EXPECT_LT(v->binary.data, stream.data() + stream.size());
    EXPECT_EQ(Bytes(v->binary.data, v->binary.data + 3), (Bytes{7, 8, 9}));
}

TEST(FormStreamTest, SetsListsAndFlags) {
    // A set is a row of names ended by an empty one. A list is a row of full values ended by a 0
    // type byte: here the string "a", the number 5 and an empty list, whose own 0 comes just
    // before the one that ends the outer list.
    Bytes props = cat({shortStr("Font.Style"),
                       {11},
                       shortStr("fsBold"),
                       shortStr("fsItalic"),
                       {0},
                       shortStr("Items.Strings"),
                       {1, 6, 1, 'a', 2, 5, 1, 0, 0},
                       shortStr("Anchors"),
                       {11, 0}});
    auto form = read(formWith(props));
    ASSERT_NE(form, nullptr);
    const vcl::FormValue* style = form->findProp("Font.Style");
    ASSERT_EQ(style->kind, FormValueKind::Set);
    ASSERT_EQ(style->items.size(), 2u);
    EXPECT_EQ(style->items[1].kind, FormValueKind::Identifier);
    EXPECT_EQ(style->items[1].text, L"fsItalic");
    EXPECT_TRUE(vcl::propHasFlag(*form, "Font.Style", "fsBold"));
    // Flag names are matched with their letter case.
    EXPECT_FALSE(vcl::propHasFlag(*form, "Font.Style", "FSBOLD"));
    EXPECT_FALSE(vcl::propHasFlag(*form, "Font.Style", "fsUnderline"));
    EXPECT_FALSE(vcl::propHasFlag(*form, "Anchors", "fsBold"));

    const vcl::FormValue* list = form->findProp("Items.Strings");
    ASSERT_EQ(list->kind, FormValueKind::List);
    ASSERT_EQ(list->items.size(), 3u);
    EXPECT_EQ(list->items[0].text, L"a");
    EXPECT_EQ(list->items[1].integer, 5);
    EXPECT_EQ(list->items[2].kind, FormValueKind::List);
    // The flag lookup also accepts a list and compares the text of its items, so it isn't limited
    // to sets.
    EXPECT_TRUE(vcl::propHasFlag(*form, "Items.Strings", "a"));
}

// A repeated name in a collection item overwrites the earlier value, so Width ends as 2. This is
// the reverse of a node's own properties, where the lookup finds the first.
TEST(FormStreamTest, CollectionsKeepTheLastRepeatedNameAndSkipOrderIndexes) {
    // Item 1: Width 1, then Width 2. Item 2: led by an order index.
    Bytes items = cat({{14},
                       {1},
                       shortStr("Width"),
                       {2, 1},
                       shortStr("Width"),
                       {2, 2},
                       shortStr("Caption"),
                       {6, 1, 'x'},
                       {0},
                       {3, 9, 0},
                       {1},
                       shortStr("Width"),
                       {2, 3},
                       {0},
                       {0}});
    auto form = read(formWithValue(items));
    ASSERT_NE(form, nullptr);
    const vcl::FormValue* v = form->findProp("P");
    ASSERT_EQ(v->kind, FormValueKind::Collection);
    ASSERT_EQ(v->collection.size(), 2u);
    EXPECT_EQ(v->collection[0].size(), 2u);
    EXPECT_EQ(v->collection[0].at("Width").integer, 2);
    EXPECT_EQ(v->collection[0].at("Caption").text, L"x");
    EXPECT_EQ(v->collection[1].at("Width").integer, 3);

    // Without the byte 1 that opens the properties of an item the whole stream is refused, not
    // just this collection.
    Bytes noListByte = cat({{14}, {2}, shortStr("Width"), {2, 1}, {0}, {0}});
    EXPECT_EQ(read(formWithValue(noListByte)), nullptr);
}

// Both Tag properties stay in the list, and the lookup returns the first. Children keep the order
// of the stream and can hold children of their own.
TEST(FormStreamTest, TreeOrderRepeatsFlagsAndTrailingBytes) {
    Bytes child1 = cat({shortStr("TButton"), shortStr("btnOk"), shortStr("Left"), {2, 8}, {0}, {0}});
    // A flags byte with the child-position bit: its value is skipped.
    Bytes child2 = cat({{0xF2, 2, 1},
                        shortStr("TPanel"),
                        shortStr("pnl"),
                        {0},
                        shortStr("TLabel"),
                        shortStr("lbl"),
                        {0},
                        {0},
                        {0}});
    // Twice the same name with different values, so the lookup shows which one counts.
    Bytes props = cat({shortStr("Tag"), {2, 1}, shortStr("Tag"), {2, 2}});
    Bytes stream = formWith(props, cat({child1, child2}));
    // Bytes after the end of the root form are ignored and don't make the stream invalid.
    stream.insert(stream.end(), {0xDE, 0xAD});

    auto form = read(stream);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->className, "TFRMX");
    EXPECT_EQ(form->name, "frm");
    ASSERT_EQ(form->props.size(), 2u);
    EXPECT_EQ(vcl::propInt(*form, "Tag", 0), 1) << "the first of two equal names";
    ASSERT_EQ(form->children.size(), 2u);
    EXPECT_EQ(form->children[0]->name, "btnOk");
    EXPECT_EQ(vcl::propInt(*form->children[0], "Left", 0), 8);
    EXPECT_EQ(form->children[1]->className, "TPanel");
    ASSERT_EQ(form->children[1]->children.size(), 1u);
    EXPECT_EQ(form->children[1]->children[0]->name, "lbl");
}

// Any fault gives null for the whole form, so a caller never gets half a tree. The lengths near
// the 32-bit limit must be compared with the bytes left before anything is read or reserved. The
// wide count 0x80000001 doubles to 0x100000002 bytes, which is 2 if kept in 32 bits and would then
// seem to fit the two bytes present.
TEST(FormStreamTest, MalformedStreamsGiveNull) {
    const struct {
        const char* label;
        Bytes stream;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {'T', 'P', 'F'}},
        {"wrong signature", cat({{'T', 'P', 'F', '1'}, shortStr("T"), shortStr("x"), {0, 0}})},
        {"type byte 21", formWithValue({21})},
        {"type byte 255", formWithValue({255})},
        {"binary length past the end", formWithValue(cat({{10}, le(0xFFFFFFFFu, 4), {1, 2}}))},
        {"long string length past the end", formWithValue(cat({{12}, le(0xFFFFFFF0u, 4), {'a'}}))},
        {"wide count wrapping 32 bits", formWithValue(cat({{18}, le(0x80000001u, 4), {'a', 0}}))},
        {"missing end of children", cat({{'T', 'P', 'F', '0'}, shortStr("T"), shortStr("x"), {0}})},
        {"unterminated set",
         cat({{'T', 'P', 'F', '0'}, shortStr("T"), shortStr("x"), shortStr("P"), {11}, shortStr("a")})},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.stream), nullptr) << c.label;
}

// The properties go through the value types one after the other, so the cuts fall inside type
// bytes, lengths and contents alike. The last byte is the end mark of the root's children, so even
// a stream short by one byte is incomplete.
TEST(FormStreamTest, EveryTruncationOfAValidStreamGivesNull) {
    Bytes props = cat({shortStr("A"), {2, 1},
                       shortStr("B"), {3, 1, 2},
                       shortStr("C"), {4, 1, 2, 3, 4},
                       shortStr("D"), cat({{5}, extended(1ull << 63, 16383)}),
                       shortStr("E"), {6, 2, 'h', 'i'},
                       shortStr("F"), {7, 1, 'x'},
                       shortStr("G"), {8},
                       shortStr("H"), cat({{10}, le(2, 4), {1, 2}}),
                       shortStr("I"), {11, 1, 'a', 0},
                       shortStr("J"), cat({{12}, le(1, 4), {'z'}}),
                       shortStr("K"), {14, 1, 1, 'W', 2, 1, 0, 0},
                       shortStr("L"), cat({{15}, floatBytes(2.0f)}),
                       shortStr("M"), cat({{16}, le(1, 8)}),
                       shortStr("N"), cat({{17}, doubleBytes(3.0)}),
                       shortStr("O"), cat({{18}, le(1, 4), {'q', 0}}),
                       shortStr("Q"), cat({{19}, le(5, 8)}),
                       shortStr("R"), cat({{20}, le(1, 4), {'r'}}),
                       shortStr("S"), {1, 2, 1, 13, 0}});
    Bytes child = cat({shortStr("TButton"), shortStr("b"), {0, 0}});
    Bytes full = formWith(props, child);
    // Shows first that the full stream is valid. Otherwise the nulls below would prove nothing.
    ASSERT_NE(read(full), nullptr);
    // The buffer stays whole and only the stated size shrinks. A reader that looked past the size
    // would find valid bytes there and wrongly succeed.
    for (std::size_t n = 0; n < full.size(); ++n)
        EXPECT_EQ(vcl::readFormStream(full.data(), n), nullptr) << "truncated to " << n;
}

TEST(FormStreamTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    // Each byte 1 opens a list inside the one before it, so a reader that calls itself without a
    // depth limit would overflow the stack instead of returning null.
    Bytes lists(100000, 1);
    EXPECT_EQ(read(formWithValue(lists)), nullptr);

    Bytes nested = {'T', 'P', 'F', '0'};
    // The same for nodes: a class name "T", an empty name and the end of the properties, after
    // which the next node starts as its child.
    for (int i = 0; i < 100000; ++i) nested.insert(nested.end(), {1, 'T', 0, 0});
    EXPECT_EQ(read(nested), nullptr);

    // Eight nested lists, each closed by its own 0, show that the limit leaves ordinary nesting
    // alone.
    Bytes moderate = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_NE(read(formWithValue(moderate)), nullptr);
}

// The 80-bit exponent reaches much further than that of a double. 0x7FFE stands for 2 to the
// 16383rd, which becomes infinity, and exponent word 1 is far too small and becomes 0. With 16383
// - 1074 the result is the smallest double above zero, so that range must not be flushed to 0. A
// zero mantissa gives 0 whatever the exponent.
TEST(FormStreamTest, ExtendedRangeEndsAtInfinityOrZero) {
    EXPECT_TRUE(std::isinf(vcl::extendedToDouble(extended(1ull << 63, 0x7FFE).data())));
    EXPECT_LT(vcl::extendedToDouble(extended(1ull << 63, 0xFFFE).data()), 0.0);
    EXPECT_EQ(vcl::extendedToDouble(extended(1ull << 63, 1).data()), 0.0);
    EXPECT_EQ(vcl::extendedToDouble(extended(1ull << 63, 16383 - 1074).data()), std::ldexp(1.0, -1074));
    EXPECT_EQ(vcl::extendedToDouble(extended(0, 16383).data()), 0.0);
}

// One invalid sequence switches the entire string to code page 1256, not just the bad bytes.
// Overlong forms, encoded surrogates, values past U+10FFFF and cut sequences count as invalid: C0
// AF is not read as a slash but as two characters of the code page. Valid UTF-8 wins, so E2 82 AC
// is the single euro sign.
TEST(FormStreamTest, StringDecodingFallsBackOnAnyInvalidUtf8) {
    const struct {
        const char* label;
        Bytes bytes;
        std::wstring text;
    } cases[] = {
        {"empty", {}, L""},
        {"ascii", {'o', 'k'}, L"ok"},
        {"three-byte", {0xE2, 0x82, 0xAC}, L"\x20AC"},
        {"overlong slash", {0xC0, 0xAF}, L"\x06C1\x00AF"},
        {"overlong three-byte", {0xE0, 0x80, 0xAF}, L"\x00E0\x20AC\x00AF"},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, L"\x064A\x00A0\x20AC"},
        {"past U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, L"\x00F4\x06AF\x20AC\x20AC"},
        {"cut sequence", {'a', 0xD9}, L"a\x0638"},
        {"stray continuation", {0x80}, L"\x20AC"},
        {"cp1256 sentence", {0xE3, 0xD1, 0xCD, 0xC8, 0xC7}, L"\x0645\x0631\x062D\x0628\x0627"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::decodeFormString(c.bytes.data(), c.bytes.size()), c.text) << c.label;
}

// The lookups convert between kinds where that makes sense and otherwise return the caller's
// default. Property names are matched with their letter case, so "T" and "t" are two properties
// here.
TEST(FormStreamTest, TypedLookups) {
    Bytes props = cat({shortStr("I"),    {2, 0xF6},
                       shortStr("F"),    cat({{17}, doubleBytes(2.9)}),
                       shortStr("G"),    cat({{17}, doubleBytes(-2.9)}),
                       shortStr("Big"),  cat({{17}, doubleBytes(1e12)}),
                       shortStr("B"),    {9},
                       shortStr("T"),    cat({{7}, shortStr("True")}),
                       shortStr("t"),    cat({{7}, shortStr("true")}),
                       shortStr("S"),    cat({{6}, shortStr("Hi")}),
                       shortStr("Wide"), cat({{18}, le(1, 4), {0x27, 0x06}}),
                       shortStr("N"),    {13},
                       shortStr("Zero"), {8}});
    auto form = read(formWith(props));
    ASSERT_NE(form, nullptr);
    const vcl::FormNode& n = *form;

    EXPECT_TRUE(vcl::hasProp(n, "I"));
    EXPECT_FALSE(vcl::hasProp(n, "i"));
    EXPECT_EQ(vcl::propInt(n, "I", 0), -10);
    // Fractions are cut towards zero, which gives 2 for 2.9 and -2 for -2.9, not -3.
    EXPECT_EQ(vcl::propInt(n, "F", 0), 2);
    EXPECT_EQ(vcl::propInt(n, "G", 0), -2);
    // 1e12 doesn't fit an int, and converting it directly would be undefined, so it is held at the
    // largest int.
    EXPECT_EQ(vcl::propInt(n, "Big", 0), 2147483647);
    EXPECT_EQ(vcl::propInt(n, "B", 0), 1);
    // A string isn't parsed as a number and gives the default, just as a missing property does.
    EXPECT_EQ(vcl::propInt(n, "S", 42), 42);
    EXPECT_EQ(vcl::propInt(n, "Missing", 42), 42);

    EXPECT_TRUE(vcl::propBool(n, "B", false));
    EXPECT_FALSE(vcl::propBool(n, "Zero", true));
    // Any integer other than 0 counts as true, here -10.
    EXPECT_TRUE(vcl::propBool(n, "I", false));
    EXPECT_TRUE(vcl::propBool(n, "T", false));
    EXPECT_FALSE(vcl::propBool(n, "t", true)) << "an identifier other than True is false, not the default";
    EXPECT_TRUE(vcl::propBool(n, "S", true));
    EXPECT_TRUE(vcl::propBool(n, "Missing", true));

    EXPECT_EQ(vcl::propText(n, "S"), L"Hi");
    EXPECT_EQ(vcl::propText(n, "T"), L"True");
    EXPECT_EQ(vcl::propText(n, "I", L"def"), L"def");
    // A property that is present but null also gives the default, so the lookup by text doesn't
    // tell it from a missing one.
    EXPECT_EQ(vcl::propText(n, "N", L"def"), L"def");

    // This lookup returns narrow text from identifiers and strings alike. It takes no default, so
    // a value of another kind gives an empty string.
    EXPECT_EQ(vcl::propIdent(n, "T"), "True");
    EXPECT_EQ(vcl::propIdent(n, "S"), "Hi");
    EXPECT_EQ(vcl::propIdent(n, "Wide"), "'") << "U+0627 narrows to its low byte";
    EXPECT_EQ(vcl::propIdent(n, "I"), "");
}

}  // namespace
