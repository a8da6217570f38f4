/*
 * Checks the GDI helpers on real device contexts: cached fonts, text measuring and drawing, solid,
 * outlined and gradient fills, and colour parsing. Font tests compare the handles from
 * vcl::getFont and read the logical font back from them. Drawing tests paint on a small white
 * canvas, then count the changed pixels or read single ones, so they judge the picture and not the
 * calls made. The font handles are shared cache entries, so no test here deletes one.
 */
#include "forms/draw/draw_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/win/win_test_util.h"

namespace {

// A negative height asks GDI for a character height, not a cell height. The default of -11 equals
// the height of a default vcl::Font.
vcl::Font face(const wchar_t* name, int height = -11) {
    vcl::Font f;
    f.face = name;
    f.height = height;
    return f;
}

// GetObjectW gives back the attributes the font was created with, not those of the physical font
// GDI picks for it. A test that needs the realised face has to select the font and ask the DC.
LOGFONTW logFontOf(HFONT font) {
    LOGFONTW lf = {};
    GetObjectW(font, sizeof lf, &lf);
    return lf;
}

TEST(GetFont, CachesOneHandlePerDescription) {
    const vcl::Font plain;
    HFONT first = vcl::getFont(plain);
    ASSERT_NE(first, nullptr);
    // A second, separately built description gives the same handle, so the cache compares values
    // and not object addresses.
    EXPECT_EQ(vcl::getFont(vcl::Font()), first);
    vcl::Font red;
    red.color = RGB(255, 0, 0);
    // An HFONT holds no colour; drawText takes that as an argument. Descriptions that differ only
    // in colour therefore share a handle.
    EXPECT_EQ(vcl::getFont(red), first);
    vcl::Font bold;
    bold.bold = 1;
    EXPECT_NE(vcl::getFont(bold), first);
    vcl::Font arabicCharset;
    arabicCharset.charset = 178;
    EXPECT_NE(vcl::getFont(arabicCharset), first);
}

TEST(GetFont, LogicalFontOfTheDescription) {
    const LOGFONTW plain = logFontOf(vcl::getFont(vcl::Font()));
    EXPECT_EQ(plain.lfHeight, -11);
    EXPECT_EQ(plain.lfWeight, FW_NORMAL);
    EXPECT_EQ(plain.lfQuality, CLEARTYPE_QUALITY);
    EXPECT_EQ(plain.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(std::wstring(plain.lfFaceName), L"Tahoma");

    vcl::Font styled = face(L"Arial", -20);
    styled.bold = styled.italic = styled.underline = styled.strikeOut = 1;
    styled.charset = 178;
    const LOGFONTW lf = logFontOf(vcl::getFont(styled));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic && lf.lfUnderline && lf.lfStrikeOut);
    // Charset 178 separates cache entries, as the previous test shows, yet the logical font is
    // still created with DEFAULT_CHARSET.
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);

    // lfFaceName has room for 31 characters and the terminator. Both names are 40 characters long
    // and agree in the first 31, so their logical fonts carry the same face name. The handles
    // differ only if the cache key keeps the whole name.
    const std::wstring shared(31, L'Q');
    HFONT a = vcl::getFont(face((shared + L"123456789").c_str()));
    HFONT b = vcl::getFont(face((shared + L"abcdefghi").c_str()));
    EXPECT_NE(a, b);
    EXPECT_EQ(std::wstring(logFontOf(a).lfFaceName), shared);
}

