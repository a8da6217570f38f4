// The room dialogs' rules: password checks, saved-text trim and merge,
// audio levels and panel place, font size steps.
#include "room/dialog_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"

namespace {

struct PasswordCase {
    const wchar_t* current;
    const wchar_t* code;
    const wchar_t* fresh;
    const wchar_t* confirmation;
    const char* error;
};

// The rows with more than one fault settle the order of the checks: the current password comes
// first, then the account code, then the new password. In the third row the code is empty, the new
// password "abc" is short and the confirmation differs, yet the answer is name-code-required.
// Letter case counts in the confirmation ("Secret" against "secret"), and the spaces of " pass "
// count towards the six units needed. An empty code means the change is accepted.
TEST(PasswordCheck, FirstFailingRuleGivesTheCode) {
    const PasswordCase cases[] = {
        {L"", L"", L"", L"", "invalid-current-password"},
        {L"", L"code", L"secret1", L"secret1", "invalid-current-password"},
        {L"old", L"", L"abc", L"x", "name-code-required"},
        {L"old", L"code", L"12345", L"12345", "new-password-too-short"},
        {L"old", L"code", L"123456", L"123457", "password-confirmation-mismatch"},
        {L"old", L"code", L"Secret", L"secret", "password-confirmation-mismatch"},
        {L"old", L"code", L"123456", L"123456", ""},
        {L"old", L"code", L" pass ", L" pass ", ""},
        // Six UTF-16 units: three characters outside the basic plane.
        {L"old", L"code", L"\U0001F600\U0001F600\U0001F600", L"\U0001F600\U0001F600\U0001F600", ""},
    };
    for (const PasswordCase& c : cases)
        EXPECT_EQ(app::passwordCheckError(c.current, c.code, c.fresh, c.confirmation), c.error) << c.error;
}

TEST(SavedTexts, TrimCutsOnlyOuterSpacesAndTabs) {
    EXPECT_EQ(app::trimSavedText(L"  b  "), L"b");
    EXPECT_EQ(app::trimSavedText(L"\t a b \t"), L"a b");
    EXPECT_EQ(app::trimSavedText(L" one\r\ntwo "), L"one\r\ntwo");
    EXPECT_EQ(app::trimSavedText(L" \t "), L"");
}

// An empty edit removes its entry instead of leaving a blank one, so "b" from the third edit lands
// in second place. The twelve edits outnumber the three saved texts, so x, y and z are all
// replaced and none is appended.
TEST(SavedTexts, EmptyEditsCloseTheGaps) {
    std::vector<std::wstring> edits(12);
    edits[0] = L"a";
    edits[2] = L"  b  ";
    EXPECT_EQ(app::mergeSavedTexts(edits, {L"x", L"y", L"z"}), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(SavedTexts, EntriesWithoutAnEditAreKeptAfterTheEdited) {
    // A form with three edits found over five saved texts.
    const std::vector<std::wstring> edits = {L"one", L"", L"three "};
    // The three edits stand for the first three saved texts. The empty second edit drops "two",
    // while "four" and "five" have no edit at all and so survive. An empty edit and a missing one
    // must stay distinct, or a form with few edits would delete the rest of the list.
    const std::vector<std::wstring> old = {L"one", L"two", L"three", L"four", L"five"};
    EXPECT_EQ(app::mergeSavedTexts(edits, old),
              (std::vector<std::wstring>{L"one", L"three", L"four", L"five"}));
}

// The fractions are cut, not rounded: 32767 * 100 / 65535 is 49.99 and gives 49, 128 * 100 / 255
// is 50.2 and gives 50, and 50 * 255 / 100 is 127.5 and gives 127. The input bar ends at 255 and
// the output bar at 65535, so the two pairs of functions can't be swapped.
TEST(AudioLevels, BarsAndPercentUseIntegerDivision) {
    EXPECT_EQ(app::outputVolumeFromBar(32767), 49);
    EXPECT_EQ(app::outputVolumeFromBar(65535), 100);
    EXPECT_EQ(app::inputVolumeFromBar(255), 100);
    EXPECT_EQ(app::inputVolumeFromBar(128), 50);
    EXPECT_EQ(app::inputBarFromVolume(100), 255);
    EXPECT_EQ(app::inputBarFromVolume(50), 127);
    EXPECT_EQ(app::outputBarFromVolume(100), 65535);
}

// The volumes are held in 0 to 100 and the boost in 100 to 8000, so a boost of 50 goes up to 100
// and one of 9000 down to 8000. The settings are changed in place.
TEST(AudioLevels, ClampKeepsEachLevelInItsRange) {
    struct Case {
        int in, out, boost, wantIn, wantOut, wantBoost;
    } cases[] = {
        {150, -5, 50, 100, 0, 100},
        {0, 100, 9000, 0, 100, 8000},
        {40, 60, 1000, 40, 60, 1000},
    };
    for (const Case& c : cases) {
        app::Settings s;
        s.inputVolume = c.in;
        s.outputVolume = c.out;
        s.inputBoost = c.boost;
        app::clampAudioLevels(s);
        EXPECT_EQ(s.inputVolume, c.wantIn);
        EXPECT_EQ(s.outputVolume, c.wantOut);
        EXPECT_EQ(s.inputBoost, c.wantBoost);
    }
}

// With a strip the panel goes 4 right of x and ends 2 above y, so x 500 gives left 504. The second
// row would start at 1184, but a panel 244 wide must end at the form's width of 1280, which moves
// it to 1036. In the third row 100 - 236 - 2 is -138, and the top is held at 2. Without a strip x
// and y are ignored and the panel sits at 6, 6.
TEST(AudioPanel, OpensAboveTheStripInsideTheForm) {
    struct Case {
        bool strip;
        int x, y, clientWidth, wantLeft, wantTop;
    } cases[] = {
        {true, 500, 800, 1280, 504, 800 - 236 - 2},
        {true, 1180, 800, 1280, 1280 - 244, 562},  // the strip sits at the right edge
        {true, 10, 100, 1280, 14, 2},
        {false, 900, 900, 1280, 6, 6},
    };
    for (const Case& c : cases) {
        const app::PanelPlace place = app::audioPanelPlace(c.strip, c.x, c.y, 244, 236, c.clientWidth);
        EXPECT_EQ(place.left, c.wantLeft) << c.x;
        EXPECT_EQ(place.top, c.wantTop) << c.y;
    }
}

// Step 0 is the reset to 10, not a step that leaves the size alone. Other steps are added and then
// held in 8 to 30: 8 - 2 stays 8, and 30 + 2 stays 30.
TEST(FontSize, StepsClampAndResetToTen) {
    struct Case {
        int size, step, want;
    } cases[] = {{10, -2, 8}, {8, -2, 8}, {28, 2, 30}, {30, 2, 30}, {30, 0, 10}, {8, 0, 10}, {12, 2, 14}};
    for (const Case& c : cases) EXPECT_EQ(app::steppedFontSize(c.size, c.step), c.want) << c.size << c.step;
}

}  // namespace
