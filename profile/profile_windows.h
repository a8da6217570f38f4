// What the room window calls of the profile windows, and the composer's font
// from the user's message-format settings.
#pragma once

#include <windows.h>

#include "core/session.h"

namespace vcl {
struct Edit;
}

namespace app {

class RoomHost;

// Page 0 opens the "Me" dialog, any other page the own-profile editor;
// nothing when the room window is closed.
void openProfileEditor(RoomHost& host, int page);
// The profile window of that user over the owner (null: the room window);
// any non-zero openPhotos opens the Photos tab. Nothing when the room window
// is closing or the user has no id.
void openUserProfile(RoomHost& host, UserRecord user, int openPhotos, HWND owner);
// The own-album upload window over owner (the room window when null); true
// when a photo was uploaded.
bool openMyAlbum(RoomHost& host, HWND owner = nullptr);
// The name-style picker over owner (the room window when null), starting at
// `style`; afterwards `style` holds the choice (0..100). True when it differs
// from the start clamped to 0..100; false, with `style` unchanged, when the
// picker could not open.
bool showNameStylePicker(RoomHost& host, HWND owner, int& style);
// The "Me" dialog of the room, opened or shown again with its drafts.
void openGeneralProfile(RoomHost& host);
// Closes the "Me" dialog when it is open.
void closeGeneralProfile(RoomHost& host);
// Gives the composer the font of the settings (size, colour or the
// composer's first colour, bold, italic, underline).
void setComposerFont(vcl::Edit& composer);

}  // namespace app
