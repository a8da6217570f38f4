#include "forms/menus/menu_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Entries written as one character each: "i" an item, "-" a separator, and
// upper case "I" and "=" for invisible ones.
std::vector<vcl::MenuEntryFlags> entries(const std::string& pattern) {
    std::vector<vcl::MenuEntryFlags> out;
    for (char c : pattern) out.push_back({c == 'i' || c == '-', c == '-' || c == '='});
    return out;
}

std::string shown(const std::string& pattern) {
    std::string out;
    for (std::size_t index : vcl::shownMenuEntries(entries(pattern))) out += pattern[index];
    return out;
}

TEST(ShownMenuEntries, SeparatorRules) {
    struct Case {
        std::string pattern, shown;
    } cases[] = {
        {"-i--i-", "i-i"},  // "-", Copy, "-", "-", Paste, "-"
        {"i--", "i-"},      // a trailing run keeps its first separator
        {"i-", "i"},        // a final separator vanishes
        {"--i", "i"},       // leading separators vanish
        {"i-i", "i-i"},     // one separator between items stays
        {"i---i", "i-i"},   // a run shrinks to one
        {"i-I", "i"},       // the separator is the last visible entry
        {"i-Ii", "i-i"},    // invisible items do not count
        {"i=i", "ii"},      // an invisible separator is no separator
        {"iI=-i", "i-i"},   // hidden entries between them change nothing
        {"III", ""},        // nothing visible, nothing shown
        {"", ""},           // no entries
        {"-", ""},          // a lone separator
        {"---", ""},        // separators only
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.pattern), c.shown) << c.pattern;
}

TEST(ShownMenuEntries, KeepsIndexesOfTheList) {
    const std::vector<std::size_t> expected = {1, 2, 4};
    EXPECT_EQ(vcl::shownMenuEntries(entries("Ii-Ii-")), expected);
}

TEST(ThemedMenuLook, NeedsTheRoomFormAndItsDrawHandler) {
    EXPECT_TRUE(vcl::isThemedMenuLook("TFRMMAIN", "MenuDrawItem"));
    EXPECT_FALSE(vcl::isThemedMenuLook("TFRMALERT", "MenuDrawItem"));
    EXPECT_FALSE(vcl::isThemedMenuLook("TFRMMAIN", "OtherDrawItem"));
    EXPECT_FALSE(vcl::isThemedMenuLook("TFRMMAIN", ""));
    EXPECT_FALSE(vcl::isThemedMenuLook("tfrmmain", "MenuDrawItem"));
}

TEST(LightMenuRowSize, SeparatorsAndItems) {
    EXPECT_EQ(vcl::lightMenuRowSize(true, 100, 30).width, 20);
    EXPECT_EQ(vcl::lightMenuRowSize(true, 100, 30).height, 7);
    EXPECT_EQ(vcl::lightMenuRowSize(false, 40, 13).width, 106);
    EXPECT_EQ(vcl::lightMenuRowSize(false, 40, 13).height, 22);
    EXPECT_EQ(vcl::lightMenuRowSize(false, 40, 15).height, 23);
    EXPECT_EQ(vcl::lightMenuRowSize(false, 0, 0).width, 66);
}

TEST(AdjustThemedMenuRow, ByMeasureHandlerName) {
    struct Case {
        bool separator;
        std::string handler;
        int width, height;
    } cases[] = {
        {false, "MenuItem1MeasureItem", 80, 28},
        {true, "MenuItem1MeasureItem", 80, 3},
        {false, "MnuNoSoundWTalkMeasureItem", 80, 19},
        {true, "MnuNoSoundWTalkMeasureItem", 80, 19},
        {false, "", 50, 19},
        {false, "OtherMeasureItem", 50, 19},
    };
    for (const Case& c : cases) {
        const vcl::MenuRowSize size = vcl::adjustThemedMenuRow({50, 19}, c.separator, c.handler);
        EXPECT_EQ(size.width, c.width) << c.handler;
        EXPECT_EQ(size.height, c.height) << c.handler;
    }
    const vcl::MenuRowSize empty = vcl::adjustThemedMenuRow({0, 0}, false, "");
    EXPECT_EQ(empty.width, 1);
    EXPECT_EQ(empty.height, 1);
}

}  // namespace
