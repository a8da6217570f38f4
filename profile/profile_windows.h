// What the room window calls of the profile windows, and the composer's font
// from the user's message-format settings.
#pragma once

#include "core/session.h"

struct HWND__;

namespace app {

class RoomSession;
class RoomWindow;

// Page 0 opens the "Me" dialog, any other page the own-profile editor;
// nothing when the room window is closed.
void openProfileEditor(RoomSession& room, int page);
// The profile window of that user over the owner (null: the room window);
// any non-zero openPhotos opens the Photos tab. Nothing when the room window
// is closing or the user has no id.
void openUserProfile(RoomWindow& room, UserRecord user, int openPhotos, HWND__* owner);
// The own album's upload window over the owner (null: the room window); true
// when a photo was uploaded.
bool openMyAlbum(RoomWindow& room, HWND__* owner);
// Closes the "Me" dialog when it is open.
void closeGeneralProfile(RoomSession& room);
// Gives the composer the font of the settings (size, colour or the
// composer's first colour, bold, italic, underline); nothing without it.
void applyChatFont(RoomWindow& room);

}  // namespace app
