/*
 * Pins the integer arithmetic behind scrolled controls: thumb size and place, drag and wheel
 * offsets, row lookup and list keys. The functions fit together: dragScrollOffset turns a thumb
 * position from thumbSpan back into an offset, rowAtOffsets reads the kind of table
 * buildRowOffsets makes, and a target from listKeyAction goes through limitSelection before it
 * counts as a selection. A row's range includes its first pixel and leaves out its end.
 */
#include "forms/controls/scroll_math.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kEnter = 0x0D, kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24, kUp = 0x26,
              kDown = 0x28, kLeft = 0x25;

// The top is the offset's share of the free track: a thumb of 28 leaves 72 of 100 pixels, so
// offset 450 in a range of 900 gives 36. The minimum height of 28 yields to a smaller view, as in
// the case with a view of 20.
TEST(ScrollMath, ThumbSizesAndTops) {
    struct Case {
        int content, view, offset, top, height;
    };
    const Case cases[] = {
        {1000, 100, 0, 0, 28},     // 100 x 100 / 1000 = 10 raised to 28
        {1000, 100, 900, 72, 28},  // at the bottom
        {1000, 100, 450, 36, 28},
        {200, 100, 50, 25, 50},
        {100, 100, 0, 0, 100},  // no scrolling: the whole track
        {0, 20, 0, 0, 20},      // at most the view
        {100000, 300, 99700, 272, 28},
    };
    for (const Case& c : cases) {
        const vcl::ThumbSpan t = vcl::thumbSpan(c.content, c.view, c.offset);
        EXPECT_EQ(t.top, c.top) << c.content << "/" << c.view << "@" << c.offset;
        EXPECT_EQ(t.height, c.height) << c.content << "/" << c.view << "@" << c.offset;
    }
}

TEST(ScrollMath, DragMapsTheFreeTrackOntoTheScrollRange) {
    // The second argument is where the thumb was grabbed: (77 - 5) x 900 / 72 = 900.
    EXPECT_EQ(vcl::dragScrollOffset(72 + 5, 5, 1000, 100, 0), 900);
    EXPECT_EQ(vcl::dragScrollOffset(36, 0, 1000, 100, 0), 450);
    EXPECT_EQ(vcl::dragScrollOffset(50, 10, 100, 100, 7), 7);  // the thumb fills the track
}

TEST(ScrollMath, WheelNotchesMoveSixtyPixelsWithinTheRange) {
    EXPECT_EQ(vcl::wheelScrollOffset(0, -120, 1000, 100), 60);
    // Two notches up would give 100 - 120 = -20, which is held at 0.
    EXPECT_EQ(vcl::wheelScrollOffset(100, 240, 1000, 100), 0);
    EXPECT_EQ(vcl::wheelScrollOffset(900, -120, 1000, 100), 900);
    EXPECT_EQ(vcl::wheelScrollOffset(10, -60, 1000, 100), 40);
}

TEST(ScrollMath, RowOffsetsOfVariableHeights) {
    const int heights[] = {40, 48, 40};
    const std::vector<int> offsets = vcl::buildRowOffsets(3, [&](int row) { return heights[row]; });
    EXPECT_EQ(offsets, (std::vector<int>{0, 40, 88, 128}));
    // A height of 0 counts as 1, so the offsets keep rising and no two rows share a start.
    EXPECT_EQ(vcl::buildRowOffsets(2, [](int) { return 0; }), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(vcl::buildRowOffsets(0, [](int) { return 9; }), (std::vector<int>{0}));
}

TEST(ScrollMath, RowAtOverVariableHeights) {
    const std::vector<int> offsets = {0, 40, 88, 128};
    struct Case {
        int c, row;
    };
    const Case cases[] = {{-1, -1}, {0, 0}, {39, 0}, {40, 1}, {45, 1}, {87, 1}, {88, 2}, {127, 2}, {128, -1}};
    for (const Case& c : cases) EXPECT_EQ(vcl::rowAtOffsets(offsets, c.c), c.row) << c.c;
    EXPECT_EQ(vcl::rowAtOffsets({0}, 0), -1);
}

TEST(ScrollMath, RowAtWithFixedHeights) {
    EXPECT_EQ(vcl::rowAtFixed(0, 28, 3), 0);
    EXPECT_EQ(vcl::rowAtFixed(83, 28, 3), 2);
    EXPECT_EQ(vcl::rowAtFixed(84, 28, 3), -1);
    // -1 / 28 is 0 in integer division, so a negative position has to be told apart or it would
    // hit row 0.
    EXPECT_EQ(vcl::rowAtFixed(-1, 28, 3), -1);
}

// Moving up from no selection lands on row 0, while moving up past row 0 gives -1. A page of 0
// still moves one row, and Enter without a selection is handled but activates nothing.
TEST(ScrollMath, ListKeysAndTheirTargets) {
    struct Case {
        int key, selected, count, page;
        bool handled, activate, select;
        int limited;  // the selection the list ends with
    };
    const Case cases[] = {
        {kDown, -1, 10, 3, true, false, true, 0},    {kDown, 4, 10, 3, true, false, true, 5},
        {kDown, 9, 10, 3, true, false, true, 9},  // the last row keeps the selection
        {kUp, 0, 10, 3, true, false, true, -1},   // the first row clears it
        {kUp, -1, 10, 3, true, false, true, 0},      {kUp, 5, 10, 3, true, false, true, 4},
        {kPageDown, 5, 10, 3, true, false, true, 8}, {kPageDown, 8, 10, 3, true, false, true, 9},
        {kPageUp, 5, 10, 3, true, false, true, 2},   {kPageUp, 1, 10, 3, true, false, true, -1},
        {kPageUp, -1, 10, 3, true, false, true, 0},  {kPageDown, 2, 10, 0, true, false, true, 3},
        {kHome, 7, 10, 3, true, false, true, 0},     {kEnd, 2, 10, 3, true, false, true, 9},
        {kEnd, -1, 0, 3, true, false, true, -1},     {kEnter, 3, 10, 3, true, true, false, 3},
        {kEnter, -1, 10, 3, true, false, false, -1}, {kLeft, 3, 10, 3, false, false, false, 3},
    };
    for (const Case& c : cases) {
        const vcl::ListKeyAction a = vcl::listKeyAction(c.key, c.selected, c.count, c.page);
        EXPECT_EQ(a.handled, c.handled) << c.key << " from " << c.selected;
        EXPECT_EQ(a.activate, c.activate) << c.key << " from " << c.selected;
        EXPECT_EQ(a.select, c.select) << c.key << " from " << c.selected;
        // Only the limited target is compared, so listKeyAction is free to return one outside the
        // list.
        const int after = a.select ? vcl::limitSelection(a.target, c.count) : c.selected;
        EXPECT_EQ(after, c.limited) << c.key << " from " << c.selected;
    }
}

}  // namespace
