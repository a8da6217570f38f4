// A browser engine for the HTML view tests: every completion waits until the
// test runs it, and every call is recorded.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/html/html_engine.h"

namespace htmltest {

// Stands in for the page. The result codes are set by the test before the call, the recorded
// arguments are read after it. Script completions are held back, but capturePng runs its
// completion before it returns.
struct FakeWebView : app::HtmlWebView {
    app::HtmlWebViewHandlers handlers;
    bool quiet = false;
    int attachCount = 0;
    std::vector<std::wstring> navigations;
    std::vector<std::wstring> scripts;
    std::function<void(app::HtmlResult, const std::wstring&)> lastScriptDone;
    app::HtmlResult scriptCode = app::kHtmlOk;
    app::HtmlResult captureCode = app::kHtmlOk;
    std::string captureBytes = "PNG";

    void quietSettings() override { quiet = true; }
    void attach(const app::HtmlWebViewHandlers& given) override {
        // A copy is kept so that a test can fire the engine's events itself. Attaching again
        // replaces it, and attachCount shows that it happened.
        handlers = given;
        ++attachCount;
    }
    app::HtmlResult navigate(const std::wstring& uri) override {
        navigations.push_back(uri);
        return app::kHtmlOk;
    }
    app::HtmlResult executeScript(const std::wstring& script,
                                  std::function<void(app::HtmlResult, const std::wstring&)> done) override {
        scripts.push_back(script);
        // Only the latest completion is kept, and it is stored even when scriptCode reports a
        // failure. A second script before the first is finished drops the first completion.
        lastScriptDone = std::move(done);
        return scriptCode;
    }
    app::HtmlResult capturePng(IStream* stream, std::function<void(app::HtmlResult)> done) override {
        // A failure is reported through the return value alone: nothing is written and the
        // completion is not called.
        if (!app::htmlSucceeded(captureCode)) return captureCode;
        ULONG written = 0;
        stream->Write(captureBytes.data(), static_cast<ULONG>(captureBytes.size()), &written);
        done(app::kHtmlOk);
        return app::kHtmlOk;
    }
};

// Holds the web view and records what the host asks of it. The view is created up front, so a test
// can configure it before the controller is handed over.
struct FakeController : app::HtmlController {
    std::shared_ptr<FakeWebView> web = std::make_shared<FakeWebView>();
    bool withWebView = true;
    RECT bounds = {};
    bool visible = false;
    int focusMoves = 0;
    bool closed = false;

    std::shared_ptr<app::HtmlWebView> webView() override {
        // With withWebView off the caller gets a null pointer, the case of a controller that has
        // no view.
        return withWebView ? web : std::shared_ptr<app::HtmlWebView>();
    }
    void setBounds(const RECT& given) override { bounds = given; }
    void setVisible(bool given) override { visible = given; }
    void moveFocus() override { ++focusMoves; }
    void close() override { closed = true; }
};

struct FakeEnvironment : app::HtmlEnvironment {
    app::HtmlResult createCode = app::kHtmlOk;
    app::HtmlControllerDone pending;
    HWND parent = nullptr;

    app::HtmlResult createController(HWND given, app::HtmlControllerDone done) override {
        parent = given;
        // The completion is kept only when the call itself succeeds. After a failure code there is
        // nothing pending for the test to run.
        if (app::htmlSucceeded(createCode)) pending = std::move(done);
        return createCode;
    }
};

// Root of the fakes: it hands out the environment, which leads to the controller and its view.
// Constructing it installs it as the HTML runtime and destroying it clears that pointer, so a test
// should have one at a time and keep it alive while views are in use.
struct FakeRuntime : app::HtmlRuntime {
    app::HtmlResult versionCode = app::kHtmlOk;
    std::wstring version = L"109.0.1518.78";
    std::vector<std::wstring> versionFolders;
    app::HtmlResult createCode = app::kHtmlOk;
    std::wstring folder;
    std::wstring userData;
    app::HtmlEnvironmentDone pending;
    std::shared_ptr<FakeEnvironment> environment = std::make_shared<FakeEnvironment>();
    std::shared_ptr<FakeController> controller = std::make_shared<FakeController>();

    FakeRuntime() { app::setHtmlRuntime(this); }
    ~FakeRuntime() override { app::setHtmlRuntime(nullptr); }

    app::HtmlResult browserVersion(const std::wstring& given, std::wstring& out) override {
        versionFolders.push_back(given);
        // A failed query clears the output, so a caller that ignores the code sees no version. The
        // folder is recorded either way.
        out = app::htmlSucceeded(versionCode) ? version : std::wstring();
        return versionCode;
    }
    app::HtmlResult createEnvironment(const std::wstring& given, const std::wstring& data,
                                      app::HtmlEnvironmentDone done) override {
        folder = given;
        userData = data;
        if (app::htmlSucceeded(createCode)) pending = std::move(done);
        return createCode;
    }

    // Completes the environment, then the controller, successfully.
    void completeAll() {
        // The stored completion is not cleared, so a second call runs it again.
        if (pending) pending(app::kHtmlOk, environment);
        // Must come second: the environment's completion is where a caller can request the
        // controller, and that request is what fills this one.
        if (environment->pending) environment->pending(app::kHtmlOk, controller);
    }
};

}  // namespace htmltest
