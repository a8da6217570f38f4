#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace app {

// A colour laid out like a Windows COLORREF: 0x00BBGGRR.
using ColorRef = std::uint32_t;

// Wide strings hold UTF-16 code units on every platform: on Linux, where
// wchar_t has 32 bits, each element still holds one UTF-16 unit, so a
// character above U+FFFF takes two elements (a surrogate pair).

// UTF-8 to UTF-16; each invalid sequence (its longest valid-looking start, or
// one byte) becomes U+FFFD.
std::wstring utf8ToWide(std::string_view utf8);
// UTF-16 to UTF-8; unpaired surrogates (and elements above 0xFFFF) become
// U+FFFD.
std::string wideToUtf8(std::wstring_view wide);

// Appends one code point as UTF-8 (1 to 4 bytes); the caller keeps it at or
// below U+10FFFF.
void appendUtf8(std::string& out, char32_t codePoint);

// The value of a hexadecimal digit (either case); -1 for any other character.
int hexDigitValue(char c);
// The hexadecimal digit of the low four bits of `value`: 0-9, then a-f, or
// A-F when `upper`.
char hexDigit(unsigned value, bool upper = false);
// Appends the byte as two hexadecimal digits, the high one first.
void appendHex(std::string& out, unsigned char byte, bool upper = false);

// The characters that percent-encoding never escapes: A-Z a-z 0-9 - _ . ~
bool isUrlUnreserved(unsigned char c);
// The text with each byte that `keep` refuses written as "%XX" (upper-case
// digits).
std::string percentEncode(std::string_view text, bool (*keep)(unsigned char c));

// Equal after mapping ASCII A-Z to a-z; other bytes compare as they are.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
// The text with ASCII A-Z mapped to a-z; every other character as it is.
std::string asciiLower(std::string text);
std::wstring asciiLower(std::wstring text);
inline wchar_t asciiLower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}
// The same for the media code's narrow texts (codec names).
inline std::string toLower(std::string text) {
    return asciiLower(std::move(text));
}

// Converts the text and undoes up to two layers of UTF-8 that was read as
// code page 1256 and stored again as UTF-8; correct text comes back as it is.
std::wstring repairMojibake(std::string_view utf8);

// "root" 6, "master" 4, "superadmin" 3, "admin" and "moderator" 2,
// "member" 1, anything else 0 (exact, case-sensitive).
int roleRank(std::string_view role);

// "#RRGGBB" (at least 7 characters, starting with "#") as 0x00BBGGRR;
// the hexadecimal digits after "#" are read as far as they go (none gives
// black). Any other text gives `fallback`.
ColorRef parseHtmlColor(std::string_view text, ColorRef fallback);

// The text without leading and trailing blanks, tabs, CR and LF.
std::string trimWhitespace(std::string_view text);
std::wstring trimBlanks(std::wstring_view text);

// Every occurrence of `from` replaced by `to`, searching on after the
// inserted text; nothing when `from` is empty.
void replaceAll(std::string& text, std::string_view from, std::string_view to);
void replaceAllWide(std::wstring& text, std::wstring_view from, std::wstring_view to);

// The number of bytes that are not UTF-8 continuation bytes (10xxxxxx).
std::size_t utf8CharCount(std::string_view text);

struct IsoTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Reads "year-month-dayThour:minute:second" (each field a decimal integer,
// optionally signed, after optional blanks); whatever follows the seconds is
// ignored. False unless all six fields were read.
bool parseIsoTime(std::string_view text, IsoTime& out);

#ifdef _WIN32
// The current local time as "hh:mm".
std::wstring localTimeHhMm();
// The local "hh:mm" of a UTC time stamp; the current local time when the
// text holds no complete time stamp or it cannot be converted.
std::wstring isoTimeToLocalHhMm(std::string_view iso);
// A lower-cased copy through the system's lower-case mapping (CharLowerBuffW).
std::wstring toLowerWide(const std::wstring& text);
// Starts a new instance of this executable and ends this process with code 0,
// whether or not the new instance started.
[[noreturn]] void restartProgram();
#endif

}  // namespace app
