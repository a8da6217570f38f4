// The rules of the HTML view that need no window: the one local address it
// serves, which navigations go on, how web requests are answered, the folders
// the browser is started with, the error text, and when the owner hears that
// the page is ready.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// The one address the view serves: every page is shown under it.
inline constexpr wchar_t kLocalPageUrl[] = L"https://zuna.localhost/profile";

// The folder names the browser is started with.
inline constexpr wchar_t kSideBySideRuntimeFolder[] = L"WebView2Runtime109";
inline constexpr wchar_t kSideBySideRuntimeExe[] = L"msedgewebview2.exe";
inline constexpr wchar_t kUserDataFolder[] = L"ProfileWebView";

// The names of the failed steps.
inline constexpr char kStageInitialization[] = "initialization";
inline constexpr char kStageComApartment[] = "COM apartment";
inline constexpr char kStageEnvironmentCreation[] = "environment creation";
inline constexpr char kStageEnvironmentCallback[] = "environment callback";
inline constexpr char kStageControllerCreation[] = "controller creation";
inline constexpr char kStageControllerCallback[] = "controller callback";
inline constexpr char kStageLocalNavigation[] = "local navigation";

// True for the local page URL itself and for it followed by "#" and a
// fragment; every other address is cancelled.
bool isAllowedNavigation(const std::wstring& uri);

// How a web request of the page is answered.
struct LocalAnswer {
    enum Kind { EngineLoads, Page, Refused };
    Kind kind = EngineLoads;
    int status = 0;
    std::string reason;
    std::string headers;
};

// Addresses not starting with "http:" or "https:" (exact case) are left to
// the engine ("data:" pictures load that way); the local page URL exactly is
// the page; every other http or https address is refused with 403.
LocalAnswer answerWebRequest(const std::wstring& uri);
// The refusal, also given when the page cannot be put into a stream.
LocalAnswer refusedAnswer();

// The side-by-side runtime folder next to the program: the program path cut
// at its last "\" or "/", then "\WebView2Runtime109"; empty when the path has
// no separator.
std::wstring sideBySideRuntimeFolder(const std::wstring& exePath);

// The user-data folder of the browser: dataDir + "\ProfileWebView", and below
// it the major version (the text before the first ".") when that is only
// decimal digits; `createBase` tells whether dataDir + "\ProfileWebView" must
// be created first.
std::wstring browserUserDataFolder(const std::wstring& dataDir, const std::wstring& version,
                                   bool versionKnown, bool& createBase);

// The UTF-8 text handed to the owner for a page message: false for a message
// that is not a string (null), which the owner never sees.
bool pageMessageText(const std::wstring* message, std::string& utf8);

// A copy through the page succeeded: the script ran and its JSON result is
// exactly "true".
bool copyScriptSucceeded(bool ran, const std::wstring& json);

// The stage, a blank and the code as "0x%08lX".
std::string htmlErrorText(const char* stage, std::int32_t code);

// The JavaScript string literal of a UTF-8 text: double quotes, a backslash
// before each double quote and backslash, "\u00xx" for bytes below 0x20,
// every other byte unchanged.
std::string jsQuote(const std::string& text);

}  // namespace app
