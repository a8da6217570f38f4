/*
 * Checks the two things worked out from a font description: the text key that tells fonts apart
 * and the logical font that is created. The two don't carry the same details: the key keeps the
 * whole face name and the charset, while the logical font cuts the name and uses a fixed charset.
 * Two different keys can therefore lead to the same logical font.
 */
#include "forms/draw/font.h"

#include <gtest/gtest.h>

namespace {

// Colour isn't set here and keeps its default.
vcl::Font font(const wchar_t* face, int height, int b, int i, int u, int s, int charset) {
    vcl::Font f;
    f.face = face;
    f.height = height;
    f.bold = static_cast<std::uint8_t>(b);
    f.italic = static_cast<std::uint8_t>(i);
    f.underline = static_cast<std::uint8_t>(u);
    f.strikeOut = static_cast<std::uint8_t>(s);
    f.charset = charset;
    return f;
}

// The four digits are bold, italic, underline and strike-out in that order, so bold with underline
// reads 1010. An empty face leaves its part empty but keeps the separator.
TEST(FontKey, Formats) {
    struct Case {
        vcl::Font font;
        const wchar_t* key;
    } cases[] = {
        {vcl::Font(), L"Tahoma|-11|0000|1"},
        {font(L"Arial", -14, 1, 0, 1, 0, 178), L"Arial|-14|1010|178"},
        {font(L"Segoe UI", 12, 0, 1, 0, 1, 0), L"Segoe UI|12|0101|0"},
        {font(L"", 0, 1, 1, 1, 1, 1), L"|0|1111|1"},
    };
    for (const Case& c : cases) EXPECT_EQ(vcl::fontKey(c.font), c.key);
}

TEST(FontKey, ColourIsNoPartOfTheFont) {
    vcl::Font red;
    red.color = 0x0000FF;
    EXPECT_EQ(vcl::fontKey(red), vcl::fontKey(vcl::Font()));
}

TEST(LogicalFont, DefaultIsRegularClearTypeTahoma) {
    const vcl::LogicalFont lf = vcl::logicalFont(vcl::Font());
    EXPECT_EQ(lf.face, L"Tahoma");
    EXPECT_EQ(lf.height, -11);
    EXPECT_EQ(lf.weight, 400);
    EXPECT_EQ(lf.quality, 5);
    EXPECT_EQ(lf.charset, 1);
    // One sum covers the three flags, as it is 0 only if none of them is set.
    EXPECT_EQ(lf.italic + lf.underline + lf.strikeOut, 0);
}

TEST(LogicalFont, StyleAndCharset) {
    const vcl::LogicalFont lf = vcl::logicalFont(font(L"Arial", -20, 1, 1, 1, 1, 178));
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.italic, 1);
    EXPECT_EQ(lf.underline, 1);
    EXPECT_EQ(lf.strikeOut, 1);
    // Every font is made with DEFAULT_CHARSET; the charset only separates keys.
    EXPECT_EQ(lf.charset, 1);
}

// A Windows logical font has room for 32 characters with the closing null, so 31 remain. Both
// names start with the same 31 and become the same face, but their keys must differ.
TEST(LogicalFont, LongFacesAreCutButKeyedWhole) {
    const std::wstring shared(31, L'F');
    const vcl::Font a = font((shared + L"123456789").c_str(), -11, 0, 0, 0, 0, 1);
    const vcl::Font b = font((shared + L"abcdefghi").c_str(), -11, 0, 0, 0, 0, 1);
    EXPECT_EQ(vcl::logicalFont(a).face, shared);
    EXPECT_EQ(vcl::logicalFont(b).face, shared);
    EXPECT_NE(vcl::fontKey(a), vcl::fontKey(b));
    EXPECT_EQ(vcl::logicalFont(font(L"Tahoma", -11, 0, 0, 0, 0, 1)).face, L"Tahoma");
}

}  // namespace
