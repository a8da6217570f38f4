// The chat view in its painted mode: layout with real fonts, painting of
// every kind of line, the mouse, the keys and the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/avatar_lists.h"
#include "core/clipboard.h"
#include "forms/draw/image.h"
#include "room/chat_measure_win.h"
#include "room/chat_view.h"
#include "tests/win/chat_test_lines.h"
#include "tests/win/program_pack.h"
#include "tests/win/win_test_util.h"

namespace {

constexpr wchar_t kArabicHello[] = L"\x0645\x0631\x062D\x0628\x0627";

using chattest::message;
using chattest::notice;

// The view is given the address of `lines`, so a test fills the vector first and then calls
// attach(). Layout results are written back into the messages, which is why tests read parts and
// rowHeight from `lines`. A line added later is laid out only after messagesChanged().
class ChatViewTest : public ::testing::Test {
protected:
    // The 600 x 300 bounds are the base of the pixel values expected below, such as a layout width
    // of 540 and a page of 270. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(vcl::initGraphics());
        ASSERT_TRUE(wintest::indexProgramPack());
        view.setBounds(0, 0, 600, 300);
    }
    void attach() { view.setMessages(&lines); }
    // Sets or clears the keys' down state as the view reads it.
    static void holdKeys(std::initializer_list<int> keys) {
        // SetKeyboardState replaces the calling thread's whole table, so keys that are not listed
        // become released. The high bit, 0x80, marks a key as down. holdKeys({}) therefore lets go
        // of everything.
        BYTE state[256] = {};
        for (int k : keys) state[k] = 0x80;
        SetKeyboardState(state);
    }
    // The key state belongs to the thread and would outlive the fixture. Clearing it here also
    // covers a test that left early through an ASSERT while a key was held.
    void TearDown() override {
        holdKeys({});
        view.messages = nullptr;
    }
    // rowTops counts from the top of the content. Taking off scrollOffset gives the y that the
    // mouse methods expect and at which a paint at origin 0, 0 puts the row.
    int top(int line) const { return view.rowTops[line] - view.scrollOffset; }

    std::vector<app::ChatMsg> lines;
    app::ChatView view;
};

// Returns a marker when the clipboard can't be opened, so that a comparison fails visibly, and an
// empty string when it holds no Unicode text. The handle stays the clipboard's property: it is
// locked and copied from but not freed.
std::wstring clipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return L"<not open>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            text = p;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}

TEST_F(ChatViewTest, LongWordsBreakWithinTheLayoutWidth) {
    const std::wstring word(400, L'x');
    // 400 letters without a blank can't fit in 540 pixels, so the layout has to cut inside the
    // word. Joining the pieces afterwards shows that no letter was lost or doubled at a cut.
    lines = {message(L"Alice", word)};
    attach();
    const app::ChatMsg& m = lines[0];
    EXPECT_EQ(m.layoutWidth, 540);
    ASSERT_GT(m.parts.size(), 2u);
    std::wstring joined;
    // Starts below zero so that a first piece at y 0 passes the strict comparison.
    int lastY = -1;
    for (const app::ChatPart& p : m.parts) {
        EXPECT_LE(p.x + p.width, 540);
        EXPECT_GT(p.y, lastY) << "one piece per line";
        lastY = p.y;
        joined += p.text;
    }
    EXPECT_EQ(joined, word);
    EXPECT_EQ(m.rowHeight, m.contentHeight + 26);
}

TEST_F(ChatViewTest, BlanksAndLeadingBreaksWithRealFonts) {
    // The fourth line, a bare "a", is the yardstick: its contentHeight is one line, and two
    // leading breaks must push the text down by exactly two of them. Five blanks must advance as
    // far as one, and leading blanks not at all.
    lines = {message(L"A", L"a b"), message(L"A", L"a     b"), message(L"A", L"  a"), message(L"A", L"a"),
             message(L"A", L"\n\na")};
    attach();
    ASSERT_EQ(lines[0].parts.size(), 2u);
    ASSERT_EQ(lines[1].parts.size(), 2u);
    EXPECT_EQ(lines[1].parts[1].x, lines[0].parts[1].x);
    EXPECT_EQ(lines[2].parts[0].x, 0);
    const int lineHeight = lines[3].contentHeight;
    EXPECT_EQ(lines[4].parts[0].y, lines[3].parts[0].y + 2 * lineHeight);
}

