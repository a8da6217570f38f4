#include "room/chat_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Fixed widths: 7 px a character (8 in bold), 4 px a blank, lines 13 px
// high; wrapped text takes one line per started 70 px.
class FixedMeasure : public app::ChatMeasure {
public:
    int textWidth(const app::ChatFont&, std::uint32_t style, const std::wstring& text) override {
        // Mixed text adds up character by character: "ab cd" is 14 + 4 + 14 = 32 px, and 36 px in
        // bold.
        int w = 0;
        for (wchar_t c : text) w += c == L' ' ? 4 : (style & app::kChatBold) ? 8 : 7;
        return w;
    }
    int textHeight(const app::ChatFont&) override { return 13; }
    int wrappedHeight(const app::ChatFont&, const std::wstring& text, int) override {
        // Rounds up to whole lines and ignores the width passed in: 10 characters give (70 + 69) /
        // 70 = 1 line, 11 give 2, and empty text gives a height of 0.
        return 13 * static_cast<int>((text.size() * 7 + 69) / 70);
    }
    // Answers for whatever pointer it gets without looking through it, which lets the tests pass
    // the address of an unrelated object as a picture.
    app::PictureBox pictureSize(const vcl::Bitmap*) override { return picture; }
    app::PictureBox picture;
};

const app::ChatFont kFont{L"Tahoma", 13, false};

// Writes tokens in a short form: _ for a blank, | for a break, e and the number for an emoticon,
// and the text itself otherwise, followed by / and the style bits when there are some. Bold shows
// as /1, and italic with underline as /6.
std::string describe(const std::vector<app::ChatToken>& tokens) {
    std::string out;
    for (const app::ChatToken& t : tokens) {
        if (!out.empty()) out += ' ';
        switch (t.kind) {
            case app::ChatToken::Blank:
                out += "_";
                break;
            case app::ChatToken::Break:
                out += "|";
                break;
            case app::ChatToken::Emoticon:
                out += "e" + std::to_string(t.emoticonId);
                break;
            default:
                out += app::wideToUtf8(t.text);
                if (t.style) out += "/" + std::to_string(t.style);
        }
    }
    return out;
}

