/*
 * Works out the picker's decisions from plain values and keeps no state of its own.
 * pickedEmoticonId turns a clicked tag into an id, which recordEmoticonPick counts and
 * emoticonCode turns into text. The settings and the text that are changed belong to the caller.
 */
#include "room/picker_rules.h"

#include <algorithm>
#include <vector>

#include "core/settings.h"

namespace app {
namespace {

constexpr wchar_t kEnter = 13;
constexpr wchar_t kBackspace = 8;
constexpr wchar_t kFirstPrintable = 32;
constexpr wchar_t kTatweel = 0x0640;
constexpr wchar_t kHighSurrogateFirst = 0xD800;
constexpr wchar_t kHighSurrogateLast = 0xDBFF;
constexpr std::size_t kMaxComposerUnits = 300;

}  // namespace

PickerKey pickerKeyAction(wchar_t c, std::size_t composerUnits) {
    if (c == kEnter) return PickerKey::Submit;
    if (c == kBackspace) return PickerKey::Backspace;
    if (c < kFirstPrintable || c == kTatweel) return PickerKey::Ignore;
    // Enter and Backspace are decided above, so they still work in a full composer; at 299 units a
    // character is appended, at 300 it is dropped.
    return composerUnits < kMaxComposerUnits ? PickerKey::Append : PickerKey::Ignore;
}

void removeLastCharacter(std::wstring& text) {
    if (text.empty()) return;
    text.pop_back();
    // U+1F600 is stored as D83D DE00: once DE00 is gone, the D83D left behind is half a character
    // and goes too.
    if (!text.empty() && text.back() >= kHighSurrogateFirst && text.back() <= kHighSurrogateLast)
        text.pop_back();
}

ScreenPoint pickerPosition(const ScreenRect& room, int usersWidth, int width, int height,
                           const ScreenRect& workArea) {
    ScreenPoint at{room.left + kPickerLeftGap + usersWidth, room.bottom - height - kPickerBottomGap};
    if (at.x + width > workArea.right) at.x = workArea.right - width;
    // Tested after the right edge, so a popup wider than the work area starts at its left edge.
    if (at.x < workArea.left) at.x = workArea.left;
    if (at.y < workArea.top) at.y = workArea.top;
    if (at.y + height > workArea.bottom) at.y = workArea.bottom - height;
    return at;
}

int pickedEmoticonId(const Settings& settings, int tag, bool fromMostUsed) {
    if (!fromMostUsed) return tag;
    const std::vector<int> frequent = settings.frequentEmoticons();
    // Tag 301 is the first entry and 303 the third.
    const int slot = tag - kPickerFirstSlotTag;
    if (slot < 0 || static_cast<std::size_t>(slot) >= frequent.size()) return 0;
    return frequent[static_cast<std::size_t>(slot)];
}

void recordEmoticonPick(Settings& settings, int id, bool fromMostUsed) {
    std::vector<int>& recent = settings.emo;
    // Removing the id first keeps it in the list once: picking 1 turns {5, 1, 120} into {1, 5,
    // 120}.
    recent.erase(std::remove(recent.begin(), recent.end(), id), recent.end());
    recent.insert(recent.begin(), id);
    if (recent.size() > kMaxEmoticons) recent.resize(kMaxEmoticons);
    if (fromMostUsed) return;
    // An id without a count starts from zero, so its first pick gives 1.
    int& count = settings.emoUse[id];
    count = std::min(count + 1, kMaxEmoticonUse);
}

std::wstring emoticonCode(int id) {
    return L":" + std::to_wstring(id) + L".";
}

}  // namespace app
