/*
 * Turns form properties written as text into numbers and checks the results. Most tests feed table
 * rows through node(), which parses a one-object form, and hand its root to a reader from props.h.
 * The tables mix accepted spellings with absent, misspelled and wrongly typed values, so they fix
 * each reader's fallback as well as its normal result. Ampersand stripping works on plain wide
 * strings and needs no form. The tests share no state.
 */
#include "forms/pack/props.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/base/layout.h"
#include "forms/pack/form_text.h"

namespace {

// The root node of a one-object form whose body is `props`.
vcl::ParsedForm node(const std::string& props) {
    // A failed parse is reported with the parser's own description, and the caller goes on with
    // whatever the form holds. ASSERT_TRUE cannot be used here because it needs a function that
    // returns void.
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    EXPECT_TRUE(vcl::parseFormText("object x: TPanel\n" + props + "\nend\n", &parsed, &error))
        << error.describe();
    return parsed;
}

// Identifiers match by exact case, so "altop" falls back to alNone, and a plain number such as 3
// is not taken as an alignment.
TEST(Props, AlignIdentifiers) {
    using namespace vcl;
    struct Case {
        const char* props;
        std::int32_t align;
    } cases[] = {
        {"", alNone},
        {"Align = alTop", alTop},
        {"Align = alBottom", alBottom},
        {"Align = alLeft", alLeft},
        {"Align = alRight", alRight},
        {"Align = alClient", alClient},
        {"Align = alCustom", alCustom},
        {"Align = alNone", alNone},
        {"Align = altop", alNone},
        {"Align = 3", alNone},
    };
    for (const Case& c : cases) EXPECT_EQ(readAlign(*node(c.props).root), c.align) << c.props;
}

TEST(Props, AnchorSets) {
    using namespace vcl;
    // An empty set is a value of its own and gives 0, while a missing property keeps the 99 passed
    // in. An unknown member is skipped without spoiling its neighbours.
    struct Case {
        const char* props;
        std::int32_t anchors;
    } cases[] = {
        {"", 99},  // absent: the current value stays
        {"Anchors = []", 0},
        {"Anchors = [akRight]", akRight},
        {"Anchors = [akLeft, akTop, akRight, akBottom]", 15},
        {"Anchors = [akBottom, akSideways, akLeft]", akBottom | akLeft},
    };
    for (const Case& c : cases) EXPECT_EQ(readAnchors(*node(c.props).root, 99), c.anchors) << c.props;
}

// Numbers pass through unchanged, known or not, but names must match exactly and be unquoted.
// Anything else gives 0, the same as no property.
TEST(Props, CursorCodes) {
    struct Case {
        const char* props;
        int code;
    } cases[] = {
        {"", 0},
        {"Cursor = crHandPoint", -21},
        {"Cursor = crArrow", -2},
        {"Cursor = crSizeAll", -22},
        {"Cursor = crHSplit", -14},
        {"Cursor = crDrag", -12},
        {"Cursor = -9", -9},
        {"Cursor = 7", 7},
        {"Cursor = crDefault", 0},
        {"Cursor = crhandpoint", 0},
        {"Cursor = 'crHandPoint'", 0},
    };
    for (const Case& c : cases) {
        vcl::ParsedForm f = node(c.props);
        EXPECT_EQ(vcl::cursorCode(f.root->findProp("Cursor")), c.code) << c.props;
    }
}

// A pair becomes one literal ampersand and a single one is dropped: in "A&&&B" the first two leave
// "&" and the third vanishes, giving "A&B".
TEST(Props, Ampersands) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"&Save", L"Save"},
        {L"Fish && Chips", L"Fish & Chips"},
        {L"A&&&B", L"A&B"},
        {L"&&&&", L"&&"},
        {L"Trailing&", L"Trailing"},
        {L"", L""},
        {L"\u062d&\u0641\u0638", L"\u062d\u0641\u0638"},
    };
    for (const Case& c : cases) EXPECT_EQ(vcl::stripAmpersands(c.in), c.out);
}

// The dot belongs to the prefix, so FontSize does not count.
TEST(Props, FontPropertiesAreFoundByPrefix) {
    EXPECT_FALSE(vcl::hasFontProps(*node("ParentFont = False\nFontSize = 3").root));
    EXPECT_TRUE(vcl::hasFontProps(*node("Font.Color = clRed").root));
}

TEST(Props, ChoicesByIdentifier) {
    auto shadow = [](const char* props) {
        // The last argument, 1, is the fallback. "ShadowStyle = 2" gives 1 although 2 is in the
        // table, because choices go by name.
        return vcl::readChoice(*node(props).root, "ShadowStyle", {{"ssNone", 0}, {"ssDrop", 2}}, 1);
    };
    EXPECT_EQ(shadow(""), 1);
    EXPECT_EQ(shadow("ShadowStyle = ssNone"), 0);
    EXPECT_EQ(shadow("ShadowStyle = ssDrop"), 2);
    EXPECT_EQ(shadow("ShadowStyle = ssHalo"), 1);
    EXPECT_EQ(shadow("ShadowStyle = 2"), 1);
}

// Edges are found inside the member's name in any case, so "frameleft" still gives 4.
TEST(Props, GradientFrameSets) {
    struct Case {
        const char* props;
        int bits;
    } cases[] = {
        {"", 0},
        {"Frames = []", 0},
        {"Frames = [vfTop, vfBottom]", 1 | 2},
        {"Frames = [frameleft]", 4},
        {"Frames = [vfRight]", 8},
        {"Frames = [vfAll]", 15},
        {"Frames = [TopBottom]", 1},  // the first edge named in the table wins
    };
    for (const Case& c : cases) EXPECT_EQ(vcl::readFrameBits(*node(c.props).root), c.bits) << c.props;
}

}  // namespace