// Markers switch a style over, whatever their letter case, starting from the line's own bold
// setting: in a bold line the first ^B^ turns bold off and the second turns it on again. Unknown
// markers stay as text. Carriage return with line feed is one break, whether typed as real
// characters or as backslash codes, and a run of blanks and tabs is one blank.
TEST(ChatLayout, TokensOfMarkupBreaksBlanksAndEmoticons) {
    struct Case {
        const wchar_t* text;
        bool bold;
        const char* tokens;
    } cases[] = {
        {L"a  \t b", false, "a _ b"},
        {L"^B^x^b^y", false, "x/1 y"},
        {L"^B^x^B^y", true, "x y/1"},
        {L"^I^^U^z", false, "z/6"},
        {L"a^x^b", false, "a^x^b"},
        {L"a\\nb\\rc\\r\\nd", false, "a | b | c | d"},
        {L"a\r\nb\nc", false, "a | b | c"},
        {L"x[e1]y :12.", false, "x e1 y _ e12"},
        {L"[e1000] :12.a 5:12.", false, "[e1000] _ :12.a _ 5:12."},
        {L":209.:210.:326.", false, "e209 e210 e326"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(app::tokenizeChatText(c.text, c.bold)), c.tokens) << c.tokens;
}

// Runs tokenizing and flowing together for a line that is neither bold nor centred, on a width the
// test chooses.
app::ChatFlow flow(const std::wstring& text, int width, bool rtl = false) {
    FixedMeasure m;
    return app::flowChatTokens(app::tokenizeChatText(text, false), kFont, m, width, rtl,
                               app::ChatAlign::Left);
}

TEST(ChatLayout, ALongWordBreaksOverLinesAndKeepsSurrogatePairsWhole) {
    // 60 px hold 8 characters of 7 px, so 20 characters become 8, 8 and 4.
    const app::ChatFlow f = flow(std::wstring(20, L'a'), 60);
    ASSERT_EQ(f.parts.size(), 3u);
    EXPECT_EQ(f.parts[0].text, std::wstring(8, L'a'));
    EXPECT_EQ(f.parts[1].text, std::wstring(8, L'a'));
    EXPECT_EQ(f.parts[2].text, std::wstring(4, L'a'));
    // A line is 16 px high and its text 13, which leaves (16 - 13) / 2 = 1 px above the text.
    EXPECT_EQ(f.parts[1].y, 16 + 1);
    EXPECT_EQ(f.height, 3 * 16);

    // The cut after 8 characters would fall inside the pair at 7 and 8.
    std::wstring pair = std::wstring(7, L'b') + L"\xD83D\xDE00" + L"cc";
    const app::ChatFlow g = flow(pair, 60);
    ASSERT_GE(g.parts.size(), 2u);
    EXPECT_EQ(g.parts[0].text, std::wstring(7, L'b'));
    EXPECT_EQ(g.parts[1].text.substr(0, 2), L"\xD83D\xDE00");

    // A cut never leaves a line empty: one character per line at least.
    const app::ChatFlow narrow = flow(L"wwww", 3);
    ASSERT_EQ(narrow.parts.size(), 4u);
    for (const app::ChatPart& p : narrow.parts) EXPECT_EQ(p.text.size(), 1u);
}

TEST(ChatLayout, BlanksCollapseAndTakeNothingAtTheStartOfALine) {
    app::ChatFlow f = flow(L"ab    cd", 200);
    ASSERT_EQ(f.parts.size(), 2u);
    // Four blanks count as one: 14 px of text and a single 4 px blank.
    EXPECT_EQ(f.parts[1].x, 14 + 4);
    f = flow(L"  ab", 200);
    ASSERT_EQ(f.parts.size(), 1u);
    EXPECT_EQ(f.parts[0].x, 0);
    // The word that wraps starts at the left edge.
    f = flow(L"aaaa bbbb", 40);
    ASSERT_EQ(f.parts.size(), 2u);
    EXPECT_EQ(f.parts[1].x, 0);
    EXPECT_EQ(f.parts[1].y, 16 + 1);
}

TEST(ChatLayout, LeadingLineFeedsMoveTheTextDown) {
    const app::ChatFlow f = flow(L"\n\nabc", 200);
    ASSERT_EQ(f.parts.size(), 1u);
    // Each empty line still takes the full 16 px, so the text starts at 33 in a flow 48 px high.
    EXPECT_EQ(f.parts[0].y, 2 * 16 + 1);
    EXPECT_EQ(f.height, 3 * 16);
    // No tokens means no line at all, so the height is 0 and not 16.
    EXPECT_EQ(flow(L"", 200).height, 0);
}

TEST(ChatLayout, EmoticonsSitInTheLineAndRaiseItsHeight) {
    // The 52 px picture sits in a 54 px cell with 1 px on each side. The cell sets the height of
    // the line, and the text is centred in it at (54 - 13) / 2 = 20.
    const app::ChatFlow f = flow(L"a :326. b", 400);
    ASSERT_EQ(f.parts.size(), 3u);
    EXPECT_EQ(f.parts[1].kind, app::kPartPicture);
    EXPECT_EQ(f.parts[1].emoticonId, 326);
    EXPECT_EQ(f.parts[1].x, 7 + 4 + 1);
    EXPECT_EQ(f.parts[1].width, 52);
    EXPECT_EQ(f.parts[1].y, 1);
    EXPECT_EQ(f.parts[0].y, (54 - 13) / 2);
    EXPECT_EQ(f.parts[2].x, 7 + 4 + 54 + 4);
    EXPECT_EQ(f.height, 54);
}

// The left edges of the pieces, in reading order.
std::vector<int> lefts(const app::ChatFlow& f) {
    std::vector<int> out;
    for (const app::ChatPart& p : f.parts) out.push_back(p.x);
    return out;
}

// The parts stay in reading order in the list and only their x values change. That is why the
// tests compare positions by index: the first part of a right-to-left line has the largest x.
TEST(ChatLayout, RightToLeftLinesMirrorByRuns) {
    const std::wstring hello = L"\x0645\x0631\x062D\x0628\x0627";  // five Arabic letters
    // Pure Arabic: the whole line mirrored within its used width.
    app::ChatFlow f = flow(hello + L" " + hello + L"x", 400, true);
    // The line uses 35 + 4 + 42 = 81 px, so the first word starts at 81 - 35 = 46 and the last at
    // 0. Mirroring uses these 81 px and not the 400 available. The Latin letter at the end does
    // not turn its word into an English one.
    EXPECT_EQ(lefts(f), (std::vector<int>{4 + 42, 0}));

    // English inside Arabic keeps its own order, left of the Arabic word.
    f = flow(hello + L" hello world", 400, true);
    ASSERT_EQ(f.parts.size(), 3u);
    const int arabic = f.parts[0].x, helloX = f.parts[1].x, world = f.parts[2].x;
    EXPECT_LT(helloX, world);
    EXPECT_LT(world, arabic);
    EXPECT_EQ(helloX, 0);
    EXPECT_EQ(world, 35 + 4);
    // Both English words and their blanks come first from the left: 35 + 4 + 35 + 4 = 78.
    EXPECT_EQ(arabic, 35 + 4 + 35 + 4);

    // An emoticon between two English words stays between them; one at the
    // edge of an English run goes with the Arabic side.
    f = flow(hello + L" ab :1. cd", 400, true);
    ASSERT_EQ(f.parts.size(), 4u);
    EXPECT_LT(f.parts[1].x, f.parts[2].x);
    EXPECT_LT(f.parts[2].x, f.parts[3].x);
    EXPECT_LT(f.parts[3].x, f.parts[0].x);
    // The emoticon has English on neither side, so the line reads from right to left as English,
    // Arabic, emoticon.
    f = flow(L"ab " + hello + L" :1.", 400, true);
    ASSERT_EQ(f.parts.size(), 3u);
    EXPECT_LT(f.parts[2].x, f.parts[1].x);
    EXPECT_LT(f.parts[1].x, f.parts[0].x);

    // A left-to-right line is left as it is.
    f = flow(L"hello world", 400, false);
    EXPECT_EQ(lefts(f), (std::vector<int>{0, 39}));
}

TEST(ChatLayout, CentredLinesShareTheSpaceLeftOnBothSides) {
    FixedMeasure m;
    const app::ChatFlow f = app::flowChatTokens(app::tokenizeChatText(L"ab", false), kFont, m, 100, false,
                                                app::ChatAlign::Centre);
    ASSERT_EQ(f.parts.size(), 1u);
    EXPECT_EQ(f.parts[0].x, (100 - 14) / 2);
}

// One factor is used for both sides, the smallest that keeps the picture within 280 x 240 and the
// layout width. 100 x 600 shrinks by 0.4 to 40 x 240, while 200 x 100 is not enlarged. 5000 x 1
// would come out below one pixel high and is held at 1.
TEST(ChatLayout, PicturesAreScaledIntoTheirLimits) {
    struct Case {
        int w, h, layout, shownW, shownH;
    } cases[] = {
        {1000, 500, 540, 280, 140}, {200, 100, 540, 200, 100}, {100, 600, 540, 40, 240},
        {300, 100, 150, 150, 50},   {5000, 1, 540, 280, 1},    {280, 240, 540, 280, 240},
    };
    for (const Case& c : cases) {
        const app::PictureBox b = app::chatPictureBox(c.w, c.h, c.layout);
        EXPECT_EQ(b.width, c.shownW) << c.w << "x" << c.h;
        EXPECT_EQ(b.height, c.shownH) << c.w << "x" << c.h;
    }
}

TEST(ChatLayout, RowHeightsOfEveryKind) {
    FixedMeasure m;
    app::ChatMsg line;
    line.text = L"hi";
    app::layoutChatLine(line, m, L"Tahoma", false, 540, 589);
    EXPECT_EQ(line.contentHeight, 16);
    // The row is 26 px higher than its text of 16. A text of three lines therefore gives 48 + 26 =
    // 74, which a later test relies on.
    EXPECT_EQ(line.rowHeight, 31 + 11);
    EXPECT_EQ(line.layoutWidth, 540);

    app::ChatMsg notice;
    notice.kind = app::kChatNotice;
    notice.text = std::wstring(15, L'n');  // two wrapped lines
    app::layoutChatLine(notice, m, L"Tahoma", false, 540, 589);
    // Two lines of 13 px and 8 px around them; the classic style adds 15 instead.
    EXPECT_EQ(notice.rowHeight, 34);
    app::layoutChatLine(notice, m, L"Tahoma", true, 540, 589);
    EXPECT_EQ(notice.rowHeight, 41);
    notice.text = L"n";
    app::layoutChatLine(notice, m, L"Tahoma", true, 540, 589);
    // Only 6 px less than the two-line notice although a whole 13 px line is gone, so a classic
    // notice is not simply its text plus a fixed margin.
    EXPECT_EQ(notice.rowHeight, 35);

    app::ChatMsg picture;
    picture.kind = app::kChatPicture;
    app::layoutChatLine(picture, m, L"Tahoma", false, 540, 589);
    // A picture line gets a row before its picture is there, but no parts to draw.
    EXPECT_EQ(picture.rowHeight, 50);
    EXPECT_TRUE(picture.parts.empty());
    m.picture = {1000, 500};
    // The address only has to be non-null, as the measure never reads the bitmap. 1000 x 500 is
    // shown as 280 x 140, and the row adds 30.
    picture.picture = reinterpret_cast<vcl::Bitmap*>(&m);
    app::layoutChatLine(picture, m, L"Tahoma", false, 540, 589);
    ASSERT_EQ(picture.parts.size(), 1u);
    EXPECT_EQ(picture.parts[0].width, 280);
    EXPECT_EQ(picture.rowHeight, 170);

    app::ChatMsg rtl;
    rtl.text = L"\x0645 a";
    app::layoutChatLine(rtl, m, L"Tahoma", false, 540, 589);
    // The direction is found from the text during layout; the caller does not set it.
    EXPECT_TRUE(rtl.rtl);
}

TEST(ChatLayout, BroadcastsAndWelcomesGetTheirTextInEveryForm) {
    FixedMeasure m;
    for (int kind : {app::kChatBroadcast, app::kChatWelcome}) {
        // Form 0 is the modern style, 1 the classic one and 2 the modern style with the framed
        // flag.
        for (int form = 0; form < 3; ++form) {
            app::ChatMsg line;
            line.kind = kind;
            line.senderName = L"SERVER";
            line.text = L"Welcome to the room\nSecond line";
            line.framed = form == 2;
            const bool classic = form == 1;
            app::layoutChatLine(line, m, L"Tahoma", classic, 540, 589);
            SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(form));
            // Words are separate parts: 0 to 3 are the first line, 4 and 5 the second. The indexes
            // further down depend on this.
            ASSERT_EQ(line.parts.size(), 6u);
            EXPECT_EQ(line.parts[0].text, L"Welcome");
            EXPECT_GT(line.parts[4].y, line.parts[0].y);
            // The boxes are worked out again from the finished line, as a painter would do, and
            // must agree with the row height stored by the layout; otherwise text would be drawn
            // outside its row.
            const app::ChatBlockBoxes b = app::chatBlockBoxes(line, classic, 589, 13, line.contentHeight);
            EXPECT_EQ(line.rowHeight, b.rowHeight);
            EXPECT_GE(b.body.bottom - b.textTop, line.contentHeight);
            for (const app::ChatPart& p : line.parts) {
                EXPECT_GE(p.x, 0);
                EXPECT_LE(p.x + p.width, b.textWidth);
                EXPECT_GE(b.textLeft, b.body.left);
                EXPECT_LE(b.textLeft + b.textWidth, b.body.right);
            }
            // Centred: the first line's middle is the text area's middle.
            const int mid = line.parts[0].x + (line.parts[3].x + line.parts[3].width - line.parts[0].x) / 2;
            // One pixel of tolerance, because halving odd widths in integers rounds down.
            EXPECT_NEAR(mid, b.textWidth / 2, 1);
        }
    }
}

