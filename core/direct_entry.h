// Direct room entry (--room and --user): a login without the lobby, the room
// window, the automation timers and the room picture of --room-snapshot.
#pragma once

#include <string>

#include "core/cmdline.h"
#include "core/net.h"

namespace app {

// Exit codes of direct entry besides 0.
constexpr int kExitDirectLoginFailed = 4;
constexpr int kExitNoRoomWindow = 5;

// What the direct-entry login carries to its reply handler.
struct DirectLoginCapture {
    std::string roomKey;  // UTF-8
    int snapDelayMs = 0;
    int autoCamMs = -1;
    int autoViewMs = -1;
    int autoAudioMs = -1;
    int autoDlgMs = -1;
    std::string roomPassword;  // UTF-8
    std::string namePassword;  // UTF-8
};

// The login reply: a failure is shown in a box and ends the message loop
// with 4; a room window that does not open ends it with 5; otherwise the
// window's leave ends it with 0 and the automation timers are armed.
void onDirectLoginReply(const DirectLoginCapture& capture, const net::Reply& reply);

// With --auto-dlg: the pending dialog picture and the done action that closes
// the room window of direct entry; nothing without the switch.
void installDialogAutomation(const StartOptions& options);

// The code with which the reply handler or the room's leave ended the loop.
int directEntryExitCode();

// Logs in, runs the message loop and returns its quit code (0, 4 or 5).
int runDirectEntry(const StartOptions& options);

}  // namespace app