TEST_F(ChatViewTest, PicturesAreShownWithinTheirLimits) {
    // Pictures shrink in proportion and are not enlarged. 1000 x 500 is held to width 280, giving
    // 280 x 140. 100 x 600 is held to height 240, a factor of 0.4, giving 40 x 240. 200 x 100 fits
    // and stays as it is.
    struct Case {
        int w, h, shownW, shownH;
    } cases[] = {{1000, 500, 280, 140}, {200, 100, 200, 100}, {100, 600, 40, 240}};
    // Owns the bitmaps while the messages carry plain pointers. Growth of the vector moves the
    // unique_ptrs but not the bitmaps, so pointers stored earlier stay valid.
    std::vector<std::unique_ptr<vcl::Bitmap>> pictures;
    for (const Case& c : cases) {
        pictures.push_back(vcl::createBitmap(c.w, c.h));
        app::ChatMsg m = message(L"Alice", L"");
        m.kind = app::kChatPicture;
        m.picture = pictures.back().get();
        lines.push_back(m);
    }
    // A picture message without a picture still gets a row, 50 high. It is the last line, and an
    // attached view starts at the bottom, so both paints below include it.
    app::ChatMsg waiting = message(L"Bob", L"");
    waiting.kind = app::kChatPicture;
    lines.push_back(waiting);
    int asked = 0;
    view.onNeedPicture = [&](app::ChatMsg&) { ++asked; };
    attach();
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(lines[i].parts.size(), 1u);
        EXPECT_EQ(lines[i].parts[0].width, cases[i].shownW);
        EXPECT_EQ(lines[i].parts[0].height, cases[i].shownH);
        EXPECT_EQ(lines[i].rowHeight, cases[i].shownH + 30);
    }
    EXPECT_EQ(lines[3].rowHeight, 50);
    wintest::Canvas canvas(600, 300);
    view.paint(canvas.dc(), 0, 0);
    view.paint(canvas.dc(), 0, 0);
    EXPECT_EQ(asked, 1) << "the owner is asked once for a missing picture";
}

TEST_F(ChatViewTest, ArabicLinesKeepEnglishWordsInOrder) {
    lines = {message(L"Alice", std::wstring(kArabicHello) + L" hello world")};
    attach();
    // Parts keep the order of the text: 0 is the Arabic word, 1 is "hello", 2 is "world". Only
    // their x values follow the right-to-left line, so on screen they read 1, 2, 0 from the left.
    const std::vector<app::ChatPart>& p = lines[0].parts;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_TRUE(lines[0].rtl);
    EXPECT_LT(p[1].x, p[2].x) << "hello stands left of world";
    EXPECT_LT(p[2].x + p[2].width, p[0].x) << "both stand left of the Arabic word";
    EXPECT_EQ(p[1].x, 0);
}

// Dark pixels (all channels below 0x70) inside a rectangle.
int darkIn(const wintest::Canvas& c, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const COLORREF p = c.at(x, y);
            n += GetRValue(p) < 0x70 && GetGValue(p) < 0x70 && GetBValue(p) < 0x70;
        }
    }
    return n;
}