TEST(MeasureText, EmptyTextTakesALinesHeight) {
    HFONT font = vcl::getFont(vcl::Font());
    // An empty string still takes one line of height, so a layout built on measureText does not
    // collapse when a caption is empty.
    const SIZE empty = vcl::measureText(L"", font);
    EXPECT_EQ(empty.cx, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    // The metrics describe whichever font is selected, so the font must go in before the query.
    // The old one goes back before DeleteDC so that the cached font is not left selected.
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_GT(tm.tmHeight, 0);
    EXPECT_EQ(empty.cy, tm.tmHeight);
    EXPECT_EQ(vcl::measureText(L"Hello", font).cy, tm.tmHeight);
}

TEST(MeasureText, WidthGrowsWithTheText) {
    HFONT font = vcl::getFont(vcl::Font());
    const SIZE one = vcl::measureText(L"W", font);
    const SIZE two = vcl::measureText(L"WW", font);
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(two.cx, one.cx);
    // The same text in a 30 unit font must be wider than in the default 11 unit one, which shows
    // that the font argument takes part in the measuring.
    EXPECT_GT(vcl::measureText(L"Hello, world", vcl::getFont(face(L"Tahoma", -30))).cx,
              vcl::measureText(L"Hello, world", font).cx);
    EXPECT_GT(vcl::measureText(L"\x0645\x0631\x062D\x0628\x0627", font).cx, 0);
}

TEST(TextDrawing, DrawsInsideItsRectangleAndRestoresTheFont) {
    wintest::Canvas canvas(120, 40);
    // Remembered so that the test can tell whether drawText puts back the font it found in the DC.
    HGDIOBJ before = GetCurrentObject(canvas.dc(), OBJ_FONT);
    vcl::drawText(canvas.dc(), L"Hello", 10, 10, 110, 30, DT_LEFT | DT_TOP | DT_SINGLELINE,
                  vcl::getFont(vcl::Font()), RGB(0, 0, 0));
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), before);
    EXPECT_GT(canvas.inkIn(10, 10, 110, 30), 0);
    // Equal totals mean that no pixel outside the rectangle was touched.
    EXPECT_EQ(canvas.ink(), canvas.inkIn(10, 10, 110, 30));
    // Transparent: the white around the letters stays.
    EXPECT_EQ(canvas.at(108, 28), RGB(255, 255, 255));
}

TEST(TextDrawing, EmptyTextDrawsNothing) {
    wintest::Canvas canvas(40, 20);
    vcl::drawText(canvas.dc(), L"", 0, 0, 40, 20, DT_LEFT, vcl::getFont(vcl::Font()), RGB(0, 0, 0));
    EXPECT_EQ(canvas.ink(), 0);
}

TEST(TextDrawing, RightToLeftText) {
    wintest::Canvas canvas(160, 40);
    // Five Arabic letters followed by a Latin word, so one line holds both reading directions.
    const std::wstring text = L"\x0645\x0631\x062D\x0628\x0627 Zuna";
    vcl::drawText(canvas.dc(), text, 0, 0, 160, 40, DT_RIGHT | DT_RTLREADING | DT_SINGLELINE,
                  vcl::getFont(vcl::Font()), RGB(200, 0, 0));
    EXPECT_GT(canvas.ink(), 0);
    // Right-aligned: the ink sits in the right half.
    EXPECT_GT(canvas.inkIn(80, 0, 160, 40), canvas.inkIn(0, 0, 80, 40));
}

// The glyph picture of a glyph index of the DC's font, with its metrics.
std::vector<std::uint8_t> glyphPicture(HDC dc, WORD glyph) {
    // Each FIXED is written fraction first, so {0, 1} is 1.0 and the matrix leaves the outline
    // unscaled and unrotated.
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics = {};
    const UINT format = GGO_GRAY8_BITMAP | GGO_GLYPH_INDEX;
    // Without a buffer the call only reports the bytes needed. The result is 0 for a glyph with no
    // pixels, such as a space, and GDI_ERROR on failure.
    const DWORD size = GetGlyphOutlineW(dc, glyph, format, &metrics, 0, nullptr, &identity);
    if (size == GDI_ERROR) return {};
    std::vector<std::uint8_t> picture(size);
    if (size) GetGlyphOutlineW(dc, glyph, format, &metrics, size, picture.data(), &identity);
    // The metrics are appended to the pixels, so two glyphs with equal bitmaps but another origin
    // or advance still compare as different. A blank glyph also gives a non-empty result this way,
    // unlike a failed call.
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&metrics);
    picture.insert(picture.end(), raw, raw + sizeof metrics);
    return picture;
}

