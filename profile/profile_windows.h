// What the room window calls of the profile windows, and the composer's font
// from the user's message-format settings.
#pragma once

#include <windows.h>

#include "core/session.h"

namespace app {

class RoomSession;
class RoomWindow;

// Page 0 opens the "Me" dialog, any other page the own-profile editor;
// nothing when the room window is closed.
void openProfileEditor(RoomWindow& room, int page);
// The profile window of that user on that page (`flags` is 0 for every
// caller).
void openUserProfile(RoomSession& room, UserRecord user, int page, int flags);
// The own album over the owner (the room window when null); true when a
// photo was uploaded.
bool openMyAlbum(RoomWindow& room, HWND owner);
// The name-style picker over the owner (the room window when null), starting
// at `style`; true when the chosen style differs, which is then in `style`.
bool showNameStylePicker(RoomWindow& room, HWND owner, int& style);
// The "Me" dialog of the room, opened or shown again with its drafts.
void openGeneralProfile(RoomWindow& room);
// Closes the "Me" dialog when it is open.
void closeGeneralProfile(RoomWindow& room);
// Gives the composer the font of the settings (size, colour or the
// composer's first colour, bold, italic, underline); nothing without it.
void applyChatFont(RoomWindow& room);

}  // namespace app