TEST_F(ChatViewTest, BroadcastsAndWelcomeLinesShowTheirText) {
    struct Case {
        int kind;
        bool classic, framed;
    } cases[] = {{app::kChatBroadcast, false, false},
                 {app::kChatBroadcast, false, true},
                 {app::kChatBroadcast, true, false},
                 {app::kChatWelcome, false, false},
                 {app::kChatWelcome, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.classic ? " classic" : "") + (c.framed ? " framed" : ""));
        app::ChatMsg m = message(L"Zuna", L"Welcome to the room\nEnjoy");
        m.kind = c.kind;
        m.framed = c.framed;
        lines = {m};
        // Detaching before the style changes leaves the layout to attach(), so the parts checked
        // below were made under the style of this case.
        view.messages = nullptr;
        view.setClassicStyle(c.classic);
        attach();
        // Five words make five parts. The line break moves "Enjoy" down but adds no part of its
        // own.
        ASSERT_EQ(lines[0].parts.size(), 5u);
        wintest::Canvas canvas(600, 300);
        view.paint(canvas.dc(), 0, 0);
        // Each word's box holds dark text pixels.
        const app::ChatBlockBoxes b = app::chatBlockBoxes(
            lines[0], c.classic, 589,
            app::sharedChatMeasure().textHeight(app::chatBlockTitleFont(c.classic, c.framed)),
            lines[0].contentHeight);
        for (const app::ChatPart& p : lines[0].parts) {
            const int x = b.textLeft + p.x, y = b.textTop + p.y;
            EXPECT_GT(darkIn(canvas, x, y, x + p.width, y + p.height), 5) << app::wideToUtf8(p.text);
        }
        EXPECT_GT(lines[0].rowHeight, lines[0].contentHeight);
    }
    view.setClassicStyle(false);
}

// The ink of a box of the canvas: its columns as '#' (something not white)
// and '.', row after row.
std::string inkOf(const wintest::Canvas& c, int left, int top, int right, int bottom) {
    std::string ink;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) ink += c.at(x, y) == RGB(0xFF, 0xFF, 0xFF) ? '.' : '#';
        ink += '|';
    }
    return ink;
}

// How many runs of inked columns a box has: a glyph is one.
int inkedColumnRuns(const wintest::Canvas& c, int left, int top, int right, int bottom) {
    int runs = 0;
    bool before = false;
    for (int x = left; x < right; ++x) {
        bool inked = false;
        for (int y = top; y < bottom && !inked; ++y) inked = c.at(x, y) != RGB(0xFF, 0xFF, 0xFF);
        runs += inked && !before;
        before = inked;
    }
    return runs;
}

// Emoji as phones send them (pairs beyond the Basic Multilingual Plane) paint
// through the chat font's links: each pair one glyph of a linked font, never
// the font's missing glyph and never two.
TEST_F(ChatViewTest, EmojiPaintAsOneLinkedGlyphEach) {
    // A surrogate pair, since wchar_t has 16 bits on Windows: 0xD83D gives 0x3D * 0x400 = 0xF400,
    // 0xDE00 adds 0x200, and with 0x10000 that makes U+1F600.
    const std::wstring smile = L"\xD83D\xDE00";
    const std::wstring inNoFont = L"\xDBFF\xDFFD";  // U+10FFFD, private use
    lines = {message(L"Alice", L"a " + smile + L" " + inNoFont + L" " + smile + smile)};
    attach();
    const std::vector<app::ChatPart>& parts = lines[0].parts;
    // Blanks separate the parts: "a", the smile, the pair without a font, and two smiles in one
    // part.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[3].width, 2 * parts[1].width) << "two emoji are two glyphs";
    wintest::Canvas canvas(600, 300);
    view.paint(canvas.dc(), 0, 0);
    // The box reaches 3 pixels below the part to take in ink that hangs lower than its height. The
    // width is passed in so that two parts of different widths can be read over equal boxes.
    auto ink = [&](const app::ChatPart& p, int width) {
        const int x = app::kChatTextLeft + p.x;
        const int y = top(0) + app::kChatContentTop + p.y;
        return inkOf(canvas, x, y, x + width, y + p.height + 3);
    };
    auto glyphs = [&](const app::ChatPart& p) {
        const int x = app::kChatTextLeft + p.x;
        const int y = top(0) + app::kChatContentTop + p.y;
        return inkedColumnRuns(canvas, x, y, x + p.width, y + p.height + 3);
    };
    EXPECT_EQ(glyphs(parts[2]), 1) << "a pair that no font has is one missing glyph";
    EXPECT_EQ(glyphs(parts[1]), 1) << "a pair is one glyph";
    // Both parts are read over the larger width. With unequal widths the two strings would differ
    // in length, and the comparison below would pass even if the same glyph was painted.
    const int width = std::max(parts[1].width, parts[2].width);
    EXPECT_NE(ink(parts[1], width), ink(parts[2], width))
        << "the emoji paints as the missing glyph: is Tahoma linked to Symbola in the Wine prefix "
           "(scripts/setup)?";
}

