/*
 * Pure functions for the composer's text, its typing signal and the height of its bar; they keep
 * no state, so whether typing was already signalled comes in as an argument.
 */
#include "room/composer_rules.h"

#include <algorithm>

namespace app {
namespace {

constexpr int kComposerMinHeight = 50;
constexpr int kComposerMaxLines = 4;

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::wstring composerLineText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        out += text[i];
    }
    return out;
}

std::string markMessage(const std::string& text, bool italic, bool underline) {
    std::string out = italic ? kItalicMarker + text : text;
    return underline ? kUnderlineMarker + out : out;
}

std::string unmarkMessage(const std::string& text, bool italic, bool underline) {
    std::string out = text;
    // Markers come off from the outside in: "^U^^I^hi" loses "^U^" first, which brings "^I^" to
    // the front for the next test.
    if (underline && startsWith(out, kUnderlineMarker)) out.erase(0, sizeof kUnderlineMarker - 1);
    if (italic && startsWith(out, kItalicMarker)) out.erase(0, sizeof kItalicMarker - 1);
    return out;
}

int typingChange(bool publicChat, std::size_t units, bool typing) {
    if (!publicChat) return typing ? -1 : 0;
    // Lengths from 1 to 5 keep the current state, so the signal does not flicker around the
    // threshold.
    if (units >= kTypingMinUnits) return typing ? 0 : 1;
    return units == 0 && typing ? -1 : 0;
}

int composerHeight(int lines, int chatFontSize) {
    const int shown = std::max(lines, 1);
    const int lineHeight = chatFontSize * 2 + 14;
    const int height = shown == 1 ? lineHeight : std::min(shown, kComposerMaxLines) * lineHeight;
    return std::max(height, kComposerMinHeight);
}

}  // namespace app
