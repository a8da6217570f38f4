// Paints the room window and its dialogs in the room's palette
// (admin/room_theme.h). UI thread only.
#pragma once

#include <windows.h>

#include <string>

namespace vcl {
struct Ctl;
struct Form;
}  // namespace vcl

namespace app {

class RoomWindow;
struct JsonValue;
struct RoomPalette;

// A state's "room" object applied to the room window: on first use the
// designed colours become the palette; the chat text style follows at every
// call; a new look repaints the room form and every open window it owns.
void applyRoomTheme(RoomWindow& room, const JsonValue& roomObject);
// The form's rows of the dialog palette in the room's colours; nothing
// before the room's first look was applied (the palette is not captured).
void applyManageTheme(const RoomPalette& palette, vcl::Form& form);
// EnumThreadWindows callback (lParam: the RoomWindow*): a top-level window
// owned, within 16 steps, by the room window takes the room's palette.
// Always continues.
BOOL CALLBACK applyThemeToOwnedWindow(HWND window, LPARAM roomWindow);
// The named control of the room form gets the colour and is repainted;
// nothing when the form lacks it.
void setNamedControlColor(RoomWindow& room, const std::string& name, COLORREF colour);

// What the theme left on a form, for its checks: the named control's colour
// (CLR_INVALID without the control), and whether the named gradient panel
// runs from `start` to `stop`.
COLORREF namedControlColor(vcl::Ctl& form, const char* name);
bool gradientRuns(vcl::Ctl& form, const char* name, COLORREF start, COLORREF stop);

}  // namespace app
