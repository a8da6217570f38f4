#include "forms/draw/draw_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/win/win_test_util.h"

namespace {

vcl::Font face(const wchar_t* name, int height = -11) {
    vcl::Font f;
    f.face = name;
    f.height = height;
    return f;
}

LOGFONTW logFontOf(HFONT font) {
    LOGFONTW lf = {};
    GetObjectW(font, sizeof lf, &lf);
    return lf;
}

TEST(GetFont, CachesOneHandlePerDescription) {
    const vcl::Font plain;
    HFONT first = vcl::getFont(plain);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(vcl::getFont(vcl::Font()), first);
    vcl::Font red;
    red.color = RGB(255, 0, 0);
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
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);

    const std::wstring shared(31, L'Q');
    HFONT a = vcl::getFont(face((shared + L"123456789").c_str()));
    HFONT b = vcl::getFont(face((shared + L"abcdefghi").c_str()));
    EXPECT_NE(a, b);
    EXPECT_EQ(std::wstring(logFontOf(a).lfFaceName), shared);
}

TEST(MeasureText, EmptyTextTakesALinesHeight) {
    HFONT font = vcl::getFont(vcl::Font());
    const SIZE empty = vcl::measureText(L"", font);
    EXPECT_EQ(empty.cx, 0);
    HDC dc = CreateCompatibleDC(nullptr);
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
    EXPECT_GT(vcl::measureText(L"Hello, world", vcl::getFont(face(L"Tahoma", -30))).cx,
              vcl::measureText(L"Hello, world", font).cx);
    EXPECT_GT(vcl::measureText(L"\x0645\x0631\x062D\x0628\x0627", font).cx, 0);
}

TEST(DrawText, DrawsInsideItsRectangleAndRestoresTheFont) {
    wintest::Canvas canvas(120, 40);
    HGDIOBJ before = GetCurrentObject(canvas.dc(), OBJ_FONT);
    vcl::drawText(canvas.dc(), L"Hello", 10, 10, 110, 30, DT_LEFT | DT_TOP | DT_SINGLELINE,
                  vcl::getFont(vcl::Font()), RGB(0, 0, 0));
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), before);
    EXPECT_GT(canvas.inkIn(10, 10, 110, 30), 0);
    EXPECT_EQ(canvas.ink(), canvas.inkIn(10, 10, 110, 30));
    // Transparent: the white around the letters stays.
    EXPECT_EQ(canvas.at(108, 28), RGB(255, 255, 255));
}

TEST(DrawText, EmptyTextDrawsNothing) {
    wintest::Canvas canvas(40, 20);
    vcl::drawText(canvas.dc(), L"", 0, 0, 40, 20, DT_LEFT, vcl::getFont(vcl::Font()), RGB(0, 0, 0));
    EXPECT_EQ(canvas.ink(), 0);
}

TEST(DrawText, RightToLeftText) {
    wintest::Canvas canvas(160, 40);
    const std::wstring text = L"\x0645\x0631\x062D\x0628\x0627 Zuna";
    vcl::drawText(canvas.dc(), text, 0, 0, 160, 40, DT_RIGHT | DT_RTLREADING | DT_SINGLELINE,
                  vcl::getFont(vcl::Font()), RGB(200, 0, 0));
    EXPECT_GT(canvas.ink(), 0);
    // Right-aligned: the ink sits in the right half.
    EXPECT_GT(canvas.inkIn(80, 0, 160, 40), canvas.inkIn(0, 0, 80, 40));
}

TEST(FillRect, RightAndBottomAreExclusive) {
    wintest::Canvas canvas(10, 10);
    vcl::fillRect(canvas.dc(), 2, 3, 5, 7, RGB(10, 20, 30));
    EXPECT_EQ(canvas.ink(), 3 * 4);
    EXPECT_EQ(canvas.at(2, 3), RGB(10, 20, 30));
    EXPECT_EQ(canvas.at(4, 6), RGB(10, 20, 30));
    EXPECT_EQ(canvas.at(5, 6), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(canvas.dc()), RGB(10, 20, 30));

    vcl::fillRect(canvas.dc(), 5, 0, 5, 10, RGB(0, 0, 0));
    vcl::fillRect(canvas.dc(), 0, 5, 10, 4, RGB(0, 0, 0));
    EXPECT_EQ(canvas.ink(), 12);
}

TEST(FrameRect, OutlinesOnly) {
    wintest::Canvas canvas(10, 10);
    vcl::frameRect(canvas.dc(), 1, 1, 6, 5, RGB(0, 0, 255));
    EXPECT_EQ(canvas.ink(), 2 * 5 + 2 * 2);
    EXPECT_EQ(canvas.at(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(5, 4), RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(3, 2), RGB(255, 255, 255));

    wintest::Canvas dot(4, 4);
    vcl::frameRect(dot.dc(), 2, 2, 3, 3, RGB(0, 128, 0));
    EXPECT_EQ(dot.ink(), 1);
    EXPECT_EQ(dot.at(2, 2), RGB(0, 128, 0));
}

TEST(FillGradient, RunsFromOneColourToTheOther) {
    wintest::Canvas canvas(64, 64);
    vcl::fillGradientV(canvas.dc(), 0, 0, 64, 64, RGB(0, 0, 0), RGB(255, 255, 255));
    EXPECT_LT(GetRValue(canvas.at(10, 0)), 16);
    EXPECT_GT(GetRValue(canvas.at(10, 63)), 239);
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
    plain.integer = 255;
    EXPECT_EQ(vcl::parseColor(&plain, 7), RGB(255, 0, 0));

    vcl::FormValue system = plain;
    system.integer = static_cast<std::int32_t>(0xFF00000F);
    EXPECT_EQ(vcl::parseColor(&system, 7), GetSysColor(COLOR_BTNFACE));

    vcl::FormValue none = plain;
    none.integer = 0x1FFFFFFF;
    EXPECT_EQ(vcl::parseColor(&none, 7), 7u);

    vcl::FormValue ident;
    ident.kind = vcl::FormValueKind::Identifier;
    ident.text = L"clBtnFace";
    EXPECT_EQ(vcl::parseColor(&ident, 7), GetSysColor(COLOR_BTNFACE));
    ident.text = L"clbtnface";
    EXPECT_EQ(vcl::parseColor(&ident, 7), 7u);
    ident.text = L"clHighlight";
    EXPECT_EQ(vcl::parseColor(&ident, 7), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(vcl::parseColor(nullptr, 9), 9u);
}

}  // namespace
