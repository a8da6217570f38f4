/*
 * Checks the arithmetic behind the hand-drawn controls without creating a window: each function
 * takes plain numbers or boxes and returns a position, a size or an index. The cases lean on the
 * edges, such as empty ranges, points outside the control and boxes cut off completely.
 */
#include "forms/controls/control_math.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vcl::Box;

// The range spans the width less 12, starting 6 in. At width 112, x = 11 gives 5 / 100 * 10 = 0.5,
// rounded up to 1, while x = 10 gives 0.4 and stays 0. Points outside are held at the ends, and a
// width of 12 leaves no span and gives the minimum.
TEST(ControlMath, TrackBarValueAtAPoint) {
    struct Case {
        int x, width, min, max, value;
    };
    const Case cases[] = {
        {56, 112, 0, 10, 5}, {0, 112, 0, 10, 0},    {200, 112, 0, 10, 10}, {6, 112, 0, 10, 0},
        {11, 112, 0, 10, 1}, {10, 112, 0, 10, 0},   {106, 112, 0, 10, 10}, {56, 112, 5, 5, 5},
        {56, 12, 0, 10, 0},  {56, 112, -10, 10, 0}, {31, 112, 0, 100, 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::trackValueAt(c.x, c.width, c.min, c.max), c.value) << c.x << " in " << c.width;
}

TEST(ControlMath, TrackBarThumbOffset) {
    EXPECT_EQ(vcl::trackThumbOffset(5, 0, 10, 112), 50);
    EXPECT_EQ(vcl::trackThumbOffset(10, 0, 10, 112), 100);
    EXPECT_EQ(vcl::trackThumbOffset(0, 0, 10, 112), 0);
    EXPECT_EQ(vcl::trackThumbOffset(3, 3, 3, 112), 0);
}

// The three values are the offset less 40, less 20 and as it is, each held within 0 to 100. On the
// way back the offset is mirrored, so 180 looks like 280 - 180 = 100.
TEST(ControlMath, MarqueeBlockEntersCrossesAndBouncesBack) {
    struct Case {
        int offset, a, b, c;
    };
    // Width 100, block 40: period 280, forward while t < 140.
    const Case cases[] = {
        {0, 0, 0, 0},         {20, 0, 0, 20},     {40, 0, 20, 40}, {100, 60, 80, 100}, {139, 99, 100, 100},
        {140, 100, 100, 100}, {180, 60, 80, 100}, {280, 0, 0, 0},  {300, 0, 0, 20},
    };
    for (const Case& c : cases) {
        const vcl::MarqueeSpans s = vcl::marqueeSpans(c.offset, 100, 40);
        EXPECT_EQ(s.a, c.a) << c.offset;
        EXPECT_EQ(s.b, c.b) << c.offset;
        EXPECT_EQ(s.c, c.c) << c.offset;
    }
    EXPECT_EQ(vcl::marqueeStepSize(10), 5);
    EXPECT_EQ(vcl::marqueeStepSize(3), 2);
}

// Two pixels of the width do not count: 1 of 3 at width 12 fills 10 / 3, cut to 3.
TEST(ControlMath, PlainBarFill) {
    EXPECT_EQ(vcl::progressFillWidth(50, 0, 102), 0);
    EXPECT_EQ(vcl::progressFillWidth(150, 100, 102), 100);
    EXPECT_EQ(vcl::progressFillWidth(50, 100, 102), 50);
    EXPECT_EQ(vcl::progressFillWidth(1, 3, 12), 3);
}

TEST(ControlMath, SplitterWidthKeepsTheMinimum) {
    EXPECT_EQ(vcl::splitterTargetWidth(100, 20, true, 30), 120);
    EXPECT_EQ(vcl::splitterTargetWidth(100, 20, false, 30), 80);
    EXPECT_EQ(vcl::splitterTargetWidth(100, -90, true, 30), 30);
    EXPECT_EQ(vcl::splitterTargetWidth(100, 90, false, 30), 30);
}

// Fewer than two controls give -1, as there is nowhere to go. An index equal to the count still
// wraps: 3 of 3 leads to 1 forwards and 2 backwards.
TEST(ControlMath, TabOrderWrapsBothWays) {
    struct Case {
        int index, count;
        bool backwards;
        int next;
    };
    const Case cases[] = {
        {2, 3, false, 0},  {0, 3, true, 2},  {0, 3, false, 1}, {1, 3, true, 0},
        {0, 1, false, -1}, {0, 0, true, -1}, {3, 3, false, 1}, {3, 3, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::nextFocusIndex(c.index, c.count, c.backwards), c.next) << c.index << "/" << c.count;
}

// The region is measured from the control's own corner, not the window's. A left edge cut at 40
// therefore becomes 40 - 10 = 30, and a bottom cut at 120 becomes 120 - 100 = 20.
TEST(ControlMath, NativeClipAgainstAncestors) {
    const Box rect = {10, 100, 110, 130};
    // Wholly inside.
    vcl::NativeClip clip = vcl::nativeClip(rect, {{0, 0, 400, 400}, {5, 90, 200, 200}});
    EXPECT_TRUE(clip.whole);
    // The panel's inner area ends half way down the edit.
    clip = vcl::nativeClip(rect, {{5, 90, 200, 115}, {0, 0, 400, 400}});
    EXPECT_FALSE(clip.whole);
    EXPECT_EQ(clip.region, (Box{0, 0, 100, 15}));
    // Cut on the left by one ancestor, on the bottom by another.
    clip = vcl::nativeClip(rect, {{40, 0, 400, 400}, {0, 0, 400, 120}});
    EXPECT_EQ(clip.region, (Box{30, 0, 100, 20}));
    // Nothing visible.
    clip = vcl::nativeClip(rect, {{0, 200, 400, 400}, {0, 0, 400, 400}});
    EXPECT_FALSE(clip.whole);
    EXPECT_TRUE(clip.region.empty());
    // A control cut off completely yields the default box, not one with its edges crossed.
    EXPECT_EQ(clip.region, Box());
}

}  // namespace
