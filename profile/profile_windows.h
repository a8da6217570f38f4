// What the room window calls of the profile windows, and the composer's font
// from the user's message-format settings.
#pragma once

#include "core/session.h"

namespace app {

struct RoomWindow;

// Page 0 opens the "Me" dialog, any other page the own-profile editor;
// nothing when the room window is closed.
void openProfileEditor(RoomWindow& room, int page);
// The profile window of that user on that page (`flags` is 0 for every
// caller).
void openUserProfile(RoomWindow& room, UserRecord user, int page, int flags);
// Closes the "Me" dialog when it is open.
void closeGeneralProfile(RoomWindow& room);
// Gives the composer the font of the settings (size, colour or the
// composer's first colour, bold, italic, underline); nothing without it.
void applyChatFont(RoomWindow& room);

}  // namespace app
