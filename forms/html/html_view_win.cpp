/*
 * Builds the embedded browser in steps, each started by the one before: createWindow makes the
 * host window, startBrowser asks for an environment, its completion asks for a controller, and
 * that completion installs the handlers and navigates. The page itself is never passed to the
 * browser: navigation goes to one fixed local address, and the resource handler answers it with
 * the text kept in `state`. Completions and handlers hold `state` weakly and look the view up
 * again on each call, since they may run after its destruction. Failures reach the owner through
 * onReady.
 */
#include "forms/html/html_view.h"

#include <objbase.h>
#include <shlwapi.h>

#include <utility>
#include <vector>

#include "core/settings.h"
#include "core/text.h"
#include "forms/base/form.h"
#include "forms/html/html_rules.h"

namespace app {

namespace {

using Weak = std::weak_ptr<HtmlView::State>;

// The view of a handler's state, or null when the view is gone.
HtmlView* liveView(const Weak& weak, std::shared_ptr<HtmlView::State>& held) {
    // `held` belongs to the caller so that the state outlives the handler's run, even if the owner
    // destroys the view in a callback. A state that still locks may have a null `view`, so both
    // must be tested.
    held = weak.lock();
    return held ? held->view : nullptr;
}

// Tells the owner; a copy of the callback survives an owner that destroys
// the view meanwhile.
void report(HtmlView* view, bool ok) {
    // Callers make this their last step on the view, which may no longer exist when the callback
    // returns.
    if (!view->onReady) return;
    std::function<void(bool)> callback = view->onReady;
    callback(ok);
}

// Empty for a variable that is unset, blank or too long. On a short buffer the call returns the
// size it needs, which is at least the buffer's size, so the second test catches it; on success
// the length leaves out the final null.
std::wstring environmentVariable(const wchar_t* name) {
    std::vector<wchar_t> value(32768);
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 || length >= value.size()) return std::wstring();
    return std::wstring(value.data(), length);
}

// A path that is cut off comes back with a length equal to the buffer's size and is given up as
// empty rather than used in part.
std::wstring programPath() {
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return std::wstring();
    return std::wstring(path.data(), length);
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The captures are weak because the state owns the browser objects; handlers holding it strongly
// could keep both alive for good.
HtmlWebViewHandlers makeHandlers(const Weak& weak) {
    HtmlWebViewHandlers handlers;
    handlers.processFailed = [weak] {
        std::shared_ptr<HtmlView::State> held;
        HtmlView* view = liveView(weak, held);
        if (!view) return;
        // Cleared before the report, so an owner that asks isReady inside onReady gets the new
        // answer.
        held->ready = false;
        report(view, false);
    };
    handlers.navigationStarting = [](const std::wstring& uri) { return isAllowedNavigation(uri); };
    handlers.newWindowRequested = [] { return true; };
    handlers.resourceRequested = [weak](const std::wstring& uri) {
        HtmlWebAnswer answer;
        std::shared_ptr<HtmlView::State> held = weak.lock();
        if (!held || !held->environment) return answer;
        const LocalAnswer local = answerWebRequest(uri);
        // The untouched answer leaves the request to the engine; status, reason and headers count
        // only with Respond.
        if (local.kind == LocalAnswer::EngineLoads) return answer;
        answer.kind = HtmlWebAnswer::Respond;
        answer.status = local.status;
        answer.reason = local.reason;
        answer.headers = local.headers;
        // The page is read when the request comes, so a reload shows what setHtml stored last.
        // Other local answers carry no body.
        if (local.kind == LocalAnswer::Page) answer.body = held->html;
        return answer;
    };
    handlers.webMessage = [weak](const std::wstring* text) {
        std::shared_ptr<HtmlView::State> held;
        HtmlView* view = liveView(weak, held);
        std::string utf8;
        if (!view || !pageMessageText(text, utf8) || !view->onMessage) return;
        // Copied for the same reason as in report: the owner may replace onMessage or destroy the
        // view while it runs.
        std::function<void(const std::string&)> callback = view->onMessage;
        callback(utf8);
    };
    handlers.navigationCompleted = [weak](bool success, std::int32_t webErrorStatus) {
        std::shared_ptr<HtmlView::State> held;
        HtmlView* view = liveView(weak, held);
        if (!view) return;
        held->ready = success;
        if (!success) {
            held->error = webErrorStatus;
            held->stage = kStageLocalNavigation;
        }
        report(view, success);
    };
    return handlers;
}

}  // namespace

// The state exists from the start, so setHtml can store a page long before there is a browser to
// show it.
HtmlView::HtmlView() : state(std::make_shared<State>()) {
    state->view = this;
}

HtmlView::~HtmlView() {
    // Cleared before close, so that a handler running during the shutdown finds no view to call.
    // The browser objects are reset here and not left to the state's own end, because a running
    // handler may still hold the state, and they have to be released before CoUninitialize.
    state->view = nullptr;
    if (state->controller) state->controller->close();
    state->webView.reset();
    state->controller.reset();
    state->environment.reset();
    if (state->comInitialized) CoUninitialize();
    onReady = nullptr;
    onMessage = nullptr;
}

// Code and stage are stored before the report so that onReady can call errorText. Only the pointer
// of `failedStage` is kept: pass a constant that outlives the state.
void HtmlView::fail(HtmlResult code, const char* failedStage) {
    state->error = code;
    state->stage = failedStage;
    report(this, false);
}

bool HtmlView::createWindow() {
    if (hwnd || !form || !form->hwnd) return false;
    HWND window = createChild(L"STATIC", std::wstring(), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 1);
    if (!window) return false;
    attachWindow(window);
    // Comes after attachWindow because the controller is later created in `hwnd`. A browser that
    // fails to start is told through onReady; the result stays true and the host window remains.
    startBrowser();
    return true;
}

void HtmlView::startBrowser() {
    // A thread already initialized in this mode gives S_FALSE, which passes as success and also
    // needs its own CoUninitialize; a failure must not be paired with one, hence the flag.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) {
        fail(com, kStageComApartment);
        return;
    }
    state->comInitialized = true;

