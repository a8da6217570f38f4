// The painted controls and the factory: buttons, check boxes, glossy buttons,
// labels, images, panels, gradient panels, timer components.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "forms/base/factory.h"
#include "forms/base/form.h"
#include "forms/base/timer_ctl.h"
#include "forms/controls/button.h"
#include "forms/controls/check_box.h"
#include "forms/controls/decor.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/grad_panel.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"
#include "forms/draw/scratch_dc.h"
#include "forms/menus/menu.h"
#include "tests/win/form_test_util.h"

namespace {

using formtest::FormPack;
using formtest::Watchdog;

// The body lands inside the form object, right after its own properties. It may therefore begin
// with further form properties, such as BorderStyle, before the first child object.
std::string form(const std::string& body) {
    return "object frmTest: TfrmTest\nClientWidth = 300\nClientHeight = 200\n" + body + "\nend\n";
}

// Paints one control alone on a w x h canvas of `background`.
struct Canvas {
    vcl::ScratchDc dc;
    Canvas(int w, int h, COLORREF background) : dc(w, h, background) {}
    COLORREF at(int x, int y) { return dc.pixels().get(x, y); }
    // A result of 0 for the background colour proves that a paint left the canvas untouched.
    int countNot(COLORREF c) {
        int n = 0;
        for (int y = 0; y < dc.pixels().height; ++y)
            for (int x = 0; x < dc.pixels().width; ++x) n += at(x, y) != c;
        return n;
    }
};

// Names are compared with case, so "tpanel" builds nothing, and a class that isn't built as a
// control yields a null pointer. Radio buttons have no type of their own: they come out as
// CheckBox.
TEST(Factory, ExactClassNamesOnly) {
    struct Case {
        const char* cls;
        bool built;
    } cases[] = {{"TPanel", true},         {"tpanel", false},       {"TSBXItem", true},
                 {"TaVqxaecWQd441", true}, {"Tqabtfyaoeldn", true}, {"TCoa7CqPb3", false},
                 {"TColorDialog", false},  {"TTimer", true},        {"TGroupBox", true},
                 {"TPaintBox", true},      {"TMenuItem", false}};
    for (const Case& c : cases) {
        vcl::FormNode node;
        node.className = c.cls;
        EXPECT_EQ(vcl::createControl(node) != nullptr, c.built) << c.cls;
    }
    vcl::FormNode node;
    node.className = "TRadioButton";
    EXPECT_NE(dynamic_cast<vcl::CheckBox*>(vcl::createControl(node).get()), nullptr);
}

TEST(Factory, UnknownComponentsAreSkippedWithTheirChildren) {
    // The skipped object contains a child with its own "end". Unless the whole nested block is
    // passed over, lblKept would not end up as the only child of pnlA.
    FormPack pack({{"TFRMSKIP", form(R"(object pnlA: TPanel
  object dlgX: TCoa7CqPb3
    object lblLost: TLabel
    end
  end
  object lblKept: TLabel
  end
end
object sbxItem: TSBXItem
  object lblInItem: TLabel
  end
end)")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMSKIP", nullptr));
    vcl::Ctl* panel = f.findChild("pnlA");
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->children.size(), 1u);
    EXPECT_EQ(panel->children[0]->name, "lblKept");
    EXPECT_EQ(f.findChild("lblLost"), nullptr);
    // TSBXItem is built as a Panel, so unlike the unknown class it keeps the label inside it.
    EXPECT_NE(f.findChildAs<vcl::Panel>("sbxItem"), nullptr);
    EXPECT_EQ(f.findChild("lblInItem")->parent, f.findChild("sbxItem"));
}

TEST(ButtonTest, ModalResultEndsTheLoopAfterOnClick) {
    FormPack pack({{"TFRMBTN", form(R"(BorderStyle = bsDialog
object btnOk: TButton
  Left = 10
  Top = 10
  Width = 80
  Height = 25
  Caption = '&OK'
  ModalResult = mrOk
end
object btnOther: TButton
  Left = 100
  Top = 10
  Width = 80
  Height = 25
  ModalResult = 7
end)")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMBTN", nullptr));
    auto* ok = f.findChildAs<vcl::Button>("btnOk");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->caption, L"OK");
    EXPECT_EQ(ok->modalResult, 1);
    EXPECT_EQ(f.findChildAs<vcl::Button>("btnOther")->modalResult, 7);
    // Records whether each click ran inside the modal loop, which also shows that the handler ran
    // while the loop was still active.
    std::vector<std::string> steps;
    ok->onClick = [&](vcl::Ctl*) { steps.push_back(f.inModalLoop ? "click in loop" : "click outside"); };

    // Outside a modal loop the click fires onClick but must leave the form's modalResult at 0; a
    // leftover 1 could end a later showModal at once.
    ok->click();
    EXPECT_EQ(steps, std::vector<std::string>{"click outside"});
    EXPECT_EQ(f.modalResult, 0);

    // Posted, not sent: the messages wait in the queue until the modal loop takes them out,
    // whereas sent ones would be handled before showModal starts. The point (20, 20) lies in
    // btnOk, which covers 10 to 90 by 10 to 35.
    PostMessageW(f.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    PostMessageW(f.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    // Has to exist before showModal, since that call doesn't return until the form is finished.
    Watchdog dog(5000, &f);
    EXPECT_EQ(f.showModal(nullptr), 1);
    EXPECT_EQ(steps, (std::vector<std::string>{"click outside", "click in loop"}));
}

TEST(CheckBoxTest, RadioButtonsTurnOnlyOnAndUncheckTheirSiblings) {
    vcl::Panel group;
    std::vector<vcl::CheckBox*> radios;
    std::vector<int> changes(3, 0);
    std::vector<int> clicks(3, 0);
    for (int i = 0; i < 3; ++i) {
        auto* r = new vcl::CheckBox;
        r->radio = true;
        // The index is captured by value because the handlers run after the loop variable is gone;
        // the counters are captured by reference and outlive the clicks.
        r->onCheckedChange = [&changes, i](vcl::Ctl*) { ++changes[i]; };
        r->onClick = [&clicks, i](vcl::Ctl*) { ++clicks[i]; };
        group.addChild(r);
        radios.push_back(r);
    }
    // Writing the field directly fires no event, so the click that follows meets a button that is
    // already on and the change count remains 0.
    radios[0]->checked = true;
    radios[0]->click();
    EXPECT_TRUE(radios[0]->checked);
    EXPECT_EQ(changes[0], 0);
    EXPECT_EQ(clicks[0], 1) << "a click on a checked radio button still fires onClick";

    // Turning on radio 1 turns off radio 0, yet only radio 1 reports a change: the counts become
    // 0, 1, 0.
    radios[1]->click();
    EXPECT_FALSE(radios[0]->checked);
    EXPECT_TRUE(radios[1]->checked);
    EXPECT_EQ(changes, (std::vector<int>{0, 1, 0})) << "siblings are unchecked without events";

    auto* box = new vcl::CheckBox;
    group.addChild(box);
    int boxChanges = 0;
    box->onCheckedChange = [&](vcl::Ctl*) { ++boxChanges; };
    // A plain check box toggles both ways, so two clicks end unchecked with two change events.
    box->click();
    box->click();
    EXPECT_FALSE(box->checked);
    EXPECT_EQ(boxChanges, 2);
    // The second argument decides whether the change is reported. With false the box is checked
    // and the count stays at 2.
    box->setChecked(true, false);
    EXPECT_EQ(boxChanges, 2);
    EXPECT_TRUE(radios[1]->checked) << "a check box leaves the radio buttons alone";
    // The box is checked at this point, so a click that got through despite the disabled state
    // would show up as unchecked.
    box->enabled = false;
    box->click();
    EXPECT_TRUE(box->checked);
}

TEST(CheckBoxTest, AlignmentAndReadingOrderPlaceTheBox) {
    // The two properties cancel each other out. Left justify alone puts the box on the right, and
    // so does right-to-left alone, but together they put it back on the left.
    struct Case {
        const char* props;
        bool boxOnRight, rightToLeft, radio;
    } cases[] = {
        {"object c: TCheckBox\nend", false, false, false},
        {"object c: TCheckBox\nAlignment = taLeftJustify\nend", true, false, false},
        {"object c: TRadioButton\nBiDiMode = bdRightToLeft\nend", true, true, true},
        {"object c: TCheckBox\nBiDiMode = bdRightToLeft\nAlignment = taLeftJustify\nend", false, true, false},
    };
    for (const Case& c : cases) {
        vcl::ParsedForm f = formtest::parse(c.props);
        vcl::CheckBox box;
        box.loadProperties(*f.root);
        EXPECT_EQ(box.boxOnRight, c.boxOnRight) << c.props;
        EXPECT_EQ(box.rightToLeft, c.rightToLeft) << c.props;
        EXPECT_EQ(box.radio, c.radio) << c.props;
        EXPECT_TRUE(box.parentColor) << c.props;
    }
}

TEST(GlossyBtnTest, PropertiesAreReadAndClamped) {
    // The values are chosen to need treatment on loading: "&&" becomes a single "&" while the lone
    // "&" before "Chips" vanishes, 150 is cut to 100, and -4 is raised to 0.
    vcl::ParsedForm f = formtest::parse(R"(object b: TaVqxaecWQd441
  Caption = 'Fish && &Chips'
  GlossyLevel = 150
  LightHeight = -4
  ShadowStyle = ssNone
  TextAlign = taRight
  Images = imgMain
end
)");
    vcl::GlossyBtn b;
    b.loadProperties(*f.root);
    EXPECT_EQ(b.caption, L"Fish & Chips");
    EXPECT_EQ(b.glossyLevel, 100);
    EXPECT_EQ(b.lightHeight, 0);
    EXPECT_TRUE(b.noShadow);
    EXPECT_EQ(b.textAlign, 1);
    EXPECT_EQ(b.imagesName, "imgMain");
    // From here on the stream says nothing, apart from the font flag's context, so these are the
    // values the button starts with: white for both colours, flat, and 57 wide.
    EXPECT_EQ(b.color, 0xFFFFFFu);
    EXPECT_EQ(b.font.color, 0xFFFFFFu);
    EXPECT_TRUE(b.ownFont);
    EXPECT_TRUE(b.flat);
    EXPECT_EQ(b.width, 57) << "the stream gave no size";
}

TEST(GlossyBtnTest, AFlatButtonShowsAFaceOnlyWhenHovered) {
    vcl::GlossyBtn b;
    b.width = 40;
    b.height = 24;
    b.color = 0x0000FF;
    // Every paint gets a fresh canvas, because the face is blended into what is already there and
    // an earlier paint would distort the comparison.
    Canvas plain(40, 24, 0x808080);
    b.paint(plain.dc.dc(), 0, 0);
    EXPECT_EQ(plain.countNot(0x808080), 0) << "flat, no caption, not hovered: nothing";

    b.hovered = true;
    Canvas hot(40, 24, 0x808080);
    b.paint(hot.dc.dc(), 0, 0);
    EXPECT_NE(hot.at(20, 18), 0x808080u) << "the face is blended in";
    EXPECT_EQ(hot.at(0, 0), 0x808080u) << "the corners are cut";

    b.flat = false;
    b.hovered = false;
    Canvas raised(40, 24, 0x808080);
    b.paint(raised.dc.dc(), 0, 0);
    EXPECT_NE(raised.at(20, 18), 0x808080u) << "a button that is not flat always has its face";
}

TEST(GlossyBtnTest, DisabledButtonsUseTheDisabledColourAndIgnoreClicks) {
    vcl::GlossyBtn b;
    b.width = 80;
    b.height = 24;
    // Wide letters give plenty of strokes to count. The button is flat and not hovered, and the
    // shadow is off, so the caption is the only thing that can colour the canvas.
    b.caption = L"WWW";
    b.noShadow = true;
    b.font.color = 0xFF0000;     // blue
    b.colorDisabled = 0x0000FF;  // red
    int clicks = 0;
    b.onClick = [&](vcl::Ctl*) { ++clicks; };
    b.enabled = false;
    Canvas c(80, 24, 0xFFFFFF);
    b.paint(c.dc.dc(), 0, 0);
    int reddish = 0, bluish = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) {
            const COLORREF p = c.at(x, y);
            // A COLORREF keeps red in the lowest byte and blue in the third.
            const int r = p & 0xFF, g = (p >> 8) & 0xFF, bl = (p >> 16) & 0xFF;
            // The margin of 40 ignores near-white smoothing. A half-blended red of 255, 128, 128
            // counts, since 255 exceeds 168, while 255, 230, 230 does not.
            reddish += r > g + 40 && r > bl + 40;
            bluish += bl > g + 40 && bl > r + 40;
        }
    EXPECT_GT(reddish, 0);
    EXPECT_EQ(bluish, 0);
    b.click();
    EXPECT_EQ(clicks, 0);
    b.enabled = true;
    b.click();
    EXPECT_EQ(clicks, 1);
}

TEST(GlossyBtnTest, CloneCopiesTheLookButNotTheName) {
    vcl::Panel bar;
    // The numbers are left, top, width and height. cloneAt is given only a parent, a left edge and
    // a caption, so the clone's top and size have to come from this button.
    auto* source = vcl::createGlossyBtn(&bar, 286, 9, 69, 27);
    source->name = "btnCancel";
    source->className = "TaVqxaecWQd441";
    source->color = 0x123456;
    source->colorDown = 0x654321;
    source->glossy = true;
    source->anchors = vcl::akTop | vcl::akRight;
    source->font.bold = 1;
    // Puts the copy to the left of the source with a gap of 8: 286 - 69 - 8 = 209.
    vcl::GlossyBtn* yes = source->cloneAt(&bar, 286 - 69 - 8, L"Yes");
    EXPECT_EQ(yes->left, 209);
    EXPECT_EQ(yes->top, 9);
    EXPECT_EQ(yes->width, 69);
    EXPECT_EQ(yes->height, 27);
    EXPECT_EQ(yes->caption, L"Yes");
    // An empty name keeps the copy from answering to the source's name, while the class name and
    // the look carry over.
    EXPECT_TRUE(yes->name.empty());
    EXPECT_EQ(yes->className, "TaVqxaecWQd441");
    EXPECT_EQ(yes->color, 0x123456u);
    EXPECT_EQ(yes->colorDown, 0x654321u);
    EXPECT_TRUE(yes->glossy);
    EXPECT_EQ(yes->anchors, vcl::akTop | vcl::akRight);
    EXPECT_EQ(yes->font.bold, 1);
    EXPECT_EQ(yes->parent, &bar);
    EXPECT_EQ(bar.children.size(), 2u);
}

TEST(GlossyBtnTest, ASplitButtonClicksOnTheLeftAndOpensItsMenuOnTheRight) {
    // A popup with something to show would wait for the user inside press(). With its only item
    // hidden, the menu still fires onPopup and the test can go on.
    FormPack pack({{"TFRMDUO", form(R"(object pmDrop: TPopupMenu
  object miHidden: TMenuItem
    Caption = 'Hidden'
    Visible = False
  end
end
object btnDuo: TaVqxaecWQd441
  Left = 20
  Top = 20
  Width = 100
  Height = 27
  DuoStyle = True
  DropDownMenu = pmDrop
end)")}});
    vcl::Form f;
    ASSERT_TRUE(f.load("TFRMDUO", nullptr));
    auto* duo = f.findChildAs<vcl::GlossyBtn>("btnDuo");
    ASSERT_NE(duo, nullptr);
    // The form gives the menu only by name; after loading, the button must point at the same
    // object that findMenu returns.
    ASSERT_EQ(duo->dropDownMenu, f.findMenu("pmDrop"));
    std::vector<std::string> steps;
    duo->onClick = [&](vcl::Ctl*) { steps.push_back("click"); };
    duo->onBeforePopup = [&](vcl::Ctl*) { steps.push_back("before popup"); };
    duo->dropDownMenu->onPopup = [&] { steps.push_back("menu"); };
    // x counts from the button's left edge, which is at 20 in the form, and y 30 lies within its
    // 20 to 47. Sent messages are handled before the call returns, so `steps` can be checked right
    // away.
    auto press = [&](int x) {
        SendMessageW(f.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20 + x, 30));
        SendMessageW(f.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(20 + x, 30));
    };
    press(10);
    EXPECT_EQ(steps, std::vector<std::string>{"click"});
    press(90);
    EXPECT_EQ(steps, (std::vector<std::string>{"click", "before popup", "menu"}));
    // The same left-hand press that clicked before now goes to the menu. It adds "before popup"
    // and "menu" to the three earlier entries, which makes five.
    duo->onClick = nullptr;
    press(10);
    EXPECT_EQ(steps.size(), 5u) << "without onClick the whole button opens the menu";
}

TEST(LabelTest, AutoSizeKeepsTheRightEdgeOfRightAlignedLabels) {
    vcl::Label label;
    label.alignment = 1;
    label.setCaption(L"A rather long caption");
    // Setting a caption resizes the label at once. For a right-aligned label a smaller width must
    // therefore move `left` by the same amount, or the right edge would wander.
    const int right = label.left + label.width;
    const int wide = label.width;
    label.setCaption(L"Short");
    EXPECT_LT(label.width, wide);
    EXPECT_EQ(label.left + label.width, right);
    EXPECT_GT(label.height, 0);

    vcl::Label centred;
    centred.alignment = 2;
    centred.left = 100;
    centred.setCaption(L"Some words here");
    // Twice the middle, to stay in whole numbers. A width change by an odd amount can't be split
    // evenly, so a difference of 1 is allowed: left 100 with width 91 gives 291, left 130 with
    // width 30 gives 290.
    const int middle2 = 2 * centred.left + centred.width;
    centred.setCaption(L"Word");
    EXPECT_LE(std::abs(2 * centred.left + centred.width - middle2), 1);

    vcl::Label docked;
    // A docked label gets its size from the layout, so a new caption must not change it even
    // though automatic sizing is otherwise in effect.
    docked.align = vcl::alTop;
    docked.width = 300;
    docked.height = 20;
    docked.setCaption(L"Docked labels keep their size");
    EXPECT_EQ(docked.width, 300);
    EXPECT_EQ(docked.height, 20);

    vcl::Label empty;
    // A caption comes first so that the empty one has to shrink the label down to width 1.
    empty.setCaption(L"x");
    empty.setCaption(L"");
    EXPECT_EQ(empty.width, 1);
    EXPECT_GT(empty.height, 0) << "an empty caption measures as the font height";
}

TEST(LabelTest, PropertiesAndPainting) {
    vcl::ParsedForm f = formtest::parse(R"(object l: TLabel
  Width = 60
  Height = 16
  Caption = 'Save &as'
  AutoSize = False
  Alignment = taCenter
  Layout = tlBottom
  EllipsisPosition = epEndEllipsis
end
)");
    vcl::Label label;
    label.loadProperties(*f.root);
    EXPECT_EQ(label.caption, L"Save as");
    EXPECT_EQ(label.alignment, 2);
    EXPECT_EQ(label.layout, 2);
    EXPECT_TRUE(label.ellipsis);
    EXPECT_FALSE(label.autoSize);
    EXPECT_TRUE(label.parentColor);
    EXPECT_EQ(label.width, 60);

    vcl::Panel back;
    back.color = 0x00FF00;
    // Stops the colour lookup at this panel. The label asks its parent for a colour, and must get
    // the green set here.
    back.parentColor = false;
    auto* inner = new vcl::Label;
    inner->parentColor = true;
    inner->width = 30;
    inner->height = 10;
    back.addChild(inner);
    // The canvas starts black, so green in the middle can only come from the label's own fill.
    Canvas c(30, 10, 0);
    inner->paint(c.dc.dc(), 0, 0);
    EXPECT_EQ(c.at(15, 5), 0x00FF00u) << "not transparent: filled with the effective colour";
    // The label has no caption, so once the fill is gone nothing at all may be painted.
    inner->transparent = true;
    Canvas t(30, 10, 0x123456);
    inner->paint(t.dc.dc(), 0, 0);
    EXPECT_EQ(t.countNot(0x123456), 0);
}

TEST(ImageTest, PictureRectangles) {
    // In a 40 x 40 box, 100 x 50 scales by 0.4 to 40 x 20 and sits at y (40 - 20) / 2 = 10. A
    // centred 50 x 50 isn't shrunk and overhangs by 5 on each side. A drawSize of 16 gives a
    // centred 16 x 16 square starting at 12, whatever the picture's proportions.
    struct Case {
        const char* label;
        int pw, ph;
        bool center, stretch, proportional;
        int drawSize;
        RECT expected;
    } cases[] = {
        {"proportional wide", 100, 50, false, true, true, 0, {0, 10, 40, 30}},
        {"proportional tall", 20, 80, false, true, true, 0, {15, 0, 25, 40}},
        {"stretched", 100, 50, false, true, false, 0, {0, 0, 40, 40}},
        {"own size", 10, 12, false, false, false, 0, {0, 0, 10, 12}},
        {"centred", 10, 12, true, false, false, 0, {15, 14, 25, 26}},
        {"centred larger", 50, 50, true, false, false, 0, {-5, -5, 45, 45}},
        {"square of a size", 100, 50, false, true, true, 16, {12, 12, 28, 28}},
    };
    for (const Case& c : cases) {
        const RECT r = vcl::pictureRect(40, 40, c.pw, c.ph, c.center, c.stretch, c.proportional, c.drawSize);
        EXPECT_EQ(r.left, c.expected.left) << c.label;
        EXPECT_EQ(r.top, c.expected.top) << c.label;
        EXPECT_EQ(r.right, c.expected.right) << c.label;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.label;
    }
}

TEST(PanelTest, ThinBluePanelsBecomeGreyLines) {
    // Either a thin side or a name like "TLineTop" turns blue into the line colour, and the orange
    // value is treated the same way when thin. A 20 x 20 blue box keeps its blue, and red stays
    // red even at 2 x 2.
    struct Case {
        const char* name;
        const char* color;
        int w, h;
        COLORREF expected;
    } cases[] = {
        {"pnlBar", "clBlue", 200, 2, vcl::kThinLineColor},
        {"TLineTop", "clBlue", 20, 20, vcl::kThinLineColor},
        {"pnlBox", "clBlue", 20, 20, 0xFF0000},
        {"pnlOrange", "$000080FF", 2, 20, vcl::kThinLineColor},
        {"pnlRed", "clRed", 2, 2, 0x0000FF},
    };
    for (const Case& c : cases) {
        vcl::ParsedForm f =
            formtest::parse("object " + std::string(c.name) + ": TPanel\nColor = " + c.color +
                            "\nWidth = " + std::to_string(c.w) + "\nHeight = " + std::to_string(c.h) +
                            "\nParentBackground = False\nend\n");
        vcl::Panel p;
        p.loadProperties(*f.root);
        EXPECT_EQ(p.color, c.expected) << c.name;
        // Panels with a side under 3 pixels are checked by their colour field alone; the larger
        // ones are painted as well.
        if (c.w < 3 || c.h < 3) continue;
        Canvas canvas(c.w, c.h, 0x777777);
        p.paint(canvas.dc.dc(), 0, 0);
        EXPECT_EQ(canvas.at(c.w / 2, c.h / 2), c.expected) << c.name;
    }
}

TEST(GradPanelTest, FramesAndColours) {
    vcl::ParsedForm f = formtest::parse(R"(object g: Tqabtfyaoeldn
  Width = 20
  Height = 10
  Color1 = clWhite
  Color2 = clBlack
  ColorFrame = clRed
  Frames = [gfTop, gfBottom]
end
)");
    vcl::GradPanel g;
    g.loadProperties(*f.root);
    EXPECT_EQ(g.frames, vcl::gfTop | vcl::gfBottom);
    // The stream leaves out the third colour, so it takes the black of Color2. The panel's own
    // colour is the mix of white and black, 0x80 in each channel.
    EXPECT_EQ(g.color3, 0u) << "colour 3 defaults to colour 2";
    EXPECT_EQ(g.color, 0x808080u) << "the half-way mix of the two colours";
    Canvas c(20, 10, 0x123456);
    g.paint(c.dc.dc(), 0, 0);
    EXPECT_EQ(c.at(10, 0), 0x0000FFu);
    EXPECT_EQ(c.at(10, 9), 0x0000FFu);
    EXPECT_NE(c.at(0, 5), 0x0000FFu) << "no left frame";
    // The rows 2 and 7 avoid the frame lines at 0 and 9. The lowest byte is enough to compare
    // brightness, since white, black and the greys between have equal channels.
    EXPECT_GT(c.at(10, 2) & 0xFF, c.at(10, 7) & 0xFF) << "white at the top toward black at the bottom";

    g.opacity = 0;
    Canvas clear(20, 10, 0x123456);
    // The frames are switched off too, so that this check judges the gradient alone.
    g.frames = 0;
    g.paint(clear.dc.dc(), 0, 0);
    EXPECT_EQ(clear.countNot(0x123456), 0) << "opacity 0 leaves the background";
}

TEST(DecorTest, BevelsShapesAndGroupBoxes) {
    vcl::Bevel line;
    line.width = 10;
    line.height = 4;
    line.shape = vcl::bsTopLine;
    Canvas c(10, 4, 0x123456);
    line.paint(c.dc.dc(), 0, 0);
    // The edge colours depend on the system's settings, so they are looked up and not written as
    // numbers. The line takes two rows, shadow above highlight, and the rows below keep the
    // background.
    EXPECT_EQ(c.at(5, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.at(5, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(c.at(5, 2), 0x123456u);
    EXPECT_FALSE(line.isHitTestable());

    vcl::Shape shape;
    shape.width = 6;
    shape.height = 6;
    shape.penColor = 0x0000FF;
    shape.brushColor = 0x00FF00;
    Canvas s(6, 6, 0);
    shape.paint(s.dc.dc(), 0, 0);
    EXPECT_EQ(s.at(0, 0), 0x0000FFu);
    EXPECT_EQ(s.at(3, 3), 0x00FF00u);

    int calls = 0;
    vcl::PaintBox box;
    box.width = 7;
    box.height = 8;
    // The handler must receive the paint origin, 3 and 4, together with the box's own size, 7 and
    // 8. The counter is needed because the checks inside would pass unnoticed if the handler never
    // ran.
    box.onPaint = [&](HDC, int x, int y, int w, int h) {
        ++calls;
        EXPECT_EQ(x, 3);
        EXPECT_EQ(y, 4);
        EXPECT_EQ(w, 7);
        EXPECT_EQ(h, 8);
    };
    box.paint(s.dc.dc(), 3, 4);
    EXPECT_EQ(calls, 1);

    vcl::GroupBox group;
    EXPECT_TRUE(group.parentColor);
    EXPECT_FALSE(group.isHitTestable());
}

TEST(TimerCtlTest, RunsOnceAndDiesWithItsControl) {
    auto timer = std::make_unique<vcl::TimerCtl>();
    int ticks = 0;
    timer->interval = 0;
    timer->onTimer = [&] { ++ticks; };
    timer->setEnabled(true);
    // Kept in a variable because the control is gone by the time the late messages are matched
    // against it.
    const UINT_PTR first = timer->timerId;
    ASSERT_NE(first, 0u);
    // A second timer would replace the stored id and leave the first one running with nothing left
    // to stop it.
    timer->setEnabled(true);
    EXPECT_EQ(timer->timerId, first) << "enabling twice starts one timer";
    // Timer messages arrive only while the thread takes messages from its queue, so without
    // pumping `ticks` would stay 0.
    formtest::pumpFor(100);
    EXPECT_GT(ticks, 0) << "interval 0 runs every millisecond";

    timer.reset();
    // A running 1 ms timer would deliver a message every few milliseconds; at
    // most one that was already due may still come, and it reaches nobody.
    const DWORD start = GetTickCount();
    int late = 0;
    MSG msg;
    // The unsigned difference stays right even if the tick count wraps around during the wait.
    while (GetTickCount() - start < 150) {
        while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            // A timer without a window sends its messages with a null hwnd. Testing for that keeps
            // a window's timer that happens to use the same id out of the count.
            if (msg.wParam == first && !msg.hwnd) ++late;
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    EXPECT_LE(late, 1) << "the timer outlived its control";
}

TEST(TimerCtlTest, LoadingStartsNothing) {
    // The stream's Enabled goes to timerEnabled, while the general `enabled` flag of controls
    // stays true. The interval is stored but no timer is created, so the id remains 0.
    vcl::ParsedForm f = formtest::parse("object t: TTimer\nInterval = 250\nEnabled = False\nend\n");
    vcl::TimerCtl timer;
    timer.loadProperties(*f.root);
    EXPECT_EQ(timer.interval, 250);
    EXPECT_FALSE(timer.timerEnabled);
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(timer.timerId, 0u);
    EXPECT_EQ(timer.width, 0);
}

}  // namespace
