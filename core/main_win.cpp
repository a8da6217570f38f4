// The program entry: brings the process up in a fixed order, runs the mode the
// command line asks for and returns its exit code.

#include <windows.h>

#include <commctrl.h>

#include "core/automation.h"
#include "core/avatar_lists.h"
#include "core/cmdline.h"
#include "core/contact_sheet.h"
#include "core/direct_entry.h"
#include "core/net.h"
#include "core/program_win.h"
#include "core/selftests.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/base/form.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "forms/pack/pack.h"
#include "lobby/lobby_window.h"
#include "lobby/login.h"
#include "media/media_services.h"

namespace {

// Exit codes that wWinMain itself returns; the other modes supply their own.
constexpr int kExitPackMissing = 1;
constexpr int kExitFormNotBuilt = 2;
constexpr int kExitPictureNotSaved = 3;
// Bounds the login case file to 1 MiB (1,048,576 bytes) when it is read into memory.
constexpr std::size_t kMaxLoginCaseBytes = 1 << 20;

// Takes down what start-up brought up, in order: the toast, the REST client,
// the graphics layer.
void shutDown() {
    app::closeToast();
    app::shutdownMedia();
    net::shutdown();
    vcl::shutdownGraphics();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    app::setProgramInstance(instance);
    app::setLoginDialog(app::runLoginDialog);

    INITCOMMONCONTROLSEX controls = {sizeof controls, 0x4FF};
    InitCommonControlsEx(&controls);

    // Runs before graphics and network start, so a missing pack can return at once with nothing
    // for shutDown to take down.
    if (!app::openPack()) {
        MessageBoxW(nullptr, L"Resources missing.", L"Zuna", MB_OK | MB_ICONERROR);
        return kExitPackMissing;
    }
    vcl::initGraphics();
    app::buildAvatarImageLists();

    const std::vector<std::wstring> args = app::commandLineArgs();
    const app::StartOptions options = app::readValueSwitches(args);
    app::Automation::lobbySnapPath = options.lobbySnapPath;
    app::installDialogAutomation(options);
    const app::SelfTestChoice test = app::findSelfTest(args);
    // Self-tests branch off here, before the settings are loaded and the REST client is started.
    if (test.test != app::SelfTest::None) return app::runSelfTest(test, args);

    app::loadSettings();
    // A negative value means no language was given. The override follows loadSettings so that the
    // command line wins over the stored choice, and precedes setLanguage so that it takes effect
    // in this run.
    if (options.language >= 0) {
        app::g_settings.language = options.language;
        app::g_settings.languageChosen = true;
    }
    app::setLanguage(app::g_settings.language);
    if (!options.server.empty()) app::g_settings.server = app::wideToUtf8(options.server);
    net::init();
    // Must follow the server override above. A URL that cannot be split leaves the previous server
    // in place.
    net::setServer(app::g_settings.server);

    app::g_loginOptions.snapPath = options.loginSnapPath;
    app::g_loginOptions.mode = options.loginMode;
    app::g_loginOptions.picker = options.loginPicker;
    // A copy, because readLoginCase may replace the key before the run mode is chosen from it.
    std::wstring loginRoomKey = options.loginRoomKey;
    if (!options.loginCasePath.empty()) {
        std::string bytes;
        const bool readable =
            app::readFileLimited(options.loginCasePath, kMaxLoginCaseBytes, bytes) == app::FileRead::Ok;
        // An unreadable or oversized file is not handled here: `readable` is passed on as false
        // and readLoginCase picks the exit code. Any non-zero code ends the run after an orderly
        // shutdown.
        const int code =
            app::readLoginCase(readable, bytes, app::g_settings.server, app::g_loginOptions, loginRoomKey);
        if (code != 0) {
            shutDown();
            return code;
        }
    }

    const app::RunMode mode = app::chooseRunMode(args, options, loginRoomKey);
    if (mode == app::RunMode::Sheet) return app::runContactSheet(args);
    if (mode == app::RunMode::Snapshot) {
        // Assumes the form cannot be built; only a successful load changes the code, to 0 or to
        // kExitPictureNotSaved.
        int code = kExitFormNotBuilt;
        {
            // The inner block destroys the form before shutDown closes the graphics layer it was
            // drawn with.
            vcl::Form form;
            if (form.load(app::wideToUtf8(options.snapshotForm), nullptr)) {
                form.centerOver(nullptr);
                code = form.saveSnapshot(options.snapshotPath) ? 0 : kExitPictureNotSaved;
            }
        }
        shutDown();
        return code;
    }

    if (mode == app::RunMode::LoginDialog) {
        const int code = app::runLoginMode(loginRoomKey);
        shutDown();
        return code;
    }

    if (mode == app::RunMode::Normal) {
        // Returns only when the lobby is finished, so shutDown does not run underneath it.
        app::runLobby(app::runLoginDialog);
        shutDown();
        return 0;
    }

    // Direct entry leaves the graphics layer up.
    const int code = app::runDirectEntry(options);
    // The same order as shutDown without its last step.
    app::closeToast();
    app::shutdownMedia();
    net::shutdown();
    return code;
}