    HtmlRuntime& runtime = htmlRuntime();
    std::wstring folder = environmentVariable(L"ZUNA_WEBVIEW_RUNTIME");
    const bool folderGiven = !folder.empty();
    std::wstring version;
    HtmlResult versionCode = runtime.browserVersion(folder, version);
    // A folder given by the variable is final, even when its version cannot be read. Otherwise a
    // failed query leads to the runtime folder beside the program, used only if its executable is
    // there. The second query replaces code and version, so the user data folder chosen below fits
    // the runtime really used.
    if (!folderGiven && !htmlSucceeded(versionCode)) {
        const std::wstring path = programPath();
        const std::wstring sideBySide = path.empty() ? std::wstring() : sideBySideRuntimeFolder(path);
        if (!sideBySide.empty() && isFile(sideBySide + L"\\" + kSideBySideRuntimeExe)) {
            folder = sideBySide;
            version.clear();
            versionCode = runtime.browserVersion(folder, version);
        }
    }

    bool createBase = false;
    const std::wstring dataDir = dataDirectory();
    const std::wstring userData =
        browserUserDataFolder(dataDir, version, htmlSucceeded(versionCode) && !version.empty(), createBase);
    // Makes one level only, so `dataDir` must exist. The call also fails when the folder is
    // already there, so its result decides nothing.
    if (createBase) CreateDirectoryW((dataDir + L"\\" + kUserDataFolder).c_str(), nullptr);

    Weak weak = state;
    const HtmlResult created = runtime.createEnvironment(
        folder, userData, [weak](HtmlResult code, std::shared_ptr<HtmlEnvironment> env) {
            onEnvironmentCreated(weak, code, std::move(env));
        });
    // Creation can be refused at once, here, or fail later in the completion; the two stage names
    // let errorText tell which.
    if (!htmlSucceeded(created)) fail(created, kStageEnvironmentCreation);
}

// A success code without an environment counts as a failure too. The environment is stored before
// the next step because the resource handler tests for it.
void HtmlView::onEnvironmentCreated(const std::weak_ptr<State>& weak, HtmlResult code,
                                    std::shared_ptr<HtmlEnvironment> environment) {
    std::shared_ptr<State> held;
    HtmlView* view = liveView(weak, held);
    if (!view) return;
    if (!htmlSucceeded(code) || !environment) {
        view->fail(code, kStageEnvironmentCallback);
        return;
    }
    held->environment = std::move(environment);
    Weak again = weak;
    const HtmlResult created = held->environment->createController(
        view->hwnd, [again](HtmlResult result, std::shared_ptr<HtmlController> controller) {
            onControllerCreated(again, result, std::move(controller));
        });
    if (!htmlSucceeded(created)) view->fail(created, kStageControllerCreation);
}

