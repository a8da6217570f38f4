/*
 * Drives a live chat view through a fixed chain of page stages inside a modal window. The ready
 * callback sends the first probe. Each accepted answer goes to chatPageSelfTestStep, which logs
 * its checks and calls advance to change the shared lines, view or settings and send the next
 * probe. The last stage captures a picture and posts a message that ends the modal loop. A timer
 * ends the loop when an answer fails to arrive.
 */
#include "room/chat_page_selftest.h"

#include <cstdio>
#include <memory>

#include "core/json.h"
#include "core/program_win.h"
#include "core/selftest_log.h"
#include "core/settings.h"
#include "forms/base/form.h"
#include "forms/html/html_rules.h"
#include "forms/html/html_view.h"
#include "forms/lang/translate.h"
#include "forms/pack/pack.h"
#include "room/chat_view.h"

namespace app {

namespace {

// Lies in the WM_APP range, 0x8000 to 0xBFFF, so it cannot clash with a system message.
constexpr UINT kChatTestDone = 0x806E;
constexpr UINT_PTR kChatTestTimer = 110;
constexpr UINT kChatTestTimeoutMs = 30000;
constexpr int kFixtureColor = 5253140;
constexpr int kMasterRank = 4;
constexpr ColorRef kMasterColor = 263370;
constexpr int kBigPointSize = 18;
constexpr int kBigComposerSize = 30;

// One line mixes plain words, an HTML tag, right-to-left letters and bracket and colon codes, so
// text handling can be probed together.
constexpr wchar_t kFixtureText[] =
    L"alpha beta gamma <img src=x> \u0645\u0631\u062d\u0628\u0627 [e1] :209.:210.:326. [e321] [e193]";

ChatMsg fixtureLine(const std::wstring& text) {
    ChatMsg line;
    line.senderName = L"Fixture <sender>";
    line.time = L"12:34";
    line.text = text;
    line.color = kFixtureColor;
    // Carries both marks that the painter's badgePicture looks for.
    line.sourceFlags = "r\xCB\xAB";
    return line;
}

ChatMsg systemLine(ChatMsgKind kind, const std::wstring& sender, const std::wstring& text, ColorRef color) {
    ChatMsg line;
    line.kind = kind;
    line.senderName = sender;
    line.time = L"12:35";
    line.text = text;
    line.color = color;
    return line;
}

// Uses the entry's size, so the data needs no terminating zero; a missing entry gives an empty
// string.
std::string packText(const char* name) {
    std::uint32_t size = 0;
    const std::uint8_t* data = findPackEntry(name, &size);
    return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

}  // namespace

struct ChatPageSelfTest {
    explicit ChatPageSelfTest(std::FILE* out) : log(out) {}

    SelfTestLog log;
    std::wstring picturePath;
    std::string probes;
    ChatLines publicLog;
    ChatLines privateLog;
    int senderClicks = 0;
    int contextMenus = 0;
    bool copyOk = false;
    bool done = false;
    ChatView* view = nullptr;  // not owned: the form's child
    // Declared last and therefore destroyed first, while the lines and strings its child view may
    // point to still exist.
    vcl::Form form;

    // Runs inside page callbacks, so it posts a message instead of ending the modal loop there;
    // done makes a second call harmless.
    void finish() {
        if (done) return;
        done = true;
        if (form.hwnd) PostMessageW(form.hwnd, kChatTestDone, 0, 0);
    }

    // Sends the probe source with each stage, so the call does not depend on an earlier script
    // still being loaded.
    void probe(const char* stage) {
        view->page->executeScript(probes + "\nzunaProbe.run(" + jsQuote(stage) + ");");
    }

    void append(const ChatMsg& line) {
        publicLog.push_back(line);
        view->messagesChanged(false);
    }

    void onReady(bool ok) {
        if (done) return;
        if (!ok) {
            log.check(false, "Browser chat engine initialization");
            finish();
            return;
        }
        probe("initial");
    }

    // The host's part of a check the page cannot see for itself.
    bool hostPart(const std::string& host) const {
        // Exactly one of each is required, so a doubled event fails as well as a lost one. A check
        // without a known host part depends on the page alone.
        if (host == "routing") return senderClicks == 1 && contextMenus == 1;
        if (host == "copy") return copyOk;
        return true;
    }

    void capture() {
        view->page->capturePreview(picturePath, [this](bool ok) {
            log.check(ok, "Browser chat PNG capture");
            finish();
        });
    }

