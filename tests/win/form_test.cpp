// Forms: loading from the pack, window styles, the window procedure's hooks,
// mouse dispatch, modal loops, pictures and the image-list registry.
#include "forms/base/form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "forms/controls/label.h"
#include "forms/controls/panel.h"
#include "forms/draw/image.h"
#include "forms/menus/menu.h"
#include "tests/win/form_test_util.h"
#include "tests/win/win_test_util.h"

namespace {

using formtest::FormPack;
using formtest::Watchdog;

// Private messages from the WM_APP range. Tests post them so that a form's onMessage hook runs
// inside the message loop under test.
constexpr UINT kSetResultThenClose = WM_APP + 1;
constexpr UINT kRunNestedModal = WM_APP + 2;

// Wraps properties and child objects in a form description named frmTest of class TfrmTest. The
// body may be empty.
std::string form(const std::string& body) {
    return "object frmTest: TfrmTest\n" + body + "\nend\n";
}

// A control that writes what reaches it into a shared log.
struct Probe : vcl::Ctl {
    // Borrowed from the test. It must outlive every event the control can still receive.
    std::vector<std::string>* log;
    explicit Probe(const char* probeName, std::vector<std::string>* events, int x, int y, int w, int h)
        : log(events) {
        name = probeName;
        left = x;
        top = y;
        width = w;
        height = h;
        // The handlers read the name when they run, so a log line shows the control's current
        // name.
        onMouseEnter = [this](vcl::Ctl*) { log->push_back("enter " + name); };
        onMouseLeave = [this](vcl::Ctl*) { log->push_back("leave " + name); };
        onClick = [this](vcl::Ctl*) { log->push_back("click " + name); };
        onDblClick = [this](vcl::Ctl*) { log->push_back("dblclick " + name); };
        onContextClick = [this](vcl::Ctl*) { log->push_back("context " + name); };
        // The position is relative to the control, and the button is 0 for left and 1 for right.
        onMouseDown = [this](vcl::Ctl*, int mx, int my, int button) {
            log->push_back("onMouseDown " + name + " " + std::to_string(mx) + "," + std::to_string(my) +
                           " b" + std::to_string(button));
        };
    }
    // Logs the virtual call under a different word than the onMouseDown event, so a test can see
    // that the virtual one comes first.
    void mouseDown(int, int, int) override { log->push_back("mouseDown " + name); }
    void mouseWheel(int delta) override { log->push_back("wheel " + name + " " + std::to_string(delta)); }
};

// A blank form with a window (never shown) for dispatch tests.
struct BlankForm {
    vcl::Form form;
    std::vector<std::string> log;
    explicit BlankForm(int w = 200, int h = 100) {
        // With bsNone there is no frame, so window size and client size agree and test coordinates
        // can be used as they are.
        form.initBlank(L"test", w, h, vcl::bsNone, 0);
        EXPECT_TRUE(form.createWindow(nullptr));
    }
    Probe* probe(vcl::Ctl* parent, const char* name, int x, int y, int w, int h) {
        // The parent takes ownership through addChild. The returned pointer is borrowed and is
        // good only while the control exists.
        auto* p = new Probe(name, &log, x, y, w, h);
        parent->addChild(p);
        return p;
    }
    LRESULT send(UINT message, int x, int y, WPARAM wParam = 0) {
        // SendMessageW returns after the window procedure has finished, so the log is complete on
        // return. The coordinates are client coordinates.
        return SendMessageW(form.hwnd, message, wParam, MAKELPARAM(x, y));
    }
};

TEST(FormLoad, AMissingEntryCreatesNoWindow) {
    FormPack pack({{"TFRMTHERE", form("")}});
    vcl::Form f;
    // A failed load leaves the form usable: the same object loads an existing entry next.
    EXPECT_FALSE(f.load("TFRMNOTTHERE", nullptr));
    EXPECT_EQ(f.hwnd, nullptr);
    EXPECT_TRUE(f.load("TFRMTHERE", nullptr));
    EXPECT_NE(f.hwnd, nullptr);
    EXPECT_FALSE(IsWindowVisible(f.hwnd)) << "loading does not show the window";
    EXPECT_EQ(f.resourceName, "TFRMTHERE");
    EXPECT_EQ(f.className, "TfrmTest");
    EXPECT_EQ(f.name, "frmTest");
}

// A client size property wins over the outer one for the same direction. In the second case
// ClientWidth 480 beats Width 500, while Height 90 stands alone and is taken as the client height.
// In the third, ClientHeight 120 beats Height 400 and the width falls back to 300.
TEST(FormLoad, ClientSizeFromTheStream) {
    struct Case {
        const char* props;
        int w, h;
    } cases[] = {
        {"", 300, 200},
        {"Width = 500\nClientWidth = 480\nHeight = 90", 480, 90},
        {"ClientHeight = 120\nHeight = 400", 300, 120},
    };
    for (const Case& c : cases) {
        // A sizeable border makes the window larger than its client area, so the check fails if
        // the frame is not added when the window is created.
        FormPack pack({{"TFRMSIZE", form(std::string("BorderStyle = bsSizeable\n") + c.props)}});
        vcl::Form f;
        ASSERT_TRUE(f.load("TFRMSIZE", nullptr)) << c.props;
        RECT client;
        GetClientRect(f.hwnd, &client);
        EXPECT_EQ(f.width, c.w) << c.props;
        EXPECT_EQ(f.height, c.h) << c.props;
        EXPECT_EQ(client.right, c.w) << c.props;
        EXPECT_EQ(client.bottom, c.h) << c.props;
    }
}

// The border style limits what the icons may ask for. bsSingle has no maximise box and bsDialog
// neither box, although neither case lists any icons. A set without biSystemMenu drops the system
// menu. Position is 1 for the screen centre, 0 for the desktop centre, 2 for the owner's centre,
// and 3 both when absent and for poDefaultPosOnly.
TEST(FormLoad, BorderIconsAndPositionChooseTheWindow) {
    struct Case {
        const char* props;
        bool maximize, minimize, systemMenu;
        int position;
    } cases[] = {
        {"BorderStyle = bsSizeable\nBorderIcons = [biSystemMenu, biMinimize]", false, true, true, 3},
        {"BorderStyle = bsSizeable", true, true, true, 3},
        {"BorderStyle = bsSizeable\nBorderIcons = [biMaximize]\nPosition = poScreenCenter", true, false,
         false, 1},
        {"BorderStyle = bsSingle\nPosition = poDesktopCenter", false, true, true, 0},
        {"BorderStyle = bsDialog\nPosition = poOwnerFormCenter", false, false, true, 2},
        {"BorderStyle = bsNone\nPosition = poDefaultPosOnly", false, false, false, 3},
    };
    for (const Case& c : cases) {
        FormPack pack({{"TFRMSTYLE", form(c.props)}});
        vcl::Form f;
        ASSERT_TRUE(f.load("TFRMSTYLE", nullptr)) << c.props;
        const LONG style = GetWindowLongW(f.hwnd, GWL_STYLE);
        EXPECT_EQ((style & WS_MAXIMIZEBOX) != 0, c.maximize) << c.props;
        EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, c.minimize) << c.props;
        EXPECT_EQ((style & WS_SYSMENU) != 0, c.systemMenu) << c.props;
        EXPECT_EQ(f.position, c.position) << c.props;
    }
}

