// The browser engine under the HTML view, reached through an interface of the
// program's own: a runtime with two operations (its version, an environment),
// then an environment that makes controllers, a controller that places the
// browser, and the web view that shows pages. Every completion and event
// arrives on the UI thread. The engine that this build installs has no
// browser: both runtime operations answer "file not found".
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct IStream;

namespace app {

// An HRESULT-style code: negative values are failures.
using HtmlResult = std::int32_t;
inline constexpr HtmlResult kHtmlOk = 0;
inline constexpr HtmlResult kHtmlNotFound = static_cast<HtmlResult>(0x80070002u);

inline bool htmlSucceeded(HtmlResult code) {
    return code >= 0;
}

// The engine's answer to a web request the page makes.
struct HtmlWebAnswer {
    enum Kind { EngineLoads, Respond };
    Kind kind = EngineLoads;
    int status = 0;
    std::string reason;
    std::string headers;  // lines separated by CR LF
    std::string body;
};

// The handlers a web view reports to; any may be empty.
struct HtmlWebViewHandlers {
    std::function<void()> processFailed;
    // True lets the navigation go on; false cancels it.
    std::function<bool(const std::wstring& uri)> navigationStarting;
    // True marks the new-window request handled: no window opens.
    std::function<bool()> newWindowRequested;
    // Asked for every web request of every resource context.
    std::function<HtmlWebAnswer(const std::wstring& uri)> resourceRequested;
    // The text of a string message; null for a message that is not a string.
    std::function<void(const std::wstring* text)> webMessage;
    // Success, and the web error status when it failed.
    std::function<void(bool success, std::int32_t webErrorStatus)> navigationCompleted;
};

struct HtmlWebView {
    virtual ~HtmlWebView() = default;
    // Developer tools, default context menus, status bar and zoom control off.
    virtual void quietSettings() = 0;
    // Registers the handlers in their field order, the resource filter "*"
    // for every context before the resource handler.
    virtual void attach(const HtmlWebViewHandlers& handlers) = 0;
    virtual HtmlResult navigate(const std::wstring& uri) = 0;
    // `done` (may be empty) gets the code and the result as JSON text.
    virtual HtmlResult executeScript(const std::wstring& script,
                                     std::function<void(HtmlResult code, const std::wstring& json)> done) = 0;
    // Writes a PNG picture of the page into the stream, then `done`.
    virtual HtmlResult capturePng(IStream* stream, std::function<void(HtmlResult code)> done) = 0;
};

struct HtmlController {
    virtual ~HtmlController() = default;
    // Null when the controller has no web view.
    virtual std::shared_ptr<HtmlWebView> webView() = 0;
    virtual void setBounds(const RECT& bounds) = 0;
    virtual void setVisible(bool visible) = 0;
    // Moves the keyboard focus into the browser (programmatic reason).
    virtual void moveFocus() = 0;
    virtual void close() = 0;
};

using HtmlControllerDone = std::function<void(HtmlResult code, std::shared_ptr<HtmlController> controller)>;

struct HtmlEnvironment {
    virtual ~HtmlEnvironment() = default;
    virtual HtmlResult createController(HWND parent, HtmlControllerDone done) = 0;
};

using HtmlEnvironmentDone =
    std::function<void(HtmlResult code, std::shared_ptr<HtmlEnvironment> environment)>;

struct HtmlRuntime {
    virtual ~HtmlRuntime() = default;
    // The version text of the runtime in the folder (empty: the installed
    // one); a failure code when there is none.
    virtual HtmlResult browserVersion(const std::wstring& folder, std::wstring& version) = 0;
    // Starts an environment; the code is a failure when refused at once, and
    // then `done` is never called.
    virtual HtmlResult createEnvironment(const std::wstring& folder, const std::wstring& userDataFolder,
                                         HtmlEnvironmentDone done) = 0;
};

// The runtime the HTML views use; the build's own until replaced.
HtmlRuntime& htmlRuntime();
// Replaces the runtime (tests); null puts the build's own back. Not owned.
void setHtmlRuntime(HtmlRuntime* runtime);

}  // namespace app
