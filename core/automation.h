// Process-wide automation state that the command line sets at start-up and
// the windows read: the pictures to take and the automated dialog page.
#pragma once

#include <string>

#include "core/net.h"

namespace app {

class RoomWindow;

// The placeholder session id of the users that the dialog automation's
// pages show.
constexpr char kAutomationFixtureId[] = "3f9a1c07b62e84d5c0e7a19b3d52f840";

struct Automation {
    static std::wstring roomSnapshotPath;  // --room-snapshot
    static std::wstring camSnapPrefix;     // --cam-snap
    static std::wstring autoViewUser;
    static std::string autoDlgPage;  // UTF-8
    // --lobby-snap; taken by the lobby, which makes an empty PATH.ready once
    // it is painted after the first room-list reply, then saves the picture.
    static std::wstring lobbySnapPath;
    static std::wstring dialogSnapPath;  // taken by the dialog automation
    static Task doneAction;              // empty unless --auto-dlg was given
    static RoomWindow* roomWindow;       // not owned; the room window of direct entry
};

}  // namespace app
