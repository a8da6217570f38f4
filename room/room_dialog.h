// Room dialogs. A dialog of the room window is a class of its own in its own
// file pair, named after it (SettingsDialog in room/settings_dialog.h and
// room/settings_dialog_win.cpp), derived from RoomDialog. It borrows the room
// window through RoomHost (room/room_host.h) and its session, loads its form
// in run(), runs it modally through RoomHost::runModalDialog and then acts on
// the room; run() does nothing once the room is closed. A dialog that needs
// more of the window takes the RoomWindow itself beside. The window adds
// nothing for a dialog but, where the dialog has a named opener, a member
// whose body only runs it:
//
//     void RoomWindow::openSettingsDialog() { SettingsDialog(*this).run(); }
//
// State the dialog's handlers share is the dialog's own; a reply that may
// arrive after run() returned is dropped by an alive token that run() sets
// false. UI thread only.
#pragma once

#include "room/room_host.h"

namespace app {

class RoomDialog {
public:
    explicit RoomDialog(RoomHost& host) : host_(host), room_(host.roomSession()) {}
    virtual ~RoomDialog() = default;
    RoomDialog(const RoomDialog&) = delete;
    RoomDialog& operator=(const RoomDialog&) = delete;

    // Loads the form, runs it modally over the room window and applies what
    // it returned.
    virtual void run() = 0;

protected:
    RoomHost& host_;     // not owned
    RoomSession& room_;  // not owned: the host's session
};

}  // namespace app