    // The change after each answered stage and the probe that follows it.
    void advance(const std::string& stage) {
        // The name compared is the stage just answered; the name passed to probe is the next one.
        // An unlisted name sends nothing, and the timer then ends the test.
        if (stage == "initial") {
            append(fixtureLine(L"Appended fixture line"));
            probe("append");
        } else if (stage == "append") {
            // The probe waits for the copy callback, because hostPart reads copyOk when that stage
            // is answered.
            view->copy([this](bool ok) {
                copyOk = ok;
                probe("copy");
            });
        } else if (stage == "copy") {
            view->setMessages(&privateLog);
            probe("private");
        } else if (stage == "private") {
            view->setMessages(&publicLog);
            probe("return");
        } else if (stage == "return") {
            view->setClassicStyle(true);
            probe("classic");
        } else if (stage == "classic") {
            ChatMsg big = fixtureLine(L"Large fixture line");
            big.fontSize = kBigPointSize;
            publicLog.push_back(big);
            g_settings.chatFontSize = kBigComposerSize;
            view->relayout();
            probe("sizes");
        } else if (stage == "sizes") {
            view->setClassicStyle(false);
            // Pushed without telling the view; the append below reports both new lines at once.
            publicLog.push_back(
                systemLine(kChatBroadcast, L"Broadcast fixture", L"Public <safe> [e1]", kChatSystemColor));
            append(systemLine(kChatWelcome, resourceString("UnitMain_rsNHDT"), L"Welcome <safe>\nSecond line",
                              kChatSystemColor));
            probe("special");
        } else if (stage == "special") {
            append(systemLine(kChatNotice, std::wstring(), L"Notice <safe>", kChatNoticeColor));
            probe("modern-notice");
        } else if (stage == "modern-notice") {
            view->setClassicStyle(true);
            probe("classic-welcome");
        } else if (stage == "classic-welcome") {
            probe("classic-notice");
        } else if (stage == "classic-notice") {
            publicLog.front().roleRank = kMasterRank;
            publicLog.front().color = kMasterColor;
            view->messagesChanged(false);
            probe("master");
        } else if (stage == "master") {
            capture();
        }
    }
};

void chatPageSelfTestStep(ChatPageSelfTest& test, const std::string& message) {
    if (test.done) return;
    JsonValue answer;
    if (!parseJson(message, answer)) return;
    const std::string action = answer.getString("action");
    // The page also sends messages meant for the view, which are skipped here. For example,
    // "test-copy" passes and substr(5) hands "copy" to advance.
    if (action.compare(0, 5, "test-") != 0) return;
    if (const JsonValue* checks = answer.find("checks")) {
        for (const JsonValue& c : checks->items)
            test.log.check(c.getBool("pass") && test.hostPart(c.getString("host")), c.getString("label"));
    }
    test.advance(action.substr(5));
}

int runChatPageSelfTest(const std::wstring& outPath) {
    std::FILE* out = openFile(outPath, L"w");
    if (!out) return 2;
    auto test = std::make_unique<ChatPageSelfTest>(out);
    // The callbacks capture this plain pointer; the object stays owned here until the modal loop
    // has ended.
    ChatPageSelfTest* t = test.get();
    test->picturePath = outPath + L".png";
    test->probes = packText(kChatProbesEntry);
    const int savedFontSize = g_settings.chatFontSize;

    test->form.initBlank(L"Zuna browser chat verification", 640, 480, vcl::bsSingle, vcl::biSystemMenu);
    test->view = createChatView(&test->form, 0, 0, 640, 480);
    test->view->anchors = vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom;

    test->publicLog.push_back(fixtureLine(kFixtureText));
    for (int i = 0; i < 30; ++i)
        test->publicLog.push_back(fixtureLine(L"Scroll fixture " + std::to_wstring(i)));
    // Leaves one public line without flags, beside the others that carry both marks.
    test->publicLog.back().sourceFlags.clear();
    test->privateLog.push_back(fixtureLine(L"Private fixture only"));

    test->view->setMessages(&test->publicLog);
    test->view->onSenderClick = [t](const ChatMsg&) { ++t->senderClicks; };
    test->view->onContextMenu = [t](vcl::Ctl*) { ++t->contextMenus; };
    if (!test->view->page) {
        test->log.check(false, "Original chat HTML resource exists");
        test->view->messages = nullptr;
        return 1;
    }

    HtmlView* page = test->view->page;
    // The view's own ready handler is kept and runs first, so its work on the page precedes the
    // first probe.
    std::function<void(bool)> toView = page->onReady;
    page->onReady = [t, toView](bool ok) {
        if (toView) toView(ok);
        t->onReady(ok);
    };
    page->onMessage = [t](const std::string& message) {
        // The view goes first, so a click or menu message has raised its counter before the step
        // looks at it.
        t->view->onPageMessage(message);
        chatPageSelfTestStep(*t, message);
    };
    test->form.onMessage = [t](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        // Both ways out, the posted message and the timeout, share this path; the timeout also
        // logs a failed check.
        if (message != kChatTestDone && !(message == WM_TIMER && wParam == kChatTestTimer)) return false;
        if (message == WM_TIMER) t->log.check(false, "Browser chat self-test completed before timeout");
        t->form.killTimer(kChatTestTimer);
        t->form.endModal(0);
        result = 0;
        return true;
    };

    if (!test->form.createWindow(nullptr)) {
        test->view->messages = nullptr;
        return 1;
    }
    test->form.setTimer(kChatTestTimer, kChatTestTimeoutMs);
    test->form.showModal(nullptr);

    // These callbacks use the test object and the view points into its lists, so the links are cut
    // before the object is destroyed.
    page->onReady = nullptr;
    page->onMessage = nullptr;
    test->view->messages = nullptr;
    test->view->onSenderClick = nullptr;
    test->view->onContextMenu = nullptr;
    // The "classic" stage overwrites this global setting. The earlier returns need no restore,
    // since no stage has run by then.
    g_settings.chatFontSize = savedFontSize;
    return test->log.finish();
}

}  // namespace app