// Arabic must not fall back to whatever else the machine offers: the form font
// is Tahoma itself, in both weights, and it has a glyph of its own, not the
// box, for every Arabic letter.
TEST(TextDrawing, ArabicLettersHaveGlyphsOfTheirOwnInTheFormFont) {
    const std::wstring letters =
        L"\x0621\x0622\x0623\x0624\x0625\x0626\x0627\x0628\x0629\x062A\x062B\x062C\x062D\x062E"
        L"\x062F\x0630\x0631\x0632\x0633\x0634\x0635\x0636\x0637\x0638\x0639\x063A\x0640\x0641"
        L"\x0642\x0643\x0644\x0645\x0646\x0647\x0648\x0649\x064A";
    for (const std::uint8_t bold : {0, 1}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        vcl::Font description;
        description.bold = bold;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, vcl::getFont(description));
        wchar_t faceName[LF_FACESIZE] = {};
        // Asks the DC for the face actually selected. The logical font would say Tahoma even where
        // GDI had substituted another face.
        GetTextFaceW(dc, LF_FACESIZE, faceName);
        EXPECT_EQ(std::wstring(faceName), L"Tahoma");

        std::vector<WORD> glyphs(letters.size());
        // With this flag a character the font lacks gets index 0xFFFF. The return value is the
        // number of characters converted, here all 37.
        EXPECT_EQ(GetGlyphIndicesW(dc, letters.c_str(), static_cast<int>(letters.size()), glyphs.data(),
                                   GGI_MARK_NONEXISTING_GLYPHS),
                  letters.size());
        // Glyph 0 is the font's box for missing characters. Comparing pictures as well as indices
        // also catches a letter that has its own index but is drawn as the same box.
        const std::vector<std::uint8_t> box = glyphPicture(dc, 0);
        for (std::size_t i = 0; i < letters.size(); ++i) {
            // The cast makes the stream print a hexadecimal number such as 621 rather than a
            // character.
            SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<int>(letters[i]));
            EXPECT_NE(glyphs[i], 0xFFFF);
            EXPECT_NE(glyphs[i], 0);
            EXPECT_NE(glyphPicture(dc, glyphs[i]), box);
        }
        SelectObject(dc, old);
        DeleteDC(dc);
    }
}

// The rectangle from (2,3) to (5,7) covers columns 2 to 4 and rows 3 to 6, which is 3 * 4 = 12
// pixels. (4,6) is the last one filled and (5,6) the first one left white.
TEST(FillRect, RightAndBottomAreExclusive) {
    wintest::Canvas canvas(10, 10);
    vcl::fillRect(canvas.dc(), 2, 3, 5, 7, RGB(10, 20, 30));
    EXPECT_EQ(canvas.ink(), 3 * 4);
    EXPECT_EQ(canvas.at(2, 3), RGB(10, 20, 30));
    EXPECT_EQ(canvas.at(4, 6), RGB(10, 20, 30));
    EXPECT_EQ(canvas.at(5, 6), RGB(255, 255, 255));
    // fillRect leaves its colour behind as the DC's background colour. Code that later draws
    // opaque text or hatches on the same DC must set its own.
    EXPECT_EQ(GetBkColor(canvas.dc()), RGB(10, 20, 30));

    // The first rectangle has no width and the second ends above its start. Neither paints, so the
    // count stays at 12.
    vcl::fillRect(canvas.dc(), 5, 0, 5, 10, RGB(0, 0, 0));
    vcl::fillRect(canvas.dc(), 0, 5, 10, 4, RGB(0, 0, 0));
    EXPECT_EQ(canvas.ink(), 12);
}

