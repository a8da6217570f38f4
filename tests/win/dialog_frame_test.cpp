// The frame of the room's dialogs: keys bound on edits, and the automated
// picture of the first dialog shown, also when the dialog is gone before the
// picture's turn.
#include "forms/menus/dialog_frame.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/automation.h"
#include "core/net.h"
#include "forms/base/create_ctl.h"
#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/image_ctl.h"
#include "forms/menus/dialogs.h"
#include "tests/win/program_pack.h"
#include "tests/win/win_test_util.h"

namespace {

// Points the process-wide automation settings at a picture in a scratch folder and counts how
// often the done action runs. Both settings are static, so they have to be cleared again for the
// tests that follow.
class DialogSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(net::init());
        app::Automation::dialogSnapPath = picture;
        app::Automation::doneAction = [this] { ++doneRuns; };
        // A picture left from an earlier run would make the file checks meaningless.
        DeleteFileW(picture.c_str());
    }
    void TearDown() override {
        app::Automation::dialogSnapPath.clear();
        // The action captures this fixture, so it must not outlive it.
        app::Automation::doneAction = nullptr;
        DeleteFileW(picture.c_str());
        net::shutdown();
    }

    // Shows a small borderless form without activating it, so the test does not take the
    // foreground from other windows.
    static std::unique_ptr<vcl::Form> shownForm() {
        auto form = std::make_unique<vcl::Form>();
        form->initBlank(L"Dialog", 120, 80, vcl::bsNone, 0);
        form->createWindow(nullptr);
        form->show(SW_SHOWNOACTIVATE);
        return form;
    }

    wintest::ScratchDir dir{L"dialog-frame"};
    std::wstring picture = dir.path() + L"shot.png";
    int doneRuns = 0;
};

TEST_F(DialogSnapshotTest, FormDestroyedBeforeItsPictureOnlyRunsTheDoneAction) {
    auto form = shownForm();
    app::takeDialogSnapshot(form.get(), true);
    // The path is taken at the call, while the picture itself waits for the message loop. That gap
    // is what lets the form vanish in between.
    EXPECT_TRUE(app::Automation::dialogSnapPath.empty());
    form.reset();
    ASSERT_TRUE(wintest::pumpUntil([this] { return doneRuns > 0; }, 5000));
    // pumpUntil stops at the first run. Pumping a little longer gives a wrong second run the
    // chance to show up in the count.
    wintest::pumpFor(100);
    EXPECT_EQ(doneRuns, 1);
    EXPECT_EQ(GetFileAttributesW(picture.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DialogSnapshotTest, OnlyTheFirstShownDialogIsPhotographedAndHidden) {
    auto first = shownForm();
    auto second = shownForm();
    // Both forms are armed before either onShow runs, so the first onShow has to claim the picture
    // and leave the second form untouched.
    app::armDialogSnapshot(first.get(), false);
    app::armDialogSnapshot(second.get(), false);
    first->onShow();
    second->onShow();
    ASSERT_TRUE(wintest::pumpUntil([this] { return doneRuns > 0; }, 5000));
    wintest::pumpFor(100);
    EXPECT_EQ(doneRuns, 1);
    EXPECT_NE(GetFileAttributesW(picture.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(IsWindowVisible(first->hwnd));
    EXPECT_TRUE(IsWindowVisible(second->hwnd));
}

TEST(DialogKeys, EnterAndEscapeAreHandledEvenWithoutTheirTask) {
    vcl::Form form;
    form.initBlank(L"Keys", 120, 80, vcl::bsNone, 0);
    vcl::Edit* edit = vcl::createEdit(&form, 4, 4, 80, 20);
    int enters = 0;
    // Escape gets no action here, yet its key must still count as handled. Ordinary letters return
    // false.
    app::bindDialogKeys(
        edit, [&enters] { ++enters; }, nullptr);
    EXPECT_TRUE(edit->onKeyDown(edit, VK_RETURN));
    EXPECT_TRUE(edit->onKeyDown(edit, VK_ESCAPE));
    EXPECT_FALSE(edit->onKeyDown(edit, 'A'));
    EXPECT_EQ(enters, 1);
}

TEST(DialogTitleBar, CloseImageLightsAndEndsWithZero) {
    ASSERT_TRUE(wintest::indexProgramPack());
    vcl::Form form;
    ASSERT_TRUE(app::loadAlertForm(form, nullptr, L"", app::kAlertIconMessage));
    auto* close = form.findChildAs<vcl::Image>("Image2");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->hotColor, static_cast<COLORREF>(app::kCloseImageHotColor));
    // showModal blocks, so the click has to come from a thread timer that the modal loop
    // dispatches. The timer kills itself first and so clicks at most once.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (vcl::Form* open = vcl::findModalForm("TFRMALERT"))
            if (vcl::Ctl* image = open->findChild("Image2")) image->click();
    });
    // If the click does not close the form, this ends the loop with -1, and the check for 0 fails
    // instead of the test hanging.
    const UINT_PTR watchdog = SetTimer(nullptr, 0, wintest::kWatchdogMs, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (vcl::Form* open = vcl::findModalForm("TFRMALERT")) open->endModal(-1);
    });
    EXPECT_EQ(form.showModal(nullptr), 0);
    KillTimer(nullptr, timer);
    // A watchdog left running could close the alert form of a later test.
    KillTimer(nullptr, watchdog);
    EXPECT_FALSE(form.onKeyDown(VK_F1));
}

}  // namespace
