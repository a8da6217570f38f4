// The composer's window-free rules: line text, markers, typing and height.
#include <gtest/gtest.h>

#include <string>

#include "room/composer_rules.h"

namespace {

// In "a\r\r\nb" the first carriage return has no line feed right behind it and stays; only the
// second forms a pair.
TEST(ComposerRules, OnlyCarriageReturnLineFeedPairsBecomeLineFeeds) {
    struct Case {
        std::wstring in, out;
    };
    for (const Case& c : {Case{L"a\r\nb", L"a\nb"}, Case{L"a\rb", L"a\rb"}, Case{L"a\r\r\nb", L"a\r\nb"},
                          Case{L"\r\n\r\n", L"\n\n"}, Case{L"end\r", L"end\r"}})
        EXPECT_EQ(app::composerLineText(c.in), c.out);
}

// Italic goes on first and underline in front of it, hence "^U^^I^hi". Unmarking takes off one
// marker for each style that was on, so a typed "^I^" under the added one survives the round trip.
TEST(ComposerRules, MarkersGoInFrontAndComeOffAgainOnlyWhereTheyWerePut) {
    struct Case {
        bool italic, underline;
        std::string typed, marked;
    };
    for (const Case& c :
         {Case{false, false, "hi", "hi"}, Case{true, false, "hi", "^I^hi"}, Case{false, true, "hi", "^U^hi"},
          Case{true, true, "hi", "^U^^I^hi"}, Case{true, false, "^I^hi", "^I^^I^hi"}}) {
        EXPECT_EQ(app::markMessage(c.typed, c.italic, c.underline), c.marked);
        EXPECT_EQ(app::unmarkMessage(c.marked, c.italic, c.underline), c.typed);
    }
    // A marker the user typed while the style is off stays.
    EXPECT_EQ(app::unmarkMessage("^I^typed", false, false), "^I^typed");
    EXPECT_EQ(app::unmarkMessage("^U^typed", true, false), "^U^typed");
}

// Typing turns on above five units but off only at zero, so 3 units keep it on and deleting a few
// characters causes no flicker. Outside the public chat it can only turn off.
TEST(ComposerRules, TypingIsSignalledAboveFiveUnitsInThePublicChatOnly) {
    struct Case {
        bool publicChat;
        std::size_t units;
        bool typing;
        int change;
    };
    for (const Case& c :
         {Case{true, 6, false, 1}, Case{true, 6, true, 0}, Case{true, 5, false, 0}, Case{true, 3, true, 0},
          Case{true, 1, false, 0}, Case{true, 0, true, -1}, Case{true, 0, false, 0}, Case{false, 9, false, 0},
          Case{false, 9, true, -1}, Case{false, 0, true, -1}})
        EXPECT_EQ(app::typingChange(c.publicChat, c.units, c.typing), c.change)
            << c.publicChat << " " << c.units << " " << c.typing;
}

// The rows fit 2 * size + 14 for each line, with no more than four lines counted and a floor of
// 50. At size 10 a line takes 34: three give 102, six count as four and give 136, and one is
// raised from 34 to 50.
TEST(ComposerRules, ComposerHeights) {
    struct Case {
        int lines, size, height;
    };
    for (const Case& c : {Case{3, 10, 102}, Case{6, 10, 136}, Case{1, 10, 50}, Case{0, 10, 50},
                          Case{1, 30, 74}, Case{2, 8, 60}, Case{4, 30, 296}, Case{5, 30, 296}})
        EXPECT_EQ(app::composerHeight(c.lines, c.size), c.height) << c.lines << " at " << c.size;
}

}  // namespace