void HtmlView::onControllerCreated(const std::weak_ptr<State>& weak, HtmlResult code,
                                   std::shared_ptr<HtmlController> controller) {
    std::shared_ptr<State> held;
    HtmlView* view = liveView(weak, held);
    if (!view) {
        // The destructor has already run and never saw this controller, so it is closed here.
        if (controller) controller->close();
        return;
    }
    if (!htmlSucceeded(code) || !controller) {
        view->fail(code, kStageControllerCallback);
        return;
    }
    held->controller = std::move(controller);
    held->webView = held->controller->webView();
    if (!held->webView) {
        report(view, false);
        return;
    }
    held->webView->quietSettings();
    // The handlers must be in place before the first navigation, since the page comes from one of
    // them. syncNative had no controller to place until now, so it runs again. With no page stored
    // yet, the later setHtml navigates.
    held->webView->attach(makeHandlers(weak));
    view->syncNative();
    if (!held->html.empty()) view->navigateToPage();
}

void HtmlView::navigateToPage() {
    if (state->webView) state->webView->navigate(kLocalPageUrl);
}

void HtmlView::syncNative() {
    vcl::Native::syncNative();
    if (!state->controller) return;
    // The bounds are relative to the host window, so they start at 0,0 whatever the view's own
    // position.
    state->controller->setBounds(RECT{0, 0, width, height});
    state->controller->setVisible(isEffectivelyVisible());
}

void HtmlView::setHtml(const std::string& html) {
    // Stored before navigating, as the request reads it from the state. `ready` stays false until
    // navigationCompleted reports success. Without a browser the page waits for
    // onControllerCreated.
    state->html = html;
    state->ready = false;
    navigateToPage();
}

void HtmlView::executeScript(const std::string& script) {
    if (state->webView) state->webView->executeScript(utf8ToWide(script), nullptr);
}

void HtmlView::capturePreview(const std::wstring& path, std::function<void(bool ok)> done) {
    if (!state->webView) {
        done(false);
        return;
    }
    IStream* raw = nullptr;
    // An existing file at the path is replaced.
    if (FAILED(SHCreateStreamOnFileEx(path.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_DENY_WRITE,
                                      FILE_ATTRIBUTE_NORMAL, TRUE, nullptr, &raw)) ||
        !raw) {
        done(false);
        return;
    }
    // Takes over the one reference the call returned. The completion captures the pointer, so the
    // stream stays open until the capture ends.
    std::shared_ptr<IStream> stream(raw, [](IStream* s) { s->Release(); });
    // Shared because two paths may need it: the completion, and the refusal at the end of this
    // method.
    auto finish = std::make_shared<std::function<void(bool)>>(std::move(done));
    const HtmlResult started = state->webView->capturePng(stream.get(), [stream, finish](HtmlResult code) {
        // Committed before the outcome is told, so the owner can read the file from `done`.
        stream->Commit(STGC_DEFAULT);
        (*finish)(htmlSucceeded(code));
    });
    if (!htmlSucceeded(started)) (*finish)(false);
}

void HtmlView::copySelection(std::function<void(bool ok)> done) {
    if (!isReady()) {
        if (done) done(false);
        return;
    }
    // The copy command works on the focused document, so the focus goes to the browser first.
    if (state->controller) state->controller->moveFocus();
    const HtmlResult started = state->webView->executeScript(
        L"document.execCommand('copy')", [done](HtmlResult code, const std::wstring& json) {
            // The script's own result arrives as JSON; a script that ran but copied nothing must
            // still count as a failure.
            if (done) done(copyScriptSucceeded(htmlSucceeded(code), json));
        });
    if (!htmlSucceeded(started) && done) done(false);
}

bool HtmlView::isReady() const {
    return state->webView && state->ready;
}

// Before any failure this gives the initial values: "initialization 0x00000000".
std::string HtmlView::errorText() const {
    return htmlErrorText(state->stage, state->error);
}

HtmlView* createHtmlView(vcl::Ctl* parent, int left, int top, int width, int height) {
    auto view = std::make_unique<HtmlView>();
    view->setBounds(left, top, width, height);
    // Taken before the move, which empties `view`; the pointer is valid only as long as the parent
    // keeps the child.
    HtmlView* raw = view.get();
    parent->addChild(std::move(view));
    return raw;
}

}  // namespace app
