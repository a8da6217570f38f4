/*
 * Drives an HTML view against a fake browser engine whose callbacks wait until a test fires them,
 * so each stage of the start can succeed, fail or come late. A view is placed on a form and
 * usually given a page; creating the form's window then starts the environment, after which come
 * the controller, the web view and the navigation. The tests play the engine's side through the
 * handlers the view attached, and compare the recorded ready results and messages with exact
 * lists. Handlers can be used only after the controller stage has completed.
 */
#include "forms/html/html_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_html_engine.h"
#include "forms/base/form.h"
#include "forms/html/html_rules.h"
#include "win_test_util.h"

namespace {

using htmltest::FakeRuntime;

// A failing code whose digits return in the error texts, as in "environment creation 0x80004005".
constexpr app::HtmlResult kRefused = static_cast<app::HtmlResult>(0x80004005u);

// A form with an HTML view that reports to `readies` and `messages`.
class HtmlViewTest : public ::testing::Test {
protected:
    // Makes no window yet; build() does that once the view and its callbacks are in place.
    void SetUp() override { form.initBlank(L"html", 300, 200, vcl::bsNone, 0); }
    // RemoveDirectoryW deletes only an empty folder, and its result is ignored because some tests
    // never create one.
    void TearDown() override { RemoveDirectoryW((dataFolder() + L"\\ProfileWebView").c_str()); }

    // Makes the view (before the form's window when `page` is not empty, the
    // page given first) and then the window, which starts the browser.
    void build(const std::string& page = "<p>page</p>") {
        view = app::createHtmlView(&form, 10, 20, 200, 100);
        // The callbacks are set before createWindow because a start can fail inside that call, and
        // the report would then be missed.
        view->onReady = [this](bool ok) { readies.push_back(ok); };
        view->onMessage = [this](const std::string& m) { messages.push_back(m); };
        if (!page.empty()) view->setHtml(page);
        ASSERT_TRUE(form.createWindow(nullptr));
    }

    htmltest::FakeWebView& web() { return *runtime.controller->web; }
    // Drops the separator at the end of the scratch path, so that "\\ProfileWebView" can be
    // appended without doubling it.
    std::wstring dataFolder() const { return data.path().substr(0, data.path().size() - 1); }
    // removeChild hands over ownership, and the reset deletes the view while the form lives on.
    // `view` keeps the old address and must not be used afterwards.
    void destroyView() {
        std::unique_ptr<vcl::Ctl> gone = form.removeChild(view);
        gone.reset();
    }

