// The base control: look-ups, common properties, effective values and the
// layout of a control tree when sizes and visibility change.
#include "forms/base/ctl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forms/controls/label.h"
#include "forms/controls/panel.h"
#include "tests/win/form_test_util.h"

namespace {

// Builds a plain control and hands it to the parent, whose children list then owns it, so tests
// keep the returned raw pointer and never delete it. The fields are written directly instead of
// through setBounds or setVisible, so the tree starts with exactly the numbers given.
vcl::Ctl* child(vcl::Ctl* parent, const char* name, int x, int y, int w, int h, int align = vcl::alNone,
                int anchors = vcl::kDefaultAnchors) {
    auto* c = new vcl::Ctl;
    c->name = name;
    c->left = x;
    c->top = y;
    c->width = w;
    c->height = h;
    c->align = align;
    c->anchors = anchors;
    parent->addChild(c);
    return c;
}

// Joins the bounds as "left,top,width,height", so a failed comparison prints all four values at
// once.
std::string bounds(const vcl::Ctl* c) {
    return std::to_string(c->left) + "," + std::to_string(c->top) + "," + std::to_string(c->width) + "," +
           std::to_string(c->height);
}

TEST(CtlTree, FindChildByExactName) {
    vcl::Ctl root;
    root.name = "root";
    vcl::Ctl* a = child(&root, "a", 0, 0, 1, 1);
    // Two controls share the empty name, one below a and one directly below root, so that the
    // result of the look-up shows the search order.
    vcl::Ctl* unnamedDeep = child(a, "", 0, 0, 1, 1);
    child(&root, "", 0, 0, 1, 1);
    vcl::Ctl* b = child(a, "b", 0, 0, 1, 1);
    EXPECT_EQ(root.findChild("root"), &root);
    EXPECT_EQ(root.findChild("b"), b);
    EXPECT_EQ(root.findChild(""), unnamedDeep) << "depth first: a's child before root's second child";
    // Names are compared with their case: "b" exists, "B" does not match it.
    EXPECT_EQ(root.findChild("B"), nullptr);
    // The search covers the control itself and what lies below it, never its parents.
    EXPECT_EQ(a->findChild("root"), nullptr);
}

TEST(CtlTree, FindChildAsChecksTheClass) {
    vcl::Ctl root;
    auto* panel = new vcl::Panel;
    panel->name = "pnl";
    root.addChild(panel);
    // A control of the right name but another class gives null, just as an unknown name does, so
    // callers need only one check.
    EXPECT_EQ(root.findChildAs<vcl::Label>("pnl"), nullptr);
    EXPECT_EQ(root.findChildAs<vcl::Panel>("pnl"), panel);
    EXPECT_EQ(root.findChildAs<vcl::Panel>("none"), nullptr);
}

TEST(CtlTree, AddChildMovesBetweenParentsAndBringToFrontReorders) {
    vcl::Ctl first;
    vcl::Ctl second;
    vcl::Ctl* c = child(&first, "c", 0, 0, 1, 1);
    vcl::Ctl* d = child(&first, "d", 0, 0, 1, 1);
    // The control still belongs to first here. Adding it to second must also take it out of
    // first's list, or two parents would own the same object.
    second.addChild(c);
    ASSERT_EQ(first.children.size(), 1u);
    ASSERT_EQ(second.children.size(), 1u);
    EXPECT_EQ(c->parent, &second);
    // Without this third child d would already be the last one and bringToFront would have nothing
    // to change. The last entry in children is the front one.
    child(&first, "e", 0, 0, 1, 1);
    d->bringToFront();
    EXPECT_EQ(first.children.back().get(), d);
}

// A Font property makes the font the control's own, and a later ParentFont = True gives that up
// but keeps the colour already read. ParentFont = False alone creates no own font. A font given
// only a name takes the system's window text colour. COLORREF keeps red in the lowest byte, hence
// 0x0000FF for clRed.
TEST(CtlProperties, FontOwnershipFollowsParentFont) {
    struct Case {
        const char* props;
        bool ownFont;
        COLORREF fontColor;
    } cases[] = {
        {"Font.Color = clRed", true, 0x0000FF},
        {"Font.Color = clRed\nParentFont = True", false, 0x0000FF},
        {"ParentFont = False", false, 0},
        {"Font.Name = 'Arial'\nParentFont = False", true, GetSysColor(COLOR_WINDOWTEXT)},
    };
    for (const Case& c : cases) {
        vcl::ParsedForm f = formtest::parse(std::string("object x: TPanel\n") + c.props + "\nend\n");
        vcl::Ctl ctl;
        ctl.loadProperties(*f.root);
        EXPECT_EQ(ctl.ownFont, c.ownFont) << c.props;
        EXPECT_EQ(ctl.font.color, c.fontColor) << c.props;
    }
}

TEST(CtlProperties, CommonPropertiesAreRead) {
    vcl::ParsedForm f = formtest::parse(R"(object pnlX: TPanel
  Left = 3
  Top = 4
  Width = 50
  Visible = False
  Align = alRight
  Anchors = [akRight]
  Color = clLime
  Caption = 'A&B'
  Tag = 9
  Cursor = crHandPoint
  PopupMenu = pmMain
end
)");
    vcl::Ctl ctl;
    // The form text has no Height, so this value has to survive loading.
    ctl.height = 17;
    // Starts as true so that the check below proves that reading Color switches it off.
    ctl.parentColor = true;
    ctl.loadProperties(*f.root);
    EXPECT_EQ(ctl.className, "TPanel");
    EXPECT_EQ(ctl.name, "pnlX");
    EXPECT_EQ(bounds(&ctl), "3,4,50,17") << "an absent height keeps the current one";
    EXPECT_FALSE(ctl.visible);
    EXPECT_EQ(ctl.align, vcl::alRight);
    EXPECT_EQ(ctl.anchors, vcl::akRight);
    EXPECT_EQ(ctl.color, 0x00FF00u);
    EXPECT_FALSE(ctl.parentColor);
    EXPECT_EQ(ctl.caption, L"A&B") << "the base control keeps ampersands";
    EXPECT_EQ(ctl.tag, 9);
    EXPECT_EQ(ctl.cursor, -21);
    EXPECT_EQ(ctl.popupMenuName, "pmMain");
    EXPECT_NE(vcl::systemCursor(ctl.cursor), nullptr);
    EXPECT_EQ(vcl::systemCursor(-12), nullptr) << "crDrag has no system cursor";
}

TEST(CtlProperties, ShowHintWithoutParentShowHintStandsAlone) {
    vcl::ParsedForm f = formtest::parse("object x: TPanel\nShowHint = True\nHint = 'Tip'\nend\n");
    vcl::Ctl parent;
    // The parent says no, so a hint shown by the child can only come from the child's own
    // ShowHint, which clears parentShowHint as it is read.
    parent.showHint = false;
    auto* c = new vcl::Ctl;
    parent.addChild(c);
    c->loadProperties(*f.root);
    EXPECT_FALSE(c->parentShowHint);
    EXPECT_TRUE(c->effectiveShowHint());
    EXPECT_EQ(c->hint, L"Tip");

    auto* inheriting = new vcl::Ctl;
    parent.addChild(inheriting);
    // Setting the field directly leaves parentShowHint at its default, so the parent's false still
    // wins over this true.
    inheriting->showHint = true;
    EXPECT_FALSE(inheriting->effectiveShowHint()) << "parentShowHint set: the parent decides";
}

TEST(CtlEffective, ColourFontAndPositionComeFromTheChain) {
    vcl::Ctl root;
    root.color = 0x111111;
    root.font.face = L"Root";
    vcl::Ctl* mid = child(&root, "mid", 10, 20, 100, 100);
    mid->borderInset = 3;
    mid->color = 0x222222;
    mid->ownFont = true;
    mid->font.face = L"Mid";
    vcl::Ctl* leaf = child(mid, "leaf", 5, 6, 10, 10);
    leaf->parentColor = true;
    EXPECT_EQ(leaf->effectiveColor(), 0x222222u);
    // Now both leaf and mid defer to their parent, so the colour has to come from two levels up.
    mid->parentColor = true;
    EXPECT_EQ(leaf->effectiveColor(), 0x111111u);
    EXPECT_EQ(leaf->effectiveFont().face, L"Mid");
    mid->ownFont = false;
    EXPECT_EQ(leaf->effectiveFont().face, L"Root") << "without any own font, the root's";
    // The position adds up the offsets along the parents plus each parent's border inset: x is 10
    // + 3 + 5 = 18 and y is 20 + 3 + 6 = 29.
    const POINT p = leaf->formPosition();
    EXPECT_EQ(p.x, 10 + 3 + 5);
    EXPECT_EQ(p.y, 20 + 3 + 6);
    // Disabling a parent reaches down to the leaf but leaves its visibility alone.
    mid->enabled = false;
    EXPECT_FALSE(leaf->isEffectivelyEnabled());
    EXPECT_TRUE(leaf->isEffectivelyVisible());
}

TEST(CtlLayout, SetBoundsWithNegativeSizesOnlyMoves) {
    vcl::Ctl c;
    c.width = 30;
    c.height = 40;
    int resizes = 0;
    c.onResize = [&](vcl::Ctl*) { ++resizes; };
    // A negative width or height means "keep the current one". The control moves, and onResize
    // stays silent because the size is the same.
    c.setBounds(7, 8, -1, -1);
    EXPECT_EQ(bounds(&c), "7,8,30,40");
    EXPECT_EQ(resizes, 0);
    // Only the width changes, from 30 to 31, while -1 still keeps the height. One call gives one
    // onResize.
    c.setBounds(7, 8, 31, -1);
    EXPECT_EQ(bounds(&c), "7,8,31,40");
    EXPECT_EQ(resizes, 1);
}

TEST(CtlLayout, ShowingAHiddenTopBarRealignsItsSiblings) {
    vcl::Ctl panel;
    panel.width = 100;
    panel.height = 100;
    vcl::Ctl* bar = child(&panel, "bar", 0, 0, 10, 25, vcl::alTop);
    vcl::Ctl* rest = child(&panel, "rest", 0, 0, 10, 10, vcl::alClient);
    // Written to the field directly, so nothing is laid out until alignChildren runs. setVisible
    // below does the realigning by itself.
    bar->visible = false;
    panel.alignChildren();
    EXPECT_EQ(bounds(rest), "0,0,100,100");
    bar->setVisible(true);
    // The top bar keeps its height of 25 and takes the full width. The client control gets what is
    // left: top 25, height 100 - 25 = 75.
    EXPECT_EQ(bounds(bar), "0,0,100,25");
    EXPECT_EQ(bounds(rest), "0,25,100,75");
    bar->setVisible(false);
    EXPECT_EQ(bounds(rest), "0,0,100,100");
}

TEST(CtlLayout, GrowingAParentMovesAnchoredChildrenDownTheTree) {
    using namespace vcl;
    Ctl parent;
    parent.width = 200;
    parent.height = 100;
    // Anchored right and bottom only, it keeps its size and moves by the parent's growth of 20 and
    // 10: 150 + 20 = 170 and 70 + 10 = 80.
    Ctl* corner = child(&parent, "corner", 150, 70, 40, 20, alNone, akRight | akBottom);
    // Anchored on both sides, it keeps its left edge and stretches, from 100 to 120.
    Ctl* wide = child(&parent, "wide", 10, 10, 100, 30, alNone, akLeft | akRight);
    Ctl* custom = child(&parent, "custom", 5, 50, 20, 20, alCustom, akRight);
    Ctl* still = child(&parent, "still", 60, 60, 10, 10);
    // Sits in wide, not in parent, so it moves only if resizing wide in turn applies the anchors
    // of wide's own children: 80 + 20 = 100.
    Ctl* inner = child(wide, "inner", 80, 5, 10, 10, alNone, akTop | akRight);
    int wideResized = 0;
    wide->onResize = [&](Ctl*) { ++wideResized; };

    parent.resize(220, 110);
    EXPECT_EQ(bounds(corner), "170,80,40,20");
    EXPECT_EQ(bounds(wide), "10,10,120,30");
    EXPECT_EQ(bounds(custom), "25,50,20,20") << "alCustom follows its anchors";
    EXPECT_EQ(bounds(still), "60,60,10,10");
    EXPECT_EQ(bounds(inner), "100,5,10,10") << "the widened child moved its own anchored child";
    EXPECT_EQ(wideResized, 1);

    parent.alignChildren();
    EXPECT_EQ(bounds(custom), "25,50,20,20") << "Align layout never touches alCustom";
}

TEST(CtlLayout, PanelBevelsAndBorderKeepChildrenInside) {
    vcl::ParsedForm f = formtest::parse(R"(object pnl: TPanel
  Width = 100
  Height = 60
  BevelOuter = bvRaised
  BevelInner = bvLowered
  BevelWidth = 2
  BorderWidth = 3
end
)");
    vcl::Panel panel;
    panel.loadProperties(*f.root);
    // Both bevels count with their width, plus the border: 2 + 2 + 3 = 7. The margin applies on
    // each side, so the client child is 100 - 14 = 86 wide and 60 - 14 = 46 high.
    EXPECT_EQ(panel.innerMargin, 7);
    vcl::Ctl* fill = child(&panel, "fill", 0, 0, 1, 1, vcl::alClient);
    panel.alignChildren();
    EXPECT_EQ(bounds(fill), "7,7,86,46");
}

}  // namespace
