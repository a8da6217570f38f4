// What the room window calls of the room-administration windows.
#pragma once

#include <string>

#include "core/session.h"

namespace app {

class RoomHost;
struct VotePacket;

// Opens the room's manage window from a fresh manage reply, or shows and
// reloads the one already open.
void openRoomManage(RoomHost& host);
// Hides and destroys the room's manage window when there is one; the room
// window calls it as it leaves and as it goes, never from the manage
// window's own handlers.
void closeManageWindow(RoomHost& host);
// The account editor of the dialog automation: with `editFirst` the first
// account that is not protected, else the account shown under that name
// (the user selected in the room's list; a new one for that name when there
// is none).
void reloadManageAccounts(RoomHost& host, bool editFirst, const std::wstring& shownName);
// Empties the room window's vote-window list; each window goes with its
// last holder.
void closeVoteWindows(RoomHost& host);
// The modal ban, mute and broadcast dialogs over the room window.
void showBanUser(RoomHost& host, UserRecord user);
void showMuteUser(RoomHost& host, UserRecord user);
void showBroadcast(RoomHost& host);
// Asks the service about the user and shows the answer in a box.
void requestUserInfo(RoomHost& host, UserRecord user);
// Asks for a warning text and sends it to the user; a sent warning is noted
// in the public chat.
void sendWarning(RoomHost& host, UserRecord user);
// Opens the vote compose window or brings the open one forward; nothing
// below role rank 2 or once the room is closed or its session ended.
void openVoteCompose(RoomHost& host);
// An answer addressed to the own user, counted by the open collectors.
void takeVoteAnswer(RoomHost& host, const UserRecord& sender, const std::wstring& text);
// A question or a result from its asker: the open windows of its kind close
// and a new one shows it.
void showVotePacket(RoomHost& host, const UserRecord& asker, const VotePacket& packet);
// The dialog automation's vote pages: mode "compose" opens the compose
// window (filled in with ZUNA_VOTE_FILL, sent by itself with
// ZUNA_VOTE_AUTOSEND against a local test server), "got" the sample question
// and "result" the sample result; any other mode nothing.
void runVoteSelfTest(RoomHost& host, const std::string& mode);

}  // namespace app
