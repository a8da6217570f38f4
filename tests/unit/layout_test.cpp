/*
 * Checks how children are docked to the edges of a parent and how anchored rectangles follow its
 * resizing. For docking, tagged Child rows are turned into input for alignPlacements, and the
 * indexes it returns are mapped back to tags, which gives both the rectangles and the order of
 * placement. Top bars are placed first, then bottom, left and right, and client children last,
 * each bar taking its strip from what is left. The anchor test calls anchoredRect directly with a
 * start rectangle and the change in the parent's size.
 */
#include "forms/base/layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using vcl::AlignInput;
using vcl::LayoutRect;

// A docked bar keeps only its thickness from rect, the height for top and bottom or the width for
// left and right; its position merely decides the order among bars of the same kind. Tags must
// differ within one case, since results are stored by tag. visible comes last so that rows can
// leave it out.
struct Child {
    const char* tag;
    std::int32_t align;
    LayoutRect rect;
    bool visible = true;
};

// tag -> placed rectangle, and the tags in placement order.
struct Result {
    std::map<std::string, LayoutRect> rects;
    std::vector<std::string> order;
};

Result layout(const std::vector<Child>& children, int w, int h, int margin) {
    std::vector<AlignInput> in;
    // Hidden and undocked children are passed on too, not filtered out. That keeps both lists in
    // step, so p.index can be used on children below.
    for (const Child& c : children) in.push_back({c.align, c.visible, c.rect});
    Result r;
    for (const vcl::Placement& p : vcl::alignPlacements(in, w, h, margin)) {
        r.rects[children[p.index].tag] = p.rect;
        r.order.push_back(children[p.index].tag);
    }
    return r;
}

// Rectangles are compared as text so that a failure shows all four numbers. The last two are width
// and height, not the right and bottom edges.
std::string show(const LayoutRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height) + ")";
}