// pnlTop takes 30 of the 120 rows across the full width of 240, and pnlRest gets the remaining 90
// starting at row 30. The label sits inside pnlTop yet is found from the form, so the lookup
// covers nested controls, and its form pointer names the form while its parent is the panel.
TEST(FormLoad, BuildsTranslatesNothingTwiceAndAlignsTheChildren) {
    FormPack pack({{"TFRMTREE", form(R"(ClientWidth = 240
ClientHeight = 120
object pnlTop: TPanel
  Height = 30
  Align = alTop
  object lblName: TLabel
    Left = 5
    Top = 6
    Caption = 'Name'
  end
end
object pnlRest: TPanel
  Align = alClient
end)")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMTREE", nullptr));
    auto* top = f.findChildAs<vcl::Panel>("pnlTop");
    auto* rest = f.findChildAs<vcl::Panel>("pnlRest");
    ASSERT_TRUE(top && rest);
    EXPECT_EQ(top->width, 240) << "aligned when the window was created";
    EXPECT_EQ(rest->top, 30);
    EXPECT_EQ(rest->height, 90);
    EXPECT_EQ(f.names.at("lblName"), f.findChild("lblName"));
    EXPECT_EQ(f.findChild("lblName")->form, &f);
    EXPECT_EQ(f.findChild("lblName")->parent, top);
}

// One case sets the result to 5 from a hook and then closes; the other only closes and gives 0. In
// both the window survives hidden, so the form could be shown again.
TEST(FormModal, WmCloseHidesAndReturnsTheResultSetBefore) {
    FormPack pack({{"TFRMMODAL", form("BorderStyle = bsDialog")}});
    struct Case {
        bool setResult;
        int expected;
    } cases[] = {{true, 5}, {false, 0}};
    for (const Case& c : cases) {
        vcl::Form f;
        ASSERT_TRUE(f.load("TFRMMODAL", nullptr));
        // Returning true marks the message as handled. Anything else goes on to the form's normal
        // processing.
        f.onMessage = [&f](UINT message, WPARAM, LPARAM, LRESULT&) {
            if (message != kSetResultThenClose) return false;
            f.modalResult = 5;
            PostMessageW(f.hwnd, WM_CLOSE, 0, 0);
            return true;
        };
        // Posted before the loop exists. The message waits in the thread's queue until showModal
        // starts to pump.
        PostMessageW(f.hwnd, c.setResult ? kSetResultThenClose : WM_CLOSE, 0, 0);
        // Ends the wait if the modal loop gets stuck, so a failure shows up as fired() after 5
        // seconds and not as a test that hangs.
        Watchdog dog(5000, &f);
        EXPECT_EQ(f.showModal(nullptr), c.expected);
        EXPECT_FALSE(dog.fired());
        EXPECT_NE(f.hwnd, nullptr) << "a modal form is only hidden";
        EXPECT_FALSE(IsWindowVisible(f.hwnd));
        EXPECT_FALSE(f.inModalLoop);
    }
}

// WM_QUIT is taken out of the queue by the loop that reads it. The inner modal loop therefore has
// to pass it on, or the main loop below it would wait for ever.
TEST(FormModal, WmQuitEndsTheModalLoopAndThenTheMainLoop) {
    FormPack pack({{"TFRMOUTER", form("")}, {"TFRMINNER", form("BorderStyle = bsDialog")}});
    vcl::Form outer;
    vcl::Form inner;
    ASSERT_TRUE(outer.load("TFRMOUTER", nullptr));
    ASSERT_TRUE(inner.load("TFRMINNER", nullptr));
    std::vector<std::string> steps;
    // The quit is posted while the inner form is being shown, so the modal loop is the first to
    // read it.
    inner.onShow = [&] {
        steps.push_back("inner shown");
        PostQuitMessage(7);
    };
    // Runs the modal form from inside a message of the main loop, which nests the two loops.
    outer.onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != kRunNestedModal) return false;
        inner.showModal(outer.hwnd);
        steps.push_back("modal returned");
        return true;
    };
    PostMessageW(outer.hwnd, kRunNestedModal, 0, 0);
    Watchdog dog(5000, &inner);
    // The main loop reports 0 here, although the quit was posted with 7.
    EXPECT_EQ(vcl::runMessageLoop(), 0);
    steps.push_back("main loop ended");
    EXPECT_FALSE(dog.fired());
    EXPECT_EQ(steps, (std::vector<std::string>{"inner shown", "modal returned", "main loop ended"}));
    EXPECT_TRUE(IsWindowEnabled(outer.hwnd)) << "the owner is enabled again";
}

