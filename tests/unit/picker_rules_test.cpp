// The emoticon picker's key rule, placement and pick counting.
#include "room/picker_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"

namespace {

// Length matters to characters that would be appended: with 299 units one more fits, with 300 it
// is ignored. Control characters other than 13 and 8 are ignored, and so is 0x0640, although
// another Arabic letter, 0x0628, is accepted.
TEST(PickerKeys, EachCharacterClass) {
    struct Case {
        wchar_t c;
        std::size_t units;
        app::PickerKey want;
    } cases[] = {
        {13, 0, app::PickerKey::Submit},      {8, 5, app::PickerKey::Backspace},
        {9, 0, app::PickerKey::Ignore},       {31, 0, app::PickerKey::Ignore},
        {0x0640, 0, app::PickerKey::Ignore},  {L'a', 0, app::PickerKey::Append},
        {L'a', 299, app::PickerKey::Append},  {L'a', 300, app::PickerKey::Ignore},
        {0x0628, 10, app::PickerKey::Append},
    };
    for (const auto& c : cases) EXPECT_EQ(app::pickerKeyAction(c.c, c.units), c.want) << int(c.c);
}

// Where wchar_t has 16 bits the emoji takes two units, and removing just the last would leave half
// a pair in the text. Empty text must stay empty instead of underflowing.
TEST(PickerKeys, BackspaceRemovesAWholeSurrogatePair) {
    std::wstring text = L"ab\U0001F600";
    app::removeLastCharacter(text);
    EXPECT_EQ(text, L"ab");
    app::removeLastCharacter(text);
    EXPECT_EQ(text, L"a");
    std::wstring empty;
    app::removeLastCharacter(empty);
    EXPECT_TRUE(empty.empty());
}

// The wished position is x = room left + 26 + users and y = room bottom - 319 - 71, then moved
// into the work area. In the second case 1700 + 26 = 1726 would end at 2083, past 1920, so x
// becomes 1920 - 357 = 1563.
TEST(PickerPlacement, ClampsIntoTheWorkArea) {
    const app::ScreenRect work{0, 0, 1920, 1040};
    struct Case {
        app::ScreenRect room;
        int users;
        int wantX, wantY;
    } cases[] = {
        // Inside: beside the users and 71 above the room's bottom.
        {{100, 100, 1100, 900}, 414, 100 + 26 + 414, 900 - 319 - 71},
        // Near the right edge: moved left.
        {{1700, 100, 2500, 900}, 0, 1920 - 357, 900 - 319 - 71},
        // Near the top: the top edge wins.
        {{100, -300, 900, 200}, 0, 126, 0},
        // Below the bottom: moved up.
        {{100, 100, 900, 1600}, 0, 126, 1040 - 319},
    };
    for (const auto& c : cases) {
        const app::ScreenPoint at = app::pickerPosition(c.room, c.users, 357, 319, work);
        EXPECT_EQ(at.x, c.wantX);
        EXPECT_EQ(at.y, c.wantY);
    }
    // Wider than the work area: the left edge wins over the right one.
    const app::ScreenPoint narrow = app::pickerPosition({500, 0, 900, 600}, 0, 357, 319, {200, 0, 400, 600});
    EXPECT_EQ(narrow.x, 200);
}

// With true as the last argument a pick refreshes the recent list but leaves the use count at 3.
// In the most-used view a tag is a slot number, and an unfilled slot gives 0; in the other view
// the tag 120 is the id itself.
TEST(PickerPicks, CountsRecencyAndTheMostUsed) {
    app::Settings s;
    for (int i = 0; i < 3; ++i) app::recordEmoticonPick(s, 7, false);
    EXPECT_EQ(s.emoUse[7], 3);
    EXPECT_EQ(app::pickedEmoticonId(s, app::kPickerFirstSlotTag, true), 7);
    EXPECT_EQ(app::pickedEmoticonId(s, app::kPickerFirstSlotTag + 1, true), 0);
    app::recordEmoticonPick(s, 12, false);
    app::recordEmoticonPick(s, 7, true);
    EXPECT_EQ(s.emoUse[7], 3);
    // Picking 7 again moves it to the front instead of listing it twice.
    EXPECT_EQ(s.emo, (std::vector<int>{7, 12}));
    EXPECT_EQ(app::pickedEmoticonId(s, 120, false), 120);
}

// The 49th pick pushes out id 1, the oldest, leaving 49 down to 2. A count already at
// kMaxEmoticonUse stays there when the id is picked again.
TEST(PickerPicks, RecentListKeepsTheNewest48AndCapsCounts) {
    app::Settings s;
    for (int id = 1; id <= 49; ++id) app::recordEmoticonPick(s, id, false);
    ASSERT_EQ(s.emo.size(), 48u);
    EXPECT_EQ(s.emo.front(), 49);
    EXPECT_EQ(s.emo.back(), 2);
    s.emoUse[5] = app::kMaxEmoticonUse;
    app::recordEmoticonPick(s, 5, false);
    EXPECT_EQ(s.emoUse[5], app::kMaxEmoticonUse);
}

TEST(PickerPicks, CodeIsColonIdFullStop) {
    EXPECT_EQ(L"ab" + app::emoticonCode(12), L"ab:12.");
}

}  // namespace
