// The room presentation self-test run in the test process: its 42 lines, a
// pack without the room form, an output that cannot be opened, and the
// settings afterwards.
#include "room/room_presentation_test.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/avatar_lists.h"
#include "core/settings.h"
#include "forms/lang/translate.h"
#include "tests/win/form_test_util.h"
#include "tests/win/program_pack.h"
#include "tests/win/win_test_util.h"

namespace {

// The labels of the last five checks, on the controls the room dialogs
// build: the font tools and the emoticon picker.
const std::vector<std::string> kDialogChecks = {
    "Font Settings opens the original inline font tools rather than a system font chooser",
    "Fifth picker group contains eighteen emoji and its separate static category icon",
    "Fifth picker category uses the original 8-column 40x40 emoji grid",
    "Fifth category icon is a native 28x28 original glyph like IL1",
    "Category icons are centred at native size; the inactive fifth icon uses IL1's 30% opacity",
};

// getline drops the line ends, and a final line end does not produce an empty last entry, so 42
// checks and one summary give exactly 43 entries.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class RoomPresentation : public ::testing::Test {
protected:
    // A failed assertion here makes the framework skip the test body, so no test runs without the
    // program's pack.
    void SetUp() override {
        ASSERT_TRUE(wintest::indexProgramPack());
        app::setLanguage(app::kLanguageEnglish);
        app::buildAvatarImageLists();  // as the program does at its start
    }
    // The settings are global to the test process. They are put back after each test, including
    // one that failed halfway.
    void TearDown() override { app::g_settings = saved_; }
    wintest::ScratchDir dir_{L"zuna-presentation"};

private:
    // The copy is taken when the fixture is constructed, before SetUp() and before a test changes
    // a setting.
    app::Settings saved_ = app::g_settings;
};

TEST_F(RoomPresentation, FortyTwoChecksInOrderAndTheSettingsKept) {
    // Both values are set before the run, so the checks at the end show whether the run put back
    // the caller's settings.
    app::g_settings.chatFontSize = 12;
    app::g_settings.noAdminNotices = true;
    const std::wstring out = dir_.path() + L"presentation.txt";
    const int rc = app::runRoomPresentationTest(out);
    const std::vector<std::string> lines = linesOf(wintest::readFile(out));
    ASSERT_EQ(lines.size(), 43u);
    for (std::size_t i = 0; i < 42; ++i) EXPECT_EQ(lines[i].rfind("PASS ", 0), 0u) << lines[i];
    // The last five checks are entries 37 to 41; entry 37 is compared with label 0. Taking the
    // text from position 5 drops "PASS ".
    for (std::size_t i = 37; i < 42; ++i) EXPECT_EQ(lines[i].substr(5), kDialogChecks[i - 37]);
    EXPECT_EQ(lines[0], "PASS Room presentation builds offline from original resources");
    EXPECT_EQ(lines[42], "SUMMARY passed=42 failed=0");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(app::g_settings.chatFontSize, 12);
    EXPECT_TRUE(app::g_settings.noAdminNotices);
}

TEST_F(RoomPresentation, WithoutTheRoomFormOnlyTheFirstCheckFails) {
    // The pack holds a valid form under another name, so the room form is missing while the pack
    // itself can still be read.
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"TFRMOTHER", "object frmOther: TForm\nClientWidth = 100\nClientHeight = 100\nend\n"}};
    formtest::FormPack pack(forms);
    const std::wstring out = dir_.path() + L"no-form.txt";
    EXPECT_EQ(app::runRoomPresentationTest(out), 1);
    // The whole file is compared: the run stops after the first check, so the summary counts one
    // failure and not 42.
    EXPECT_EQ(wintest::readFile(out),
              "FAIL Room presentation builds offline from original resources\nSUMMARY passed=0 failed=1\n");
}

TEST_F(RoomPresentation, AnOutputThatCannotBeOpenedGives2) {
    // The folder "missing" is never created, so the file cannot be opened. The result 2 differs
    // from the 1 of a failed check.
    const std::wstring out = dir_.path() + L"missing\\presentation.txt";
    EXPECT_EQ(app::runRoomPresentationTest(out), 2);
    EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
