// The composer's rules that need no window: the text of a line as it is
// checked and sent, the composer's height and the typing signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace app {

constexpr std::size_t kMaxMessageCodePoints = 300;
constexpr std::size_t kTypingMinUnits = 6;  // more than 5 UTF-16 units
constexpr char kItalicMarker[] = "^I^";
constexpr char kUnderlineMarker[] = "^U^";
constexpr wchar_t kNotSentPrefix[] = L"Not sent: ";

// The composer's text with every CR LF pair turned into LF; a lone CR stays.
std::wstring composerLineText(const std::wstring& text);

// The text with the style markers the settings ask for in front: "^I^" for
// italic, then "^U^" for underline in front of that.
std::string markMessage(const std::string& text, bool italic, bool underline);

// The inverse of markMessage: the markers those settings put in front are
// taken off again (only when the text begins with them).
std::string unmarkMessage(const std::string& text, bool italic, bool underline);

// The typing request the composer's change asks for: +1 on, -1 off, 0 none.
// units is the composer's length in UTF-16 units.
int typingChange(bool publicChat, std::size_t units, bool typing);

// The composer bar's height for that many lines at that chat font size.
int composerHeight(int lines, int chatFontSize);

}  // namespace app