TEST_F(ChatViewTest, EveryKindPaintsInsideItsRow) {
    lines = {message(L"Alice", L"hello :1. world"), notice(L"Bob joined", app::kNoticeJoin),
             notice(L"Bob left", app::kNoticeLeave), message(L"Server Message", L"Careful")};
    lines[3].kind = app::kChatWarning;
    attach();
    wintest::Canvas canvas(600, 300);
    view.paint(canvas.dc(), 0, 0);
    // Exact colours need points free of text: x 1 lies in the bar at the left edge, and x 300 lies
    // to the right of these short texts.
    EXPECT_EQ(canvas.at(1, top(0) + 5), RGB(0x1F, 0x34, 0xF1)) << "the sender's bar";
    EXPECT_EQ(canvas.at(300, top(0) + 1), RGB(0xF5, 0xF5, 0xF5)) << "the header band";
    EXPECT_EQ(canvas.at(300, top(1) + 1), RGB(0xE1, 0xFF, 0xE1)) << "a join";
    EXPECT_EQ(canvas.at(300, top(2) + 1), RGB(0xFA, 0xE7, 0xE8)) << "a leave";
    EXPECT_EQ(canvas.at(1, top(3) + 5), RGB(0xC8, 0, 0)) << "a warning's bar";
    EXPECT_GT(darkIn(canvas, 35, top(0), 200, top(0) + 18), 10) << "the sender name";
    // The selection is set through the fields, without the mouse, so the second paint shows that
    // the highlight is taken from anchor and end at paint time.
    view.anchor = view.end = 0;
    view.paint(canvas.dc(), 0, 0);
    EXPECT_EQ(canvas.at(300, top(0) + 30), RGB(0xD6, 0xE6, 0xF7)) << "a selected row";
}

