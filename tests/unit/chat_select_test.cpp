/*
 * Checks the chat's selection logic as plain functions of their arguments: what a mouse press or
 * key does, which row lies at a view position, and what text a selection copies. Line -1 stands
 * for no line throughout. A selection is an anchor and an end in either order, so results keep the
 * direction while its users must accept a reversed pair.
 */
#include "room/chat_select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ChatSelect, PressesMoveTheSelection) {
    struct Case {
        const char* name;
        app::ChatSelection before;
        int line, button;
        bool shift, onName;
        app::ChatSelection after;
        bool sender, drag, repaint;
    } cases[] = {
        {"left on a line", {}, 2, 0, false, false, {2, 2}, false, true, true},
        {"left outside every line", {1, 3}, -1, 0, false, false, {}, false, false, true},
        {"shift extends from the anchor", {1, 1}, 4, 0, true, false, {1, 4}, false, true, true},
        {"shift without an anchor selects the line", {}, 4, 0, true, false, {4, 4}, false, true, true},
        {"on a sender name", {1, 1}, 3, 0, false, true, {1, 1}, true, false, true},
        {"right inside the selection", {1, 3}, 2, 1, false, false, {1, 3}, false, false, true},
        {"right inside a reversed selection", {3, 1}, 1, 1, false, false, {3, 1}, false, false, true},
        {"right outside the selection", {1, 3}, 5, 1, false, false, {5, 5}, false, false, true},
        {"right outside every line", {1, 3}, -1, 1, false, false, {1, 3}, false, false, false},
        {"middle", {1, 3}, 2, 2, false, false, {1, 3}, false, false, false},
    };
    for (const Case& c : cases) {
        const app::ChatPressResult r = app::chatPress(c.before, c.line, c.button, c.shift, c.onName);
        EXPECT_EQ(r.selection.anchor, c.after.anchor) << c.name;
        EXPECT_EQ(r.selection.end, c.after.end) << c.name;
        EXPECT_EQ(r.senderClick, c.sender) << c.name;
        EXPECT_EQ(r.startDrag, c.drag) << c.name;
        EXPECT_EQ(r.repaint, c.repaint) << c.name;
    }
}

// The view is at 500 and 300 high. A page step is the height less 30, keeping a strip of the old
// view visible: 230 up, 770 down. A line step is 30. Going to the end has its own kind because the
// function isn't told the content height and can't give a target.
TEST(ChatSelect, KeysCopySelectAndScroll) {
    using K = app::ChatKeyAction;
    struct Case {
        int key;
        bool ctrl;
        K::Kind kind;
        int target;
    } cases[] = {
        {'C', true, K::Copy, 0},
        {0x2D, true, K::Copy, 0},
        {'A', true, K::SelectAll, 0},
        {'C', false, K::None, 0},
        {'A', false, K::None, 0},
        {0x21, false, K::ScrollTo, 500 - 300 + 30},
        {0x22, false, K::ScrollTo, 500 + 300 - 30},
        {0x24, false, K::ScrollTo, 0},
        {0x23, false, K::Bottom, 0},
        {0x26, false, K::ScrollTo, 470},
        {0x28, true, K::ScrollTo, 530},
        {0x25, false, K::None, 0},
    };
    for (const Case& c : cases) {
        const K a = app::chatKeyAction(c.key, c.ctrl, 500, 300);
        EXPECT_EQ(a.kind, c.kind) << c.key;
        EXPECT_EQ(a.target, c.target) << c.key;
    }
}

// Style marks vanish from the copied text and [e1] becomes its typed form. A reversed range copies
// in line order, and an end past the last line stops there. With no selection, or with the last
// argument true, the whole chat is copied.
TEST(ChatSelect, SelectedLinesAsTextEndedByCrLf) {
    std::vector<app::ChatMsg> lines(3);
    lines[0].senderName = L"Alice";
    lines[0].text = L"hi ^B^there^B^ [e1]";
    lines[1].kind = app::kChatNotice;
    lines[1].text = L"Bob joined";
    lines[2].kind = app::kChatPicture;
    lines[2].senderName = L"Carol";
    EXPECT_EQ(app::chatSelectedText(lines, {2, 1}, false), L"Bob joined\r\n(Carol) [image]\r\n");
    EXPECT_EQ(app::chatSelectedText(lines, {0, 0}, false), L"(Alice) hi there :1.\r\n");
    const std::wstring all = L"(Alice) hi there :1.\r\nBob joined\r\n(Carol) [image]\r\n";
    EXPECT_EQ(app::chatSelectedText(lines, {}, false), all);
    EXPECT_EQ(app::chatSelectedText(lines, {1, 1}, true), all);
    EXPECT_EQ(app::chatSelectedText(lines, {1, 9}, false), L"Bob joined\r\n(Carol) [image]\r\n");
    EXPECT_EQ(app::chatSelectedText({}, {}, false), L"");
}

// The list holds each row's top plus a final entry for the end of the last row, so four entries
// make three rows. A row includes its top but not its bottom. Offset and y are added first: 50 +
// 45 = 95 falls in row 2, and 20 - 10 = 10 in row 0 despite the negative y.
TEST(ChatSelect, RowsAtViewPositions) {
    const std::vector<int> tops = {0, 40, 88, 128};
    struct Case {
        int offset, y, line;
    } cases[] = {{0, 0, 0},   {0, 39, 0},   {0, 40, 1},  {0, 45, 1},  {50, 45, 2},
                 {0, 127, 2}, {0, 128, -1}, {0, -1, -1}, {20, -10, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(app::chatRowAt(tops, c.offset, c.y), c.line) << c.offset << "+" << c.y;
    // A lone entry is just the end mark, so there is no row to hit, the same as with an empty
    // list.
    EXPECT_EQ(app::chatRowAt({0}, 0, 0), -1);
    EXPECT_EQ(app::chatRowAt({}, 0, 0), -1);
}

}  // namespace