    // The order of these members matters: dataDir reads data.path() while it is initialized, and
    // the form, with the view it owns, is destroyed before the runtime it talks to.
    wintest::ScratchDir data{L"zuna-html-data"};
    wintest::EnvVar dataDir{L"ZUNA_DATA_DIR", data.path().substr(0, data.path().size() - 1)};
    wintest::EnvVar noRuntime{L"ZUNA_WEBVIEW_RUNTIME", L""};
    FakeRuntime runtime;
    vcl::Form form;
    // Owned by the form; null until build() has run.
    app::HtmlView* view = nullptr;
    // One entry for each onReady call, in order, so a comparison catches a missing or doubled
    // report as well as a wrong one.
    std::vector<bool> readies;
    std::vector<std::string> messages;
};

// Uses no fixture, since that would bring the fake runtime with it. The failure is reported within
// createWindow, without any message loop.
TEST(HtmlViewAbsent, WithoutEngineFailsAtEnvironmentCreation) {
    vcl::Form form;
    form.initBlank(L"html", 100, 100, vcl::bsNone, 0);
    app::HtmlView* view = app::createHtmlView(&form, 0, 0, 100, 100);
    std::vector<bool> readies;
    view->onReady = [&](bool ok) { readies.push_back(ok); };
    view->setHtml("<p>x</p>");
    EXPECT_EQ(view->errorText(), "initialization 0x00000000");
    ASSERT_TRUE(form.createWindow(nullptr));
    EXPECT_EQ(readies, std::vector<bool>{false});
    EXPECT_EQ(view->errorText(), "environment creation 0x80070002");
    EXPECT_FALSE(view->isReady());
    view->executeScript("1");
    // Starts as true, so the check below fails if the callback is not called at once.
    bool copied = true;
    view->copySelection([&](bool ok) { copied = ok; });
    EXPECT_FALSE(copied);
}

TEST_F(HtmlViewTest, LoadsThePageOnceTheControllerIsReady) {
    build();
    // The page was given before the window existed; it must be held back until there is a web view
    // to load it.
    EXPECT_TRUE(web().navigations.empty());
    runtime.completeAll();
    EXPECT_EQ(runtime.environment->parent, view->hwnd);
    EXPECT_TRUE(web().quiet);
    EXPECT_EQ(web().attachCount, 1);
    ASSERT_EQ(web().navigations, std::vector<std::wstring>{app::kLocalPageUrl});
    // Starting the navigation is not enough: the view becomes ready only when the engine reports
    // its completion.
    EXPECT_TRUE(readies.empty());
    EXPECT_FALSE(view->isReady());
    web().handlers.navigationCompleted(true, 0);
    EXPECT_EQ(readies, std::vector<bool>{true});
    EXPECT_TRUE(view->isReady());

    // The bounds are relative to the view's own window, so its position 10, 20 on the form does
    // not appear: left is 0, right 200 and bottom 100.
    EXPECT_EQ(runtime.controller->bounds.right, 200);
    EXPECT_EQ(runtime.controller->bounds.bottom, 100);
    EXPECT_EQ(runtime.controller->bounds.left, 0);
    view->setVisible(false);
    view->syncNative();
    EXPECT_FALSE(runtime.controller->visible);
}

TEST_F(HtmlViewTest, EachSetHtmlEndsInOneReadyCall) {
    build();
    runtime.completeAll();
    web().handlers.navigationCompleted(true, 0);
    view->setHtml("<p>second</p>");
    // A new page takes the ready state away at once, before the engine answers.
    EXPECT_FALSE(view->isReady());
    EXPECT_EQ(web().navigations.size(), 2u);
    web().handlers.navigationCompleted(false, 5);
    EXPECT_EQ(readies, (std::vector<bool>{true, false}));
    EXPECT_EQ(view->errorText(), "local navigation 0x00000005");
    // A failed navigation does not disable the view; the next page loads and reports as usual.
    view->setHtml("<p>third</p>");
    web().handlers.navigationCompleted(true, 0);
    EXPECT_EQ(readies, (std::vector<bool>{true, false, true}));
}

TEST_F(HtmlViewTest, EmptyPageAtControllerTimeNavigatesNothing) {
    build("");
    runtime.completeAll();
    EXPECT_TRUE(web().navigations.empty());
    EXPECT_TRUE(readies.empty());
    view->executeScript("document.title='x'");
    EXPECT_EQ(web().scripts, std::vector<std::wstring>{L"document.title='x'"});  // works before any page
}

TEST_F(HtmlViewTest, FailureTable) {
    // One row for each way the start can fail: `arrange` prepares the fake before the window
    // exists, `complete` fires the callbacks afterwards. The lambdas capture nothing, so they
    // convert to plain function pointers.
    struct Case {
        const char* name;
        void (*arrange)(FakeRuntime&);
        void (*complete)(FakeRuntime&);
        const char* error;
    };
    // The rows follow the stages of the start. A stage can fail by its code or by success without
    // an object; the error text then ends in 0x00000000 and only its first words tell the stage.
    // The first row completes nothing, because createWindow has already failed.
    const Case cases[] = {
        {"environment refused", [](FakeRuntime& r) { r.createCode = kRefused; }, [](FakeRuntime&) {},
         "environment creation 0x80004005"},
        {"environment failed", [](FakeRuntime&) {},
         [](FakeRuntime& r) { r.pending(kRefused, r.environment); }, "environment callback 0x80004005"},
        {"no environment", [](FakeRuntime&) {}, [](FakeRuntime& r) { r.pending(app::kHtmlOk, nullptr); },
         "environment callback 0x00000000"},
        {"controller refused", [](FakeRuntime& r) { r.environment->createCode = kRefused; },
         [](FakeRuntime& r) { r.completeAll(); }, "controller creation 0x80004005"},
        {"controller failed", [](FakeRuntime&) {},
         [](FakeRuntime& r) {
             // The environment callback comes first, since handling it is what requests the
             // controller and fills the second `pending`.
             r.pending(app::kHtmlOk, r.environment);
             r.environment->pending(kRefused, r.controller);
         },
         "controller callback 0x80004005"},
        {"no controller", [](FakeRuntime&) {},
         [](FakeRuntime& r) {
             r.pending(app::kHtmlOk, r.environment);
             r.environment->pending(app::kHtmlOk, nullptr);
         },
         "controller callback 0x00000000"},
        {"no web view", [](FakeRuntime& r) { r.controller->withWebView = false; },
         [](FakeRuntime& r) { r.completeAll(); }, "initialization 0x00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake for each row keeps its codes from reaching the next one. It is declared
        // before the form and so outlives it.
        FakeRuntime local;
        c.arrange(local);
        vcl::Form f;
        f.initBlank(L"html", 100, 100, vcl::bsNone, 0);
        app::HtmlView* v = app::createHtmlView(&f, 0, 0, 100, 100);
        std::vector<bool> got;
        v->onReady = [&](bool ok) { got.push_back(ok); };
        v->setHtml("<p>x</p>");
        ASSERT_TRUE(f.createWindow(nullptr));
        c.complete(local);
        EXPECT_EQ(got, std::vector<bool>{false});
        EXPECT_EQ(v->errorText(), c.error);
        EXPECT_FALSE(v->isReady());
        // After a failed start a script must be dropped, not passed to the web view, even where
        // the fake has one.
        v->executeScript("x");
        EXPECT_TRUE(local.controller->web->scripts.empty());
        EXPECT_TRUE(local.controller->web->navigations.empty());
    }
}

TEST_F(HtmlViewTest, ProcessFailureReportsFalseAndNothingReloads) {
    build();
    runtime.completeAll();
    web().handlers.navigationCompleted(true, 0);
    web().handlers.processFailed();
    EXPECT_EQ(readies, (std::vector<bool>{true, false}));
    EXPECT_FALSE(view->isReady());
    // The count stays at the one navigation of the first load, which shows that the view does not
    // reload by itself.
    EXPECT_EQ(web().navigations.size(), 1u);
}

TEST_F(HtmlViewTest, NavigationsWindowsAndRequests) {
    build("<p>page</p>");
    runtime.completeAll();
    const app::HtmlWebViewHandlers& h = web().handlers;
    const std::wstring local = app::kLocalPageUrl;
    // A fragment stays within the local page and is let through, while a query makes a different
    // address and is refused, like any outside page.
    EXPECT_TRUE(h.navigationStarting(local + L"#part"));
    EXPECT_FALSE(h.navigationStarting(local + L"?q=1"));
    EXPECT_FALSE(h.navigationStarting(L"https://example.com/"));
    EXPECT_FALSE(h.navigationStarting(L"about:blank"));
    EXPECT_TRUE(h.newWindowRequested());

    const app::HtmlWebAnswer page = h.resourceRequested(local);
    EXPECT_EQ(page.kind, app::HtmlWebAnswer::Respond);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<p>page</p>");
    // The query is answered by the view itself with an empty 403, whereas the data address below
    // is left to the engine.
    const app::HtmlWebAnswer query = h.resourceRequested(local + L"?q=1");
    EXPECT_EQ(query.status, 403);
    EXPECT_EQ(query.reason, "Local content only");
    EXPECT_TRUE(query.body.empty());
    EXPECT_EQ(h.resourceRequested(L"data:image/png;base64,AA").kind, app::HtmlWebAnswer::EngineLoads);

    // The same handlers serve the new text, so the page is looked up at each request and not fixed
    // when they are attached.
    view->setHtml("<p>new</p>");
    EXPECT_EQ(h.resourceRequested(local).body, "<p>new</p>");
}

TEST_F(HtmlViewTest, OnlyStringMessagesReachTheOwner) {
    build();
    runtime.completeAll();
    // Null stands for a message that is not a string; it adds nothing to `messages`.
    web().handlers.webMessage(nullptr);
    const std::wstring text = L"{\"action\":\"\u0645\"}";
    web().handlers.webMessage(&text);
    // The text arrives as UTF-8: U+0645 becomes the two bytes D9 85.
    EXPECT_EQ(messages, std::vector<std::string>{"{\"action\":\"\xD9\x85\"}"});
}

TEST_F(HtmlViewTest, LateCallbacksAfterDestructionDoNothing) {
    build();
    runtime.pending(app::kHtmlOk, runtime.environment);
    // Copied before the view goes, to play an engine that answers too late. The view must leave
    // behind a callback that closes the late controller, attaches nothing and reports nothing.
    app::HtmlControllerDone controllerDone = runtime.environment->pending;
    destroyView();
    controllerDone(app::kHtmlOk, runtime.controller);
    EXPECT_TRUE(runtime.controller->closed);
    EXPECT_EQ(runtime.controller->web->attachCount, 0);
    EXPECT_TRUE(readies.empty());
}

TEST_F(HtmlViewTest, HandlersOutliveTheView) {
    build();
    runtime.completeAll();
    // A copy, so the handlers stay callable whatever happens to the web view's own set when the
    // controller closes.
    app::HtmlWebViewHandlers h = web().handlers;
    destroyView();
    EXPECT_TRUE(runtime.controller->closed);
    h.navigationCompleted(true, 0);
    h.processFailed();
    const std::wstring text = L"late";
    h.webMessage(&text);
    // With the view gone there is no page to serve, so even the local address is left to the
    // engine.
    EXPECT_EQ(h.resourceRequested(app::kLocalPageUrl).kind, app::HtmlWebAnswer::EngineLoads);
    EXPECT_TRUE(readies.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(HtmlViewTest, RuntimeFolderAndUserData) {
    build();
    EXPECT_EQ(runtime.versionFolders, std::vector<std::wstring>{L""});
    EXPECT_EQ(runtime.folder, L"");
    // The last folder is taken from the runtime's version; a version such as "x1.2" adds none, as
    // a later test shows.
    EXPECT_EQ(runtime.userData, dataFolder() + L"\\ProfileWebView\\109");
    EXPECT_NE(GetFileAttributesW((dataFolder() + L"\\ProfileWebView").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(HtmlViewTest, GivenRuntimeFolderIsNeverReplaced) {
    // Declared in the test body, so it replaces the fixture's value and is undone first.
    wintest::EnvVar folder(L"ZUNA_WEBVIEW_RUNTIME", L"C:\\nowhere");
    runtime.versionCode = app::kHtmlNotFound;
    build();
    // A single lookup shows that no other folder was tried after the failure. The given folder is
    // still used, and without a version the user data gets no subfolder.
    EXPECT_EQ(runtime.versionFolders, std::vector<std::wstring>{L"C:\\nowhere"});
    EXPECT_EQ(runtime.folder, L"C:\\nowhere");
    EXPECT_EQ(runtime.userData, dataFolder() + L"\\ProfileWebView");
}

TEST_F(HtmlViewTest, OddVersionKeepsTheBaseUserDataFolder) {
    runtime.version = L"x1.2";
    build();
    EXPECT_EQ(runtime.userData, dataFolder() + L"\\ProfileWebView");
    EXPECT_EQ(GetFileAttributesW((dataFolder() + L"\\ProfileWebView").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(HtmlViewTest, CaptureBeforeTheBrowserMakesNoFile) {
    build();
    const std::wstring path = data.path() + L"early.png";
    int calls = 0;
    // Starts as the opposite of the expected result, so a callback that never runs is noticed.
    bool result = true;
    view->capturePreview(path, [&](bool ok) {
        ++calls;
        result = ok;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);

    // Completing the start must not call the first callback again, so the count below is 2. No
    // navigation has completed yet: a capture needs the web view, not a ready page.
    runtime.completeAll();
    const std::wstring shot = data.path() + L"shot.png";
    view->capturePreview(shot, [&](bool ok) {
        ++calls;
        result = ok;
    });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(result);
    EXPECT_EQ(wintest::readFile(shot), "PNG");
    DeleteFileW(shot.c_str());

    // `result` is still true from the last capture, so the false below proves that the failure was
    // reported.
    web().captureCode = kRefused;
    view->capturePreview(shot, [&](bool ok) { result = ok; });
    EXPECT_FALSE(result);
    DeleteFileW(shot.c_str());
}

TEST_F(HtmlViewTest, CopyGoesThroughThePage) {
    build();
    runtime.completeAll();
    std::vector<bool> copies;
    view->copySelection([&](bool ok) { copies.push_back(ok); });  // not ready yet
    web().handlers.navigationCompleted(true, 0);
    view->copySelection([&](bool ok) { copies.push_back(ok); });
    // Only the second call moved the focus; the first was turned down before it reached the page.
    EXPECT_EQ(runtime.controller->focusMoves, 1);
    ASSERT_EQ(web().scripts, std::vector<std::wstring>{L"document.execCommand('copy')"});
    // A successful call is not enough: the copy counts only if the script itself returned "true",
    // so the "false" further down gives false despite kHtmlOk.
    web().lastScriptDone(app::kHtmlOk, L"true");
    view->copySelection([&](bool ok) { copies.push_back(ok); });
    web().lastScriptDone(app::kHtmlOk, L"false");
    // A refused script is answered within copySelection, so no lastScriptDone is needed here.
    web().scriptCode = kRefused;
    view->copySelection([&](bool ok) { copies.push_back(ok); });
    // A null callback is allowed and adds no entry, so five calls leave four results.
    view->copySelection(nullptr);
    EXPECT_EQ(copies, (std::vector<bool>{false, true, false, false}));
}

}  // namespace
