// The native controls: window placement and clipping, Tab order, change
// events, keys kept out of edits, list views, windows made at run time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/base/form.h"
#include "forms/controls/combo.h"
#include "forms/controls/edit.h"
#include "forms/controls/list_box.h"
#include "forms/controls/list_view.h"
#include "forms/controls/panel.h"
#include "forms/controls/vlist.h"
#include "forms/menus/menu.h"
#include "tests/win/form_test_util.h"
#include "tests/win/win_test_util.h"

namespace {

using formtest::FormPack;
using formtest::Watchdog;

// Wraps the objects of a test in a form with a client area of 400 by 300. The body brings complete
// objects with their own `end`; the form's `end` is added here.
std::string form(const std::string& body) {
    return "object frmNative: TfrmNative\nClientWidth = 400\nClientHeight = 300\n" + body + "\nend\n";
}

// The window's region in its own coordinates; `has` false when it has none.
struct Region {
    bool has = false;
    RECT box = {};
};

Region regionOf(HWND window) {
    Region r;
    // GetWindowRgn copies into a region that must already exist, so an empty one is made first and
    // deleted at the end. ERROR means that the window has no region, which is not the same as an
    // empty region: that one hides the whole window and is reported with a zero box.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(window, rgn);
    if (kind != ERROR) {
        r.has = true;
        GetRgnBox(rgn, &r.box);
        if (kind == NULLREGION) r.box = RECT{};
    }
    DeleteObject(rgn);
    return r;
}

// Reads the window's own style bit. IsWindowVisible would also ask about the parents, and would
// say no in the combo test, where the form is never shown.
bool windowShown(HWND window) {
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The combo starts 5 pixels below the panel's top edge, so the panel shows its own height less 5
// of it, which the clipping cases build on.
const char* const kComboForm = R"(
object pnlHost: TPanel
  Left = 10
  Top = 10
  Width = 200
  Height = 40
  BevelOuter = bvNone
  object cboPick: TComboBox
    Left = 5
    Top = 5
    Width = 150
    Height = 21
    Style = csDropDownList
    Items.Strings = (
      'One'
      'Two')
    ItemIndex = 1
  end
end)";

TEST(NativeCtl, ComboWindowIsTallerButClippedToItsHeight) {
    FormPack pack({{"TFRMNATIVE", form(kComboForm)}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMNATIVE", nullptr));
    auto* host = f.findChildAs<vcl::Panel>("pnlHost");
    auto* combo = f.findChildAs<vcl::Combo>("cboPick");
    ASSERT_TRUE(host && combo && combo->hwnd);
    EXPECT_EQ(combo->extraHeight, vcl::kComboDropHeight);
    // The window is 241 pixels high: the 21 of the closed combo and 220 for the list that drops
    // down.
    EXPECT_EQ(combo->lastHeight, 241) << "the window holds the drop-down list";
    EXPECT_EQ(combo->itemCount(), 2);
    EXPECT_EQ(combo->itemIndex(), 1);

    struct Case {
        int hostHeight;
        bool clipped;
        RECT box;
    };
    // The visible part is the host height less 5. 26 leaves all 21 pixels, so no region is needed;
    // 15 leaves 10; 5 leaves none. The last case repeats the first on purpose and has to stay
    // after the clipped ones, since it checks that an existing region is taken away again.
    const Case cases[] = {
        {40, false, {}},              // the drop-down part is not clipped by the panel
        {26, false, {}},              // exactly the combo's 21 pixels fit
        {15, true, {0, 0, 150, 10}},  // only the upper 10 pixels lie inside
        {5, true, {0, 0, 0, 0}},      // nothing of it is inside
        {40, false, {}},              // moved back inside: the region goes
    };
    for (const Case& c : cases) {
        host->setBounds(10, 10, 200, c.hostHeight);
        // The panel's new bounds reach the combo's window in this call, so the region is read only
        // after it.
        f.syncNatives();
        const Region r = regionOf(combo->hwnd);
        EXPECT_EQ(r.has, c.clipped) << "host height " << c.hostHeight;
        if (c.clipped) {
            EXPECT_TRUE(EqualRect(&r.box, &c.box)) << "host height " << c.hostHeight;
        }
        // Clipping works through the region alone and never shortens the window; a shorter one
        // would cut the drop-down list as well.
        EXPECT_EQ(combo->lastHeight, 241) << "host height " << c.hostHeight;
    }

    host->setVisible(false);
    EXPECT_FALSE(windowShown(combo->hwnd)) << "a hidden parent hides the window";
    host->setVisible(true);
    EXPECT_TRUE(windowShown(combo->hwnd));
}

// The memo sits inside a panel that lies between the combo and the list box, so tree order puts it
// third. The disabled and the hidden edit beside it must be passed over, and the memo is left
// empty for the selection check.
const char* const kTabForm = R"(
object edtFirst: TEdit
  Left = 10
  Top = 10
  Width = 100
  Height = 21
  Text = 'first'
end
object cboSecond: TComboBox
  Left = 10
  Top = 40
  Width = 100
  Height = 21
  Style = csDropDownList
end
object pnlBox: TPanel
  Left = 150
  Top = 0
  Width = 200
  Height = 200
  object memThird: TMemo
    Left = 10
    Top = 10
    Width = 100
    Height = 60
  end
  object edtOff: TEdit
    Left = 10
    Top = 80
    Width = 100
    Height = 21
    Enabled = False
  end
  object edtHidden: TEdit
    Left = 10
    Top = 110
    Width = 100
    Height = 21
    Visible = False
  end
end
object lstFourth: TListBox
  Left = 10
  Top = 220
  Width = 100
  Height = 60
end)";

// The key is sent to the window given, which need not have the focus, so callers normally set the
// focus there first.
void pressTab(HWND focus, bool shift) {
    wintest::sendKey(focus, WM_KEYDOWN, VK_TAB, shift);
}

TEST(NativeCtl, TabAndShiftTabWalkTheFocusableControlsInTreeOrder) {
    FormPack pack({{"TFRMNATIVE", form(kTabForm)}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMNATIVE", nullptr));
    f.show(SW_SHOWNOACTIVATE);
    Watchdog dog(5000);
    const std::vector<std::string> order = {"edtFirst", "cboSecond", "memThird", "lstFourth"};
    auto windowOf = [&](const std::string& name) { return f.findChildAs<vcl::Native>(name)->hwnd; };
    // The focus may lie in a child window inside a control, so IsChild is asked as well. `?` means
    // that none of the four has it.
    auto focused = [&]() -> std::string {
        HWND now = GetFocus();
        for (const std::string& n : order)
            if (now == windowOf(n) || IsChild(windowOf(n), now)) return n;
        return "?";
    };
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string& from = order[i];
        const std::string& next = order[(i + 1) % order.size()];
        // The size is added before 1 is taken away because the index is unsigned. For the first
        // control this gives (0 + 4 - 1) % 4 = 3, so Shift+Tab wraps to the last.
        const std::string& previous = order[(i + order.size() - 1) % order.size()];
        SetFocus(windowOf(from));
        ASSERT_EQ(focused(), from);
        pressTab(windowOf(from), false);
        EXPECT_EQ(focused(), next) << "Tab from " << from;
        // The Tab before this moved the focus on, so it is put back to test Shift+Tab from the
        // same control.
        SetFocus(windowOf(from));
        pressTab(windowOf(from), true);
        EXPECT_EQ(focused(), previous) << "Shift+Tab from " << from;
    }
    SendMessageW(windowOf("memThird"), EM_SETSEL, 0, 0);
    SetFocus(windowOf("edtFirst"));
    // From the first edit, Shift+Tab wraps to the list box and a second one leads back to the
    // memo. The last key goes to the combo's window, whose next control is the memo too.
    pressTab(windowOf("edtFirst"), true);
    pressTab(windowOf("lstFourth"), true);
    pressTab(windowOf("cboSecond"), false);
    ASSERT_EQ(focused(), "memThird");
    // The values start at -1, so a 0 afterwards shows that getSelection really wrote them.
    int start = -1, end = -1;
    f.findChildAs<vcl::Edit>("memThird")->getSelection(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0) << "an empty memo has nothing to select";
    SetFocus(windowOf("cboSecond"));
    pressTab(windowOf("cboSecond"), true);
    int s = -1, e = -1;
    f.findChildAs<vcl::Edit>("edtFirst")->getSelection(&s, &e);
    EXPECT_EQ(s, 0);
    // The text is `first`, five characters, so the whole of it runs from 0 to 5.
    EXPECT_EQ(e, 5) << "the text of the newly focused edit is selected";
    // The watchdog is there to keep a stuck test from hanging, so its firing counts as a failure
    // even when the focus ended up right.
    EXPECT_FALSE(dog.fired());
}

TEST(NativeCtl, TabWithOneFocusableControlStays) {
    FormPack pack({{"TFRMNATIVE",
                    form("object edtOnly: TEdit\nWidth = 80\nHeight = 21\nend\n"
                         "object edtOff: TEdit\nTop = 30\nWidth = 80\nHeight = 21\nEnabled = False\nend")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMNATIVE", nullptr));
    f.show(SW_SHOWNOACTIVATE);
    HWND only = f.findChildAs<vcl::Edit>("edtOnly")->hwnd;
    SetFocus(only);
    // The only candidate follows and precedes itself: the walk has to come back to it in both
    // directions and not land on the disabled edit or lose the focus.
    pressTab(only, false);
    EXPECT_EQ(GetFocus(), only);
    pressTab(only, true);
    EXPECT_EQ(GetFocus(), only);
}

TEST(NativeCtl, SetTextFiresOneChange) {
    FormPack pack({{"TFRMNATIVE", form("object edtLine: TEdit\nWidth = 80\nHeight = 21\nend\n"
                                       "object memLines: TMemo\nTop = 30\nWidth = 80\nHeight = 60\n"
                                       "Lines.Strings = (\n'a'\n'b')\nend")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMNATIVE", nullptr));
    // Single-line edits and memos go through the same check, as each must report a change made by
    // code exactly once.
    for (const char* name : {"edtLine", "memLines"}) {
        auto* edit = f.findChildAs<vcl::Edit>(name);
        ASSERT_TRUE(edit && edit->hwnd) << name;
        int changes = 0;
        edit->onChange = [&](vcl::Ctl*) { ++changes; };
        edit->setText(L"hello");
        EXPECT_EQ(changes, 1) << name;
        EXPECT_EQ(edit->getText(), L"hello") << name;
    }
    auto* memo = f.findChildAs<vcl::Edit>("memLines");
    EXPECT_TRUE(memo->multiLine);
    memo->setText(L"a\r\nb\r\nc");
    // Two line breaks make three lines.
    EXPECT_EQ(memo->lineCount(), 3);
}

TEST(NativeCtl, StoredValuesServeBeforeTheWindowExists) {
    vcl::ParsedForm parsed = formtest::parse(
        "object memo: TMemo\nLines.Strings = (\n'one'\n'two')\nScrollBars = ssVertical\nReadOnly = "
        "True\nend\n");
    // These controls belong to no form and never get a window, so every answer below comes from
    // the stored fields.
    vcl::Edit memo;
    memo.loadProperties(*parsed.root);
    // The lines are joined with CRLF and none follows the last, so the text can be handed to a
    // Windows edit as it is.
    EXPECT_EQ(memo.getText(), L"one\r\ntwo");
    EXPECT_EQ(memo.scrollBars, 2);
    EXPECT_TRUE(memo.readOnly);
    int changes = 0;
    memo.onChange = [&](vcl::Ctl*) { ++changes; };
    memo.setText(L"x");
    EXPECT_EQ(memo.getText(), L"x");
    EXPECT_EQ(changes, 0) << "no window, no change event";
    // Lines are not counted from the stored text: without a window the answer is 0 even though the
    // text is `x`.
    EXPECT_EQ(memo.lineCount(), 0);

    vcl::Combo combo;
    combo.items = {L"a", L"b", L"c"};
    combo.setItemIndex(2);
    EXPECT_EQ(combo.itemCount(), 3);
    EXPECT_EQ(combo.itemIndex(), 2);
    vcl::ListView list;
    // Unlike the combo, the list view stores no rows of its own, so without a window adding fails
    // with -1, nothing is selected and texts read as empty.
    EXPECT_EQ(list.addItem(L"x", -1), -1);
    EXPECT_EQ(list.selectedIndex(), -1);
    EXPECT_EQ(list.itemText(0, 0), L"");
}

TEST(NativeCtl, EnterAndSwallowedCharactersStayOutOfEdits) {
    FormPack pack({{"TFRMNATIVE", form("object edtLine: TEdit\nWidth = 80\nHeight = 21\nText = 'ab'\nend\n"
                                       "object memLines: TMemo\nTop = 30\nWidth = 80\nHeight = 60\nend")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMNATIVE", nullptr));
    auto* line = f.findChildAs<vcl::Edit>("edtLine");
    auto* memo = f.findChildAs<vcl::Edit>("memLines");
    // The caret is put after `ab`, so a character that got through would show at the end of the
    // text.
    SendMessageW(line->hwnd, EM_SETSEL, 2, 2);
    // WM_CHAR is sent straight to the window, so no focus or message loop is needed and the effect
    // can be read at once.
    SendMessageW(line->hwnd, WM_CHAR, L'\r', 0);
    EXPECT_EQ(line->getText(), L"ab") << "Enter inserts nothing in a single-line edit";
    SendMessageW(memo->hwnd, WM_CHAR, L'x', 0);
    SendMessageW(memo->hwnd, WM_CHAR, L'\r', 0);
    SendMessageW(memo->hwnd, WM_CHAR, L'\t', 0);
    // A single Enter is stored as the pair CRLF, while the Tab leaves no trace.
    EXPECT_EQ(memo->getText(), L"x\r\n") << "a memo takes Enter, never Tab";
    // Only `q` is swallowed; the `y` after it shows that returning false lets a character through.
    memo->onKeyPress = [](vcl::Ctl*, wchar_t ch) { return ch == L'q'; };
    SendMessageW(memo->hwnd, WM_CHAR, L'q', 0);
    SendMessageW(memo->hwnd, WM_CHAR, L'y', 0);
    EXPECT_EQ(memo->getText(), L"x\r\ny") << "onKeyPress returning true keeps the character out";
}

// The second column has no width here, so the test can check the default, which is 80.
const char* const kListForm = R"(
object lvwRows: TListView
  Width = 300
  Height = 150
  ViewStyle = vsReport
  Columns = <
    item
      Caption = 'Name'
      Width = 120
    end
    item
      Caption = 'Value'
    end>
end)";

TEST(NativeCtl, ListViewRowsSelectionAndLongTexts) {
    FormPack pack({{"TFRMNATIVE", form(kListForm)}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMNATIVE", nullptr));
    auto* list = f.findChildAs<vcl::ListView>("lvwRows");
    ASSERT_TRUE(list && list->hwnd);
    ASSERT_EQ(list->columns.size(), 2u);
    EXPECT_EQ(list->columns[1].width, 80);
    std::vector<int> selected;
    int changes = 0;
    // The two events differ: onSelectItem gives the row that was gained, while onSelectionChanged
    // counts every row whose selection changes, gained or lost.
    list->onSelectItem = [&](vcl::Ctl*, int row) { selected.push_back(row); };
    list->onSelectionChanged = [&](vcl::Ctl*) { ++changes; };
    EXPECT_EQ(list->addItem(L"alpha", -1), 0);
    EXPECT_EQ(list->addItem(std::wstring(600, L'z'), -1), 1);
    EXPECT_EQ(list->addItem(L"gamma", -1), 2);
    list->setItemText(2, 1, L"three");
    EXPECT_EQ(list->itemCount(), 3);
    EXPECT_EQ(list->itemText(2, 1), L"three");
    EXPECT_EQ(list->itemText(1, 0), std::wstring(510, L'z')) << "at most 510 characters";
    // Adding rows selects none of them, so the counts below start from a clean state.
    EXPECT_EQ(list->selectedIndex(), -1);
    list->selectItem(2);
    list->selectItem(0);
    EXPECT_EQ(list->selectedIndex(), 0);
    EXPECT_EQ(selected, (std::vector<int>{2, 0}));
    // Selecting row 2 is one change. Selecting row 0 then takes the selection from row 2 and gives
    // it to row 0, which is two more, while onSelectItem heard only of 2 and 0.
    EXPECT_EQ(changes, 3) << "selected 2; 2 lost and 0 gained";
    list->clear();
    EXPECT_EQ(list->itemCount(), 0);
}

TEST(NativeCtl, ListViewRowStyleColoursRowsThroughCustomDraw) {
    FormPack pack({{"TFRMNATIVE", form(kListForm)}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMNATIVE", nullptr));
    auto* list = f.findChildAs<vcl::ListView>("lvwRows");
    list->addItem(L"alpha", -1);
    list->addItem(L"beta", -1);
    std::vector<int> styled;
    list->rowStyle = [&](int row, int, COLORREF& text, COLORREF& back, bool& bold) {
        styled.push_back(row);
        // A COLORREF holds blue, green and red from high to low, so 0x0000FF is red text and
        // 0x00FFFF a yellow background.
        text = 0x0000FF;
        back = 0x00FFFF;
        // Only the second row asks for bold, which is enough to have the bold font made.
        bold = row == 1;
        return true;
    };
    // Custom draw happens only while the list paints, so the form has to be on screen. The redraw
    // forces a paint at once and the short pump lets any remaining messages through.
    f.show(SW_SHOWNOACTIVATE);
    RedrawWindow(list->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    formtest::pumpFor(50);
    EXPECT_FALSE(styled.empty()) << "custom draw asks rowStyle while it is bound";
    EXPECT_NE(list->boldFont, nullptr) << "the bold row made the bold font";
}

TEST(NativeCtl, ControlsAddedLaterGetWindowsAndGiveThemBack) {
    FormPack pack({{"TFRMNATIVE", form("object pnlHost: TPanel\nWidth = 200\nHeight = 100\nend")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMNATIVE", nullptr));
    auto* host = f.findChildAs<vcl::Panel>("pnlHost");
    // Made with `new` because the parent takes ownership in addChild. removeChild hands it back as
    // a unique_ptr, and destroying that destroys the window too.
    auto* edit = new vcl::Edit();
    edit->setBounds(5, 5, 80, 21);
    edit->text = L"late";
    host->addChild(edit);
    // addChild alone makes no window; realize() does, and it carries the text stored before into
    // the new window.
    EXPECT_EQ(edit->hwnd, nullptr);
    edit->realize();
    ASSERT_NE(edit->hwnd, nullptr);
    EXPECT_EQ(f.nativeWindows.count(edit->hwnd), 1u);
    EXPECT_EQ(edit->getText(), L"late");
    EXPECT_GE(GetDlgCtrlID(edit->hwnd), 1000);
    // The handle is copied because `edit` is gone after the reset, while the checks still need the
    // handle to ask Windows and the form's table about it.
    const HWND window = edit->hwnd;
    std::unique_ptr<vcl::Ctl> gone = host->removeChild(edit);
    gone.reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(f.nativeWindows.count(window), 0u);
}

// Ends the open menu soon after it appears.
void CALLBACK endMenuSoon(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer repeats until it is killed, so it is stopped first and fires just once. EndMenu
    // closes the menu of the calling thread, which works because the menu's own message loop is
    // what runs this callback.
    KillTimer(nullptr, id);
    EndMenu();
}

TEST(NativeCtl, ContextMenuComesFromTheNearestAncestorWithOne) {
    FormPack pack({{"TFRMNATIVE",
                    form("object pnlHost: TPanel\nWidth = 200\nHeight = 100\n"
                         "object edtInside: TEdit\nLeft = 5\nTop = 5\nWidth = 80\nHeight = 21\nend\nend")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMNATIVE", nullptr));
    f.show(SW_SHOWNOACTIVATE);
    Watchdog dog(5000);
    vcl::PopupMenu panelMenu;
    vcl::PopupMenu formMenu;
    panelMenu.addItem(L"Copy");
    formMenu.addItem(L"Paste");
    int panelShown = 0;
    int formShown = 0;
    // An open menu holds the thread in its own loop, so the SendMessageW below would not return by
    // itself. The timer is started as the menu opens and ends it after about 100 ms; the form's
    // menu gets one too, so a wrong choice fails the test and does not block it.
    panelMenu.onPopup = [&] {
        ++panelShown;
        SetTimer(nullptr, 0, 100, endMenuSoon);
    };
    formMenu.onPopup = [&] {
        ++formShown;
        SetTimer(nullptr, 0, 100, endMenuSoon);
    };
    f.popupMenu = &formMenu;
    f.findChild("pnlHost")->popupMenu = &panelMenu;
    HWND edit = f.findChildAs<vcl::Edit>("edtInside")->hwnd;
    // A position of -1 is how Windows marks a request made from the keyboard, with no pointer
    // position.
    SendMessageW(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), -1);
    EXPECT_EQ(panelShown, 1) << "the edit has none; its panel's opens";
    EXPECT_EQ(formShown, 0);
    EXPECT_FALSE(dog.fired());
}

TEST(NativeCtl, WheelOverAnotherControlGoesToTheForm) {
    FormPack pack(
        {{"TFRMNATIVE", form("object edtTop: TEdit\nLeft = 0\nTop = 0\nWidth = 80\nHeight = 21\nend")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMNATIVE", nullptr));
    // The list covers 0 to 200 across and 100 to 200 down in the form, so the point (50, 150) lies
    // in its middle and clear of the edit at the top.
    vcl::VList* list = vcl::createVList(&f, 0, 100, 200, 100);
    list->setCount(50, false);
    f.show(SW_SHOWNOACTIVATE);
    // Away from where other tests put their windows, and on top: the routing
    // asks which window lies under the pointer.
    POINT overList = {50, 150};
    // Another window may cover the spot for a moment, so the form is placed on top again up to 20
    // times with 25 ms between, about half a second in all. The screen point is worked out anew
    // each time because the form may have moved.
    for (int attempt = 0; attempt < 20; ++attempt) {
        SetWindowPos(f.hwnd, HWND_TOPMOST, 760, 560, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        formtest::pumpFor(25);
        overList = {50, 150};
        ClientToScreen(f.hwnd, &overList);
        // The list has no window of its own, so the form's window is the one expected under the
        // pointer.
        if (WindowFromPoint(overList) == f.hwnd) break;
    }
    ASSERT_EQ(WindowFromPoint(overList), f.hwnd);
    int formWheels = 0;
    f.onMouseWheel = [&](int) { ++formWheels; };
    HWND edit = f.findChildAs<vcl::Edit>("edtTop")->hwnd;
    // Windows sends wheel messages to the focused window, so the edit gets it although the pointer
    // is elsewhere. The position is in screen coordinates, and the delta sits in the high word,
    // where the cast keeps the sign bits of -120.
    SendMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)),
                 MAKELPARAM(overList.x, overList.y));
    EXPECT_EQ(formWheels, 1);
    EXPECT_EQ(list->scrollOffset, 60) << "the list under the pointer scrolls";
    POINT overEdit = {10, 10};
    ClientToScreen(f.hwnd, &overEdit);
    SendMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)),
                 MAKELPARAM(overEdit.x, overEdit.y));
    // The count stays at 1 from the first wheel, as this second one was not passed on to the form.
    EXPECT_EQ(formWheels, 1) << "over the edit itself the edit keeps it";
}

}  // namespace
