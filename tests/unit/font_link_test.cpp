/*
 * Checks how a text is split between the chosen font and characters beyond the basic plane, and
 * which face names are taken from a font link value. The run tests turn the result into a short
 * string, so that one comparison covers the order, length and kind of the runs. Positions count
 * UTF-16 units, so a character beyond the plane takes two.
 */
#include "forms/draw/font_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The runs as "text" for a run of the font, "[text]" for one beyond the BMP,
// with the surrogates of a pair written "S".
std::string describe(const std::wstring& text) {
    // A joiner is written "+" and a variation selector "~". A unit left out or covered twice by
    // the runs shows up as a missing or doubled letter.
    std::string out;
    for (const vcl::TextRun& run : vcl::splitTextRuns(text)) {
        std::string part;
        for (std::size_t i = run.start; i < run.start + run.length; ++i) {
            const wchar_t c = text[i];
            part += c >= 0xD800 && c <= 0xDFFF ? 'S'
                    : c == 0x200D              ? '+'
                    : c == 0xFE0F              ? '~'
                                               : static_cast<char>(c);
        }
        out += run.beyondBmp ? "[" + part + "]" : part;
    }
    return out;
}

// Neighbouring pairs share one run. A joiner or selector stays with what comes before it: after a
// pair it is inside the brackets, after "?" it belongs to the font's run. A lone surrogate counts
// as beyond the plane.
TEST(FontLink, TextsCutIntoRunsOfTheFontAndRunsBeyondTheBmp) {
    const std::wstring smile = L"\xD83D\xDE00";
    const std::wstring man = L"\xD83D\xDC68";
    struct Case {
        std::wstring text;
        const char* runs;
    } cases[] = {
        {L"", ""},
        {L"plain", "plain"},
        {L"hi " + smile, "hi [SS]"},
        {smile + smile + L"!", "[SSSS]!"},
        {man + L"\x200D" + man + L"x", "[SS+SS]x"},
        {smile + L"\xFE0F a", "[SS~] a"},
        {L"?\xFE0F" + smile, "?~[SS]"},
        {L"\xDE00x", "[S]x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.text), c.runs) << c.runs;
        // The quick test must agree with the split, so the wanted value is read from the brackets.
        EXPECT_EQ(vcl::hasBeyondBmp(c.text), std::string(c.runs).find('[') != std::string::npos) << c.runs;
    }
}

// Repeated characters are listed again, not merged. Two surrogates in the wrong order form no pair
// and give two entries of one unit each.
TEST(FontLink, APairIsOneCharacterAndJoinersDrawNothing) {
    const std::wstring smile = L"\xD83D\xDE00";
    const std::wstring man = L"\xD83D\xDC68";
    EXPECT_EQ(vcl::beyondBmpCharacters(smile + smile), (std::vector<std::wstring>{smile, smile}));
    EXPECT_EQ(vcl::beyondBmpCharacters(man + L"\x200D" + man + L"\xFE0F"),
              (std::vector<std::wstring>{man, man}));
    EXPECT_EQ(vcl::beyondBmpCharacters(std::wstring(L"\xDE00\xD83D")),
              (std::vector<std::wstring>{L"\xDE00", L"\xD83D"}));
}

// The face is the part between the first comma and the second, if there is one. An entry with no
// comma, or with nothing after it, is left out, and the order of the rest is kept.
TEST(FontLink, LinkedFacesOfASystemLinkValue) {
    EXPECT_EQ(vcl::linkedFaces({L"MSGOTHIC.TTC,MS UI Gothic", L"SEGUISYM.TTF,Segoe UI Symbol,128,96",
                                L"Symbola_hint.ttf,Symbola", L"nofacefile.ttf", L"x.ttf,"}),
              (std::vector<std::wstring>{L"MS UI Gothic", L"Segoe UI Symbol", L"Symbola"}));
}

}  // namespace