// In the first case the top bar takes 20 of the 100 rows and the bottom bar the last 10, at 90.
// The left bar gets the 70 rows between them and 30 columns, which leaves (30,20,70,70) for the
// client. Client children take nothing from the area, so two of them receive the same rectangle.
TEST(AlignLayout, Cases) {
    using namespace vcl;
    // Within one kind, top bars are sorted by rising top and left bars by rising left, while
    // bottom and right bars go the other way, so the one nearest its edge is placed first. Equal
    // positions keep the child order.
    struct Case {
        const char* label;
        // The margin is taken off every side first: 100 x 80 with margin 7 leaves 7 to 93 across
        // and 7 to 73 down, so a right bar 6 wide starts at 87. If the margins exceed the area, 10
        // with margin 8, the origin stays at 8 and the span is 0, not -6.
        int w, h, margin;
        // Bars that do not fit keep their thickness and overlap. With a height of 40, a top bar of
        // 30 and a bottom bar of 25, the bottom one starts at 40 - 25 = 15, and the children
        // placed after them get height 0 instead of a negative one.
        std::vector<Child> children;
        std::map<std::string, LayoutRect> expected;  // tags not listed get no placement
        std::vector<std::string> order;
    } cases[] = {
        {"bars and client share a 100 x 100 panel",
         100,
         100,
         0,
         {{"top", alTop, {5, 5, 50, 20}},
          {"bottom", alBottom, {0, 0, 40, 10}},
          {"left", alLeft, {0, 0, 30, 9}},
          {"client", alClient, {1, 1, 1, 1}}},
         {{"top", {0, 0, 100, 20}},
          {"bottom", {0, 90, 100, 10}},
          {"left", {0, 20, 30, 70}},
          {"client", {30, 20, 70, 70}}},
         {"top", "bottom", "left", "client"}},
        {"top bars stack by their stream top",
         100,
         100,
         0,
         {{"at50", alTop, {0, 50, 10, 15}}, {"at10", alTop, {0, 10, 10, 5}}},
         {{"at10", {0, 0, 100, 5}}, {"at50", {0, 5, 100, 15}}},
         {"at10", "at50"}},
        {"equal tops keep the child order",
         100,
         100,
         0,
         {{"first", alTop, {0, 10, 10, 15}}, {"second", alTop, {0, 10, 10, 5}}},
         {{"first", {0, 0, 100, 15}}, {"second", {0, 15, 100, 5}}},
         {"first", "second"}},
        {"bottom bars: the lowest stream top is placed first, at the bottom",
         100,
         100,
         0,
         {{"high", alBottom, {0, 10, 10, 15}}, {"low", alBottom, {0, 80, 10, 5}}},
         {{"low", {0, 95, 100, 5}}, {"high", {0, 80, 100, 15}}},
         {"low", "high"}},
        {"left bars by left, right bars by left descending",
         100,
         50,
         0,
         {{"l2", alLeft, {40, 0, 10, 1}},
          {"l1", alLeft, {5, 0, 20, 1}},
          {"r1", alRight, {60, 0, 7, 1}},
          {"r2", alRight, {90, 0, 3, 1}}},
         {{"l1", {0, 0, 20, 50}}, {"l2", {20, 0, 10, 50}}, {"r2", {97, 0, 3, 50}}, {"r1", {90, 0, 7, 50}}},
         {"l1", "l2", "r2", "r1"}},
        {"two client children overlap exactly",
         80,
         60,
         0,
         {{"a", alClient, {0, 0, 1, 1}}, {"bar", alLeft, {0, 0, 10, 1}}, {"b", alClient, {3, 3, 3, 3}}},
         {{"bar", {0, 0, 10, 60}}, {"a", {10, 0, 70, 60}}, {"b", {10, 0, 70, 60}}},
         {"bar", "a", "b"}},
        {"a hidden top bar takes no space",
         100,
         100,
         0,
         {{"hidden", alTop, {0, 0, 10, 30}, false}, {"top", alTop, {0, 5, 10, 10}}, {"client", alClient, {}}},
         {{"top", {0, 0, 100, 10}}, {"client", {0, 10, 100, 90}}},
         {"top", "client"}},
        {"none and custom children are not touched",
         100,
         100,
         0,
         {{"none", alNone, {1, 2, 3, 4}}, {"custom", alCustom, {5, 6, 7, 8}}, {"client", alClient, {}}},
         {{"client", {0, 0, 100, 100}}},
         {"client"}},
        {"the margin is kept free on every side",
         100,
         80,
         7,
         {{"top", alTop, {0, 0, 1, 10}}, {"right", alRight, {0, 0, 6, 1}}, {"client", alClient, {}}},
         {{"top", {7, 7, 86, 10}}, {"right", {87, 17, 6, 56}}, {"client", {7, 17, 80, 56}}},
         {"top", "right", "client"}},
        {"top and bottom bars taller than the parent leave zero height",
         100,
         40,
         0,
         {{"top", alTop, {0, 0, 1, 30}},
          {"bottom", alBottom, {0, 0, 1, 25}},
          {"left", alLeft, {0, 0, 10, 1}},
          {"right", alRight, {0, 0, 10, 1}},
          {"client", alClient, {}}},
         {{"top", {0, 0, 100, 30}},
          {"bottom", {0, 15, 100, 25}},
          {"left", {0, 30, 10, 0}},
          {"right", {90, 30, 10, 0}},
          {"client", {10, 30, 80, 0}}},
         {"top", "bottom", "left", "right", "client"}},
        {"side bars wider than the parent leave a zero-width client",
         30,
         20,
         0,
         {{"left", alLeft, {0, 0, 25, 1}},
          {"right", alRight, {0, 0, 25, 1}},
          {"client", alClient, {}},
          {"top", alTop, {0, 20, 1, 5}}},
         {{"top", {0, 0, 30, 5}},
          {"left", {0, 5, 25, 15}},
          {"right", {5, 5, 25, 15}},
          {"client", {25, 5, 0, 15}}},
         {"top", "left", "right", "client"}},
        {"a margin larger than the area spans nothing",
         10,
         10,
         8,
         {{"top", alTop, {0, 0, 1, 2}}, {"client", alClient, {}}},
         {{"top", {8, 8, 0, 2}}, {"client", {8, 10, 0, 0}}},
         {"top", "client"}},
    };
    for (const Case& c : cases) {
        Result r = layout(c.children, c.w, c.h, c.margin);
        EXPECT_EQ(r.order, c.order) << c.label;
        for (const auto& [tag, rect] : c.expected) {
            auto it = r.rects.find(tag);
            // Stops before the iterator is used, since end() must not be dereferenced.
            ASSERT_NE(it, r.rects.end()) << c.label << ": " << tag << " not placed";
            EXPECT_EQ(show(it->second), show(rect)) << c.label << ": " << tag;
        }
        // The loop looks only at the expected tags; the count catches a hidden or undocked child
        // that was placed after all.
        EXPECT_EQ(r.rects.size(), c.expected.size()) << c.label;
    }
}

