// The name-style picker over the offline room window: the start row, the
// choice kept however the window ends, the wheel anywhere on the window, and
// the rows drawn on white or on the style's cached background.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "forms/base/form.h"
#include "forms/controls/vlist.h"
#include "profile/name_background.h"
#include "profile/preview_ctl.h"
#include "profile/profile_windows.h"
#include "room/room_window.h"
#include "tests/win/modal_driver.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::ModalDriver;

// The name the driver waits for before it runs a step inside the picker's loop.
constexpr char kForm[] = "TFRMNAMEBG";

// The list is found by its place, as the first child of the SBX panel. A missing or empty panel,
// or a child of another type, gives null, which callers must check.
vcl::VList* styleList(vcl::Form& form) {
    vcl::Ctl* panel = form.findChild("SBX");
    return panel && !panel->children.empty() ? dynamic_cast<vcl::VList*>(panel->children.front().get()) : nullptr;
}

// The preview is found by its type among the form's direct children, and null means there is none.
app::PreviewCtl* preview(vcl::Form& form) {
    for (const auto& child : form.children)
        if (auto* p = dynamic_cast<app::PreviewCtl*>(child.get())) return p;
    return nullptr;
}

class NameStylePickerTest : public wintest::RoomFixture {
protected:
    void SetUp() override {
        app::Session session;
        session.sessionId = "own-session";
        session.username = "Nour";
        session.avatar = 4;
        buildRoom(session);
    }
    // Runs the picker from `style` with `step` inside its loop; the result.
    bool pick(int& style, std::function<void(vcl::Form&)> step) {
        ModalDriver driver(kForm, std::move(step));
        return app::showNameStylePicker(*room, nullptr, style);
    }
};

TEST_F(NameStylePickerTest, TheStartIsClampedAndTheLastSelectionIsTheChoice) {
    // In the first case 250 is clamped to 100, so `style` comes back as 100 and yet the result is
    // false. In the last but one, row 12 is selected over a start of 12, which is no change
    // either.
    const struct {
        int start;
        int selectRow;  // -1: none
        const char* end;
        int style;
        bool changed;
    } cases[] = {
        {250, -1, "Image1", 100, false},
        {-3, -1, "btnCancel", 0, false},  // compared with the clamped start
        {37, 7, "Image1", 7, true},  // the title bar's close keeps the choice
        {37, 12, "btnCancel", 12, true},
        {12, 12, "activate", 12, false},
        {5, 0, "Image7", 0, true},  // a double click on the icon
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + c.end);
        int style = c.start;
        const bool changed = pick(style, [&c](vcl::Form& form) {
            vcl::VList* list = styleList(form);
            app::PreviewCtl* shown = preview(form);
            // If a control is missing the loop is ended at once, and the checks after pick() then
            // show the failure.
            if (!list || !shown) return form.endModal(0);
            // There is one row for each style from 0 to 100, so a row's index is its style number.
            EXPECT_EQ(list->count, 101);
            EXPECT_EQ(list->rowHeight, 48);
            EXPECT_EQ(list->selected, std::min(std::max(c.start, 0), 100));
            EXPECT_EQ(shown->style, list->selected);
            EXPECT_EQ(shown->user.displayName, L"Nour");
            if (c.selectRow >= 0) list->setSelected(c.selectRow, true);
            // Checked again after the selection, because the preview has to follow the list each
            // time, not only when the window opens.
            EXPECT_EQ(shown->style, list->selected);
            const std::string end = c.end;
            // `activate` is no control's name but stands for the list's own event. Image7 answers
            // to a double click, and the others to a plain click.
            if (end == "activate") {
                list->onActivate(list, list->selected);
            } else if (end == "Image7") {
                vcl::Ctl* icon = form.findChild(end);
                icon->onDblClick(icon);
            } else {
                vcl::Ctl* control = form.findChild(end);
                control->onClick(control);
            }
        });
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(changed, c.changed);
    }
}

