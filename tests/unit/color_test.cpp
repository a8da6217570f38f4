/*
 * Checks how a colour property of a form is turned into something to paint with, and how colours
 * are mixed. An identifier is looked up in the named colours and the system colours, while an
 * integer is sorted by its range. The result is a plain colour, a system colour index or a
 * fallback. Colours hold red in the low byte, so clRed is 0x0000FF.
 */
#include "forms/draw/color.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using vcl::ColorChoice;
using vcl::FormValue;
using vcl::FormValueKind;

FormValue integer(std::int64_t v) {
    FormValue value;
    value.kind = FormValueKind::Integer;
    value.integer = v;
    return value;
}

FormValue text(FormValueKind kind, const wchar_t* t) {
    FormValue value;
    value.kind = kind;
    value.text = t;
    return value;
}

TEST(ColorIdentifiers, NamedColors) {
    const struct {
        const wchar_t* name;
        vcl::ColorRef value;
    } rows[] = {
        {L"clBlack", 0x000000}, {L"clMaroon", 0x000080}, {L"clRed", 0x0000FF},
        {L"clCream", 0xF0FBFF}, {L"clWhite", 0xFFFFFF},  {L"clMedGray", 0xA4A0A0},
    };
    EXPECT_EQ(vcl::namedColors().size(), 22u);
    for (const auto& row : rows) {
        auto found = vcl::namedColors().find(row.name);
        ASSERT_NE(found, vcl::namedColors().end()) << app::wideToUtf8(row.name);
        EXPECT_EQ(found->second, row.value) << app::wideToUtf8(row.name);
    }
    // Goes over the whole table and not just the sample rows, so an added entry with a wrong
    // prefix or a stray top byte is caught.
    for (const auto& named : vcl::namedColors()) {
        EXPECT_EQ(named.first.compare(0, 2, L"cl"), 0) << app::wideToUtf8(named.first);
        EXPECT_LE(named.second, 0xFFFFFFu) << app::wideToUtf8(named.first);
    }
}

TEST(ColorIdentifiers, SystemColors) {
    const struct {
        const wchar_t* name;
        int index;
    } rows[] = {
        {L"clScrollBar", 0}, {L"clWindowText", 8}, {L"clBtnFace", 15},
        {L"clInfoBk", 24},   {L"clHotLight", 26},  {L"clMenuBar", 30},
    };
    EXPECT_EQ(vcl::systemColorIndices().size(), 30u);
    for (const auto& row : rows) {
        auto found = vcl::systemColorIndices().find(row.name);
        ASSERT_NE(found, vcl::systemColorIndices().end()) << app::wideToUtf8(row.name);
        EXPECT_EQ(found->second, row.index) << app::wideToUtf8(row.name);
    }
    std::set<int> indices;
    for (const auto& system : vcl::systemColorIndices()) {
        EXPECT_EQ(system.first.compare(0, 2, L"cl"), 0) << app::wideToUtf8(system.first);
        // insert reports false for an index seen before, so no two names may share one. Thirty
        // distinct indices from 0 to 30 without 25 leave just one possible set, so the checks
        // below also prove that no other index is missing.
        EXPECT_TRUE(indices.insert(system.second).second) << app::wideToUtf8(system.first);
    }
    EXPECT_EQ(*indices.begin(), 0);
    EXPECT_EQ(*indices.rbegin(), 30);
    EXPECT_EQ(indices.count(25), 0u) << "no system colour has index 25";
}

// Integers up to 0xFFFFFF are plain colours, and those above are system colours with the index in
// the low bits: 0x80000005 gives 5. The two values for no colour and default colour lie above
// white as well, but must fall back. Names match by exact case, and only when the value is an
// identifier.
TEST(ClassifyColor, Values) {
    struct Case {
        const char* label;
        FormValue value;
        ColorChoice::Source source;
        vcl::ColorRef color;
        int systemIndex;
    } cases[] = {
        {"plain red", integer(255), ColorChoice::Plain, 0x0000FF, 0},
        {"black", integer(0), ColorChoice::Plain, 0, 0},
        {"white", integer(0xFFFFFF), ColorChoice::Plain, 0xFFFFFF, 0},
        {"negative, top byte 0xFF", integer(static_cast<std::int32_t>(0xFF00000F)), ColorChoice::System, 0,
         15},
        {"positive, top byte 0x80", integer(0x80000005), ColorChoice::System, 0, 5},
        {"just above white", integer(0x1000000), ColorChoice::System, 0, 0},
        {"no colour", integer(0x1FFFFFFF), ColorChoice::Fallback, 0, 0},
        {"default colour", integer(0x20000000), ColorChoice::Fallback, 0, 0},
        {"named", text(FormValueKind::Identifier, L"clTeal"), ColorChoice::Plain, 0x808000, 0},
        {"system identifier", text(FormValueKind::Identifier, L"clBtnFace"), ColorChoice::System, 0, 15},
        {"wrong case", text(FormValueKind::Identifier, L"clbtnface"), ColorChoice::Fallback, 0, 0},
        {"unknown identifier", text(FormValueKind::Identifier, L"clNothing"), ColorChoice::Fallback, 0, 0},
        {"a string is no identifier", text(FormValueKind::String, L"clRed"), ColorChoice::Fallback, 0, 0},
    };
    for (const Case& c : cases) {
        const ColorChoice choice = vcl::classifyColor(&c.value);
        EXPECT_EQ(choice.source, c.source) << c.label;
        // Only the field that belongs to the source is compared; what the other one holds is left
        // open.
        if (c.source == ColorChoice::Plain) {
            EXPECT_EQ(choice.color, c.color) << c.label;
        }
        if (c.source == ColorChoice::System) {
            EXPECT_EQ(choice.systemIndex, c.systemIndex) << c.label;
        }
    }
    // A property that is not there is passed as null and also falls back.
    EXPECT_EQ(vcl::classifyColor(nullptr).source, ColorChoice::Fallback);
}

// Each channel moves from a towards b, with the step cut towards zero. From 00 to FF at 50 percent
// the step is 127.5, cut to 127, which gives 7F. From FF to 00 the same cut leaves 255 - 127 =
// 128, or 80, so swapping the colours does not give the same result.
TEST(BlendColor, Channels) {
    struct Case {
        vcl::ColorRef a, b;
        int percent;
        vcl::ColorRef expected;
    } cases[] = {
        {0x000000, 0xFFFFFF, 50, 0x7F7F7F}, {0xFFFFFF, 0x000000, 50, 0x808080},
        {0x123456, 0xABCDEF, 0, 0x123456},  {0x123456, 0xABCDEF, 100, 0xABCDEF},
        {0xFF0000, 0x0000FF, 50, 0x80007F}, {0x102030, 0x102030, 37, 0x102030},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vcl::blendColor(c.a, c.b, c.percent), c.expected) << std::hex << c.a << " " << c.b;
    }
    EXPECT_EQ(vcl::lightenColor(0x000000, 100), 0xFFFFFFu);
    // Lightening blends towards white: red is already full and stays FF, while the other two
    // channels rise to 7F.
    EXPECT_EQ(vcl::lightenColor(0x0000FF, 50), 0x7F7FFFu);
}

}  // namespace
