/*
 * Checks the layout and captions of a sheet of images, eight to a row, and the order of the image
 * name lists.
 */
#include "core/contact_sheet.h"

#include <gtest/gtest.h>

#include "core/avatar_lists.h"

namespace {

TEST(ContactSheet, RowsCellsAndLabels) {
    EXPECT_EQ(app::contactSheetHeight(1), 80);
    EXPECT_EQ(app::contactSheetHeight(8), 80);
    EXPECT_EQ(app::contactSheetHeight(9), 160);
    EXPECT_EQ(app::contactSheetHeight(588), 74 * 80);
    struct Case {
        std::size_t index;
        int x, y;
    } cells[] = {{0, 4, 0}, {7, 844, 0}, {8, 4, 80}, {13, 604, 80}, {587, 364, 73 * 80}};
    // Columns are 120 apart from x = 4 and rows are 80 high. Index 587 is row 73, column 3, so x =
    // 3 * 120 + 4 = 364.
    for (const Case& c : cells) {
        int x = -1, y = -1;
        app::contactSheetCell(c.index, &x, &y);
        EXPECT_EQ(x, c.x) << c.index;
        EXPECT_EQ(y, c.y) << c.index;
    }
    EXPECT_EQ(app::contactSheetLabel("U54", true, 28, 28), "U54 28x28");
    EXPECT_EQ(app::contactSheetLabel("U55", false, 0, 0), "U55 (none)");
}

// Positions matter here: U0 to U54 fill the first 55 places, so S1 comes at index 55.
TEST(AvatarLists, Names) {
    std::vector<std::string> original = app::originalAvatarNames();
    ASSERT_EQ(original.size(), 45u);
    EXPECT_EQ(original[7], "U7");
    EXPECT_EQ(original.back(), "U44");
    std::vector<std::string> users = app::userListImageNames();
    ASSERT_EQ(users.size(), 67u);
    EXPECT_EQ(users[5], "U5");
    EXPECT_EQ(users[54], "U54");
    EXPECT_EQ(users[55], "S1");
    EXPECT_EQ(users[64], "CAM");
    EXPECT_EQ(users[66], "USERS");
}

}  // namespace
