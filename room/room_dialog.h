// Room dialogs. A dialog of the room window is a class of its own in its own
// file pair, named after it (SettingsDialog in room/settings_dialog.h and
// room/settings_dialog_win.cpp), derived from RoomDialog. It borrows the room
// window, loads its form in run(), runs it modally through
// RoomWindow::runModalDialog and then acts on the room; run() does nothing
// once the window is closed. The window adds nothing for a dialog but, where
// the dialog has a named opener, a member whose body only runs it:
//
//     void RoomWindow::openSettingsDialog() { SettingsDialog(*this).run(); }
//
// State the dialog's handlers share is the dialog's own; a reply that may
// arrive after run() returned is dropped by an alive token that run() sets
// false. UI thread only.
#pragma once

namespace app {

class RoomWindow;

class RoomDialog {
public:
    explicit RoomDialog(RoomWindow& room) : room_(room) {}
    virtual ~RoomDialog() = default;
    RoomDialog(const RoomDialog&) = delete;
    RoomDialog& operator=(const RoomDialog&) = delete;

    // Loads the form, runs it modally over the room window and applies what
    // it returned.
    virtual void run() = 0;

protected:
    RoomWindow& room_;  // not owned
};

}  // namespace app