TEST(ChatLayout, RowTopsAddUpTheRows) {
    std::vector<app::ChatMsg> lines(3);
    lines[0].rowHeight = 40;
    lines[1].rowHeight = 48;
    lines[2].rowHeight = 40;
    // There is one entry more than there are rows: the last is the total height, here 40 + 48 + 40
    // = 128. An empty log still has that entry, as 0.
    EXPECT_EQ(app::chatRowTops(lines), (std::vector<int>{0, 40, 88, 128}));
    EXPECT_EQ(app::chatRowTops({}), (std::vector<int>{0}));
}

// Every laid-out value of a line, for comparing two layouts.
std::string layoutOf(const app::ChatMsg& line) {
    std::string out = std::to_string(line.layoutWidth) + " " + std::to_string(line.rowHeight) + " " +
                      std::to_string(line.contentHeight) + (line.rtl ? " rtl" : "");
    for (const app::ChatPart& p : line.parts) {
        out += " [" + std::to_string(p.kind) + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
               std::to_string(p.width) + "x" + std::to_string(p.height) + " " + std::to_string(p.style) +
               " " + std::to_string(p.emoticonId) + " " + app::wideToUtf8(p.text) + "]";
    }
    return out;
}

TEST(ChatLayout, NewLinesAreLaidOutAndTheOthersKeptOrAllAgain) {
    FixedMeasure m;
    std::vector<app::ChatMsg> lines(2);
    lines[0].text = L"first";
    lines[1].text = std::wstring(30, L'x');
    // New lines carry a layout width of -1, which matches no real width, so both are laid out even
    // though a full layout is not asked for.
    EXPECT_EQ(app::layoutChatLines(lines, m, L"Tahoma", false, 540, 589, false),
              (std::vector<int>{0, 42, 84}));
    lines[0].rowHeight = 99;  // marks a kept layout
    lines.erase(lines.begin());
    lines.emplace_back().text = L"third";
    // The marked line is gone and the tops are added up afresh, so the 99 must not appear in them.
    EXPECT_EQ(app::layoutChatLines(lines, m, L"Tahoma", false, 540, 589, false),
              (std::vector<int>{0, 42, 84}));
    lines[0].rowHeight = 99;
    // No real layout gives 99 here, so finding it in the tops proves that the line was left alone.
    EXPECT_EQ(app::layoutChatLines(lines, m, L"Tahoma", false, 540, 589, false),
              (std::vector<int>{0, 99, 141}));
    // With the last argument true even lines of the right width are done again, and the mark
    // disappears.
    EXPECT_EQ(app::layoutChatLines(lines, m, L"Tahoma", false, 540, 589, true),
              (std::vector<int>{0, 42, 84}));
    // A narrower width lays out the lines that were laid out for another one.
    EXPECT_EQ(app::layoutChatLines(lines, m, L"Tahoma", false, 100, 149, false),
              (std::vector<int>{0, 74, 116}));
    // At 100 px the 30 characters break into 14, 14 and 2, hence the row of 74 above.
    EXPECT_EQ(lines[0].layoutWidth, 100);
}

