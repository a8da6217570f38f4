/*
 * Takes the program from a room login straight to an open room window and on to an exit code.
 * runDirectEntry stores the automation settings in the Automation statics, posts the login and
 * enters the message loop; the reply handler opens the room and arms the timers. The timer
 * callbacks get no context of their own, so they find the room through Automation::roomWindow.
 * endDirectEntry records the exit code and stops the loop.
 */
#include "core/direct_entry.h"

#include <windows.h>

#include <algorithm>

#include "core/automation.h"
#include "core/endpoints.h"
#include "core/errors.h"
#include "core/login_body.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/base/form.h"
#include "lobby/login_logic.h"
#include "room/camera_windows.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr wchar_t kProgramCaption[] = L"Zuna";
constexpr wchar_t kMyCamSuffix[] = L".my.png";
constexpr wchar_t kViewSuffix[] = L".view.png";

// The exit code of the direct entry, set with the end of its message loop.
int g_directExitCode = 0;

// PostQuitMessage reaches the message queue of the calling thread, so the call has to come from
// the thread that runs the loop. The stored code is what runDirectEntry returns.
void endDirectEntry(int code) {
    g_directExitCode = code;
    PostQuitMessage(code);
}

// The automation of the room window: each timer kills itself first and does
// nothing without a room window (the snapshot timer then ends the loop).
void CALLBACK onAutoCamTimer(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer set by SetTimer repeats until it is killed; without this line the webcam window
    // would be opened again at each interval.
    KillTimer(nullptr, id);
    if (RoomWindow* room = Automation::roomWindow) openMyCamWindow(*room);
}

void CALLBACK onAutoViewTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    RoomWindow* room = Automation::roomWindow;
    if (!room) return;
    const std::wstring wanted = toLowerWide(Automation::autoViewUser);
    for (const UserRecord& user : room->users()) {
        // Case is ignored on both sides; the first user whose display name matches is viewed, and
        // with no match nothing opens.
        if (toLowerWide(user.displayName) != wanted) continue;
        openCamViewer(*room, user);
        return;
    }
}

void CALLBACK onAutoAudioTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (RoomWindow* room = Automation::roomWindow) room->showAudioPanel(true);
}

void CALLBACK onAutoDlgTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (RoomWindow* room = Automation::roomWindow) room->openDialogPage(Automation::autoDlgPage);
}

void CALLBACK onSnapshotTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    RoomWindow* room = Automation::roomWindow;
    if (!room) {
        // There is no room to close, so the loop has to be ended here or the run would go on
        // waiting.
        endDirectEntry(0);
        return;
    }
    room->saveSnapshot(Automation::roomSnapshotPath);
    if (!Automation::camSnapPrefix.empty()) {
        if (room->cameras().myCamWindow)
            room->cameras().myCamWindow->form().saveSnapshot(Automation::camSnapPrefix + kMyCamSuffix);
        // One file name serves the viewers, so the first one still open is saved and the loop
        // stops.
        for (const std::unique_ptr<ViewCamWindow>& viewer : room->cameras().camViewers) {
            if (viewer->closed()) continue;
            viewer->form().saveSnapshot(Automation::camSnapPrefix + kViewSuffix);
            break;
        }
    }
    room->close();
}

void armTimer(int delayMs, TIMERPROC procedure) {
    // A negative delay means that the timer is off, while 0 still arms it. Without a window
    // SetTimer picks the id itself, which the callback receives and uses to kill the timer.
    if (delayMs >= 0) SetTimer(nullptr, 0, static_cast<UINT>(delayMs), procedure);
}

}  // namespace

void installDialogAutomation(const StartOptions& options) {
    if (options.autoDlgMs < 0 && options.autoDlgShot.empty()) return;
    Automation::dialogSnapPath = options.autoDlgShot;
    // The pointer is read when the action runs, so a room left in the meantime is not touched.
    Automation::doneAction = [] {
        if (RoomWindow* room = Automation::roomWindow) room->close();
    };
}

int directEntryExitCode() {
    return g_directExitCode;
}

void onDirectLoginReply(const DirectLoginCapture& capture, const net::Reply& reply) {
    if (!reply.ok() || !reply.parsed) {
        MessageBoxW(nullptr, errorText(reply.errorCode()).c_str(), kProgramCaption, MB_OK | MB_ICONERROR);
        endDirectEntry(kExitDirectLoginFailed);
        return;
    }
    Session session;
    fillSessionFromLogin(reply.json, session);
    session.roomSecret = capture.roomPassword;
    session.nameSecret = capture.namePassword;
    session.clientId = g_settings.clientId;
    session.roomDisplayName = utf8ToWide(capture.roomKey);
    RoomWindow* room = openRoom(session, [] {
        // Cleared before the loop is ended, so a timer that still fires finds no room instead of a
        // window that was left.
        Automation::roomWindow = nullptr;
        endDirectEntry(0);
    });
    Automation::roomWindow = room;
    if (!room) {
        endDirectEntry(kExitNoRoomWindow);
        return;
    }
    armTimer(capture.autoCamMs, onAutoCamTimer);
    armTimer(capture.autoViewMs, onAutoViewTimer);
    armTimer(capture.autoAudioMs, onAutoAudioTimer);
    armTimer(capture.autoDlgMs, onAutoDlgTimer);
    // armTimer takes a negative delay as off, so -5 is raised to 0 here and the picture is still
    // taken.
    if (!Automation::roomSnapshotPath.empty()) armTimer(std::max(capture.snapDelayMs, 0), onSnapshotTimer);
}

int runDirectEntry(const StartOptions& options) {
    Automation::roomSnapshotPath = options.roomSnapshotPath;
    Automation::camSnapPrefix = options.camSnapPrefix;
    Automation::autoViewUser = options.autoViewUser;
    Automation::autoDlgPage = options.autoDlgPage;
    DirectLoginCapture capture;
    capture.roomKey = wideToUtf8(options.roomKey);
    capture.snapDelayMs = options.snapDelayMs;
    capture.autoCamMs = options.autoCamMs;
    capture.autoViewMs = options.autoViewMs;
    capture.autoAudioMs = options.autoAudioMs;
    capture.autoDlgMs = options.autoDlgMs;
    capture.roomPassword = wideToUtf8(options.roomPassword);
    capture.namePassword = wideToUtf8(options.namePassword);
    const std::string body =
        buildLoginBody(capture.roomKey, wideToUtf8(options.userName), options.directMode, g_settings.avatar,
                       g_settings, capture.roomPassword, capture.namePassword);
    net::post(kRoomLoginPath, body,
              [capture](const net::Reply& reply) { onDirectLoginReply(capture, reply); });
    g_directExitCode = 0;
    vcl::runMessageLoop();
    return g_directExitCode;
}

}  // namespace app
