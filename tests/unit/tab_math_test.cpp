/*
 * Checks the arithmetic of a tab strip: the natural width of a tab, laying tabs out as spans of x
 * and width, and finding the tab or its close area under a pixel. layoutAutoTabs keeps the wanted
 * widths when they fit after the edge and otherwise scales them, but not below kMinScaledTabWidth.
 * The spans it returns are the form that tabAtX and inTabCloseArea take.
 */
#include "forms/controls/tab_math.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vcl::TabSpan;

// The padding is 22, an image adds its cell plus 4, and the cross adds 16: 50 + 22 + 24 + 16 =
// 112. The cell counts only with an image.
TEST(TabMath, NaturalWidthAddsPaddingImageAndCross) {
    struct Case {
        int caption;
        bool image;
        int cell;
        bool cross;
        int expected;
    };
    const Case cases[] = {
        {50, false, 16, false, 72}, {50, true, 16, false, 92}, {50, true, 20, true, 112},
        {50, false, 16, true, 88},  {0, false, 0, false, 22},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::naturalTabWidth(c.caption, c.image, c.cell, c.cross), c.expected) << c.caption;
}

TEST(TabMath, TabsThatFitKeepTheirWidthsFromTheEdge) {
    const std::vector<TabSpan> tabs = vcl::layoutAutoTabs({70, 90, 100}, 600, 10);
    const std::vector<TabSpan> expected = {{10, 70}, {80, 90}, {170, 100}};
    EXPECT_EQ(tabs, expected);
}

TEST(TabMath, TenTabsOf120ScaleTo60InA600Strip) {
    const std::vector<TabSpan> tabs = vcl::layoutAutoTabs(std::vector<int>(10, 120), 600, 0);
    ASSERT_EQ(tabs.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tabs[i], (TabSpan{i * 60, 60})) << i;
}

TEST(TabMath, ScaledTabsKeepTheirProportions) {
    // 210 - 10 leaves 200 pixels for 400 pixels of tabs, so both are halved.
    const std::vector<TabSpan> tabs = vcl::layoutAutoTabs({300, 100}, 210, 10);
    const std::vector<TabSpan> expected = {{10, 150}, {160, 50}};
    EXPECT_EQ(tabs, expected);
}

TEST(TabMath, FiftyTabsAllGetTheMinimumAndRunPastTheEdge) {
    // An even share would be 600 / 50 = 12, below the minimum of 48, so the tabs reach to 2400.
    const std::vector<TabSpan> tabs = vcl::layoutAutoTabs(std::vector<int>(50, 120), 600, 0);
    for (const TabSpan& t : tabs) EXPECT_EQ(t.width, vcl::kMinScaledTabWidth);
    EXPECT_EQ(tabs.back().x + tabs.back().width, 50 * 48);
}

TEST(TabMath, NoRoomLeftMeansNoScaling) {
    // 20 - 20 leaves nothing to scale into, so the tabs keep their 120 and run past the strip.
    const std::vector<TabSpan> tabs = vcl::layoutAutoTabs({120, 120}, 20, 20);
    EXPECT_EQ(tabs[0], (TabSpan{20, 120}));
    EXPECT_EQ(tabs[1], (TabSpan{140, 120}));
}

TEST(TabMath, EvenTabsGiveTheRemainderToTheLast) {
    // 100 / 3 is 33 in integer division; the last tab takes 34 so that the strip is filled to its
    // end.
    const std::vector<TabSpan> tabs = vcl::layoutEvenTabs(3, 100);
    const std::vector<TabSpan> expected = {{0, 33}, {33, 33}, {66, 34}};
    EXPECT_EQ(tabs, expected);
    EXPECT_TRUE(vcl::layoutEvenTabs(0, 100).empty());
}

TEST(TabMath, HitTestsAndCloseArea) {
    const std::vector<TabSpan> tabs = {{10, 70}, {80, 90}};
    struct Case {
        int x;
        int tab;
    };
    const Case cases[] = {{9, -1}, {10, 0}, {79, 0}, {80, 1}, {169, 1}, {170, -1}, {-5, -1}};
    for (const Case& c : cases) EXPECT_EQ(vcl::tabAtX(tabs, c.x), c.tab) << c.x;
    EXPECT_FALSE(vcl::inTabCloseArea(tabs[1], 151));
    // The close area is the last 18 pixels of the tab, which ends at 170: 170 - 18 = 152.
    EXPECT_TRUE(vcl::inTabCloseArea(tabs[1], 152));
    EXPECT_TRUE(vcl::inTabCloseArea(tabs[1], 169));
    EXPECT_FALSE(vcl::inTabCloseArea(tabs[1], 170));
}

TEST(TabMath, ContentOffsetCentresOrKeepsTwoPixels) {
    EXPECT_EQ(vcl::tabContentOffset(100, 40, false), 30);
    // With a cross, 16 pixels are set aside before centring: (100 - 16 - 40) / 2 = 22. Content
    // that is too wide stops at an offset of 2.
    EXPECT_EQ(vcl::tabContentOffset(100, 40, true), 22);
    EXPECT_EQ(vcl::tabContentOffset(60, 56, false), 2);
    EXPECT_EQ(vcl::tabContentOffset(48, 80, true), 2);
}

}  // namespace
