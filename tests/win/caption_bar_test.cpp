/*
 * Drives a real borderless form with synthetic mouse moves and clicks to check the caption strip's
 * hover colours, maximise glyph and close action, then checks the defaults of freshly created
 * controls. The fixture builds the form with a strip and three buttons and shows its window, but
 * installs no behaviour. Each caption test therefore calls the setup functions itself, after
 * preparing whatever they have to pick up, such as a resize hook. Moves are sent, not posted, so
 * their effect can be checked on the next line.
 */
#include "forms/controls/caption_bar.h"

#include <gtest/gtest.h>

#include "forms/base/create_ctl.h"
#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"

namespace {

// A borderless form with a title strip and three caption buttons.
class CaptionBar : public ::testing::Test {
protected:
    void SetUp() override {
        form.initBlank(L"Caption bar", 400, 300, vcl::bsNone, 0);
        title = vcl::createPanel(&form, 0, 0, 400, 30);
        closeBtn = vcl::createPanel(title, 370, 0, 30, 30);
        maxBtn = vcl::createPanel(title, 340, 0, 30, 30);
        minBtn = vcl::createPanel(title, 310, 0, 30, 30);
        // Colours unlike any default, so the test can tell a restored own colour from a reset to
        // the standard button face.
        closeBtn->color = RGB(10, 20, 30);
        closeBtn->ownFont = true;
        closeBtn->font.color = RGB(1, 2, 3);
        ASSERT_TRUE(form.createWindow(nullptr));
        form.show(SW_SHOW);
    }
    // Takes client coordinates of the form: with y = 10, x = 380 hits closeBtn (370 to 399), 350
    // hits maxBtn and 320 hits minBtn.
    void move(int x, int y) { SendMessageW(form.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }

    vcl::Form form;
    vcl::Panel* title = nullptr;
    vcl::Panel* closeBtn = nullptr;
    vcl::Panel* maxBtn = nullptr;
    vcl::Panel* minBtn = nullptr;
};

TEST_F(CaptionBar, HoverColoursComeAndGo) {
    app::setupCaptionButtons(&form, title, closeBtn, maxBtn, minBtn, nullptr);
    move(380, 10);
    EXPECT_EQ(closeBtn->color, RGB(232, 17, 35));
    EXPECT_EQ(closeBtn->font.color, RGB(255, 255, 255));
    move(350, 10);
    EXPECT_EQ(closeBtn->color, RGB(10, 20, 30)) << "the own colour is back";
    EXPECT_EQ(closeBtn->font.color, RGB(1, 2, 3));
    EXPECT_EQ(maxBtn->color, 0xCCCCCCu);
    EXPECT_EQ(maxBtn->effectiveFont().color, RGB(0, 0, 0));
    // Below the 30 pixel strip, so no button is hovered and maxBtn returns to the default colour
    // it was created with.
    move(200, 200);
    EXPECT_EQ(maxBtn->color, GetSysColor(COLOR_BTNFACE));
}

TEST_F(CaptionBar, HoverColoursSkipANullControl) {
    app::setHoverColors(nullptr, 0, 0);
    app::setHoverColors(minBtn, RGB(1, 1, 1), RGB(2, 2, 2));
    move(320, 10);
    EXPECT_EQ(minBtn->color, RGB(1, 1, 1));
}

TEST_F(CaptionBar, MaximiseRestoreAndGlyphs) {
    int resizes = 0;
    // Set before setupCaptionButtons, which has to chain to this hook when it installs its own.
    form.onResize = [&](int, int) { ++resizes; };
    app::setupCaptionButtons(&form, title, closeBtn, maxBtn, minBtn, nullptr);
    app::updateMaximizeGlyph(&form, maxBtn);
    EXPECT_EQ(maxBtn->caption, L"1");
    maxBtn->click();
    EXPECT_TRUE(IsZoomed(form.hwnd));
    EXPECT_EQ(maxBtn->caption, L"2");
    EXPECT_GT(resizes, 0) << "the hook set before is still called";
    maxBtn->click();
    EXPECT_FALSE(IsZoomed(form.hwnd));
    EXPECT_EQ(maxBtn->caption, L"1") << "a restored window shows the maximise glyph";
    title->onDblClick(title);
    EXPECT_TRUE(IsZoomed(form.hwnd)) << "a double click on the title strip maximises";
    // Restores past the buttons, so only the resize hook can bring the glyph back to 1.
    ShowWindow(form.hwnd, SW_RESTORE);
    EXPECT_EQ(maxBtn->caption, L"1") << "the resize hook keeps the glyph current";
    minBtn->click();
    EXPECT_TRUE(IsIconic(form.hwnd));
    // A null button must be accepted; the call passes by returning.
    app::updateMaximizeGlyph(&form, nullptr);
}

TEST_F(CaptionBar, CloseCallsTheHandlerOrClosesTheForm) {
    int closes = 0;
    app::setupCaptionButtons(&form, title, closeBtn, nullptr, nullptr, [&] { ++closes; });
    closeBtn->click();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(IsWindow(form.hwnd));
    // A second setup replaces the close handler. With none given the click closes the form, and
    // the null strip and other buttons are skipped.
    app::setupCaptionButtons(&form, nullptr, closeBtn, nullptr, nullptr, nullptr);
    closeBtn->click();
    EXPECT_EQ(form.hwnd, nullptr) << "WM_CLOSE destroyed the window";
}

TEST(CreateControls, PlacedAndOwnedByTheParent) {
    vcl::Form form;
    form.initBlank(L"Factories", 200, 100, vcl::bsNone, 0);
    vcl::Panel* panel = vcl::createPanel(&form, 1, 2, 30, 40);
    vcl::Image* image = vcl::createImage(panel, 3, 4, 5, 6);
    vcl::Label* label = vcl::createLabel(panel, 7, 8, 9, 10);
    ASSERT_EQ(form.children.size(), 1u);
    EXPECT_EQ(form.children[0].get(), panel);
    EXPECT_EQ(panel->children.size(), 2u);
    EXPECT_EQ(image->parent, panel);
    EXPECT_EQ(image->form, &form);
    EXPECT_EQ(label->form, &form);
    EXPECT_EQ(panel->left, 1);
    EXPECT_EQ(panel->top, 2);
    EXPECT_EQ(panel->width, 30);
    EXPECT_EQ(panel->height, 40);
    EXPECT_EQ(image->width, 5);
    EXPECT_EQ(image->height, 6);
    EXPECT_EQ(label->left, 7);
    EXPECT_EQ(panel->color, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(image->picture, nullptr);
    EXPECT_EQ(image->alpha, 255);
    EXPECT_TRUE(panel->name.empty());
    vcl::Edit* edit = vcl::createEdit(panel, 11, 12, 13, 14);
    EXPECT_EQ(edit->parent, panel);
    EXPECT_EQ(edit->left, 11);
    EXPECT_EQ(edit->height, 14);
    // The form's window was never created, so the edit has no handle yet while its placement can
    // already be read.
    EXPECT_EQ(edit->hwnd, nullptr);
    EXPECT_EQ(edit->passwordChar, 0);
    EXPECT_EQ(edit->maxLength, 0);
    EXPECT_TRUE(edit->text.empty());
    EXPECT_EQ(edit->color, GetSysColor(COLOR_WINDOW));
}

}  // namespace
