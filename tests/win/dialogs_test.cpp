/*
 * Runs the message, confirm and input dialogs through their real modal loops and checks their
 * texts, layout, keys and results. Each show call blocks until its dialog closes, so a Driver has
 * to be created before it: the Driver's timer fires inside the loop and passes the open form to
 * the test's step. The step inspects the form and must then press a key or click a button, or the
 * watchdog ends the dialog and the test fails. The Driver keeps its state in statics, so only one
 * may exist at a time.
 */
#include "forms/menus/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/draw/image.h"
#include "forms/pack/pack.h"
#include "tests/win/program_pack.h"
#include "tests/win/win_test_util.h"

namespace {

using Step = std::function<void(vcl::Form& form)>;

// With ZUNA_TEST_PICTURES naming a folder, saves what the form's window
// shows there as NAME.png (copied from the window, native borders included).
void keepPicture(vcl::Form& form, const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"ZUNA_TEST_PICTURES", folder, MAX_PATH);
    // The call returns 0 when the variable is unset, and the needed size when the buffer is too
    // small; in both cases folder holds no usable path.
    if (n == 0 || n >= MAX_PATH || !form.hwnd) return;
    // The copy below reads what is on the window, so pending painting has to be done first.
    form.repaintNow();
    RECT client;
    GetClientRect(form.hwnd, &client);
    HDC windowDc = GetDC(form.hwnd);
    HDC copyDc = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, client.right, client.bottom);
    HGDIOBJ old = SelectObject(copyDc, bitmap);
    BitBlt(copyDc, 0, 0, client.right, client.bottom, windowDc, 0, 0, SRCCOPY);
    // The bitmap has to leave the device context before it is saved and deleted: GDI does not
    // delete a bitmap that is still selected, nor read its bits reliably.
    SelectObject(copyDc, old);
    vcl::saveBitmapPng(bitmap, (std::wstring(folder) + L"\\" + name + L".png").c_str());
    DeleteObject(bitmap);
    DeleteDC(copyDc);
    ReleaseDC(form.hwnd, windowDc);
}

// Acts on the alert form from inside its modal loop: a thread timer waits
// until the form is shown and runs the step once; a watchdog ends the loop
// after 10 s and fails the test. The form's picture is kept under `picture`
// (keepPicture).
class Driver {
public:
    // The statics are filled before the timers start, since the callbacks read them. Resetting
    // both flags also clears what an earlier Driver left behind.
    Driver(const std::wstring& picture, Step step) {
        step_ = std::move(step);
        picture_ = picture;
        ran_ = barked_ = false;
        poll_ = SetTimer(nullptr, 0, 50, &Driver::poll);
        watchdog_ = SetTimer(nullptr, 0, 10000, &Driver::bark);
    }
    // Runs after the show call has returned. Stopping the timers keeps them from acting on the
    // next test's dialog; killing one that has already stopped itself does no harm.
    ~Driver() {
        KillTimer(nullptr, poll_);
        KillTimer(nullptr, watchdog_);
        EXPECT_FALSE(barked_) << "the dialog did not close";
    }
    static bool ran() { return ran_; }

private:
    // Fires every 50 ms and does nothing until the alert form is open in its modal loop.
    static void CALLBACK poll(HWND, UINT, UINT_PTR id, DWORD) {
        vcl::Form* form = vcl::findModalForm("TFRMALERT");
        if (!form || ran_) return;
        KillTimer(nullptr, id);
        // Set before the step runs, so a step that pumps messages cannot start itself a second
        // time.
        ran_ = true;
        keepPicture(*form, picture_);
        step_(*form);
    }
    // Records the failure for the destructor, then closes the form so that the blocked show call
    // returns.
    static void CALLBACK bark(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        barked_ = true;
        if (vcl::Form* form = vcl::findModalForm("TFRMALERT")) form->endModal(-1);
    }
    // A timer callback gets no pointer to its object, so the callbacks can reach the step and the
    // flags only as statics.
    static inline Step step_;
    static inline std::wstring picture_;
    static inline bool ran_ = false;
    static inline bool barked_ = false;
    UINT_PTR poll_ = 0;
    UINT_PTR watchdog_ = 0;
};

// The message memo is a vcl::Edit too, but it has a name. The input's edit has none, and that
// tells them apart. Only direct children of the form are searched.
vcl::Edit* inputEdit(vcl::Form& form) {
    for (const auto& child : form.children) {
        auto* edit = dynamic_cast<vcl::Edit*>(child.get());
        if (edit && edit->name.empty()) return edit;
    }
    return nullptr;
}

// Where the keyboard is: the input's edit, else the focused window of the
// thread, else the form. Tests run side by side on one display, so the
// dialog need not be the foreground window and hold the focus.
HWND keyTarget(vcl::Form& form) {
    if (vcl::Edit* edit = inputEdit(form)) return edit->hwnd;
    HWND focus = GetFocus();
    return focus ? focus : form.hwnd;
}