TEST_F(ChatViewTest, MousePressesSelectLinesAndReportSenders) {
    lines = {message(L"Alice", L"one"), message(L"Bob", L"two"), notice(L"Carol joined", app::kNoticeJoin),
             message(L"Dave", L"four"), message(L"SERVER", L"News")};
    lines[4].kind = app::kChatBroadcast;
    std::vector<std::wstring> clicked;
    view.onSenderClick = [&](const app::ChatMsg& m) { clicked.push_back(m.senderName); };
    attach();
    // With no scrolling, content and view coordinates agree. The last press of this test relies on
    // that when it uses contentHeight as a view position.
    ASSERT_EQ(view.scrollOffset, 0);

    // The last argument is the button, 0 for left and 1 for right. At (300, 25) in a message row
    // the press selects; at (40, 9) it meets the sender's name.
    view.mouseDown(300, top(1) + 25, 0);
    view.mouseUp(300, top(1) + 25, 0);
    EXPECT_EQ(view.anchor, 1);
    EXPECT_EQ(view.end, 1);
    EXPECT_TRUE(view.hasSelection());

    // The mouse methods are given no modifier keys, so Shift has to be in the keyboard state
    // before the press, and released before the next plain one.
    holdKeys({VK_SHIFT});
    view.mouseDown(300, top(3) + 25, 0);
    view.mouseUp(300, top(3) + 25, 0);
    holdKeys({});
    EXPECT_EQ(view.anchor, 1);
    EXPECT_EQ(view.end, 3) << "Shift extends from the anchor";

    view.mouseDown(300, top(2) + 5, 1);
    EXPECT_EQ(view.anchor, 1);
    EXPECT_EQ(view.end, 3) << "a right press inside the selection keeps it";
    view.mouseDown(300, top(0) + 25, 1);
    EXPECT_EQ(view.anchor, 0);
    EXPECT_EQ(view.end, 0) << "outside it selects that line";

    // The anchor is still 0 from the press before. Had this press on row 1 selected its line, the
    // anchor would now be 1.
    view.mouseDown(40, top(1) + 9, 0);
    view.mouseUp(40, top(1) + 9, 0);
    EXPECT_EQ(clicked, (std::vector<std::wstring>{L"Bob"}));
    EXPECT_EQ(view.anchor, 0) << "a sender click does not select";

    view.mouseDown(40, top(2) + 9, 0);
    view.mouseUp(40, top(2) + 9, 0);
    EXPECT_EQ(clicked.size(), 1u) << "a notice has no sender";
    EXPECT_EQ(view.anchor, 2);
    view.mouseDown(40, top(4) + 9, 0);
    view.mouseUp(40, top(4) + 9, 0);
    EXPECT_EQ(clicked.size(), 1u) << "nor has a broadcast";
    EXPECT_EQ(view.anchor, 4);

    view.mouseDown(300, top(0) + 25, 0);
    // mouseMove takes only a position. Whether a drag is going on has to come from the key state,
    // so the left button is held there during the move.
    holdKeys({VK_LBUTTON});
    view.mouseMove(300, top(1) + 25);
    holdKeys({});
    view.mouseUp(300, top(1) + 25, 0);
    EXPECT_EQ(view.anchor, 0);
    EXPECT_EQ(view.end, 1) << "a drag moves the end";

    view.mouseDown(300, view.contentHeight + 5, 0);
    EXPECT_FALSE(view.hasSelection()) << "a press below every line clears it";
}

TEST_F(ChatViewTest, CtrlCPutsTheSelectedLinesOnTheClipboard) {
    // The copy drops the ^B^ marks but keeps ":1." as typed. Bob's text holds a backslash and an
    // "n", not a real break, and the copy turns these two characters into CR LF.
    lines = {message(L"Alice", L"hello ^B^there^B^ :1."), message(L"Bob", L"line\\ntwo"),
             notice(L"Carol joined", app::kNoticeJoin)};
    attach();
    // Known contents let the test show that a copy with nothing selected leaves the clipboard
    // untouched.
    ASSERT_TRUE(app::setClipboardText(nullptr, L"before"));
    // Starts as true, so a false afterwards proves that the callback ran.
    bool reported = true;
    view.copy([&](bool ok) { reported = ok; });
    EXPECT_FALSE(reported) << "nothing selected";
    EXPECT_EQ(clipboardText(), L"before");

    view.mouseDown(300, top(0) + 25, 0);
    view.mouseUp(300, top(0) + 25, 0);
    holdKeys({VK_SHIFT});
    view.mouseDown(300, top(1) + 25, 0);
    view.mouseUp(300, top(1) + 25, 0);
    holdKeys({VK_CONTROL});
    EXPECT_TRUE(view.keyDown('C'));
    EXPECT_EQ(clipboardText(), L"(Alice) hello there :1.\r\n(Bob) line\r\ntwo\r\n");

    // Control is still held from the step above, so this is Ctrl+A and the next key is
    // Ctrl+Insert. The notice is copied without a sender in brackets.
    EXPECT_TRUE(view.keyDown('A'));
    EXPECT_EQ(view.anchor, 0);
    EXPECT_EQ(view.end, 2);
    EXPECT_TRUE(view.keyDown(VK_INSERT));
    EXPECT_EQ(clipboardText(), L"(Alice) hello there :1.\r\n(Bob) line\r\ntwo\r\nCarol joined\r\n");
    holdKeys({});
    EXPECT_FALSE(view.keyDown('C')) << "C alone is no copy";
}

