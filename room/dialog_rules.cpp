/*
 * Computes values for the room's dialogs from plain arguments, without touching a window. The
 * password checks and the text merge return fresh strings. The volume functions convert between
 * slider positions and percent in whole numbers, and clampAudioLevels edits the Settings it is
 * handed. The panel and font functions keep their results within fixed limits.
 */
#include "room/dialog_rules.h"

#include <algorithm>
#include <cstdint>

#include "core/settings.h"
#include "core/text.h"

namespace app {
namespace {

constexpr int kPercent = 100;

// Line breaks do not count as blank, so a text made of nothing but line breaks survives the trim
// and is kept by mergeSavedTexts.
bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// The text's length in UTF-16 units, also where wchar_t holds whole code
// points.
template <typename Char>
std::size_t utf16Units(const std::basic_string<Char>& text) {
    if constexpr (sizeof(Char) == 2) {
        return text.size();
    } else {
        std::size_t units = 0;
        // Code points above 0xFFFF take a surrogate pair in UTF-16, so three emoji of that range
        // already count as the six units passwordCheckError asks for.
        for (Char c : text) units += static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
        return units;
    }
}

}  // namespace

const OptionBox kOptionBoxes[kOptionBoxCount] = {
    {"CheckBox1", &Settings::rejectPrivate, false},       {"chkNOsndA", &Settings::soundAlerts, true},
    {"CheckBox3", &Settings::noSoundWhileTalking, false}, {"CheckBox4", &Settings::roomNotices, true},
    {"CheckBox5", &Settings::noAdminNotices, false},      {"CheckBox6", &Settings::noAutoPause, false},
};

std::string passwordCheckError(const std::wstring& current, const std::wstring& nameCode,
                               const std::wstring& newPassword, const std::wstring& confirmation) {
    if (current.empty()) return "invalid-current-password";
    if (nameCode.empty()) return "name-code-required";
    if (utf16Units(newPassword) < static_cast<std::size_t>(kMinNewPasswordUnits))
        return "new-password-too-short";
    if (newPassword != confirmation) return "password-confirmation-mismatch";
    return {};
}

std::wstring trimSavedText(const std::wstring& text) {
    std::size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1])) --end;
    std::size_t start = 0;
    while (start < end && isBlank(text[start])) ++start;
    return text.substr(start, end - start);
}

std::vector<std::wstring> mergeSavedTexts(const std::vector<std::wstring>& editTexts,
                                          const std::vector<std::wstring>& old) {
    std::vector<std::wstring> saved;
    for (const std::wstring& text : editTexts) {
        std::wstring trimmed = trimSavedText(text);
        if (!trimmed.empty()) saved.push_back(std::move(trimmed));
    }
    // Old entries are matched to edits by position: with 12 edits and 14 old texts, old[12] and
    // old[13] are carried over untrimmed. With no more old texts than edits the loop does nothing.
    for (std::size_t i = editTexts.size(); i < old.size(); ++i) saved.push_back(old[i]);
    return saved;
}

int inputVolumeFromBar(int position) {
    // The division drops the fraction, so a round trip can lose a step: position 128 gives 12800 /
    // 255 = 50, and volume 50 gives back 12750 / 100 = 127.
    return position * kPercent / kInputBarMax;
}

int outputVolumeFromBar(int position) {
    return position * kPercent / kOutputBarMax;
}

int inputBarFromVolume(int volume) {
    return volume * kInputBarMax / kPercent;
}

int outputBarFromVolume(int volume) {
    return volume * kOutputBarMax / kPercent;
}

void clampAudioLevels(Settings& settings) {
    settings.inputVolume = std::clamp(settings.inputVolume, 0, kPercent);
    settings.outputVolume = std::clamp(settings.outputVolume, 0, kPercent);
    settings.inputBoost = std::clamp(settings.inputBoost, kMinInputBoost, kMaxInputBoost);
}

PanelPlace audioPanelPlace(bool hasStrip, int stripX, int stripY, int width, int height, int clientWidth) {
    constexpr int kGapLeft = 4;
    constexpr int kGapAbove = 2;
    constexpr int kMinTop = 2;
    constexpr int kFallback = 6;
    if (!hasStrip) return {kFallback, kFallback};
    // The outer max wins, so a panel wider than the client area starts at 0 instead of a negative
    // place. With stripX 300, width 200 and client width 400, min(304, 200) puts it at 200.
    const int left = std::max(0, std::min(stripX + kGapLeft, clientWidth - width));
    return {left, std::max(stripY - height - kGapAbove, kMinTop)};
}

int steppedFontSize(int size, int step) {
    if (step == 0) return kDefaultChatFontSize;
    return std::clamp(size + step, kMinChatFontSize, kMaxChatFontSize);
}

}  // namespace app