// Posted, not sent: the key waits in the queue until the step has returned to the modal loop, so
// the form does not close while the step still uses it.
void pressKey(vcl::Form& form, int key) {
    PostMessageW(keyTarget(form), WM_KEYDOWN, static_cast<WPARAM>(key), 0);
}

// Posts finished characters, so the result does not depend on the keyboard layout. A key pressed
// afterwards queues behind them and is handled once the text is in.
void type(vcl::Form& form, const std::wstring& text) {
    for (wchar_t c : text) PostMessageW(keyTarget(form), WM_CHAR, c, 0);
}

// Looks only in the button bar and returns null when the bar or the caption is not there, which
// tests also use to prove that a button is absent.
vcl::GlossyBtn* buttonCaptioned(vcl::Form& form, const std::wstring& caption) {
    vcl::Ctl* bar = form.findChild("btnbar");
    if (!bar) return nullptr;
    for (const auto& child : bar->children) {
        auto* button = dynamic_cast<vcl::GlossyBtn*>(child.get());
        if (button && button->caption == caption) return button;
    }
    return nullptr;
}

// True only if all five icons exist and just the wanted one is visible: for kind 3, I3 is shown
// and I1, I2, I4 and I5 are hidden.
bool iconShown(vcl::Form& form, int kind) {
    for (int i = 1; i <= 5; ++i) {
        vcl::Ctl* icon = form.findChild("I" + std::to_string(i));
        if (!icon || icon->visible != (i == kind)) return false;
    }
    return true;
}

std::wstring memoText(vcl::Form& form) {
    auto* memo = form.findChildAs<vcl::Edit>("mmoMsg");
    return memo ? memo->getText() : L"(none)";
}

class Dialogs : public ::testing::Test {
protected:
    // Indexed anew for each test, because MissingAlertFormShowsNothing resets the pack.
    void SetUp() override { ASSERT_TRUE(wintest::indexProgramPack()); }
    // The language is shared by the whole program, so a test that switches to Arabic must not pass
    // it on.
    void TearDown() override { app::setLanguage(app::kLanguageEnglish); }
};

TEST_F(Dialogs, MessageShowsTextTitleAndIconAndClosesOnEachKey) {
    for (int key : {VK_ESCAPE, VK_RETURN}) {
        bool checked = false;
        {
            // The inner block destroys this Driver before the next round creates one, since both
            // would use the same statics.
            Driver driver(L"message-en", [&](vcl::Form& form) {
                EXPECT_EQ(memoText(form), L"The room is full.");
                EXPECT_EQ(form.findChild("btnTitle")->caption, L"Room");
                EXPECT_EQ(form.findChild("lblTitle")->caption, L"Zuna");
                EXPECT_TRUE(iconShown(form, app::kAlertIconMessage));
                auto* ok = form.findChildAs<vcl::GlossyBtn>("btnCancel");
                EXPECT_EQ(ok->caption, L"OK");
                EXPECT_EQ(buttonCaptioned(form, L"Yes"), nullptr) << "one button only";
                checked = true;
                pressKey(form, key);
            });
            app::showMessageDialog(nullptr, L"The room is full.", L"Room");
        }
        // Without this, a dialog that never opened would pass, as none of the checks in the step
        // would have run.
        EXPECT_TRUE(checked) << key;
    }
}

TEST_F(Dialogs, MessageClosesWithItsButtonAndShowsTheProductNameWithoutTitle) {
    Driver driver(L"message-untitled", [](vcl::Form& form) {
        EXPECT_EQ(form.findChild("btnTitle")->caption, L"Zuna");
        form.findChildAs<vcl::GlossyBtn>("btnCancel")->click();
    });
    app::showMessageDialog(nullptr, L"Saved.", L"");
    // The destructor only notices a dialog that did not close. This notices one that never
    // appeared.
    EXPECT_TRUE(Driver::ran());
}