TEST_F(ChatViewTest, KeysScrollTheView) {
    for (int i = 0; i < 40; ++i) lines.push_back(message(L"Alice", L"line " + std::to_wstring(i)));
    attach();
    const int bottom = view.contentHeight - view.height;
    // The content must be long enough that Page Down from 30 isn't cut short by the end; otherwise
    // the offset of 300 below would not be reached.
    ASSERT_GT(bottom, 300);
    EXPECT_EQ(view.scrollOffset, bottom) << "attached at the bottom";
    EXPECT_TRUE(view.isAtBottom());
    // Each step starts from the offset the one before it left. An arrow moves 30 and a page moves
    // 270, the view height less one arrow step: 0, 30, 300, 270, 0. Down at the end stays at the
    // end.
    struct Step {
        int key, offset;
    } steps[] = {{VK_HOME, 0},  {VK_DOWN, 30},    {VK_NEXT, 300},   {VK_UP, 270},
                 {VK_PRIOR, 0}, {VK_END, bottom}, {VK_DOWN, bottom}};
    for (const Step& s : steps) {
        EXPECT_TRUE(view.keyDown(s.key));
        EXPECT_EQ(view.scrollOffset, s.offset) << s.key;
    }
    EXPECT_FALSE(view.keyDown(VK_LEFT));
}

TEST_F(ChatViewTest, RowsAtPositionsAndWideningKeepsTheBottom) {
    for (int i = 0; i < 30; ++i) lines.push_back(message(L"Alice", std::wstring(60, L'w') + L" words"));
    attach();
    // rowAt takes view coordinates, so -1 - scrollOffset is one pixel above the first row. Passing
    // contentHeight lands below the last row at whatever offset the view has.
    EXPECT_EQ(view.rowAt(-1 - view.scrollOffset), -1);
    EXPECT_EQ(view.rowAt(0), app::chatRowAt(view.rowTops, view.scrollOffset, 0));
    EXPECT_EQ(view.rowAt(view.contentHeight), -1);
    const int tallHeight = view.contentHeight;
    view.setBounds(0, 0, 1200, 300);
    EXPECT_EQ(lines[0].layoutWidth, 1140);
    EXPECT_LT(view.contentHeight, tallHeight) << "wider lines wrap less";
    EXPECT_TRUE(view.isAtBottom());
    EXPECT_EQ(view.scrollOffset, view.contentHeight - 300);

    // rowTops has one entry more than there are lines, so 31 lines need 32. The new line must be
    // laid out at the current width of 1140, not at the one the view started with.
    lines.push_back(message(L"Bob", L"appended"));
    view.messagesChanged(false);
    EXPECT_EQ(lines.back().layoutWidth, 1140);
    EXPECT_EQ(view.rowTops.size(), lines.size() + 1);
    EXPECT_TRUE(view.isAtBottom()) << "a view at the bottom follows new lines";
}

TEST(Clipboard, ReportsWhetherTheClipboardTookTheText) {
    ASSERT_TRUE(app::setClipboardText(nullptr, L"first"));
    EXPECT_EQ(clipboardText(), L"first");
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The window is created and destroyed on this thread because a window belongs to the thread
    // that made it. `opened` is set even if opening failed, so the test isn't left waiting, and
    // the timeouts keep either side from hanging.
    std::thread holder([&] {
        HWND window =
            CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
        const bool held = OpenClipboard(window);
        SetEvent(opened);
        WaitForSingleObject(release, 10000);
        if (held) CloseClipboard();
        DestroyWindow(window);
    });
    WaitForSingleObject(opened, 10000);
    // An EXPECT, not an ASSERT: leaving here would destroy a joinable std::thread, which ends the
    // whole program.
    EXPECT_FALSE(app::setClipboardText(nullptr, L"second")) << "another thread holds the clipboard";
    SetEvent(release);
    // Joining comes before the handles are closed, as the thread may still be waiting on
    // `release`, and before the last read, which has to open the clipboard itself.
    holder.join();
    CloseHandle(opened);
    CloseHandle(release);
    EXPECT_EQ(clipboardText(), L"first");
}

}  // namespace
