// The room window's arithmetic and texts that need no window: tick deadlines
// that survive the 32-bit tick wrap, the flood and talk countdowns, the mute
// countdown, saved-text captions and the sizes the layout derives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "room/chat_msg.h"

namespace app {

constexpr std::uint32_t kFloodPauseMs = 5000;
constexpr int kJoinImageIdle = 17;
constexpr int kJoinImageLit = 27;
constexpr int kMinUserListWidth = 80;
constexpr std::size_t kSavedTextCaptionChars = 40;

// True once the 32-bit tick `now` has reached `deadline`, also across the
// wrap of GetTickCount (deadlines lie less than 2^31 ms ahead).
bool tickReached(std::uint32_t now, std::uint32_t deadline);

// The end of a flood pause that starts at `now`; never 0, which means that
// no pause runs (a pause that would end at 0 ends 1 ms earlier).
std::uint32_t floodDeadline(std::uint32_t now);

// Whole seconds left of a running flood pause, rounded up; 0 once it is over.
std::uint32_t floodSecondsLeft(std::uint32_t now, std::uint32_t floodUntil);

// "%02d:%02d" (minutes, seconds) of the floor time left: `remainingSeconds`
// minus the whole seconds between `stateTick` and `now` (32-bit ticks), never
// below 00:00.
std::wstring talkTimeText(std::int32_t remainingSeconds, std::uint32_t stateTick, std::uint32_t now);

// The remaining time of a timed mute ending at `endTick` (64-bit ticks),
// rounded up to seconds: "D <daysWord> hh:mm:ss", "h:mm:ss" or "mm:ss".
std::wstring muteRemainingText(std::uint64_t endTick, std::uint64_t now, const std::wstring& daysWord);

// A saved text as a menu caption: CR and LF become spaces; a text of more
// than 40 UTF-16 units is cut to 40 (39 when the 40th would split a
// surrogate pair) and followed by "...".
std::wstring savedTextCaption(const std::wstring& text);

// The image index of the join-request button at the next blink step.
int nextJoinImage(int current);

// The user list's width in its pane: the pane's width minus the list's left
// edge minus 2, at least 80.
int userListWidth(int paneWidth, int listLeft);

// The client size along one axis after fitting the window into the work
// area: cut by the window's overflow, unchanged when it fits.
int fitClientSize(int clientSize, int windowSize, int workAreaSize);

// A saved chat: the UTF-8 byte order mark, then each line's summary
// (chatSummaryLine) followed by CR LF, in UTF-8.
std::string chatFileBytes(const std::vector<ChatMsg>& lines);

// Appends the room key to the favourite rooms unless it is there; true when
// it was appended.
bool addFavouriteKey(std::vector<std::string>& favourites, const std::string& roomKey);

}  // namespace app