// From (1,1) to (6,5) the frame is 5 wide and 4 high: two full rows of 5 plus 2 side pixels in
// each of the two rows between, 14 in all.
TEST(FrameRect, OutlinesOnly) {
    wintest::Canvas canvas(10, 10);
    vcl::frameRect(canvas.dc(), 1, 1, 6, 5, RGB(0, 0, 255));
    EXPECT_EQ(canvas.ink(), 2 * 5 + 2 * 2);
    EXPECT_EQ(canvas.at(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(5, 4), RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(3, 2), RGB(255, 255, 255));

    // A frame of one pixel has coinciding edges and must still draw that pixel.
    wintest::Canvas dot(4, 4);
    vcl::frameRect(dot.dc(), 2, 2, 3, 3, RGB(0, 128, 0));
    EXPECT_EQ(dot.ink(), 1);
    EXPECT_EQ(dot.at(2, 2), RGB(0, 128, 0));
}

TEST(FillGradient, RunsFromOneColourToTheOther) {
    wintest::Canvas canvas(64, 64);
    vcl::fillGradientV(canvas.dc(), 0, 0, 64, 64, RGB(0, 0, 0), RGB(255, 255, 255));
    // The ends need not be exact: over 64 rows the value rises by about 4 a row, so the first and
    // last rows get a margin of 16.
    EXPECT_LT(GetRValue(canvas.at(10, 0)), 16);
    EXPECT_GT(GetRValue(canvas.at(10, 63)), 239);
    // A vertical gradient is constant along a row, so both ends of row 32 must match. The
    // horizontal one below is checked along a column.
    EXPECT_EQ(canvas.at(0, 32), canvas.at(63, 32));

    vcl::fillGradientH(canvas.dc(), 0, 0, 64, 64, RGB(255, 0, 0), RGB(0, 0, 255));
    EXPECT_GT(GetRValue(canvas.at(0, 10)), 239);
    EXPECT_GT(GetBValue(canvas.at(63, 10)), 239);
    EXPECT_EQ(canvas.at(32, 0), canvas.at(32, 63));

    wintest::Canvas untouched(8, 8);
    vcl::fillGradient(untouched.dc(), 4, 4, 4, 8, RGB(0, 0, 0), RGB(0, 0, 0), true);
    EXPECT_EQ(untouched.ink(), 0);
}

TEST(ParseColor, SystemColoursComeFromTheSystem) {
    vcl::FormValue plain;
    plain.kind = vcl::FormValueKind::Integer;
    // A plain number is already a COLORREF with red in the low byte, so 255 is pure red.
    plain.integer = 255;
    EXPECT_EQ(vcl::parseColor(&plain, 7), RGB(255, 0, 0));

    vcl::FormValue system = plain;
    // The top byte 0xFF marks a system colour and the low byte is its index, here 15, which is
    // COLOR_BTNFACE. The cast is needed because the constant does not fit a signed 32-bit literal.
    system.integer = static_cast<std::int32_t>(0xFF00000F);
    EXPECT_EQ(vcl::parseColor(&system, 7), GetSysColor(COLOR_BTNFACE));

    vcl::FormValue none = plain;
    // This value means no colour and gives the caller's default, here 7.
    none.integer = 0x1FFFFFFF;
    EXPECT_EQ(vcl::parseColor(&none, 7), 7u);

    vcl::FormValue ident;
    ident.kind = vcl::FormValueKind::Identifier;
    ident.text = L"clBtnFace";
    EXPECT_EQ(vcl::parseColor(&ident, 7), GetSysColor(COLOR_BTNFACE));
    // Identifiers are matched with case. An unknown name, like a null value, gives the default
    // instead of an error.
    ident.text = L"clbtnface";
    EXPECT_EQ(vcl::parseColor(&ident, 7), 7u);
    ident.text = L"clHighlight";
    EXPECT_EQ(vcl::parseColor(&ident, 7), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(vcl::parseColor(nullptr, 9), 9u);
}

}  // namespace
