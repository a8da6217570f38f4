/*
 * Shows the small timed notice and the task dialog as real windows and checks their looks, place,
 * lifetime and answer. The fixture indexes the program's pack before each test, because without it
 * no notice appears, and closes a notice left over at the end. The timing tests note the tick
 * count after showing and run this thread's messages until the current toast is null. The dialog
 * test arms a thread timer first, since the dialog call blocks until somebody presses OK.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/net.h"
#include "forms/base/form.h"
#include "forms/controls/label.h"
#include "forms/menus/dialogs.h"
#include "forms/pack/pack.h"
#include "tests/win/program_pack.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::pumpFor;

// Runs messages until there is no toast, at most 8 s; the milliseconds
// since `since`.
DWORD untilToastGone(DWORD since) {
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 0x20,
    // so 32 ms. The limit keeps a toast that stays open from hanging the test.
    while (app::currentToast() && GetTickCount() - since < 8000) {
        vcl::pumpMessages();
        Sleep(10);
    }
    return GetTickCount() - since;
}

// Width and height from a PNG file's header; 0 x 0 when it is no PNG.
SIZE pngSize(const std::wstring& path) {
    const std::string bytes = wintest::readFile(path);
    // The size fields end at byte 24: 8 of signature, 4 of length, 4 of chunk type, then 4 each of
    // width and height. Shorter data must stop here, before the fixed offsets are read.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    // Big-endian; the casts keep a signed char from spreading its sign bit. 331 is stored as 00 00
    // 01 4B: 256 + 75.
    auto be32 = [&](std::size_t at) {
        return static_cast<LONG>(
            (static_cast<std::uint8_t>(bytes[at]) << 24) | (static_cast<std::uint8_t>(bytes[at + 1]) << 16) |
            (static_cast<std::uint8_t>(bytes[at + 2]) << 8) | static_cast<std::uint8_t>(bytes[at + 3]));
    };
    return {be32(16), be32(20)};
}

class Toast : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wintest::indexProgramPack());
        net::init();
    }
    void TearDown() override { app::closeToast(); }
};

TEST_F(Toast, ShowsWithoutFocusAndClosesItselfAfter2500Ms) {
    app::showToast(L"Saved");
    // Taken after the toast is up, so the measured time can fall a little short of 2500; hence the
    // bound of 2400.
    const DWORD shown = GetTickCount();
    vcl::Form* toast = app::currentToast();
    ASSERT_NE(toast, nullptr);
    ASSERT_NE(toast->hwnd, nullptr);
    EXPECT_TRUE(IsWindowVisible(toast->hwnd));
    EXPECT_EQ(toast->width, 331) << "a short text keeps the width";
    EXPECT_EQ(toast->height, 60);
    const LONG exStyle = GetWindowLongW(toast->hwnd, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_NE(GetForegroundWindow(), toast->hwnd) << "the toast took the focus";
    EXPECT_NE(GetActiveWindow(), toast->hwnd);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(toast->hwnd, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 190);
    RECT work, own;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(toast->hwnd, &own);
    // Centred in the work area, which leaves out the taskbar. With a width of 1920 from 0, left is
    // 1589 / 2 = 794.
    EXPECT_EQ(own.left, work.left + (work.right - work.left - 331) / 2);
    EXPECT_EQ(own.top, work.top + (work.bottom - work.top - 60) / 2);
    auto* label = toast->findChildAs<vcl::Label>("lblN");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->caption, L"Saved");

    const DWORD lived = untilToastGone(shown);
    EXPECT_EQ(app::currentToast(), nullptr);
    EXPECT_GE(lived, 2400u) << "it stays 2.5 s";
    EXPECT_LT(lived, 8000u);
}

TEST_F(Toast, ANewToastReplacesTheOldOneAtOnce) {
    app::showToast(L"First");
    vcl::Form* first = app::currentToast();
    ASSERT_NE(first, nullptr);
    HWND firstWindow = first->hwnd;
    // A second toast that ran on the first one's time would vanish after about 1000 ms and miss
    // the 2400 below.
    pumpFor(1500);
    app::showToast(L"Second");
    const DWORD shown = GetTickCount();
    EXPECT_FALSE(IsWindow(firstWindow));
    ASSERT_NE(app::currentToast(), nullptr);
    EXPECT_GE(untilToastGone(shown), 2400u) << "the second one keeps its own 2.5 s";
}

TEST_F(Toast, AWideTextWidensTheForm) {
    const std::wstring text(80, L'W');
    app::showToast(text);
    vcl::Form* toast = app::currentToast();
    ASSERT_NE(toast, nullptr);
    auto* label = toast->findChildAs<vcl::Label>("lblN");
    ASSERT_NE(label, nullptr);
    // Makes sure that the text really outgrows the usual width, so that the next check tests the
    // widening.
    EXPECT_GT(label->left + label->width + 24, 331);
    EXPECT_EQ(toast->width, label->left + label->width + 24);
    EXPECT_EQ(toast->height, 60);
}

// The pictures go to ZUNA_TEST_PICTURES when it names a folder.
TEST_F(Toast, SnapshotForAutomatedChecks) {
    wintest::ScratchDir dir(L"toast-snap");
    wchar_t folder[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"ZUNA_TEST_PICTURES", folder, MAX_PATH);
    // The call gives 0 for an unset variable and the needed size when the buffer is too small;
    // both fall back to the scratch folder.
    const std::wstring base = n > 0 && n < MAX_PATH ? std::wstring(folder) + L"\\" : dir.path();
    struct Case {
        const wchar_t* file;
        std::wstring text;
    } cases[] = {
        {L"toast-en.png", L"Copied"},
        {L"toast-ar.png", L"\x062A\x0645 \x0627\x0644\x0646\x0633\x062E."},
    };
    for (const Case& c : cases) {
        const std::wstring path = base + c.file;
        {
            wintest::EnvVar snap(L"ZUNA_TOAST_SNAP", path);
            app::showToast(c.text);
        }
        const SIZE size = pngSize(path);
        EXPECT_EQ(size.cx, 331);
        EXPECT_EQ(size.cy, 60);
    }
}

TEST_F(Toast, MissingFormShowsNothing) {
    app::resetPack();
    app::showToast(L"Nothing");
    EXPECT_EQ(app::currentToast(), nullptr);
}

// A dialog window of this thread titled "Zuna" (other tests may show theirs).
BOOL CALLBACK findDialog(HWND window, LPARAM found) {
    wchar_t cls[16] = {};
    wchar_t title[16] = {};
    GetClassNameW(window, cls, 16);
    GetWindowTextW(window, title, 16);
    if (lstrcmpW(cls, L"#32770") != 0 || lstrcmpW(title, L"Zuna") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Presses OK of the task dialog, or of its message-box stand-in, once it is up.
void CALLBACK pressOk(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &findDialog, reinterpret_cast<LPARAM>(&dialog));
    // The timer keeps running until the dialog is up, then is stopped so that OK is posted once.
    if (!dialog) return;
    KillTimer(nullptr, id);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST(TaskDialog, AnswersOk) {
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, &pressOk);
    const int result = app::showTaskDialog(nullptr, L"Connected.");
    // Also covers a dialog that returned before the callback found it.
    KillTimer(nullptr, timer);
    EXPECT_EQ(result, IDOK);
}

}  // namespace