// Every subset of the five docking kinds in one 120 x 90 area: each present
// bar takes its strip from what the earlier kinds left.
TEST(AlignLayout, EveryCombinationOfDockingKinds) {
    using namespace vcl;
    const int w = 120, h = 90;
    const int topH = 20, bottomH = 10, leftW = 30, rightW = 15;
    // Each bit of the mask switches one kind on, so 0 to 31 covers every subset, including no
    // children at all.
    for (int mask = 0; mask < 32; ++mask) {
        const bool top = mask & 1, bottom = mask & 2, left = mask & 4, right = mask & 8, client = mask & 16;
        std::vector<Child> children;
        // Added in reverse kind order to show that the kind, not the child
        // order, decides.
        if (client) children.push_back({"client", alClient, {9, 9, 9, 9}});
        if (right) children.push_back({"right", alRight, {0, 0, rightW, 1}});
        if (left) children.push_back({"left", alLeft, {0, 0, leftW, 1}});
        if (bottom) children.push_back({"bottom", alBottom, {0, 0, 1, bottomH}});
        if (top) children.push_back({"top", alTop, {0, 0, 1, topH}});
        Result r = layout(children, w, h, 0);

        // These four are the edges of the area left once the bars present have been placed. With
        // all of them, t = 20, b = 80, l = 30 and rr = 105, so the client is (30,20,75,60). An
        // absent bar leaves its edge at the parent's border.
        const int t = top ? topH : 0;
        const int b = bottom ? h - bottomH : h;
        const int l = left ? leftW : 0;
        const int rr = right ? w - rightW : w;
        std::map<std::string, LayoutRect> expected;
        std::vector<std::string> order;
        if (top) expected["top"] = {0, 0, w, topH}, order.push_back("top");
        if (bottom) expected["bottom"] = {0, h - bottomH, w, bottomH}, order.push_back("bottom");
        // Side bars run only from t to b because top and bottom come earlier, whereas those two
        // span the full width. With top and left alone, the left bar is (0,20,30,70).
        if (left) expected["left"] = {0, t, leftW, b - t}, order.push_back("left");
        if (right) expected["right"] = {w - rightW, t, rightW, b - t}, order.push_back("right");
        if (client) expected["client"] = {l, t, rr - l, b - t}, order.push_back("client");

        EXPECT_EQ(r.order, order) << "mask " << mask;
        // Has to come before the loop: operator[] adds an empty rectangle for a tag that was not
        // placed, which would hide the difference in size.
        ASSERT_EQ(r.rects.size(), expected.size()) << "mask " << mask;
        for (const auto& [tag, rect] : expected)
            EXPECT_EQ(show(r.rects[tag]), show(rect)) << "mask " << mask << ": " << tag;
    }
}

// The axes are independent. An edge anchored on the far side only makes the rectangle move with
// the parent, both sides make it stretch, and the near side alone or no anchor leaves it in place.
TEST(AnchorLayout, EveryAnchorSetOnGrowAndShrink) {
    using namespace vcl;
    // Across, growing by 20 gives left 10 + 20 = 30 with akRight alone, or width 30 + 20 = 50 with
    // akLeft as well. Down, shrinking by 8 gives top 20 - 8 = 12 with akBottom alone, or height 40
    // - 8 = 32 with akTop as well.
    const LayoutRect start{10, 20, 30, 40};
    struct Case {
        // The sixteen rows are all combinations of the four flags, so a change to the rule for one
        // of them shows up in its own row.
        std::int32_t anchors;
        LayoutRect grown;   // parent grew by (20, 10)
        LayoutRect shrunk;  // parent shrank by (-5, -8)
    } cases[] = {
        {0, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {akLeft, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {akTop, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {akLeft | akTop, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {akRight, {30, 20, 30, 40}, {5, 20, 30, 40}},
        {akLeft | akRight, {10, 20, 50, 40}, {10, 20, 25, 40}},
        {akBottom, {10, 30, 30, 40}, {10, 12, 30, 40}},
        {akTop | akBottom, {10, 20, 30, 50}, {10, 20, 30, 32}},
        {akRight | akBottom, {30, 30, 30, 40}, {5, 12, 30, 40}},
        {akLeft | akRight | akBottom, {10, 30, 50, 40}, {10, 12, 25, 40}},
        {akTop | akRight | akBottom, {30, 20, 30, 50}, {5, 20, 30, 32}},
        {akLeft | akTop | akRight, {10, 20, 50, 40}, {10, 20, 25, 40}},
        {akLeft | akTop | akBottom, {10, 20, 30, 50}, {10, 20, 30, 32}},
        {akLeft | akBottom, {10, 30, 30, 40}, {10, 12, 30, 40}},
        {akTop | akRight, {30, 20, 30, 40}, {5, 20, 30, 40}},
        {akLeft | akTop | akRight | akBottom, {10, 20, 50, 50}, {10, 20, 25, 32}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(show(anchoredRect(start, c.anchors, 20, 10)), show(c.grown)) << "anchors " << c.anchors;
        // Starts from the original rectangle again, not from the grown one, so both changes are
        // measured against the same start.
        EXPECT_EQ(show(anchoredRect(start, c.anchors, -5, -8)), show(c.shrunk)) << "anchors " << c.anchors;
    }
}

}  // namespace
