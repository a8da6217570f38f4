/*
 * Checks how the program's command line is read and written. Value switches fill a StartOptions,
 * the self-test switches pick a test with its output path, and the run mode follows from the raw
 * arguments, those options and a login key. The last test goes the other way and builds the quoted
 * line for a restart. The readers take the program name as the first argument and skip it, which
 * is why nearly all cases go through the argv helper.
 */
#include "core/cmdline.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::wstring>;

Args argv(std::initializer_list<const wchar_t*> rest) {
    Args args{L"zuna.exe"};
    for (const wchar_t* a : rest) args.emplace_back(a);
    return args;
}

// Reading stops at the first character that is no digit, so "12ms" gives 12 and text without
// digits gives 0. Numbers too large for an int stop at its limits instead of wrapping.
TEST(SwitchNumber, ReadsSignAndDigits) {
    struct Case {
        const wchar_t* text;
        int value;
    } cases[] = {
        {L"1500", 1500}, {L"-1", -1}, {L"+7", 7}, {L"", 0}, {L"abc", 0},
        {L"12ms", 12},   {L"-", 0},   {L"99999999999", 2147483647}, {L"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(app::parseSwitchNumber(c.text), c.value) << std::string(c.text, c.text + wcslen(c.text));
}

// For most options -1 means "not given", which keeps an absent switch apart from a given 0. The
// direct mode starts at 0 and the snapshot delay at 1500.
TEST(ValueSwitches, DefaultsWhenAbsent) {
    app::StartOptions o = app::readValueSwitches(argv({}));
    EXPECT_EQ(o.language, -1);
    EXPECT_EQ(o.loginMode, -1);
    EXPECT_EQ(o.directMode, 0);
    EXPECT_EQ(o.snapDelayMs, 1500);
    EXPECT_EQ(o.autoCamMs, -1);
    EXPECT_EQ(o.autoAudioMs, -1);
    EXPECT_EQ(o.autoViewMs, -1);
    EXPECT_EQ(o.autoDlgMs, -1);
    EXPECT_FALSE(o.loginPicker);
}

TEST(ValueSwitches, StoresEveryKind) {
    // Some switches take more than one value: --snapshot and --auto-view take two, --auto-dlg
    // takes three.
    app::StartOptions o = app::readValueSwitches(argv({
        L"--snapshot", L"TFRMALERT", L"a.png", L"--lang", L"ar", L"--server", L"http://127.0.0.1:8080",
        L"--login-picker", L"--room", L"R1", L"--user", L"bob", L"--pass", L"p", L"--name-pass", L"q",
        L"--mode", L"2", L"--auto-view", L"300", L"Alice", L"--auto-dlg", L"10", L"ban", L"d.png",
        L"--snap-delay", L"x",
    }));
    EXPECT_EQ(o.snapshotForm, L"TFRMALERT");
    EXPECT_EQ(o.snapshotPath, L"a.png");
    EXPECT_EQ(o.language, 1);
    EXPECT_EQ(o.server, L"http://127.0.0.1:8080");
    EXPECT_TRUE(o.loginPicker);
    EXPECT_EQ(o.roomKey, L"R1");
    EXPECT_EQ(o.userName, L"bob");
    EXPECT_EQ(o.roomPassword, L"p");
    EXPECT_EQ(o.namePassword, L"q");
    EXPECT_EQ(o.directMode, 2);
    EXPECT_EQ(o.autoViewMs, 300);
    EXPECT_EQ(o.autoViewUser, L"Alice");
    EXPECT_EQ(o.autoDlgMs, 10);
    EXPECT_EQ(o.autoDlgPage, "ban");
    EXPECT_EQ(o.autoDlgShot, L"d.png");
    EXPECT_EQ(o.snapDelayMs, 0) << "a delay without digits is 0";
}

// A switch with too few values is dropped as a whole. --auto-dlg has two of its three here, and
// not even the delay is stored.
TEST(ValueSwitches, MissingValuesAreIgnored) {
    EXPECT_EQ(app::readValueSwitches(argv({L"--lang"})).language, -1);
    app::StartOptions dlg = app::readValueSwitches(argv({L"--auto-dlg", L"10", L"ban"}));
    EXPECT_EQ(dlg.autoDlgMs, -1);
    EXPECT_TRUE(dlg.autoDlgPage.empty());
    EXPECT_TRUE(app::readValueSwitches(argv({L"--snapshot", L"TFRMALERT"})).snapshotForm.empty());
}

// The comparison is case-sensitive, so "AR" is not Arabic. Both rows give 0 and not -1, because a
// language was given.
TEST(ValueSwitches, AnyLanguageOtherThanArabicIsEnglish) {
    EXPECT_EQ(app::readValueSwitches(argv({L"--lang", L"fr"})).language, 0);
    EXPECT_EQ(app::readValueSwitches(argv({L"--lang", L"AR"})).language, 0);
}

TEST(ValueSwitches, ValuesAreConsumedAndLaterOccurrencesWin) {
    // "--user" is the value of --room here, so it is not read as a switch.
    app::StartOptions o = app::readValueSwitches(argv({L"--room", L"--user", L"x", L"--room", L"R2"}));
    EXPECT_EQ(o.roomKey, L"R2");
    EXPECT_TRUE(o.userName.empty());
}

// A test switch counts even after other switches, but needs an output path and an exact name.
// Where two are given, the one standing first is chosen.
TEST(SelfTestSwitch, FirstPositionDecides) {
    struct Case {
        Args args;
        app::SelfTest test;
        const wchar_t* out;
    } cases[] = {
        {argv({L"--menu-selftest", L"m.txt", L"--protocol-selftest", L"p.txt"}), app::SelfTest::MenuSelfTest, L"m.txt"},
        {argv({L"--ca-bundle-test", L"ca.txt"}), app::SelfTest::CaBundle, L"ca.txt"},
        {argv({L"--lang", L"ar", L"--camera-probe", L"c.txt"}), app::SelfTest::CameraProbe, L"c.txt"},
        {argv({L"--ca-bundle-test"}), app::SelfTest::None, L""},
        {argv({L"--menu-selftes", L"m.txt"}), app::SelfTest::None, L""},
        {argv({}), app::SelfTest::None, L""},
    };
    for (const Case& c : cases) {
        app::SelfTestChoice choice = app::findSelfTest(c.args);
        EXPECT_EQ(choice.test, c.test);
        EXPECT_EQ(choice.outPath, c.out);
    }
}

TEST(SelfTestSwitch, GrabAnywhereAfterTheProgram) {
    EXPECT_TRUE(app::hasGrabFlag(argv({L"--camera-probe", L"c.txt", L"--grab"})));
    EXPECT_TRUE(app::hasGrabFlag(argv({L"--grab", L"--camera-probe", L"c.txt"})));
    EXPECT_FALSE(app::hasGrabFlag(argv({L"--camera-probe", L"c.txt"})));
    // A lone "--grab" sits in the program name's place and is not a switch.
    EXPECT_FALSE(app::hasGrabFlag(Args{L"--grab"}));
}

// The sheet mode needs its switch right after the program, a path and at least one name; otherwise
// the start is a normal one. A snapshot wins over room and user, and these win over a login key. A
// room without a user is not enough for direct entry.
TEST(RunMode, FirstMatchWins) {
    struct Case {
        Args args;
        std::wstring loginKey;
        app::RunMode mode;
    } cases[] = {
        {argv({L"--sheet", L"out.png", L"U1"}), L"", app::RunMode::Sheet},
        {argv({L"--sheet", L"out.png"}), L"", app::RunMode::Normal},
        {argv({L"--lang", L"ar", L"--sheet", L"out.png", L"U1"}), L"", app::RunMode::Normal},
        {argv({L"--snapshot", L"F", L"o.png", L"--room", L"R", L"--user", L"u"}), L"", app::RunMode::Snapshot},
        {argv({L"--room", L"R", L"--user", L"u"}), L"K", app::RunMode::DirectEntry},
        {argv({L"--room", L"R"}), L"", app::RunMode::Normal},
        {argv({L"--login", L"K"}), L"K", app::RunMode::LoginDialog},
        {argv({}), L"", app::RunMode::Normal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::chooseRunMode(c.args, app::readValueSwitches(c.args), c.loginKey), c.mode);
    }
}

// Each argument comes back whole from CommandLineToArgvW: quoted, a quote
// escaped, backslashes doubled only before a quote or the closing quote.
TEST(RestartCommandLine, QuotesEachArgument) {
    struct Case {
        Args args;
        const wchar_t* line;
    } cases[] = {
        {{}, LR"("C:\z\zuna.exe")"},
        {{L"--server", L"http://127.0.0.1:8080/"}, LR"("C:\z\zuna.exe" "--server" "http://127.0.0.1:8080/")"},
        {{L"a b \"c\""}, LR"("C:\z\zuna.exe" "a b \"c\"")"},
        {{LR"(C:\dir\)", LR"(a\\"b)", L""}, LR"("C:\z\zuna.exe" "C:\dir\\" "a\\\\\"b" "")"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::restartCommandLine(LR"(C:\z\zuna.exe)", c.args), c.line);
}

}  // namespace
