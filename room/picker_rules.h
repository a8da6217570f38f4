// The emoticon picker's rules that need no window: what a typed key does to
// the composer, where the popup goes, and how a pick is counted.
#pragma once

#include <string>

namespace app {

struct Settings;

constexpr int kPickerFirstSlotTag = 301;
constexpr int kPickerSlots = 48;
constexpr int kPickerGroups = 6;
constexpr int kPickerBottomGap = 71;
constexpr int kPickerLeftGap = 26;

enum class PickerKey { Submit, Backspace, Ignore, Append };

// What a character typed into the picker does, given the composer's length
// in UTF-16 units: Enter submits, Backspace removes, control characters and
// the tatweel are ignored, others are appended below 300 units.
PickerKey pickerKeyAction(wchar_t c, std::size_t composerUnits);

// Removes the text's last character: one unit, or both units of a
// surrogate pair.
void removeLastCharacter(std::wstring& text);

struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// The popup's top-left corner: beside the user pane above the room window's
// bottom, then kept inside the work area (the left and top edges win).
ScreenPoint pickerPosition(const ScreenRect& room, int usersWidth, int width, int height,
                           const ScreenRect& workArea);

// The emoticon id of a left click: the tag, or for a most-used slot the
// entry of the frequent list; 0 when that slot has no entry.
int pickedEmoticonId(const Settings& settings, int tag, bool fromMostUsed);

// Counts a pick: the id moves to the front of the recent list (at most 48),
// and unless picked from the most used its use count grows (capped).
void recordEmoticonPick(Settings& settings, int id, bool fromMostUsed);

// The composer code of an emoticon: ":" id ".".
std::wstring emoticonCode(int id);

}  // namespace app
