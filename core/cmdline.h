// Command line of the program: the value switches of the first pass, the
// one-shot test switches of the second pass and the choice of run mode.
// Portable: arguments are UTF-16 code units in std::wstring on every platform.
#pragma once

#include <string>
#include <vector>

namespace app {

// What the first pass gathers; lives only during start-up.
struct StartOptions {
    std::wstring snapshotForm;
    std::wstring snapshotPath;
    int language = -1;  // -1 not given, 1 "ar", 0 any other value
    std::wstring server;
    std::wstring loginRoomKey;
    std::wstring loginSnapPath;
    int loginMode = -1;
    bool loginPicker = false;
    std::wstring roomKey;
    std::wstring userName;
    std::wstring roomPassword;
    std::wstring namePassword;
    std::wstring loginCasePath;
    int directMode = 0;
    std::wstring roomSnapshotPath;
    int snapDelayMs = 1500;
    int autoCamMs = -1;
    int autoAudioMs = -1;
    int autoViewMs = -1;
    std::wstring autoViewUser;
    int autoDlgMs = -1;
    std::string autoDlgPage;  // UTF-8
    std::wstring autoDlgShot;
    std::wstring camSnapPrefix;
    std::wstring lobbySnapPath;
};

// Reads a number the way switches take it: an optional sign, then decimal
// digits; no digits gives 0. Values beyond the int range are clamped.
int parseSwitchNumber(const std::wstring& text);

// First pass over argv (position 0 is the program path).
StartOptions readValueSwitches(const std::vector<std::wstring>& args);

// The one-shot test switches, in the order in which each argument is tested.
enum class SelfTest {
    None,
    Protocol,
    Design,
    LobbyLogin,
    ManageDesign,
    FontTools,
    RoomPresentation,
    RoomReconnect,
    Html,
    ProfilePage,
    PhotoPage,
    ChatPage,
    AndroidProfile,
    GeneralProfile,
    AndroidRowDecoration,
    PickerFlow,
    LoginFlow,
    VidSelfTest,
    MenuSelfTest,
    CaBundle,
    CameraProbe,
};

struct SelfTestChoice {
    SelfTest test = SelfTest::None;
    std::wstring outPath;
};

// Second pass: the first position (1 .. last but one) holding a test switch
// decides; None when no position does.
SelfTestChoice findSelfTest(const std::vector<std::wstring>& args);

// The switch text of a test ("--menu-selftest"); empty for None.
const wchar_t* selfTestSwitch(SelfTest test);

// True when any argument from position 1 on is exactly "--grab".
bool hasGrabFlag(const std::vector<std::wstring>& args);

// The command line of a new instance of the program: the path between double
// quotes, then each argument quoted so that CommandLineToArgvW gives it back.
std::wstring restartCommandLine(const std::wstring& exePath, const std::vector<std::wstring>& args);

enum class RunMode { Sheet, Snapshot, DirectEntry, LoginDialog, Normal };

// The run mode, first match wins. `loginRoomKey` is the key from --login or a
// login case.
RunMode chooseRunMode(const std::vector<std::wstring>& args, const StartOptions& options,
                      const std::wstring& loginRoomKey);

}  // namespace app