// A random line of any kind: words, Arabic, emoticons, style switches,
// breaks, surrogate pairs and long words, in random sizes.
app::ChatMsg randomLine(std::mt19937& random, app::ChatMeasure& m) {
    const std::wstring words[] = {L"hello",        L"\x0645\x0631\x062D\x0628\x0627",
                                  L":12.",         L"[e209]",
                                  L"^B^bold",      L"\\n",
                                  L"\xD83D\xDE00", std::wstring(90, L'w'),
                                  L"12",           L"\n",
                                  L"^I^it^I^"};
    const int kinds[] = {app::kChatMessage, app::kChatMessage,   app::kChatMessage, app::kChatNotice,
                         app::kChatPicture, app::kChatBroadcast, app::kChatWelcome, app::kChatWarning};
    // Takes the remainder of the raw generator output, giving 0 to n - 1; n must be above zero.
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    app::ChatMsg line;
    line.kind = kinds[below(8)];
    line.senderName = L"Sami";
    // Two of three lines use the default size 0, the others 8 to 30.
    line.fontSize = below(3) == 0 ? 8 + below(23) : 0;
    line.bold = below(4) == 0;
    line.framed = below(2) == 0;
    if (line.kind == app::kChatPicture && below(2) == 0) line.picture = reinterpret_cast<vcl::Bitmap*>(&m);
    // Adds 1 to 12 pieces. The blank is left out about once in three, so that pieces also meet
    // directly, such as an emoticon after a digit.
    for (int n = below(12); n >= 0; --n) line.text += words[below(11)] + (below(3) ? L" " : L"");
    return line;
}

