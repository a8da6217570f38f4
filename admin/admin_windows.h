// What the room window calls of the room-administration windows and of the
// mute and join-request indicators they drive.
#pragma once

#include "core/session.h"

namespace app {

class RoomSession;
class RoomWindow;

// Builds the room-manage window from the service's reply.
void openRoomManage(RoomSession& room);
// Hides and closes the room-manage window when it is open.
void closeManageWindow(RoomSession& room);
// Closes every vote window of the room.
void closeVoteWindows(RoomSession& room);
// The modal ban, mute and broadcast dialogs over the room window.
void showBanUser(RoomWindow& room, UserRecord user);
void showMuteUser(RoomWindow& room, UserRecord user);
void showBroadcast(RoomWindow& room);
// Asks the service about the user and shows the answer in a box.
void requestUserInfo(RoomWindow& room, UserRecord user);
// Asks for a warning text and sends it to the user; a sent warning is noted
// in the public chat.
void sendWarning(RoomWindow& room, UserRecord user);
// Opens the vote compose window or brings the open one forward.
void openVoteCompose(RoomSession& room);

// Enables btnQ6 for a master or root of a gated room and makes it blink with
// timer 7104 while join requests wait and their window is not open; nothing
// without the button.
void updateJoinRequestButtons(RoomWindow& room);
// Shows the own mute's remaining time ("Forever" for a permanent one) in
// lblMuteTF while the rights strip is shown and the mute is set.
void formatRemaining(RoomWindow& room);

}  // namespace app
