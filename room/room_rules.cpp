/*
 * Pure calculations for the room window: each result depends on the arguments and constants alone,
 * and the caller supplies the current tick. The flood functions share one convention, that a
 * deadline of 0 means no pause, and build on the wrap-proof comparison in tickReached. The
 * countdown, caption and layout functions stand alone and clamp their results instead of reporting
 * errors.
 */
#include "room/room_rules.h"

#include <algorithm>
#include <cwchar>

#include "core/text.h"

namespace app {

bool tickReached(std::uint32_t now, std::uint32_t deadline) {
    // The unsigned difference wraps and its sign tells the side: now 5 and deadline 0xFFFFFFFB
    // give 10, reached; swapped they give -10, not reached.
    return static_cast<std::int32_t>(now - deadline) >= 0;
}

std::uint32_t floodDeadline(std::uint32_t now) {
    const std::uint32_t deadline = now + kFloodPauseMs;
    // A pause starting at 0xFFFFEC78 would end at 0, so it ends at 0xFFFFFFFF instead.
    return deadline == 0 ? deadline - 1 : deadline;
}

std::uint32_t floodSecondsLeft(std::uint32_t now, std::uint32_t floodUntil) {
    if (floodUntil == 0 || tickReached(now, floodUntil)) return 0;
    // Adding 999 rounds up: 1 ms left shows 1, and a full 5000 ms shows 5, not 6.
    return (floodUntil - now + 999) / 1000;
}

std::wstring talkTimeText(std::int32_t remainingSeconds, std::uint32_t stateTick, std::uint32_t now) {
    // Elapsed time is rounded down: 90 seconds left at the state and 2500 ms since then give 88,
    // shown as 01:28.
    const std::int64_t elapsed = static_cast<std::uint32_t>(now - stateTick) / 1000;
    const std::int64_t left =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(remainingSeconds) - elapsed);
    wchar_t text[32];
    std::swprintf(text, 32, L"%02lld:%02lld", static_cast<long long>(left / 60),
                  static_cast<long long>(left % 60));
    return text;
}

std::wstring muteRemainingText(std::uint64_t endTick, std::uint64_t now, const std::wstring& daysWord) {
    const std::uint64_t remaining = endTick > now ? endTick - now : 0;
    // 90,061,000 ms become 90,061 s, which split into 1 day and 01:01:01.
    const long long s = static_cast<long long>((remaining + 999) / 1000);
    const long long days = s / 86400;
    const long long hours = (s % 86400) / 3600;
    const long long minutes = (s % 3600) / 60;
    const long long seconds = s % 60;
    wchar_t text[64];
    if (days > 0) {
        std::swprintf(text, 64, L"%lld %ls %02lld:%02lld:%02lld", days, daysWord.c_str(), hours, minutes,
                      seconds);
    } else if (hours > 0) {
        std::swprintf(text, 64, L"%lld:%02lld:%02lld", hours, minutes, seconds);
    } else {
        std::swprintf(text, 64, L"%02lld:%02lld", minutes, seconds);
    }
    return text;
}

std::wstring savedTextCaption(const std::wstring& text) {
    std::wstring caption = text;
    std::replace(caption.begin(), caption.end(), L'\r', L' ');
    std::replace(caption.begin(), caption.end(), L'\n', L' ');
    if (caption.size() <= kSavedTextCaptionChars) return caption;
    std::size_t cut = kSavedTextCaptionChars;
    const wchar_t last = caption[cut - 1];
    // A high surrogate in the last kept place would lose its other half, so it is dropped too.
    if (last >= 0xD800 && last <= 0xDBFF) --cut;
    return caption.substr(0, cut) + L"...";
}

int nextJoinImage(int current) {
    return current == kJoinImageIdle ? kJoinImageLit : kJoinImageIdle;
}

int userListWidth(int paneWidth, int listLeft) {
    return std::max(kMinUserListWidth, paneWidth - listLeft - 2);
}

int fitClientSize(int clientSize, int windowSize, int workAreaSize) {
    if (windowSize <= workAreaSize) return clientSize;
    // A client of 600 in a window of 640 on a work area of 620 shrinks by 20 to 580.
    return std::max(0, clientSize - (windowSize - workAreaSize));
}

std::string chatFileBytes(const std::vector<ChatMsg>& lines) {
    std::string bytes = "\xEF\xBB\xBF";
    std::wstring text;
    for (const ChatMsg& line : lines) text += chatSummaryLine(line) + L"\r\n";
    return bytes + wideToUtf8(text);
}

bool addFavouriteKey(std::vector<std::string>& favourites, const std::string& roomKey) {
    if (std::find(favourites.begin(), favourites.end(), roomKey) != favourites.end()) return false;
    favourites.push_back(roomKey);
    return true;
}

}  // namespace app