// Random logs kept at most 40 lines, as the room keeps its 500: after each
// append (dropping the oldest when full), resize and change of style, the
// lines laid out as they came equal a fresh layout of the same lines, piece
// by piece, and so do the row tops.
TEST(ChatLayout, AppendsDropsAndResizesEqualAFreshLayout) {
    constexpr std::size_t kCap = 40;
    FixedMeasure m;
    m.picture = {700, 300};
    // A fixed seed, so a failing step comes back when the test is run again.
    std::mt19937 random(7);
    std::vector<app::ChatMsg> lines;
    int width = 540;
    bool classic = false;
    int drops = 0;
    for (int step = 0; step < 400; ++step) {
        // About one step in twenty resizes and one switches the style; the rest append.
        const unsigned op = random() % 20;
        bool again = false;
        if (op == 0) {
            width = 60 + static_cast<int>(random() % 900);
            again = true;
        } else if (op == 1) {
            classic = !classic;
            // The kept width does not show a change of style, so the caller has to ask for the
            // full layout itself.
            again = true;
        } else {
            lines.push_back(randomLine(random, m));
            if (lines.size() > kCap) {
                lines.erase(lines.begin());
                ++drops;
            }
        }
        const std::vector<int> tops =
            app::layoutChatLines(lines, m, L"Arial", classic, width, width + 49, again);

        std::vector<app::ChatMsg> fresh = lines;
        for (app::ChatMsg& line : fresh) {
            line.parts.clear();
            // Wipes each trace of the earlier layout, so that the second result cannot borrow from
            // the first.
            line.layoutWidth = -1;
            line.rowHeight = line.contentHeight = 0;
        }
        ASSERT_EQ(tops, app::layoutChatLines(fresh, m, L"Arial", classic, width, width + 49, true)) << step;
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(layoutOf(lines[i]), layoutOf(fresh[i])) << "step " << step << ", line " << i;
    }
    // Makes sure the case that matters was reached: about 360 appends are expected, and those
    // beyond the first 40 drop a line.
    EXPECT_GT(drops, 200);
}

TEST(ChatLayout, SizesAndWidths) {
    EXPECT_EQ(app::chatLinePixelSize(0), 13);
    // Sizes are points, held between 8 and 30 and turned into pixels at 96 per 72 points: 4
    // becomes 8 and gives 11 px, 40 becomes 30 and gives 40 px, 18 gives 24 px. Size 0 stands for
    // the default of 10 points, 13 px.
    EXPECT_EQ(app::chatLinePixelSize(4), 11);
    EXPECT_EQ(app::chatLinePixelSize(40), 40);
    EXPECT_EQ(app::chatLinePixelSize(18), 24);
    // 600 - 11 leaves a row of 589, and 49 less is 540 for the text. Both widths stop at 60, so a
    // very small window still has room for text.
    EXPECT_EQ(app::chatLayoutWidth(600, 11), 540);
    EXPECT_EQ(app::chatLayoutWidth(100, 11), 60);
    EXPECT_EQ(app::chatRowWidth(50, 11), 60);
}

}  // namespace
