// The HTML view: a native control that shows one page held in memory inside
// an embedded browser. It answers one local address with its page, refuses
// every other web request, cancels every other navigation and new window,
// hands the page's string messages to its owner and runs the owner's
// scripts in the page. UI thread only; every callback comes on it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "forms/base/native.h"
#include "forms/html/html_engine.h"

namespace app {

struct HtmlView : vcl::Native {
    // Shared by the view and, through weak references, by the engine's
    // handlers, which find `view` null once the view is gone.
    struct State {
        HtmlView* view = nullptr;  // not owned; cleared first by the destructor
        bool comInitialized = false;
        bool ready = false;
        std::int32_t error = 0;
        const char* stage = "initialization";
        std::string html;
        std::shared_ptr<HtmlEnvironment> environment;
        std::shared_ptr<HtmlController> controller;
        std::shared_ptr<HtmlWebView> webView;
    };

    std::shared_ptr<State> state;
    // True each time the local page finished loading, false at every failure.
    std::function<void(bool ok)> onReady;
    // The UTF-8 text of each string message of the page.
    std::function<void(const std::string& message)> onMessage;

    HtmlView();
    // Clears `view`, closes the controller, releases the browser and the
    // COM apartment, then the host window.
    ~HtmlView() override;

    // Places the host window, then the browser in it.
    void syncNative() override;
    // Builds the host window and starts the browser; false when the host
    // window cannot be made. Nothing when the view has a window already or
    // its form has none.
    bool createWindow() override;

    // Stores the page (UTF-8) and, when the browser exists, navigates to it.
    void setHtml(const std::string& html);
    // Runs the UTF-8 script in the page without waiting; nothing before the
    // browser exists.
    void executeScript(const std::string& script);
    // Writes a PNG picture of the page to the path, then `done` once with the
    // outcome. `done` must not be empty.
    void capturePreview(const std::wstring& path, std::function<void(bool ok)> done);
    // Copies the page's selection through the page; `done` (may be empty)
    // once with the outcome.
    void copySelection(std::function<void(bool ok)> done);
    // The browser exists and the local page loaded.
    bool isReady() const;
    // The failed stage, a blank and the code as "0x%08lX".
    std::string errorText() const;

    // The built-in page test or, with `profile`, the pack's profile page test;
    // the process exit code.
    static int runLocalHtmlSelfTest(const std::wstring& outPath, bool profile);

    // The steps of the engine's completions and events.
    static void onEnvironmentCreated(const std::weak_ptr<State>& weak, HtmlResult code,
                                     std::shared_ptr<HtmlEnvironment> environment);
    static void onControllerCreated(const std::weak_ptr<State>& weak, HtmlResult code,
                                    std::shared_ptr<HtmlController> controller);

private:
    void fail(HtmlResult code, const char* failedStage);
    void startBrowser();
    void navigateToPage();
};

// A new HTML view at that place, added to the parent (which owns it). The
// browser is built when the widget layer creates the view's window.
HtmlView* createHtmlView(vcl::Ctl* parent, int left, int top, int width, int height);

int runHtmlSelfTest(const std::wstring& outPath);
int runProfilePageSelfTest(const std::wstring& outPath);

}  // namespace app
