/*
 * Decides by plain string tests what the HTML view may load, where the browser keeps its files and
 * how texts are passed to and from the page. The functions hold no state and touch neither disk
 * nor window; browserUserDataFolder only reports through createBase that a folder has to be made.
 */
#include "forms/html/html_rules.h"

#include <cstdio>

#include "core/text.h"

namespace app {

namespace {

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

}  // namespace

bool isAllowedNavigation(const std::wstring& uri) {
    const std::wstring local = kLocalPageUrl;
    if (uri == local) return true;
    // The character after the address must be "#", so an address that merely begins the same, such
    // as one ending in "/profile2", is refused.
    return uri.size() > local.size() && startsWith(uri, kLocalPageUrl) && uri[local.size()] == L'#';
}

LocalAnswer refusedAnswer() {
    return {LocalAnswer::Refused, 403, "Local content only", "Content-Type: text/plain"};
}

LocalAnswer answerWebRequest(const std::wstring& uri) {
    if (!startsWith(uri, L"http:") && !startsWith(uri, L"https:")) return LocalAnswer();
    if (uri != kLocalPageUrl) return refusedAnswer();
    return {LocalAnswer::Page, 200, "OK",
            "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store"};
}

std::wstring sideBySideRuntimeFolder(const std::wstring& exePath) {
    const std::size_t cut = exePath.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return std::wstring();
    return exePath.substr(0, cut) + L"\\" + kSideBySideRuntimeFolder;
}

std::wstring browserUserDataFolder(const std::wstring& dataDir, const std::wstring& version,
                                   bool versionKnown, bool& createBase) {
    const std::wstring base = dataDir + L"\\" + kUserDataFolder;
    createBase = false;
    if (!versionKnown) return base;
    // Version "12.3.4" gives "12"; without a dot the whole text is taken. An empty or non-digit
    // part falls back to the base folder, so no odd text enters the path.
    const std::wstring major = version.substr(0, version.find(L'.'));
    if (major.empty() || major.find_first_not_of(L"0123456789") != std::wstring::npos) return base;
    createBase = true;
    return base + L"\\" + major;
}

bool pageMessageText(const std::wstring* message, std::string& utf8) {
    if (!message) return false;
    utf8 = wideToUtf8(*message);
    return true;
}

bool copyScriptSucceeded(bool ran, const std::wstring& json) {
    return ran && json == L"true";
}

std::string htmlErrorText(const char* stage, std::int32_t code) {
    char number[16];
    // The code prints as its unsigned bit pattern: -2147024894 becomes 0x80070002.
    std::snprintf(number, sizeof number, "0x%08lX",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(code)));
    return std::string(stage ? stage : "") + " " + number;
}

std::string jsQuote(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes above 0x7F would be negative and be taken for control
        // characters below.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            appendHex(out, byte);
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace app