TEST_F(NameStylePickerTest, TheWheelScrollsTheListFromAnywhereOnTheWindow) {
    int style = 0;
    pick(style, [](vcl::Form& form) {
        vcl::VList* list = styleList(form);
        app::PreviewCtl* shown = preview(form);
        if (!list || !shown) return form.endModal(0);
        EXPECT_EQ(list->scrollOffset, 0);
        // The point lies 10 pixels inside the preview, away from the list. It is turned into
        // screen coordinates because SetCursorPos moves the real pointer, which marks where the
        // wheel was turned.
        POINT overPreview = shown->formPosition();
        overPreview.x += 10;
        overPreview.y += 10;
        ClientToScreen(form.hwnd, &overPreview);
        SetCursorPos(overPreview.x, overPreview.y);
        // A negative delta means the wheel turned towards the user, which scrolls down, so the
        // offset must grow from 0.
        form.onMouseWheel(-WHEEL_DELTA);
        EXPECT_GT(list->scrollOffset, 0);
        form.endModal(0);
    });
}

TEST_F(NameStylePickerTest, NothingOpensOverAClosedRoom) {
    room->closeSession();
    int style = 9;
    EXPECT_FALSE(app::showNameStylePicker(*room, nullptr, style));
    // The caller's value is left exactly as it was when no window opens.
    EXPECT_EQ(style, 9);
}

TEST(NameBackground, RowsAreWhiteForStyleZeroAndShowTheCroppedPictureOtherwise) {
    ASSERT_TRUE(wintest::indexProgramPack());
    // Style 0 has no picture, 101 lies past the last style and a width of 0 leaves nothing to
    // draw, so all three give null.
    EXPECT_EQ(app::nameBackgroundBitmap(0, 100, 40), nullptr);
    EXPECT_EQ(app::nameBackgroundBitmap(101, 100, 40), nullptr);
    EXPECT_EQ(app::nameBackgroundBitmap(12, 0, 40), nullptr);
    HBITMAP background = app::nameBackgroundBitmap(12, 359, 42);
    ASSERT_NE(background, nullptr);
    // The same handle comes back for the same style and size, so a caller must not delete it. One
    // pixel more in height makes a separate bitmap.
    EXPECT_EQ(app::nameBackgroundBitmap(12, 359, 42), background) << "made once per style and size";
    EXPECT_NE(app::nameBackgroundBitmap(12, 359, 43), background);

    app::UserRecord user;
    user.displayName = L"Nour";
    user.avatar = 4;
    const RECT row{0, 0, 359, 42};
    // The canvas starts black, so a white pixel proves that the row painted its own background.
    wintest::Canvas plain(359, 42, 0x000000);
    app::drawNameStyleRow(user, plain.dc(), row, 0);
    // This point near the right edge is clear of the avatar and the name, so it shows the bare
    // background.
    EXPECT_EQ(plain.at(350, 2), RGB(255, 255, 255));
    EXPECT_GT(plain.inkIn(40, 0, 120, 42), 0) << "the name";
    EXPECT_GT(plain.inkIn(5, 7, 33, 35), 0) << "the avatar";

    wintest::Canvas styled(359, 42, 0x000000);
    app::drawNameStyleRow(user, styled.dc(), row, 12);
    wintest::Canvas expected(359, 42, 0x000000);
    // The expected row is made by copying the cached bitmap straight to a canvas. The old object
    // is selected back before the DC is deleted, which also frees the bitmap, as it can be
    // selected into only one DC at a time.
    HDC memory = CreateCompatibleDC(expected.dc());
    const HGDIOBJ old = SelectObject(memory, background);
    BitBlt(expected.dc(), 0, 0, 359, 42, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    EXPECT_EQ(styled.at(350, 2), expected.at(350, 2));
    EXPECT_EQ(styled.at(300, 40), expected.at(300, 40));
    // Without this check the test could not tell a styled row from a plain white one if the
    // picture were white there.
    EXPECT_NE(styled.at(350, 2), RGB(255, 255, 255));
}

}  // namespace