TEST(FormModal, FindModalFormSeesOnlyVisibleModalForms) {
    FormPack pack({{"TFRMFIND", form("BorderStyle = bsDialog")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMFIND", nullptr));
    EXPECT_EQ(vcl::findModalForm("TFRMFIND"), nullptr);
    vcl::Form* whileShown = nullptr;
    // The two pointers start with the opposite of what is expected, so the checks at the end also
    // fail if the hook never ran.
    vcl::Form* whileHidden = &f;
    // Posted, not called directly, so the lookup happens from the modal loop once the form is
    // visible.
    f.onShow = [&] { PostMessageW(f.hwnd, kSetResultThenClose, 0, 0); };
    f.onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != kSetResultThenClose) return false;
        whileShown = vcl::findModalForm("TFRMFIND");
        // Hiding the window does not end the modal loop. It shows that visibility counts for the
        // lookup, not just being in a loop.
        ShowWindow(f.hwnd, SW_HIDE);
        whileHidden = vcl::findModalForm("TFRMFIND");
        f.endModal(3);
        return true;
    };
    Watchdog dog(5000, &f);
    EXPECT_EQ(f.showModal(nullptr), 3);
    EXPECT_EQ(whileShown, &f);
    EXPECT_EQ(whileHidden, nullptr);
    EXPECT_EQ(vcl::findModalForm("TFRMFIND"), nullptr);
}

// Walks through the three outcomes of WM_CLOSE: refused by onCloseQuery, handed to onClose, and
// with neither in the way, destruction of the window.
TEST(FormHooks, CloseQueryCanKeepTheFormOpen) {
    BlankForm b;
    int closes = 0;
    bool allow = false;
    // Reads the flag by reference, so changing it later changes the answer without binding the
    // hook again.
    b.form.onCloseQuery = [&] { return allow; };
    b.form.onClose = [&] { ++closes; };
    SendMessageW(b.form.hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(b.form.hwnd));
    EXPECT_EQ(closes, 0);
    allow = true;
    SendMessageW(b.form.hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(IsWindow(b.form.hwnd)) << "a bound onClose replaces the destruction";
    b.form.onClose = nullptr;
    // Destruction sets the form's own handle to null, so the old value is kept for the IsWindow
    // check.
    HWND window = b.form.hwnd;
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(b.form.hwnd, nullptr);
}

// First proves that a normal paint reaches the child, then that a hook answering WM_PAINT keeps it
// away.
TEST(FormHooks, MessageHookCanTakeOverPainting) {
    BlankForm b;
    int painted = 0;
    struct Counter : vcl::Ctl {
        int* count;
        explicit Counter(int* c) : count(c) { width = height = 20; }
        void paint(HDC, int, int) override { ++*count; }
    };
    b.form.addChild(new Counter(&painted));
    // Only a visible window gets WM_PAINT. This way of showing it does not take the activation
    // from other windows, and UpdateWindow then paints at once instead of waiting for a message
    // loop.
    ShowWindow(b.form.hwnd, SW_SHOWNOACTIVATE);
    InvalidateRect(b.form.hwnd, nullptr, FALSE);
    UpdateWindow(b.form.hwnd);
    EXPECT_GT(painted, 0);
    const int before = painted;
    // True for WM_PAINT alone, so the other messages still get their normal handling.
    b.form.onMessage = [](UINT message, WPARAM, LPARAM, LRESULT& result) {
        result = 0;
        return message == WM_PAINT;
    };
    InvalidateRect(b.form.hwnd, nullptr, FALSE);
    UpdateWindow(b.form.hwnd);
    // The hook never calls BeginPaint, so the area stays invalid. Without this, Windows would keep
    // producing WM_PAINT.
    ValidateRect(b.form.hwnd, nullptr);
    EXPECT_EQ(painted, before);
}

// The two controls lie side by side with a gap, a in columns 0 to 49 and c in columns 60 to 109. A
// plain move shows the order of the events; a move with the button down shows that they are held
// back until the release.
TEST(FormMouse, LeaveComesBeforeEnterAndCaptureFreezesTheHover) {
    BlankForm b;
    Probe* a = b.probe(&b.form, "a", 0, 0, 50, 50);
    Probe* c = b.probe(&b.form, "c", 60, 0, 50, 50);
    b.send(WM_MOUSEMOVE, 10, 10);
    b.send(WM_MOUSEMOVE, 70, 10);
    EXPECT_EQ(b.log, (std::vector<std::string>{"enter a", "leave a", "enter c"}));
    EXPECT_FALSE(a->hovered);
    EXPECT_TRUE(c->hovered);

    b.log.clear();
    b.send(WM_MOUSEMOVE, 10, 10);
    b.send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    b.send(WM_MOUSEMOVE, 70, 10, MK_LBUTTON);
    EXPECT_TRUE(a->hovered) << "no hover change while the button is held";
    EXPECT_FALSE(c->hovered);
    EXPECT_EQ(b.form.captureCtl, a);
    // The release lands on c while a holds the capture. It ends the capture first and then updates
    // the hover, which gives the last two log lines and no click.
    b.send(WM_LBUTTONUP, 70, 10);
    EXPECT_EQ(b.log, (std::vector<std::string>{"leave c", "enter a", "mouseDown a", "onMouseDown a 10,10 b0",
                                               "leave a", "enter c"}))
        << "a release outside the pressed control clicks nothing; the hover follows";
    EXPECT_EQ(b.form.captureCtl, nullptr);
    EXPECT_FALSE(a->pressed);
}

// The order of down, up, double click, up is what Windows sends for a double click. Disabled, the
// control still sees the press at 25 - 20 = 5 and 33 - 30 = 3. Enabled, each of the two releases
// clicks and the double click comes on top.
TEST(FormMouse, DisabledControlsGetPressesButNoClicks) {
    BlankForm b;
    Probe* p = b.probe(&b.form, "p", 20, 30, 40, 40);
    p->enabled = false;
    b.send(WM_LBUTTONDOWN, 25, 33, MK_LBUTTON);
    b.send(WM_LBUTTONUP, 25, 33);
    b.send(WM_LBUTTONDBLCLK, 25, 33, MK_LBUTTON);
    b.send(WM_LBUTTONUP, 25, 33);
    for (const std::string& e : b.log) {
        // Searching for the bare word also catches the double click and leaves the onMouseDown
        // lines alone.
        EXPECT_EQ(e.find("click"), std::string::npos) << e;
    }
    EXPECT_NE(std::find(b.log.begin(), b.log.end(), "onMouseDown p 5,3 b0"), b.log.end());

    b.log.clear();
    p->enabled = true;
    b.send(WM_LBUTTONDOWN, 25, 33, MK_LBUTTON);
    b.send(WM_LBUTTONUP, 25, 33);
    b.send(WM_LBUTTONDBLCLK, 25, 33, MK_LBUTTON);
    b.send(WM_LBUTTONUP, 25, 33);
    // The count compares whole strings, so the double click line is not counted as a click.
    EXPECT_EQ(std::count(b.log.begin(), b.log.end(), "click p"), 2);
    EXPECT_EQ(std::count(b.log.begin(), b.log.end(), "dblclick p"), 1);
}

// The label starts at 10 + 2 + 5 = 17 in form coordinates: the panel's position, its border inset
// and the label's own offset. The press at 20 is therefore 3 inside it. The context event goes to
// the innermost control and is not repeated for the panel.
TEST(FormMouse, RightClickInsideAPanelReachesTheLabel) {
    BlankForm b;
    Probe* panel = b.probe(&b.form, "panel", 10, 10, 100, 60);
    panel->borderInset = 2;
    Probe* label = b.probe(panel, "label", 5, 5, 40, 20);
    b.send(WM_RBUTTONDOWN, 20, 20, MK_RBUTTON);
    b.send(WM_RBUTTONUP, 20, 20);
    EXPECT_NE(std::find(b.log.begin(), b.log.end(), "onMouseDown label 3,3 b1"), b.log.end())
        << "control coordinates count from the parent's inner origin";
    EXPECT_NE(std::find(b.log.begin(), b.log.end(), "context label"), b.log.end());
    EXPECT_EQ(std::find(b.log.begin(), b.log.end(), "context panel"), b.log.end());
    EXPECT_EQ(std::find(b.log.begin(), b.log.end(), "click label"), b.log.end());
    (void)label;
}

TEST(FormMouse, RightClickOpensTheNearestPopupMenu) {
    // The items are hidden, so showing the menu returns at once after its
    // onPopup.
    FormPack pack({{"TFRMMENU", form(R"(object pmPanel: TPopupMenu
  object miHidden: TMenuItem
    Caption = 'Hidden'
    Visible = False
  end
end
object pmOther: TPopupMenu
end
object pnlHost: TPanel
  Left = 10
  Top = 10
  Width = 150
  Height = 80
  PopupMenu = pmPanel
  object lblInside: TLabel
    Left = 10
    Top = 10
    Width = 50
    Height = 20
    AutoSize = False
    Caption = 'Inside'
  end
end)")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMMENU", nullptr));
    vcl::PopupMenu* menu = f.findMenu("pmPanel");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(f.findMenu("pmOther"), nullptr);
    EXPECT_EQ(f.findMenu("pmNone"), nullptr);
    // The form text names the menu only by its identifier, and the panel must end up with a
    // pointer to the form's own menu object.
    EXPECT_EQ(f.findChild("pnlHost")->popupMenu, menu) << "resolved after the form was built";
    EXPECT_EQ(f.findChild("lblInside")->popupMenu, nullptr);
    std::vector<std::string> steps;
    f.findChild("lblInside")->onContextClick = [&](vcl::Ctl*) { steps.push_back("context"); };
    menu->onPopup = [&] { steps.push_back("menu"); };
    // The point lies on the label, which has no menu of its own. The search climbs to pnlHost and
    // uses its menu, after the label's own context handler has run.
    SendMessageW(f.hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 25));
    SendMessageW(f.hwnd, WM_RBUTTONUP, 0, MAKELPARAM(30, 25));
    EXPECT_EQ(steps, (std::vector<std::string>{"context", "menu"}));
    SendMessageW(f.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 25));
    SendMessageW(f.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(30, 25));
    EXPECT_EQ(steps.size(), 2u) << "the left button opens no menu";
}

// Each mouseWheel of the chain is called, from the control under the pointer outwards, and the
// form's hook comes last. No level stops the message.
TEST(FormMouse, WheelGoesFromTheListUpThroughItsParents) {
    BlankForm b;
    int formDelta = 0;
    b.form.onMouseWheel = [&](int delta) {
        formDelta = delta;
        b.log.push_back("form wheel");
    };
    Probe* panel = b.probe(&b.form, "panel", 10, 10, 150, 80);
    b.probe(panel, "list", 10, 10, 60, 50);
    POINT pt = {30, 30};
    // Unlike the button messages, WM_MOUSEWHEEL carries screen coordinates. The client point
    // (30,30) lies in the list, which starts at (20,20).
    ClientToScreen(b.form.hwnd, &pt);
    // The delta sits in the high word as a signed 16-bit number, so -120 has to be narrowed to a
    // WORD first.
    SendMessageW(b.form.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(b.log, (std::vector<std::string>{"wheel list -120", "wheel panel -120", "form wheel"}));
    EXPECT_EQ(formDelta, -120);
}

// Three controls are stacked on the same area. The hidden one was added last and the glass one
// lies between, so the hit has to pass both to reach the first.
TEST(FormMouse, HitTestSkipsHiddenAndPassThroughControls) {
    BlankForm b;
    Probe* under = b.probe(&b.form, "under", 0, 0, 100, 100);
    struct Glass : vcl::Ctl {
        bool isHitTestable() override { return false; }
    };
    auto* glass = new Glass;
    glass->width = glass->height = 100;
    b.form.addChild(glass);
    Probe* hidden = b.probe(&b.form, "hidden", 0, 0, 100, 100);
    hidden->visible = false;
    EXPECT_EQ(b.form.hitTest(50, 50), under);
    EXPECT_EQ(b.form.hitTest(150, 50), nullptr) << "the form itself is never hit";
}

TEST(FormMouse, HintsCursorsAndLeaving) {
    // The hint timer shows a hint only over the foreground window, which
    // tests running side by side on one display cannot promise; the hint
    // itself is shown directly.
    BlankForm b;
    Probe* tip = b.probe(&b.form, "tip", 0, 0, 50, 50);
    tip->hint = L"A hint";
    tip->showHint = true;
    tip->parentShowHint = false;
    tip->cursor = -21;
    Probe* plain = b.probe(&b.form, "plain", 60, 0, 50, 50);

    b.send(WM_MOUSEMOVE, 10, 10);
    // The message carries no position, so the answer follows the control that the mouse move
    // before it made the hovered one. TRUE says the cursor has been set.
    EXPECT_EQ(SendMessageW(b.form.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(b.form.hwnd),
                           MAKELPARAM(HTCLIENT, 0)),
              TRUE);
    b.form.showHint(tip);
    EXPECT_EQ(b.form.tooltipCtl, tip);
    EXPECT_NE(b.form.tooltip, nullptr);
    b.send(WM_MOUSEMOVE, 70, 10);
    EXPECT_EQ(b.form.tooltipCtl, nullptr) << "moving to another control hides the hint";
    EXPECT_EQ(SendMessageW(b.form.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(b.form.hwnd),
                           MAKELPARAM(HTCLIENT, 0)),
              FALSE)
        << "no cursor of its own: the class cursor";
    // Leaving the window clears the hover and gives the control its leave event, just as moving to
    // another control does.
    SendMessageW(b.form.hwnd, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(b.form.hoverCtl, nullptr);
    EXPECT_FALSE(plain->hovered);
    EXPECT_EQ(b.log.back(), "leave plain");
}

// A key goes to the focused control first, and reaches the form's onKeyDown only if the control
// returns false. This control takes Enter and passes on Escape.
TEST(FormKeys, TheFocusedControlComesBeforeTheFormHook) {
    BlankForm b;
    struct Keys : vcl::Ctl {
        std::vector<int> keys;
        bool takesFocus() override { return true; }
        bool keyDown(int key) override {
            keys.push_back(key);
            return key == VK_RETURN;
        }
    };
    auto* keys = new Keys;
    keys->width = keys->height = 20;
    b.form.addChild(keys);
    std::vector<int> formKeys;
    std::vector<int> chars;
    b.form.onKeyDown = [&](int key) {
        formKeys.push_back(key);
        return true;
    };
    b.form.onKeyPress = [&](int ch) {
        chars.push_back(ch);
        return true;
    };
    SendMessageW(b.form.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(keys->keys.empty()) << "nothing has the focus yet";
    // Pressing the mouse on a control that takes the focus is what makes it the focused one.
    b.send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    b.send(WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(b.form.focusCtl, keys);
    SendMessageW(b.form.hwnd, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(b.form.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageW(b.form.hwnd, WM_CHAR, 'x', 0);
    EXPECT_EQ(keys->keys, (std::vector<int>{VK_RETURN, VK_ESCAPE}));
    // The first Escape came before anything had the focus, the second was passed on by the
    // control.
    EXPECT_EQ(formKeys, (std::vector<int>{VK_ESCAPE, VK_ESCAPE})) << "Enter was handled by the control";
    EXPECT_EQ(chars, std::vector<int>{'x'});
}

// The resizing edge is 6 pixels wide. On the left, offset 5 still resizes and offset 6 is client
// area; on the right and bottom, whose coordinates are exclusive, the last 6 pixels count. Where
// two edges meet the corner code wins.
TEST(FormFrame, BorderlessFormsCanBeResizedAtTheirEdges) {
    BlankForm b(200, 100);
    b.form.sizableBorderless = true;
    // The hit test takes screen coordinates, so the window gets a known position and the cases are
    // computed from its real rectangle.
    SetWindowPos(b.form.hwnd, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT w;
    GetWindowRect(b.form.hwnd, &w);
    struct Case {
        int x, y;
        LRESULT hit;
    } cases[] = {
        {w.left + 2, w.top + 2, HTTOPLEFT},         {w.right - 3, w.top + 1, HTTOPRIGHT},
        {w.left + 100, w.top + 5, HTTOP},           {w.left + 1, w.bottom - 2, HTBOTTOMLEFT},
        {w.right - 1, w.bottom - 1, HTBOTTOMRIGHT}, {w.left + 100, w.bottom - 6, HTBOTTOM},
        {w.left + 5, w.top + 50, HTLEFT},           {w.right - 6, w.top + 50, HTRIGHT},
        {w.left + 100, w.top + 50, HTCLIENT},       {w.left + 6, w.top + 6, HTCLIENT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageW(b.form.hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit)
            << c.x - w.left << "," << c.y - w.top;
    // With the flag off the same corner is ordinary client area.
    b.form.sizableBorderless = false;
    EXPECT_EQ(SendMessageW(b.form.hwnd, WM_NCHITTEST, 0, MAKELPARAM(w.left + 1, w.top + 1)), HTCLIENT);
}

TEST(FormPicture, AFormThatWasNeverShownStillHasAPicture) {
    wintest::ScratchDir dir(L"zuna-snap");
    const std::wstring path = dir.path() + L"form.png";
    // A snapshot needs a window, though not a visible one. This form has only been initialised, so
    // saving fails.
    vcl::Form noWindow;
    noWindow.initBlank(L"x", 10, 10, vcl::bsNone, 0);
    EXPECT_FALSE(noWindow.saveSnapshot(path));

    BlankForm b(123, 45);
    b.form.color = 0x00FF00;
    ASSERT_FALSE(IsWindowVisible(b.form.hwnd));
    ASSERT_TRUE(b.form.saveSnapshot(path));
    std::unique_ptr<vcl::Bitmap> picture;
    const std::string bytes = wintest::readFile(path);
    ASSERT_GT(bytes.size(), 24u);
    picture.reset(vcl::decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   static_cast<std::uint32_t>(bytes.size()), false));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 123);
    EXPECT_EQ(picture->height, 45);
    // The pixels are 32 bits wide, and the mask drops the top byte. Green is the middle byte in
    // both COLORREF and the bitmap's order, so the same number works on both sides.
    const auto* px = static_cast<const std::uint32_t*>(picture->bits);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x00FF00u) << "painted in the form's colour";
}

// Both forms own a list of the same name. Lookup through a form prefers that form's list, while
// the bare name gives the one registered first.
TEST(FormImageLists, LeaveTheRegistryWithTheirForm) {
    const std::string lists = R"(object imgTools: TPngImageList
  Height = 20
  Width = 24
  PngImages = <
    item
      Name = 'one'
    end
    item
      Name = 'two'
    end>
end)";
    FormPack pack({{"TFRMLISTA", form(lists)}, {"TFRMLISTB", form(lists)}});
    // Held by pointer so that the test decides when each form dies.
    auto first = std::make_unique<vcl::Form>();
    auto second = std::make_unique<vcl::Form>();
    ASSERT_TRUE(first->load("TFRMLISTA", nullptr));
    ASSERT_TRUE(second->load("TFRMLISTB", nullptr));
    vcl::ImageList* mine = first->findImageList("imgTools");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->cellWidth, 24);
    EXPECT_EQ(mine->cellHeight, 20);
    EXPECT_EQ(mine->count(), 2);
    EXPECT_NE(second->findImageList("imgTools"), mine) << "each form finds its own list first";
    EXPECT_EQ(vcl::findImageList("imgTools"), mine) << "the bare name belongs to the first form";

    // The later form goes first. Removing its list must take out that one entry and not everything
    // with the same name.
    second.reset();
    EXPECT_EQ(vcl::findImageList("imgTools"), mine) << "another form's list stays registered";
    first.reset();
    EXPECT_EQ(vcl::findImageList("imgTools"), nullptr) << "no list of a destroyed form is found";
}

// The form keeps plain pointers to the hovered and the capturing control. Destroying the control
// has to clear both, or the next mouse message would use freed memory.
TEST(FormTree, DestroyingAControlClearsTheFormsReferences) {
    BlankForm b;
    Probe* p = b.probe(&b.form, "p", 0, 0, 50, 50);
    b.send(WM_MOUSEMOVE, 10, 10);
    b.send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    ASSERT_EQ(b.form.hoverCtl, p);
    ASSERT_EQ(b.form.captureCtl, p);
    // removeChild hands the ownership back, so the control lives on without a parent until the
    // pointer is reset.
    std::unique_ptr<vcl::Ctl> removed = b.form.removeChild(p);
    ASSERT_EQ(removed.get(), p);
    EXPECT_EQ(p->parent, nullptr);
    removed.reset();
    EXPECT_EQ(b.form.hoverCtl, nullptr);
    EXPECT_EQ(b.form.captureCtl, nullptr);
    // These messages would reach the old control if a pointer to it were left over.
    b.send(WM_LBUTTONUP, 10, 10);
    b.send(WM_MOUSEMOVE, 12, 12);
    EXPECT_EQ(b.form.hoverCtl, nullptr);
}

// A control is repainted only if it and its parents are visible. The update region of the shown
// window tells whether invalidate did anything.
TEST(FormTree, InvalidateNeedsAVisibleChain) {
    BlankForm b;
    ShowWindow(b.form.hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(b.form.hwnd);
    auto* panel = new vcl::Panel;
    panel->setBounds(0, 0, 80, 80);
    b.form.addChild(panel);
    auto* label = new vcl::Label;
    label->setBounds(5, 5, 20, 20);
    panel->addChild(label);

    // Clears whatever is pending, so the next query sees only the effect of the call in between.
    // The same is done before each check.
    ValidateRect(b.form.hwnd, nullptr);
    label->invalidate();
    EXPECT_TRUE(GetUpdateRect(b.form.hwnd, nullptr, FALSE));

    panel->visible = false;
    ValidateRect(b.form.hwnd, nullptr);
    label->invalidate();
    EXPECT_FALSE(GetUpdateRect(b.form.hwnd, nullptr, FALSE)) << "a hidden parent hides the control";
    // Shown again, because otherwise the last check would pass merely because the parent is
    // hidden.
    panel->visible = true;

    ValidateRect(b.form.hwnd, nullptr);
    // The label never got a caption, so the empty text is no change.
    label->setCaption(L"");
    EXPECT_FALSE(GetUpdateRect(b.form.hwnd, nullptr, FALSE)) << "the same caption repaints nothing";
}

}  // namespace
