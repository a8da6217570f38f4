// The inline markup of chat texts: style switches, line breaks and emoticon
// codes, as HTML and as plain text.
#include <cstdio>
#include <map>

#include "core/base64.h"
#include "core/emoticons.h"
#include "forms/pack/pack.h"
#include "room/chat_msg.h"

namespace app {

namespace {

// The HTML writer below uses these three bits with the same values as kChatBold, kChatItalic and
// kChatUnderline of the layout, so a change to one set has to be made in the other.
constexpr std::uint32_t kStyleBold = 1;
constexpr std::uint32_t kStyleItalic = 2;
constexpr std::uint32_t kStyleUnderline = 4;

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The style bit of a "^B^", "^I^" or "^U^" at the position; 0 for none.
std::uint32_t styleSwitchAt(const std::wstring& text, std::size_t i) {
    // A switch needs all three characters: the length test comes first, so the reads at i + 1 and
    // i + 2 stay inside the text, and a "^B" at the very end remains ordinary text.
    if (i + 2 >= text.size() || text[i] != L'^' || text[i + 2] != L'^') return 0;
    switch (text[i + 1]) {
        case L'B':
        case L'b':
            return kStyleBold;
        case L'I':
        case L'i':
            return kStyleItalic;
        case L'U':
        case L'u':
            return kStyleUnderline;
        default:
            return 0;
    }
}

// The length of a line break at the position (a real one or an escaped
// one, CR LF and "\r\n" counting as one); 0 for none.
std::size_t lineBreakAt(const std::wstring& text, std::size_t i) {
    // The position must lie inside the text, since this character is read without a test.
    const wchar_t c = text[i];
    if (c == L'\n') return 1;
    if (c == L'\r') return i + 1 < text.size() && text[i + 1] == L'\n' ? 2 : 1;
    if (c != L'\\' || i + 1 >= text.size()) return 0;
    if (text[i + 1] == L'n') return 2;
    if (text[i + 1] != L'r') return 0;
    // When the text ends right after the escaped CR, i + 2 equals its size, which compare still
    // accepts; the rest is then empty and unequal, giving 2. The four characters of an escaped CR
    // LF give 4.
    return text.compare(i + 2, 2, L"\\n") == 0 ? 4 : 2;
}

// Reads up to `maxDigits` digits from `i`; the count read, the value in `value`.
std::size_t readDigits(const std::wstring& text, std::size_t i, std::size_t maxDigits, int& value) {
    // The digit limit also keeps the value small: with at most 4 digits it cannot pass 9999, so
    // the multiplication does not overflow. With no digit the count and value are both 0, so
    // callers test the count.
    std::size_t n = 0;
    value = 0;
    while (n < maxDigits && i + n < text.size() && isDigit(text[i + n])) {
        value = value * 10 + (text[i + n] - L'0');
        ++n;
    }
    return n;
}

}  // namespace

std::uint64_t nextChatLineId() {
    // The increment comes before the return, so the first id is 1 and 0 stays free to mean no
    // line.
    static std::uint64_t last = 0;
    return ++last;
}

std::string htmlEscape(const std::wstring& text) {
    const std::string utf8 = wideToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    // Going byte by byte works on UTF-8 because the five escaped characters are ASCII and never
    // occur inside a multi-byte sequence.
    for (const char c : utf8) {
        switch (c) {
            case '"':
                out += "&quot;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string colorHex(ColorRef color) {
    char text[8];
    // Red sits in the lowest byte, so 0x00FF8000 becomes "#0080ff". The masks hold each part to
    // two digits, which makes seven characters and the terminator fill the buffer exactly.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(color & 0xFF),
                  static_cast<unsigned>((color >> 8) & 0xFF), static_cast<unsigned>((color >> 16) & 0xFF));
    return text;
}

// Two spellings are accepted, "[e12]" and ":12.", both only with an id that isEmoticonId knows.
// The length covers the whole code, 5 and 4 characters here, so callers can skip it in one step.
// On no match, found keeps its default and the character is ordinary text.
EmoticonMatch matchEmoticon(const std::wstring& text, std::size_t position) {
    EmoticonMatch match;
    if (position >= text.size()) return match;
    int value = 0;
    if (text[position] == L'[') {
        if (position + 1 >= text.size() || text[position + 1] != L'e') return match;
        const std::size_t digits = readDigits(text, position + 2, 4, value);
        const std::size_t close = position + 2 + digits;
        // Reading stops after four digits, so in "[e12345]" the close position holds the 5 instead
        // of the bracket and nothing matches.
        if (digits == 0 || close >= text.size() || text[close] != L']' || !isEmoticonId(value)) return match;
        match.length = digits + 3;
    } else if (text[position] == L':') {
        // A digit before the colon rules the code out, which keeps times such as "10:30." as text.
        if (position > 0 && isDigit(text[position - 1])) return match;
        const std::size_t digits = readDigits(text, position + 1, 3, value);
        const std::size_t point = position + 1 + digits;
        if (digits == 0 || point >= text.size() || text[point] != L'.') return match;
        if (point + 1 < text.size()) {
            const wchar_t next = text[point + 1];
            // Only the end of the text or one of these four characters may follow the point:
            // ":12.5" stays text, while ":12.:13." can give two emoticons. The backslash lets an
            // escaped line break follow directly.
            if (next != L' ' && next != L':' && next != L'[' && next != L'\\') return match;
        }
        if (!isEmoticonId(value)) return match;
        match.length = digits + 2;
    } else {
        return match;
    }
    match.found = true;
    match.id = value;
    return match;
}

// Finished tags are kept by id, so the base64 encoding is done once per emoticon. An id without
// picture data returns an empty string and is not remembered, so the next call looks it up again.
std::string emoticonHtml(int id) {
    static std::map<int, std::string> built;
    const auto known = built.find(id);
    if (known != built.end()) return known->second;
    std::uint32_t size = 0;
    const std::uint8_t* data = findPackEntry("P:E" + std::to_string(id), &size);
    if (!data || size == 0) return std::string();
    // The first four bytes tell a GIF; everything else is labelled PNG.
    const bool gif = size > 6 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8';
    const std::string url =
        std::string(gif ? "data:image/gif;base64," : "data:image/png;base64,") + base64Encode(data, size);
    const int largeSize = emoticonSize(id);
    const std::string px = std::to_string(largeSize > 0 ? largeSize : 28);
    std::string html = "<img class=\"room-emoji";
    if (id == 321 || id == 323) html += " still-emoji";
    html += "\" data-emoji=\"" + std::to_string(id) + "\" src=\"" + url +
            "\" style=\"vertical-align:middle;width:" + px + "px;height:" + px +
            "px;max-width:none;object-fit:contain;\">";
    built.emplace(id, html);
    return html;
}

// Tags are opened and closed around each run instead of at the switches, so the HTML stays
// balanced even when a switch is never turned off: "a^B^b" gives "a<b>b</b>".
std::string formatChatText(const ChatMsg& line) {
    const std::wstring& text = line.text;
    std::uint32_t style = line.bold ? kStyleBold : 0;
    std::string out;
    std::wstring run;
    auto flush = [&] {
        if (run.empty()) return;
        // Escaping has to come before the tags are wrapped around, or the tags themselves would be
        // escaped.
        std::string piece = htmlEscape(run);
        if (style & kStyleBold) piece = "<b>" + piece + "</b>";
        if (style & kStyleItalic) piece = "<i>" + piece + "</i>";
        if (style & kStyleUnderline) piece = "<u>" + piece + "</u>";
        out += piece;
        run.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        if (const std::uint32_t bit = styleSwitchAt(text, i)) {
            // The pending run is written before the style changes, because flush reads the current
            // style.
            flush();
            // Each switch toggles its bit, so in a line that starts bold the first "^B^" turns
            // bold off.
            style ^= bit;
            i += 3;
        } else if (const std::size_t breakLength = lineBreakAt(text, i)) {
            flush();
            out += "<br>";
            i += breakLength;
        } else if (const EmoticonMatch match = matchEmoticon(text, i); match.found) {
            flush();
            out += emoticonHtml(match.id);
            i += match.length;
        } else {
            run += text[i++];
        }
    }
    flush();
    return out;
}

// Style switches vanish and both emoticon spellings come out in the colon form, so "[e12]" becomes
// ":12.".
std::wstring chatPlainText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (styleSwitchAt(text, i)) {
            i += 3;
        } else if (const EmoticonMatch match = matchEmoticon(text, i); match.found) {
            out += L":" + std::to_wstring(match.id) + L".";
            i += match.length;
        } else if (text[i] == L'\\' && lineBreakAt(text, i)) {
            // Only escaped breaks arrive here; real CR and LF characters fall through to the last
            // branch and are copied unchanged.
            out += L"\r\n";
            i += lineBreakAt(text, i);
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::wstring chatSummaryLine(const ChatMsg& line) {
    if (line.kind == kChatNotice) return chatPlainText(line.text);
    // A picture line shows a fixed word in place of its text.
    if (line.kind == kChatPicture) return L"(" + line.senderName + L") [image]";
    return L"(" + line.senderName + L") " + chatPlainText(line.text);
}

}  // namespace app
