// The painted controls of the widget layer that scroll, slide and switch:
// track bar, splitter, progress and busy bars, tab strip, scrolling control
// and virtual list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/base/form.h"
#include "forms/controls/control_math.h"
#include "forms/controls/panel.h"
#include "forms/controls/progress_marquee.h"
#include "forms/controls/splitter.h"
#include "forms/controls/tab_set.h"
#include "forms/controls/track_bar.h"
#include "forms/controls/vlist.h"
#include "forms/draw/scratch_dc.h"
#include "tests/win/form_test_util.h"

namespace {

using formtest::FormPack;
using formtest::Watchdog;

// The bar is driven without a window: mouse calls take control coordinates, and the third argument
// of mouseDown is the button, 0 for left and 1 for right. The order of the steps matters, because
// position carries over from one block to the next.
TEST(TrackBarTest, PressesAndDragsSetThePosition) {
    vcl::TrackBar bar;
    bar.width = 112;
    bar.height = 30;
    std::vector<int> changes;
    bar.onChange = [&](vcl::Ctl* c) { changes.push_back(static_cast<vcl::TrackBar*>(c)->position); };
    struct Case {
        int x;
        int position;
    };
    // The expected values fit a travel of 100 pixels starting at 6, for a range of 0 to 10,
    // rounded to the nearest step: 56 gives 50 / 10 = 5, and 11 gives 0.5, which becomes 1.
    // Presses outside the travel clamp, so 200 gives 10 and -40 gives 0.
    const Case presses[] = {{56, 5}, {0, 0}, {200, 10}, {11, 1}, {-40, 0}};
    for (const Case& c : presses) {
        bar.mouseDown(c.x, 15, 0);
        bar.mouseUp(c.x, 15, 0);
        EXPECT_EQ(bar.position, c.position) << "press at " << c.x;
    }
    // One entry per press shows that the release adds no second notification. The initial position
    // differs from the first result, and neighbouring cases differ too, so no press is swallowed
    // as unchanged.
    EXPECT_EQ(changes, (std::vector<int>{5, 0, 10, 1, 0}));

    changes.clear();
    // The position is 0 here, so the press reports 5 and the move to 80 reports 7. The move to 79
    // still rounds to 7 and stays silent, and the move to 6 comes after the release and is
    // ignored.
    bar.mouseDown(56, 15, 0);
    bar.mouseMove(80, 15);
    bar.mouseMove(79, 15);
    bar.mouseUp(79, 15, 0);
    bar.mouseMove(6, 15);
    EXPECT_EQ(changes, (std::vector<int>{5, 7})) << "moves count only while dragging";
    // A left press at 56 would have set 5, so a position still at 7 proves that the right button
    // was ignored.
    bar.mouseDown(56, 15, 1);
    EXPECT_EQ(bar.position, 7) << "only the left button drags";

    changes.clear();
    bar.setPosition(7, true);
    bar.setPosition(3, false);
    EXPECT_TRUE(changes.empty()) << "the same value, or no notify, fires nothing";
    // Values past the range are clamped rather than refused: 99 becomes the maximum, 10.
    bar.setPosition(99, true);
    EXPECT_EQ(bar.position, 10);
}

// A splitter finds the control it resizes when it is pressed and reports onMoved when it is
// released. The layout has to run before the press, since the drag is measured from the positions
// it produces.
TEST(SplitterTest, DragResizesTheDockedNeighbourDownToItsMinimum) {
    vcl::Panel host;
    host.width = 400;
    host.height = 100;
    auto* side = new vcl::Panel();
    side->align = vcl::alLeft;
    side->width = 100;
    host.addChild(side);
    auto* bar = new vcl::Splitter();
    bar->align = vcl::alLeft;
    bar->width = 5;
    bar->left = 100;
    host.addChild(bar);
    host.alignChildren();
    // The sums below start from a bar at 100, right after the 100-pixel panel, so the test stops
    // here if the layout put it elsewhere.
    ASSERT_EQ(bar->left, 100);
    int moved = 0;
    bar->onMoved = [&](vcl::Ctl*) { ++moved; };

    // Mouse positions are relative to the splitter, which itself moves during the drag. This press
    // at 2 is 102 in the parent, and the move to 42 is 142, so the panel grows by 40 to 140.
    bar->mouseDown(2, 50, 0);
    EXPECT_EQ(bar->target, side);
    bar->mouseMove(42, 50);
    EXPECT_EQ(side->width, 140);
    EXPECT_EQ(bar->left, 140) << "the splitter follows its neighbour";
    // The bar now stands at 140, so the local x is 132 - 140 = -8. Measured from the press at 102
    // the pointer is 30 to the right, which gives 100 + 30 = 130; a drag that added up local
    // distances would come out differently.
    bar->mouseMove(132 - bar->left, 50);  // the pointer at 132 of the parent, 30 right of the press
    EXPECT_EQ(side->width, 130);
    bar->mouseMove(-300, 50);
    EXPECT_EQ(side->width, bar->minSize) << "never below minSize";
    // The panel was resized three times by now, yet nothing was reported: onMoved belongs to the
    // release that ends a drag, not to its moves.
    EXPECT_EQ(moved, 0);
    bar->mouseUp(0, 50, 0);
    EXPECT_EQ(moved, 1);
    bar->mouseUp(0, 50, 0);
    EXPECT_EQ(moved, 1) << "a release without a drag fires nothing";
}

// Paints one control alone on a canvas of `background`.
struct Canvas {
    vcl::ScratchDc dc;
    Canvas(int w, int h, COLORREF background) : dc(w, h, background) {}
    COLORREF at(int x, int y) { return dc.pixels().get(x, y); }
};

// With a width of 102 the fill has the 100 columns from 1 to 100, framed by a one-pixel border.
// Colours are COLORREF values, which hold blue, green and red from the high byte to the low one.
TEST(ProgressMarqueeTest, PlainBarFills) {
    vcl::ParsedForm parsed =
        formtest::parse("object bar: TProgressBar\nWidth = 102\nHeight = 10\nMax = 0\nend\n");
    vcl::ProgressMarquee bar;
    bar.loadProperties(*parsed.root);
    EXPECT_FALSE(bar.marquee);
    EXPECT_EQ(bar.color, 0x25B006u);
    struct Case {
        int position, max;
        int filledTo;  // the first column after the fill
    };
    // The first free column is 1 + 100 * position / max: 50 of 100 gives 51. A max of 0 must give
    // an empty bar instead of a division by zero, and 150 of 100 is cut to a full bar, 101.
    const Case cases[] = {{50, 0, 1}, {150, 100, 101}, {50, 100, 51}, {0, 100, 1}};
    for (const Case& c : cases) {
        bar.position = c.position;
        bar.max = c.max;
        Canvas canvas(102, 10, 0x123456);
        bar.paint(canvas.dc.dc(), 0, 0);
        EXPECT_EQ(canvas.at(0, 5), 0xBCBCBCu);
        // With an empty bar the column before filledTo is 0, which is the border and not the fill.
        if (c.filledTo > 1) {
            EXPECT_EQ(canvas.at(c.filledTo - 1, 5), 0x25B006u) << c.position << "/" << c.max;
        }
        // With a full bar column 101 is the right border, so there is no unfilled column to look
        // at.
        if (c.filledTo < 101) {
            EXPECT_EQ(canvas.at(c.filledTo, 5), 0xE6E6E6u) << c.position << "/" << c.max;
        }
    }
}

TEST(ProgressMarqueeTest, ARunningBusyBarAnimatesItselfAndStops) {
    // The form text is registered under the name that Form::load asks for below. The control class
    // written in it yields a ProgressMarquee with marquee set, unlike the TProgressBar of the test
    // above.
    FormPack pack({{std::string("TFRMBUSY"),
                    "object frmBusy: TfrmBusy\nClientWidth = 200\nClientHeight = 40\n"
                    "object barBusy: TQavy1FqmAwp\nWidth = 180\nHeight = 8\nColor = clBlue\nend\nend\n"}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMBUSY", nullptr));
    auto* bar = f.findChildAs<vcl::ProgressMarquee>("barBusy");
    ASSERT_TRUE(bar && bar->marquee);
    EXPECT_FALSE(bar->running) << "loading stops the animation until the application starts it";
    f.show(SW_SHOWNOACTIVATE);
    // The animation needs real time and a running message loop, so the watchdog has to outlast the
    // pumps below, which add up to about 850 ms.
    Watchdog dog(5000);
    formtest::pumpFor(150);
    EXPECT_EQ(bar->offset, 0);
    // running is set as a plain field, so the repaint is requested separately before the loop is
    // pumped.
    bar->running = true;
    bar->invalidate();
    formtest::pumpFor(400);
    EXPECT_GT(bar->offset, 4 * vcl::marqueeStepSize(bar->speed)) << "the running bar steps on its own";
    bar->running = false;
    // This wait lets a step that was already under way finish before the offset is sampled; the
    // second wait then shows that it stands still.
    formtest::pumpFor(150);
    const int stopped = bar->offset;
    formtest::pumpFor(150);
    EXPECT_EQ(bar->offset, stopped);
    // KillTimer returns FALSE when the window has no timer with that id, so the call serves as a
    // probe for the timer's absence.
    EXPECT_FALSE(KillTimer(f.hwnd, vcl::kMarqueeTimer)) << "the step timer ended with the last running bar";
    EXPECT_FALSE(dog.fired());
}

TEST(TabSetTest, AddRemoveAndSelect) {
    vcl::TabSet strip;
    strip.width = 600;
    strip.height = 24;
    std::vector<int> selected;
    strip.onTabSelected = [&](vcl::Ctl*, int i) { selected.push_back(i); };
    EXPECT_EQ(strip.addTab(L"Public", -1), 0);
    EXPECT_EQ(strip.tabIndex, 0);
    EXPECT_TRUE(selected.empty()) << "the first tab is selected silently";
    strip.addTab(L"Ann", -1);
    strip.addTab(L"Bob", -1);
    // Removing index 0 twice takes Public and then Ann, because the tabs behind move up. Bob is
    // left at index 0, and Cy therefore lands at index 1.
    strip.removeTab(0);
    strip.removeTab(0);
    EXPECT_EQ(strip.addTab(L"Cy", -1), 1);
    EXPECT_EQ(strip.tabs[1].id, 3) << "ids are never reused while a larger one lives";
    // Three calls give one notification: the first changes the selection, the second repeats it,
    // and index 5 lies outside the two tabs and is ignored.
    strip.setTabIndex(1, true);
    strip.setTabIndex(1, true);
    strip.setTabIndex(5, true);
    EXPECT_EQ(selected, (std::vector<int>{1}));
    selected.clear();
    strip.removeTab(1);
    EXPECT_EQ(strip.tabIndex, 0) << "removing the selected last tab selects the new last";
    EXPECT_TRUE(selected.empty());
    // An index without a tab removes nothing, so Bob remains.
    strip.removeTab(7);
    EXPECT_EQ(strip.tabs.size(), 1u);
}

TEST(TabSetTest, LayoutScalesOnlyWhenTheTabsDoNotFit) {
    vcl::TabSet strip;
    strip.height = 24;
    for (int i = 0; i < 10; ++i) strip.addTab(L"Conversation", -1);
    // A strip far wider than the tabs need shows their unscaled width. It must exceed 48, the
    // minimum checked below, or scaling could not be told from clamping.
    strip.resize(2000, 24);
    const int natural = strip.tabs[0].width;
    ASSERT_GT(natural, 48);
    EXPECT_EQ(strip.tabs[9].x, 9 * natural);
    strip.resize(natural * 5, 24);  // half of what they need
    for (int i = 0; i < 10; ++i) {
        // Ten tabs share natural * 5 pixels, which is natural / 2 for one tab, but a tab does not
        // shrink below 48. When the minimum applies, the tabs run past the right end of the strip.
        EXPECT_EQ(strip.tabs[i].width, std::max(natural / 2, 48)) << i;
        EXPECT_EQ(strip.tabs[i].x, i * strip.tabs[0].width) << i;
    }
    // Without autoTabWidth the strip is divided evenly and the 48-pixel minimum does not apply:
    // 103 / 10 = 10 for the first nine tabs, and the last gets 103 - 90 = 13.
    strip.autoTabWidth = false;
    strip.resize(103, 24);
    strip.layoutTabs();
    EXPECT_EQ(strip.tabs[0].width, 10);
    EXPECT_EQ(strip.tabs[9].width, 13) << "the last takes the remainder";
}

TEST(TabSetTest, PressesSelectOrAskToClose) {
    vcl::TabSet strip;
    strip.width = 600;
    strip.height = 24;
    strip.addTab(L"Public", -1);
    strip.addTab(L"Ann", -1);
    std::vector<int> closed;
    strip.onTabClose = [&](vcl::Ctl*, int i) { closed.push_back(i); };
    const vcl::TabSet::Tab second = strip.tabs[1];
    const int crossX = second.x + second.width - 5;

    strip.mouseDown(crossX, 12, 0);
    EXPECT_EQ(strip.tabIndex, 1) << "without closeTab the press selects";
    EXPECT_TRUE(closed.empty());

    // closeTab is a field, so the layout is run by hand and the tab is copied again; the positions
    // in the older copy belong to the layout before it.
    strip.closeTab = true;
    strip.layoutTabs();
    strip.setTabIndex(0, false);
    const vcl::TabSet::Tab closable = strip.tabs[1];
    // The close area is the last 18 columns of a tab. The press at width - 18 hits its first
    // column, and the one at width - 19 further down just misses it.
    strip.mouseDown(closable.x + closable.width - 18, 12, 0);
    EXPECT_EQ(closed, (std::vector<int>{1}));
    EXPECT_EQ(strip.tabIndex, 0) << "a close request keeps the selection";
    strip.mouseDown(closable.x + closable.width - 19, 12, 0);
    EXPECT_EQ(strip.tabIndex, 1) << "left of the close area the press selects";
    EXPECT_EQ(closed.size(), 1u);
    strip.tabs[1].closable = false;
    strip.setTabIndex(0, false);
    strip.mouseDown(closable.x + closable.width - 3, 12, 0);
    EXPECT_EQ(strip.tabIndex, 1) << "a tab that cannot close is selected";
    EXPECT_EQ(closed.size(), 1u);

    strip.mouseMove(5, 12);
    EXPECT_EQ(strip.hoverTab, 0);
    // This stands in for the pointer leaving the control: the flag changes first, then the
    // notification that reads it.
    strip.hovered = false;
    strip.hoverChanged();
    EXPECT_EQ(strip.hoverTab, -1);
}

TEST(TabSetTest, FlashPhasePaintsModifiedTabsLikeOthers) {
    vcl::TabSet strip;
    strip.width = 300;
    strip.height = 24;
    strip.addTab(L"Public", -1);
    strip.addTab(L"Ann", -1);
    strip.addTab(L"Bob", -1);
    strip.tabs[1].modified = true;
    // Reads one column, 3 pixels inside the tab, from a fresh canvas. Tabs with different captions
    // can be compared there, as the column shows their background and not their text. Tabs 1 and 2
    // are both unselected, so the modified flag is the difference between them.
    auto paintedTab = [&](int index) {
        Canvas canvas(300, 24, 0);
        strip.paint(canvas.dc.dc(), 0, 0);
        std::vector<COLORREF> column;
        const vcl::TabSet::Tab& t = strip.tabs[index];
        for (int y = 0; y < 24; ++y) column.push_back(canvas.at(t.x + 3, y));
        return column;
    };
    const std::vector<COLORREF> modified = paintedTab(1);
    EXPECT_NE(modified, paintedTab(2)) << "unread tabs stand out";
    strip.flashPhase = true;
    EXPECT_EQ(paintedTab(1), paintedTab(2)) << "and look plain while the flash phase is set";
}

TEST(ScrollCtlTest, ThumbPaintedWhereTheOffsetPutsIt) {
    vcl::ScrollCtl view;
    view.width = 50;
    view.height = 100;
    view.setContentHeight(1000);
    // 1000 pixels of content in a view of 100 leave 900 to scroll, so this is the very bottom. The
    // thumb is 28 high and travels 100 - 28 = 72 rows, which places it on rows 72 to 99. Its first
    // and last row keep the track colour, so the grey runs from 73 to 98.
    view.scrollTo(900);
    Canvas canvas(50, 100, 0xFFFFFF);
    view.paintScrollBar(canvas.dc.dc(), 0, 0);
    const int x = 50 - 11 + 5;
    EXPECT_EQ(canvas.at(x, 72), 0xF4F4F4u) << "above the thumb: track";
    EXPECT_EQ(canvas.at(x, 73), 0xC6C6C6u) << "the thumb, 28 high from 72";
    EXPECT_EQ(canvas.at(x, 98), 0xC6C6C6u);
    EXPECT_EQ(canvas.at(x, 99), 0xF4F4F4u);
    EXPECT_EQ(canvas.at(38, 50), 0xFFFFFFu) << "left of the bar nothing is painted";
    EXPECT_EQ(view.innerWidth(), 39);
    view.setContentHeight(100);
    EXPECT_EQ(view.innerWidth(), 50) << "no bar while everything fits";
}

TEST(ScrollCtlTest, WheelPagesDragsAndPinning) {
    vcl::ScrollCtl view;
    view.width = 50;
    view.height = 100;
    view.setContentHeight(1000);
    // One wheel notch towards the user is -120 and scrolls 60 pixels down. At the bottom, 900, the
    // same notch changes nothing.
    view.mouseWheel(-120);
    EXPECT_EQ(view.scrollOffset, 60);
    view.scrollTo(900);
    view.mouseWheel(-120);
    EXPECT_EQ(view.scrollOffset, 900);
    // A page is the view height less 20, so 80 pixels: 900 becomes 820. The next two presses go
    // one page up to 740 and one page down to 820 again.
    view.mouseDown(45, 10, 0);  // above the thumb: a page up less 20
    EXPECT_EQ(view.scrollOffset, 820);
    view.mouseDown(45, 5, 0);
    view.mouseDown(45, 95, 0);  // below the thumb at 63 + 28
    EXPECT_EQ(view.scrollOffset, 820);
    view.scrollTo(0);
    view.mouseDown(45, 10, 0);  // on the thumb
    EXPECT_TRUE(view.thumbDragging);
    // The thumb's 72 rows of travel stand for 900 pixels of content, so dragging it by 36 rows
    // scrolls 36 * 900 / 72 = 450.
    view.mouseMove(45, 10 + 36);
    EXPECT_EQ(view.scrollOffset, 450);
    view.mouseUp(45, 46, 0);
    EXPECT_FALSE(view.thumbDragging);

    struct Case {
        bool pin;
        int offset;  // before the content grows from 1000 to 1500
        int after;
    };
    // The bottom is 900 before the growth and 1500 - 100 = 1400 after it. A pinned view follows
    // when it was within 2 pixels of the bottom, so 898 jumps to 1400 and 897 stays put.
    const Case cases[] = {{true, 900, 1400}, {true, 898, 1400}, {true, 897, 897}, {false, 900, 900}};
    for (const Case& c : cases) {
        vcl::ScrollCtl v;
        v.height = 100;
        v.pinToBottom = c.pin;
        v.setContentHeight(1000);
        v.scrollTo(c.offset);
        v.setContentHeight(1500);
        EXPECT_EQ(v.scrollOffset, c.after) << c.pin << " at " << c.offset;
    }
    vcl::ScrollCtl shrink;
    shrink.height = 100;
    shrink.setContentHeight(1000);
    shrink.scrollTo(900);
    shrink.setContentHeight(300);
    EXPECT_EQ(shrink.scrollOffset, 200) << "shrinking content pulls the view up";
}

// A list that records its events. The callbacks capture this, so an object must stay where it was
// built and must not be copied or moved. They are attached before setCount, so an event fired
// while filling would be recorded too.
struct RecordingList {
    vcl::VList list;
    std::vector<int> selects;
    std::vector<int> activations;
    std::vector<int> contexts;
    RecordingList(int rows, int height) {
        list.width = 200;
        list.height = height;
        list.onSelect = [this](vcl::VList*, int row) { selects.push_back(row); };
        list.onActivate = [this](vcl::VList*, int row) { activations.push_back(row); };
        list.onItemContext = [this](vcl::VList*, int row) { contexts.push_back(row); };
        list.setCount(rows, false);
    }
};

TEST(VListTest, RowsOfVariableHeight) {
    vcl::VList list;
    list.width = 200;
    list.height = 100;
    const int heights[] = {40, 48, 40};
    list.rowHeightFn = [&](int row) { return heights[row]; };
    list.setCount(3, false);
    // rowOffsets holds the top of each row plus the total height as a last entry, so row i spans
    // from entry i up to entry i + 1.
    EXPECT_EQ(list.rowOffsets, (std::vector<int>{0, 40, 88, 128}));
    EXPECT_EQ(list.contentHeight, 128);
    struct Case {
        int offset, y, row;
    };
    // rowAt looks up y + offset: 99 + 28 = 127 is still in row 2, 128 is past the end and gives
    // -1. A boundary belongs to the lower row, as 11 + 28 = 39 is row 0 and 12 + 28 = 40 is row 1.
    const Case cases[] = {{0, 45, 1},    {0, 0, 0},   {0, 39, 0},  {0, 88, 2}, {28, 99, 2},
                          {28, 100, -1}, {28, 11, 0}, {28, 12, 1}, {0, -1, -1}};
    for (const Case& c : cases) {
        list.scrollOffset = c.offset;
        EXPECT_EQ(list.rowAt(c.y), c.row) << "y " << c.y << " at offset " << c.offset;
    }
    list.scrollOffset = 28;
    const RECT r = list.rowRect(1, 10, 20);
    EXPECT_EQ(r.top, 40 - 28 + 20);
    EXPECT_EQ(r.bottom, 88 - 28 + 20);
    EXPECT_EQ(r.right - r.left, 200 - 11) << "the bar is shown";
}

TEST(VListTest, KeyboardNavigation) {
    RecordingList r(10, 100);  // 28-pixel rows: a page is 100 / 28 - 1 = 2 rows
    vcl::VList& list = r.list;
    struct Step {
        int key;
        int selected;  // after the key
        bool handled;
    };
    // Every step starts from the selection the previous one left, beginning with none. Up on row 0
    // clears the selection, and Up with no selection picks row 0 again. Down on the last row
    // counts as handled but changes nothing, so 9 appears once in selects.
    const Step steps[] = {
        {VK_DOWN, 0, true}, {VK_DOWN, 1, true},  {VK_NEXT, 3, true}, {VK_END, 9, true},
        {VK_DOWN, 9, true}, {VK_PRIOR, 7, true}, {VK_HOME, 0, true}, {VK_UP, -1, true},
        {VK_UP, 0, true},   {VK_LEFT, 0, false}, {VK_NEXT, 2, true}, {VK_RETURN, 2, true},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(list.keyDown(s.key), s.handled) << "key " << s.key;
        EXPECT_EQ(list.selected, s.selected) << "key " << s.key;
    }
    EXPECT_EQ(r.selects, (std::vector<int>{0, 1, 3, 9, 7, 0, -1, 0, 2}));
    EXPECT_EQ(r.activations, (std::vector<int>{2}));
    list.keyDown(VK_END);
    EXPECT_EQ(list.scrollOffset, 10 * 28 - 100) << "the selected row is scrolled into view";
    list.keyDown(VK_HOME);
    EXPECT_EQ(list.scrollOffset, 0);
}

TEST(VListTest, MouseSelectionAndEvents) {
    RecordingList r(3, 200);
    vcl::VList& list = r.list;
    // A double click carries no position; it activates the selected row, so with no selection it
    // must stay silent.
    list.onDblClick(&list);
    EXPECT_TRUE(r.activations.empty()) << "a double click on nothing fires nothing";
    // Three rows of 28 pixels end at 84: y 30 is row 1, y 60 is row 2, and y 150 is the free space
    // below.
    list.mouseDown(20, 30, 0);
    EXPECT_EQ(list.selected, 1);
    list.mouseDown(20, 30, 2);
    list.mouseDown(20, 150, 0);
    EXPECT_EQ(list.selected, 1) << "the middle button and presses below the rows do nothing";
    list.onDblClick(&list);
    EXPECT_EQ(r.activations, (std::vector<int>{1}));
    list.mouseDown(20, 150, 1);
    EXPECT_EQ(list.selected, -1) << "a right press below the rows clears the selection";
    EXPECT_EQ(r.selects, (std::vector<int>{1})) << "silently";
    list.onContextClick(&list);
    EXPECT_EQ(r.contexts, (std::vector<int>{-1}));
    list.mouseMove(20, 60);
    EXPECT_EQ(list.hoverRow, 2);
    list.hovered = false;
    list.hoverChanged();
    EXPECT_EQ(list.hoverRow, -1);
}

TEST(VListTest, SetCountKeepsOrResetsTheScroll) {
    RecordingList r(100, 100);
    vcl::VList& list = r.list;
    list.setSelected(50, false);
    list.scrollTo(1000);
    // 60 rows are 1680 pixels high and allow offsets up to 1580, so 1000 stays valid, and row 50
    // still exists.
    list.setCount(60, true);
    EXPECT_EQ(list.scrollOffset, 1000);
    EXPECT_EQ(list.selected, 50);
    list.setCount(30, true);
    EXPECT_EQ(list.scrollOffset, 30 * 28 - 100) << "kept, but clamped";
    EXPECT_EQ(list.selected, -1) << "a selection past the count goes";
    // Five rows are 140 pixels high, so mere clamping could leave an offset of up to 40; 0 shows a
    // real reset.
    list.setCount(5, false);
    EXPECT_EQ(list.scrollOffset, 0);
    EXPECT_TRUE(r.selects.empty());
}

TEST(VListTest, PaintingRowsAndTheEmptyList) {
    RecordingList r(0, 100);
    vcl::VList& list = r.list;
    int empties = 0;
    std::vector<int> drawn;
    list.onDrawEmpty = [&](vcl::VList*, HDC, const RECT& inner) {
        ++empties;
        EXPECT_EQ(inner.right - inner.left, 200);
    };
    // The callback draws nothing itself, so the pixels read below come from the list's own
    // painting of background, selection and divider.
    list.onDrawItem = [&](vcl::VList*, HDC, const RECT&, int row, bool, bool) { drawn.push_back(row); };
    Canvas canvas(200, 100, 0);
    list.paint(canvas.dc.dc(), 0, 0);
    list.paint(canvas.dc.dc(), 0, 0);
    EXPECT_EQ(empties, 2) << "once per paint";
    list.setCount(20, false);
    list.setSelected(1, false);
    // Offset 30 shows content 30 to 129. Row 1 spans 28 to 55 and row 4 spans 112 to 139, so both
    // are partly visible and both must be drawn.
    list.scrollTo(30);
    list.paint(canvas.dc.dc(), 0, 0);
    EXPECT_EQ(empties, 2);
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(canvas.at(5, 5), list.selectedColor) << "row 1 lies at -2..26 and is selected";
    EXPECT_EQ(canvas.at(5, 25), list.dividerColor) << "the divider at a row's bottom";
    EXPECT_EQ(canvas.at(5, 30), list.backColor);
}

}  // namespace