TEST_F(Dialogs, ConfirmAnswers) {
    struct Case {
        const char* how;
        std::function<void(vcl::Form&)> act;
        bool answer;
    } cases[] = {
        {"Enter", [](vcl::Form& f) { pressKey(f, VK_RETURN); }, true},
        {"Escape", [](vcl::Form& f) { pressKey(f, VK_ESCAPE); }, false},
        {"Yes", [](vcl::Form& f) { buttonCaptioned(f, L"Yes")->click(); }, true},
        {"No", [](vcl::Form& f) { buttonCaptioned(f, L"No")->click(); }, false},
        {"close glyph", [](vcl::Form& f) { f.findChild("Image2")->click(); }, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the case passes only if the dialog
        // really returned the right one.
        bool answer = !c.answer;
        {
            Driver driver(L"confirm-en", [&](vcl::Form& form) {
                // A failing ASSERT leaves only this step, not the test. The dialog then stays open
                // until the watchdog ends it.
                ASSERT_NE(buttonCaptioned(form, L"Yes"), nullptr);
                ASSERT_NE(buttonCaptioned(form, L"No"), nullptr);
                c.act(form);
            });
            answer = app::showConfirmDialog(nullptr, L"Leave the room?");
        }
        EXPECT_EQ(answer, c.answer) << c.how;
    }
}

TEST_F(Dialogs, KeysReachTheDialogWhileTheMessageHasTheFocus) {
    Driver driver(L"confirm-memo-focus", [](vcl::Form& form) {
        auto* memo = form.findChildAs<vcl::Edit>("mmoMsg");
        ASSERT_NE(memo, nullptr);
        // Goes straight to the memo instead of through keyTarget, so Enter has to find its way
        // from the memo's window to the dialog.
        PostMessageW(memo->hwnd, WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_TRUE(app::showConfirmDialog(nullptr, L"Leave the room?"));
}

TEST_F(Dialogs, ConfirmPlacesYesLeftOfNo) {
    Driver driver(L"confirm-layout", [](vcl::Form& form) {
        vcl::GlossyBtn* no = buttonCaptioned(form, L"No");
        vcl::GlossyBtn* yes = buttonCaptioned(form, L"Yes");
        ASSERT_TRUE(no && yes);
        // No reuses the form's own btnCancel, while Yes is an added button without a name. The
        // checks below compare the two so that they look alike.
        EXPECT_EQ(no, form.findChild("btnCancel"));
        EXPECT_EQ(no->left, 286);
        // Yes ends at 209 + 69 = 278, which leaves a gap of 8 before No at 286.
        EXPECT_EQ(yes->left, 209);
        EXPECT_EQ(yes->top, no->top);
        EXPECT_EQ(yes->width, 69);
        EXPECT_EQ(yes->height, 27);
        EXPECT_EQ(yes->color, no->color);
        EXPECT_EQ(yes->font.height, no->font.height);
        EXPECT_EQ(yes->anchors, no->anchors);
        EXPECT_TRUE(yes->name.empty());
        EXPECT_EQ(form.findChild("btnTitle")->caption, L"Zuna");
        EXPECT_TRUE(iconShown(form, app::kAlertIconQuestion));
        EXPECT_EQ(memoText(form), L"Leave the room?");
        pressKey(form, VK_ESCAPE);
    });
    EXPECT_FALSE(app::showConfirmDialog(nullptr, L"Leave the room?"));
}

TEST_F(Dialogs, InputReturnsTheTypedText) {
    std::wstring value = L"old name";
    Driver driver(L"input-en", [](vcl::Form& form) {
        vcl::Edit* edit = inputEdit(form);
        ASSERT_NE(edit, nullptr);
        // Windows gives the focus only to the active window's thread, and tests running side by
        // side may hold the foreground, so the focus is checked only when this form has it.
        if (GetForegroundWindow() == form.hwnd) {
            EXPECT_EQ(GetFocus(), edit->hwnd) << "the edit has the keyboard";
        }
        int start = -1, end = -1;
        edit->getSelection(&start, &end);
        EXPECT_EQ(start, 0);
        // "old name" has 8 characters. Because all of them are selected, the typed text below
        // replaces the old value instead of being added to it.
        EXPECT_EQ(end, 8) << "all of the text is selected";
        EXPECT_EQ(edit->left, 74);
        EXPECT_EQ(edit->top, 102);
        EXPECT_EQ(edit->width, 280);
        EXPECT_EQ(edit->height, 22);
        EXPECT_EQ(form.findChild("mmoMsg")->height, 36);
        EXPECT_EQ(form.findChild("btnTitle")->caption, L"Rename");
        // In the input dialog btnCancel carries OK, unlike the confirm dialog, where it carries
        // No. Look buttons up by caption, not by that name.
        EXPECT_EQ(buttonCaptioned(form, L"OK"), form.findChild("btnCancel"));
        EXPECT_NE(buttonCaptioned(form, L"Cancel"), nullptr);
        // A password character of 0 means the edit shows its text unmasked.
        EXPECT_EQ(SendMessageW(edit->hwnd, EM_GETPASSWORDCHAR, 0, 0), 0);
        type(form, L"new name");
        pressKey(form, VK_RETURN);
    });
    EXPECT_TRUE(app::showInputDialog(nullptr, L"Rename", L"Your name:", value, false, 0));
    EXPECT_EQ(value, L"new name");
}

TEST_F(Dialogs, InputPasswordWithMaximumLength) {
    std::wstring value;
    Driver driver(L"input-password", [](vcl::Form& form) {
        vcl::Edit* edit = inputEdit(form);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(SendMessageW(edit->hwnd, EM_GETPASSWORDCHAR, 0, 0), L'*');
        // These are 25 letters against a limit of 20, so the edit must drop the last five and the
        // value ends at t.
        type(form, L"abcdefghijklmnopqrstuvwxy");
        pressKey(form, VK_RETURN);
    });
    EXPECT_TRUE(app::showInputDialog(nullptr, L"Password", L"Room password:", value, true, 20));
    EXPECT_EQ(value, L"abcdefghijklmnopqrst");
}

TEST_F(Dialogs, InputCancelledLeavesTheValue) {
    struct Case {
        const char* how;
        std::function<void(vcl::Form&)> act;
    } cases[] = {
        {"Escape", [](vcl::Form& f) { pressKey(f, VK_ESCAPE); }},
        {"Cancel", [](vcl::Form& f) { buttonCaptioned(f, L"Cancel")->click(); }},
    };
    for (const Case& c : cases) {
        std::wstring value = L"kept";
        bool result = true;
        {
            Driver driver(L"input-cancel", [&](vcl::Form& form) {
                // The edit now differs from the caller's value, so the check below proves that
                // cancelling does not copy it back.
                type(form, L"typed");
                c.act(form);
            });
            result = app::showInputDialog(nullptr, L"Rename", L"Your name:", value, false, 0);
        }
        EXPECT_FALSE(result) << c.how;
        EXPECT_EQ(value, L"kept") << c.how;
    }
}

TEST_F(Dialogs, ArabicButtonCaptions) {
    app::setLanguage(app::kLanguageArabic);
    {
        // The first two dialogs get blocks of their own, so that each Driver is gone before the
        // next one starts.
        Driver driver(L"message-ar", [](vcl::Form& form) {
            EXPECT_EQ(
                memoText(form),
                L"\x200F\x0627\x0644\x063A\x0631\x0641\x0629 \x0645\x0645\x062A\x0644\x0626\x0629.\x200F")
                << "right-to-left marks keep the full stop with the text";
            EXPECT_EQ(form.findChild("btnCancel")->caption, app::translateText(L"OK"));
            // If the translation were missing, translateText could hand back the English word and
            // the check above would still pass. This one rules that out.
            EXPECT_NE(form.findChild("btnCancel")->caption, L"OK");
            pressKey(form, VK_RETURN);
        });
        app::showMessageDialog(nullptr,
                               L"\x0627\x0644\x063A\x0631\x0641\x0629 \x0645\x0645\x062A\x0644\x0626\x0629.",
                               L"\x063A\x0631\x0641\x0629");
    }
    {
        Driver driver(L"confirm-ar", [](vcl::Form& form) {
            EXPECT_NE(buttonCaptioned(form, app::translateText(L"Yes")), nullptr);
            EXPECT_NE(buttonCaptioned(form, app::translateText(L"No")), nullptr);
            EXPECT_NE(app::translateText(L"Yes"), L"Yes");
            pressKey(form, VK_RETURN);
        });
        EXPECT_TRUE(app::showConfirmDialog(
            nullptr, L"\x0645\x063A\x0627\x062F\x0631\x0629 \x0627\x0644\x063A\x0631\x0641\x0629\x061F"));
    }
    std::wstring value;
    Driver driver(L"input-ar", [](vcl::Form& form) {
        EXPECT_NE(buttonCaptioned(form, app::translateText(L"Cancel")), nullptr);
        EXPECT_NE(app::translateText(L"Cancel"), L"Cancel");
        pressKey(form, VK_ESCAPE);
    });
    EXPECT_FALSE(app::showInputDialog(nullptr, L"\x0627\x0644\x0627\x0633\x0645",
                                      L"\x0627\x0633\x0645\x0643:", value, false, 0));
}

TEST_F(Dialogs, MissingAlertFormShowsNothing) {
    // With the pack emptied the alert form cannot load. No Driver is needed, because no modal loop
    // should start.
    app::resetPack();
    vcl::Form form;
    EXPECT_FALSE(app::loadAlertForm(form, nullptr, L"", 1));
    // A dialog that opened after all would block with nobody to close it, so the time is part of
    // the check. The unsigned difference stays right even if the tick count wraps around.
    const DWORD start = GetTickCount();
    app::showMessageDialog(nullptr, L"text", L"title");
    EXPECT_FALSE(app::showConfirmDialog(nullptr, L"question"));
    std::wstring value = L"kept";
    // A failed load has to look like a cancel to the caller: false, with the value untouched.
    EXPECT_FALSE(app::showInputDialog(nullptr, L"t", L"p", value, false, 0));
    EXPECT_EQ(value, L"kept");
    EXPECT_LT(GetTickCount() - start, 2000u);
}

}  // namespace
