// The rules of the room's dialogs that need no window: the password change's
// checks, the saved texts' trim and merge, the audio panel's levels and
// place, and the message font's size steps.
#pragma once

#include <string>
#include <vector>

namespace app {

struct Settings;

// Password change
constexpr int kMinNewPasswordUnits = 6;
constexpr int kMaxPasswordChars = 64;

// The first local check that fails, as the service's error code ("" when all
// pass): the current password, the account code, the new password's length
// in UTF-16 units, then the confirmation.
std::string passwordCheckError(const std::wstring& current, const std::wstring& nameCode,
                               const std::wstring& newPassword, const std::wstring& confirmation);

// The six option boxes of the settings dialog and the general page: the
// box's name, its setting, and whether a checked box means the setting is off.
struct OptionBox {
    const char* name;
    bool Settings::*setting;
    bool inverted;
};
constexpr int kOptionBoxCount = 6;
extern const OptionBox kOptionBoxes[kOptionBoxCount];

// Saved texts
constexpr int kSavedTextEdits = 12;
constexpr int kMaxSavedTextChars = 300;

// The text without the spaces and tabs at its end and start; inner line
// breaks stay.
std::wstring trimSavedText(const std::wstring& text);

// The saved texts after the dialog: the trimmed, non-empty texts of the
// edits in order, then the old entries that had no edit to show them.
std::vector<std::wstring> mergeSavedTexts(const std::vector<std::wstring>& editTexts,
                                          const std::vector<std::wstring>& old);

// Audio panel
constexpr int kInputBarMax = 255;
constexpr int kOutputBarMax = 65535;
constexpr int kMinInputBoost = 100;
constexpr int kMaxInputBoost = 8000;

int inputVolumeFromBar(int position);
int outputVolumeFromBar(int position);
int inputBarFromVolume(int volume);
int outputBarFromVolume(int volume);
// Keeps the levels in range: the volumes 0..100, the boost 100..8000.
void clampAudioLevels(Settings& settings);

struct PanelPlace {
    int left = 0;
    int top = 0;
};

// Where the audio panel opens: 4 right of the talk strip's corner and 2 above
// it (at least 2 from the top), kept inside the form's client width; 6, 6
// without the strip.
PanelPlace audioPanelPlace(bool hasStrip, int stripX, int stripY, int width, int height, int clientWidth);

// Message font
constexpr int kDefaultChatFontSize = 10;
constexpr int kFontSizeStep = 2;

// The size after a size button: step 0 resets to 10, others add and clamp
// to 8..30.
int steppedFontSize(int size, int step);

}  // namespace app
