/*
 * Converts text between UTF-8, UTF-16 and code page 1256, and holds small helpers for hexadecimal,
 * percent-encoding, trimming, replacing, colours and time stamps. One UTF-8 decoder serves two
 * uses: lenient for ordinary conversion, where bad input becomes U+FFFD, and strict for the
 * mojibake repair, where a failure shows that the text was not damaged that way. The repair chains
 * the conversions: UTF-8 to UTF-16, back to code page bytes, then strict decoding. The only shared
 * state is the reverse code page table, built on first use and constant afterwards.
 */
#include "core/text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace app {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows code page 1256 (Arabic), bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kCp1256High = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,  // 88
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,  // 98
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,  // B8
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,  // C0
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,  // C8
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,  // D0
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,  // D8
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,  // E8
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,  // F0
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,  // F8
};

// (UTF-16 unit, byte) pairs of the upper half, sorted by unit.
using Cp1256Reverse = std::array<std::pair<char16_t, unsigned char>, 128>;

// The table is a function-local static, so it is built once, on the first call, and C++ makes that
// initialisation thread-safe. Callers get a reference that stays valid while the program runs.
const Cp1256Reverse& cp1256Reverse() {
    static const Cp1256Reverse table = [] {
        Cp1256Reverse t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            // The index is the byte minus 0x80: entry 0 becomes the pair 0x20AC, 0x80. Sorting
            // then orders the pairs by unit, which the binary search in wideToCp1256 relies on.
            t[i] = {kCp1256High[i], static_cast<unsigned char>(0x80 + i)};
        }
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

// Converts UTF-16 units to code page 1256; false when a unit has no mapping.
bool wideToCp1256(const std::wstring& wide, std::string& out) {
    const Cp1256Reverse& table = cp1256Reverse();
    out.clear();
    out.reserve(wide.size());
    for (wchar_t w : wide) {
        auto unit = static_cast<std::uint32_t>(w);
        if (unit < 0x80) {
            out += static_cast<char>(unit);
            continue;
        }
        // Where wchar_t has 32 bits, a larger value would be cut to 16 bits by the cast below and
        // could match a wrong entry.
        if (unit > 0xFFFF) return false;
        // The search key carries byte 0, lower than any byte in the table, so the search stops at
        // the entry for this unit if there is one.
        auto it = std::lower_bound(table.begin(), table.end(),
                                   std::pair<char16_t, unsigned char>(static_cast<char16_t>(unit), 0));
        if (it == table.end() || it->first != unit) return false;
        out += static_cast<char>(it->second);
    }
    return true;
}

void appendUtf16(std::wstring& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<wchar_t>(cp);
    } else {
        // For U+1F600 the rest is 0xF600: its upper ten bits 0x3D give 0xD83D and its lower ten
        // bits 0x200 give 0xDE00.
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes UTF-8 into UTF-16. Each maximal prefix of a valid sequence that
// cannot be completed (or a single byte that starts none) is one invalid
// sequence: U+FFFD when lenient, failure when strict.
bool decodeUtf8(std::string_view in, std::wstring& out, bool strict) {
    out.clear();
    // Enough for any input: one to three bytes give at most one unit, and a four-byte sequence
    // gives two.
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const unsigned char* end = p + in.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            out += static_cast<wchar_t>(c);
            ++p;
            continue;
        }
        int trail = 0;
        char32_t cp = 0;
        // Range allowed for the next trail byte. Some lead bytes narrow it for the second byte
        // only.
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms. They, stray
        // trail bytes and 0xF5 to 0xFF leave `trail` at 0 and so count as invalid.
        if (c >= 0xC2 && c <= 0xDF) {
            trail = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            trail = 2;
            cp = c & 0x0F;
            // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above
            // 0x9F would encode a surrogate.
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            trail = 3;
            cp = c & 0x07;
            // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F
            // would pass U+10FFFF.
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        ++p;
        bool valid = trail > 0;
        for (int i = 0; valid && i < trail; ++i) {
            // The byte that does not fit is not consumed, so it is decoded afresh in the next
            // round: E2 82 41 gives U+FFFD and then the letter A.
            if (p >= end || *p < lo || *p > hi) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (*p++ & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        if (!valid) {
            // `out` then holds the part decoded so far, so a strict caller must not use it after a
            // failure.
            if (strict) return false;
            cp = kReplacement;
        }
        appendUtf16(out, cp);
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The set that scanf skips before a number; unlike isBlank it includes vertical tab and form feed.
bool isScanfSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d" field: optional blanks, an optional sign, at least one digit.
// Values beyond the int range are clamped.
bool readInt(std::string_view text, std::size_t& pos, int& out) {
    while (pos < text.size() && isScanfSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    std::size_t start = pos;
    long long v = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Stops growing once past INT_MAX, so v cannot overflow however many digits follow. They
        // are still consumed, which leaves `pos` behind the whole number for the next field.
        if (v <= INT_MAX) v = v * 10 + (text[pos] - '0');
        ++pos;
    }
    // `out` is untouched on failure, but `pos` may already have moved past blanks and a sign.
    if (pos == start) return false;
    if (negative) v = -v;
    out = static_cast<int>(std::min<long long>(std::max<long long>(v, INT_MIN), INT_MAX));
    return true;
}

bool readLiteral(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

// The number of payload bits picks the length. U+0645 takes two bytes: 0xC0 with the upper bits
// 0x19 gives D9, and 0x80 with the lower six bits 0x05 gives 85.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char hexDigit(unsigned value, bool upper) {
    static const char kLower[] = "0123456789abcdef";
    static const char kUpper[] = "0123456789ABCDEF";
    // The mask keeps the index inside the table for any value, so callers may pass a whole byte
    // and get its low digit.
    return (upper ? kUpper : kLower)[value & 15];
}

void appendHex(std::string& out, unsigned char byte, bool upper) {
    out.push_back(hexDigit(byte >> 4, upper));
    out.push_back(hexDigit(byte, upper));
}

bool isUrlUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

std::string percentEncode(std::string_view text, bool (*keep)(unsigned char c)) {
    std::string out;
    out.reserve(text.size());
    // Read as unsigned char so that bytes from 0x80 up reach `keep` and appendHex as 128 to 255;
    // 0xD9 becomes %D9.
    for (unsigned char c : text) {
        if (keep(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            appendHex(out, c, true);
        }
    }
    return out;
}

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::string asciiLower(std::string text) {
    for (char& c : text) c = lowerAscii(c);
    return text;
}

std::wstring asciiLower(std::wstring text) {
    for (wchar_t& c : text) c = asciiLower(c);
    return text;
}

std::wstring utf8ToWide(std::string_view utf8) {
    std::wstring out;
    // Lenient decoding cannot fail, so the result needs no check.
    decodeUtf8(utf8, out, false);
    return out;
}

std::string wideToUtf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        auto unit = static_cast<std::uint32_t>(wide[i]);
        char32_t cp = unit;
        if (unit > 0xFFFF) {
            cp = kReplacement;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            // At the end of the text 0 stands in for the next unit; it is no low surrogate, so a
            // trailing high surrogate counts as unpaired.
            auto next = i + 1 < wide.size() ? static_cast<std::uint32_t>(wide[i + 1]) : 0u;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of `i` keeps
                // the low half from being read again as unpaired.
                cp = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            } else {
                // Only the high surrogate is replaced; the unit after it is handled in its own
                // round.
                cp = kReplacement;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = kReplacement;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::wstring repairMojibake(std::string_view utf8) {
    std::wstring text = utf8ToWide(utf8);
    std::string bytes;
    std::wstring repaired;
    // Each pass removes one layer. U+0645 is D9 85 in UTF-8, which code page 1256 reads as U+0638
    // U+2026; the pass turns these back into D9 85 and decodes U+0645. The next pass gets the
    // single byte E3, which is no complete UTF-8, and stops.
    for (int pass = 0; pass < 2; ++pass) {
        bool ascii = std::all_of(text.begin(), text.end(),
                                 [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80; });
        // ASCII is the same in both encodings, so a further pass could not change it.
        if (ascii) break;
        // A character outside the code page cannot come from such a misreading, so the text stays
        // as the last pass left it.
        if (!wideToCp1256(text, bytes) || bytes.empty()) break;
        if (!decodeUtf8(bytes, repaired, true)) break;
        // Swapped only after a full strict decode, so a failed pass never leaves partial output in
        // `text`.
        text.swap(repaired);
    }
    return text;
}

int roleRank(std::string_view role) {
    if (role == "root") return 6;
    if (role == "master") return 4;
    if (role == "superadmin") return 3;
    if (role == "admin" || role == "moderator") return 2;
    if (role == "member") return 1;
    return 0;
}

ColorRef parseHtmlColor(std::string_view text, ColorRef fallback) {
    if (text.size() < 7 || text[0] != '#') return fallback;
    std::uint32_t v = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        std::uint32_t d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            break;
        }
        // Once another shift would push out a set digit, the value sticks at all ones, which gives
        // white. Up to eight digits fit, and of those the last six count.
        v = v > 0x0FFFFFFFu ? 0xFFFFFFFFu : (v << 4) | d;
    }
    std::uint32_t red = (v >> 16) & 0xFF;
    std::uint32_t green = (v >> 8) & 0xFF;
    std::uint32_t blue = v & 0xFF;
    // Red and blue change places: #FF8000 is read as 0xFF8000 and returned as 0x000080FF.
    return red | (green << 8) | (blue << 16);
}

std::string trimWhitespace(std::string_view text) {
    std::size_t begin = 0;
    // A text of blanks only moves `begin` up to `end`; the second loop then does nothing and the
    // result is empty.
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::wstring trimBlanks(std::wstring_view text) {
    // The range test must come before the cast: U+0620 cut to its low byte would be 0x20 and pass
    // for a blank.
    const auto blank = [](wchar_t c) { return c < 0x80 && isBlank(static_cast<char>(c)); };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return std::wstring(text.substr(begin, end - begin));
}

namespace {

// Shared by the narrow and wide versions. `from` and `to` must not view into `text`, because
// replacing moves or reallocates its characters.
template <typename Text, typename View>
void replaceEvery(Text& text, View from, View to) {
    // An empty `from` is found at every position, so the loop below would not end properly.
    if (from.empty()) return;
    // Searching on behind the inserted text makes the loop end even when `to` contains `from`, as
    // when "a" is replaced by "aa".
    for (std::size_t at = text.find(from); at != Text::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    replaceEvery(text, from, to);
}

void replaceAllWide(std::wstring& text, std::wstring_view from, std::wstring_view to) {
    replaceEvery(text, from, to);
}

std::size_t utf8CharCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        // Each character has one byte that is not a continuation byte: D9 85 counts once, for D9.
        // The text is not checked for validity.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool parseIsoTime(std::string_view text, IsoTime& out) {
    std::size_t pos = 0;
    // Filled locally and copied at the end, so `out` keeps its old value when a field or separator
    // is missing.
    IsoTime t;
    // The chain must stay in text order, as each step moves `pos` on for the next and the first
    // failure ends it. In 2024-05-06T07:08:09.5Z it stops after the 9 and leaves .5Z unread.
    if (!readInt(text, pos, t.year) || !readLiteral(text, pos, '-') || !readInt(text, pos, t.month) ||
        !readLiteral(text, pos, '-') || !readInt(text, pos, t.day) || !readLiteral(text, pos, 'T') ||
        !readInt(text, pos, t.hour) || !readLiteral(text, pos, ':') || !readInt(text, pos, t.minute) ||
        !readLiteral(text, pos, ':') || !readInt(text, pos, t.second)) {
        return false;
    }
    out = t;
    return true;
}

}  // namespace app
