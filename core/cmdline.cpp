/*
 * Turns the argument list into start options, a self-test choice and a run mode, and can write
 * arguments back as a command line. Two tables drive the reading: one pairs each value switch with
 * the number of arguments it takes and a function that stores them, the other pairs self-tests
 * with their switches. The readers start at index 1, past the program's own name. The run mode is
 * chosen from options already read, so readValueSwitches has to come first.
 */
#include "core/cmdline.h"

#include <climits>
#include <cstddef>
#include <functional>

#include "core/text.h"

namespace app {

// Reads an optional sign and the digits after it, and stops at the first other character: "12ms"
// gives 12, while "" and "abc" give 0. Numbers beyond the range of int become INT_MAX or INT_MIN.
int parseSwitchNumber(const std::wstring& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Digits stop counting once the value is past 2147483648, so a long run of them can't
        // overflow. The limit is one above INT_MAX so that "-2147483648" is still read exactly.
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (text[i] - L'0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

namespace {

using Values = const std::wstring*;

struct ValueSwitch {
    const wchar_t* name;
    // `store` may read v[0] up to v[valueCount - 1] and no further; readValueSwitches checks that
    // this many arguments are left before calling it.
    int valueCount;
    std::function<void(StartOptions&, Values)> store;
};

const std::vector<ValueSwitch>& valueSwitches() {
    static const std::vector<ValueSwitch> table = {
        {L"--snapshot", 2, [](StartOptions& o, Values v) { o.snapshotForm = v[0]; o.snapshotPath = v[1]; }},
        {L"--lang", 1, [](StartOptions& o, Values v) { o.language = v[0] == L"ar" ? 1 : 0; }},
        {L"--server", 1, [](StartOptions& o, Values v) { o.server = v[0]; }},
        {L"--login", 1, [](StartOptions& o, Values v) { o.loginRoomKey = v[0]; }},
        {L"--login-snap", 1, [](StartOptions& o, Values v) { o.loginSnapPath = v[0]; }},
        {L"--login-mode", 1, [](StartOptions& o, Values v) { o.loginMode = parseSwitchNumber(v[0]); }},
        {L"--login-picker", 0, [](StartOptions& o, Values) { o.loginPicker = true; }},
        {L"--room", 1, [](StartOptions& o, Values v) { o.roomKey = v[0]; }},
        {L"--user", 1, [](StartOptions& o, Values v) { o.userName = v[0]; }},
        {L"--pass", 1, [](StartOptions& o, Values v) { o.roomPassword = v[0]; }},
        {L"--name-pass", 1, [](StartOptions& o, Values v) { o.namePassword = v[0]; }},
        {L"--login-case", 1, [](StartOptions& o, Values v) { o.loginCasePath = v[0]; }},
        {L"--mode", 1, [](StartOptions& o, Values v) { o.directMode = parseSwitchNumber(v[0]); }},
        {L"--room-snapshot", 1, [](StartOptions& o, Values v) { o.roomSnapshotPath = v[0]; }},
        {L"--snap-delay", 1, [](StartOptions& o, Values v) { o.snapDelayMs = parseSwitchNumber(v[0]); }},
        {L"--auto-cam", 1, [](StartOptions& o, Values v) { o.autoCamMs = parseSwitchNumber(v[0]); }},
        {L"--auto-audio", 1, [](StartOptions& o, Values v) { o.autoAudioMs = parseSwitchNumber(v[0]); }},
        {L"--auto-view", 2, [](StartOptions& o, Values v) {
             o.autoViewMs = parseSwitchNumber(v[0]);
             o.autoViewUser = v[1];
         }},
        {L"--auto-dlg", 3, [](StartOptions& o, Values v) {
             o.autoDlgMs = parseSwitchNumber(v[0]);
             o.autoDlgPage = wideToUtf8(v[1]);
             o.autoDlgShot = v[2];
         }},
        {L"--cam-snap", 1, [](StartOptions& o, Values v) { o.camSnapPrefix = v[0]; }},
        {L"--lobby-snap", 1, [](StartOptions& o, Values v) { o.lobbySnapPath = v[0]; }},
    };
    return table;
}

struct TestSwitch {
    SelfTest test;
    const wchar_t* name;
};

// Read in both directions, by name in findSelfTest and by test in selfTestSwitch; the first
// matching row wins, so each test and each name should stand here once.
constexpr TestSwitch kTestSwitches[] = {
    {SelfTest::Protocol, L"--protocol-selftest"},
    {SelfTest::Design, L"--design-selftest"},
    {SelfTest::LobbyLogin, L"--lobby-login-selftest"},
    {SelfTest::ManageDesign, L"--manage-design-selftest"},
    {SelfTest::FontTools, L"--font-tools-selftest"},
    {SelfTest::RoomPresentation, L"--room-presentation-test"},
    {SelfTest::RoomReconnect, L"--room-reconnect-selftest"},
    {SelfTest::Html, L"--html-selftest"},
    {SelfTest::ProfilePage, L"--profile-page-selftest"},
    {SelfTest::PhotoPage, L"--photo-page-selftest"},
    {SelfTest::ChatPage, L"--chat-page-selftest"},
    {SelfTest::AndroidProfile, L"--android-profile-selftest"},
    {SelfTest::GeneralProfile, L"--general-profile-selftest"},
    {SelfTest::AndroidRowDecoration, L"--android-row-decoration-selftest"},
    {SelfTest::PickerFlow, L"--picker-flow-selftest"},
    {SelfTest::LoginFlow, L"--login-flow-selftest"},
    {SelfTest::VidSelfTest, L"--vid-selftest"},
    {SelfTest::MenuSelfTest, L"--menu-selftest"},
    {SelfTest::CaBundle, L"--ca-bundle-test"},
    {SelfTest::CameraProbe, L"--camera-probe"},
};

}  // namespace

// Steps over a switch together with its values, so a value that looks like a switch is not read as
// one: "--auto-view 500 U1" at index 1 goes on at index 4. Unknown arguments are passed over one
// by one, and a repeated switch overwrites what the earlier one stored.
StartOptions readValueSwitches(const std::vector<std::wstring>& args) {
    StartOptions options;
    const auto& table = valueSwitches();
    std::size_t i = 1;
    while (i < args.size()) {
        std::size_t next = i + 1;
        for (const ValueSwitch& sw : table) {
            if (args[i] != sw.name) continue;
            // With too few arguments left, nothing is stored and `next` stays at i + 1, so the
            // arguments that follow are still tried as switches.
            if (args.size() - (i + 1) >= static_cast<std::size_t>(sw.valueCount)) {
                sw.store(options, args.data() + i + 1);
                next = i + 1 + sw.valueCount;
            }
            break;
        }
        i = next;
    }
    return options;
}

SelfTestChoice findSelfTest(const std::vector<std::wstring>& args) {
    // Ends before the last argument, because a test switch counts only with a value after it. The
    // order of the arguments decides, not that of the table.
    for (std::size_t i = 1; i + 1 < args.size(); ++i) {
        for (const TestSwitch& sw : kTestSwitches) {
            if (args[i] == sw.name) return {sw.test, args[i + 1]};
        }
    }
    return {};
}

const wchar_t* selfTestSwitch(SelfTest test) {
    for (const TestSwitch& sw : kTestSwitches) {
        if (sw.test == test) return sw.name;
    }
    return L"";
}

bool hasGrabFlag(const std::vector<std::wstring>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == L"--grab") return true;
    }
    return false;
}

// The first match wins, so a snapshot form goes before direct entry and direct entry before the
// login dialog. A room without a user name is not enough for direct entry. The login key is the
// separate parameter; options.loginRoomKey is not looked at here.
RunMode chooseRunMode(const std::vector<std::wstring>& args, const StartOptions& options,
                      const std::wstring& loginRoomKey) {
    // More than three arguments means that args[2] and args[3] exist for the sheet.
    if (args.size() > 3 && args[1] == L"--sheet") return RunMode::Sheet;
    if (!options.snapshotForm.empty()) return RunMode::Snapshot;
    if (!options.roomKey.empty() && !options.userName.empty()) return RunMode::DirectEntry;
    if (!loginRoomKey.empty()) return RunMode::LoginDialog;
    return RunMode::Normal;
}

// Quotes each argument by the rules of CommandLineToArgvW, so that spaces, quotes and empty
// arguments come back unchanged. Every element of `args` is written after the path, index 0 too.
std::wstring restartCommandLine(const std::wstring& exePath, const std::vector<std::wstring>& args) {
    std::wstring line = L"\"" + exePath + L"\"";
    for (const std::wstring& arg : args) {
        line += L" \"";
        std::size_t backslashes = 0;
        for (wchar_t c : arg) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes are special only before a quote: there they are doubled and one more
            // escapes the quote, so a\"b is written a\\\"b. Elsewhere, as in C:\x, they stay
            // single.
            line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            line.push_back(c);
        }
        line.append(backslashes * 2, L'\\');
        line.push_back(L'"');
    }
    return line;
}

}  // namespace app
