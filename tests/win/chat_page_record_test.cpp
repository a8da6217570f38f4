// Real chat views on a browser engine that records: the page each view loads
// and every script call it makes, per stage of the chat page self-test and
// for two conversations shown as pictures. The recordings go to the folder
// named by ZUNA_CHAT_RECORD, where the Chromium page test replays them.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/avatar_lists.h"
#include "core/json.h"
#include "core/settings.h"
#include "core/text.h"
#include "fake_html_engine.h"
#include "forms/base/form.h"
#include "forms/draw/image.h"
#include "forms/html/html_rules.h"
#include "forms/html/html_view.h"
#include "room/chat_page_selftest.h"
#include "room/chat_view.h"
#include "tests/win/program_pack.h"
#include "win_test_util.h"

namespace {

// Runs tasks from the thread's message loop, in order.
class TaskQueue {
public:
    static void post(std::function<void()> task) {
        // Each task gets a timer of its own, but the timer only says that some task is due: run
        // takes the front of the queue, so tasks keep their posting order whichever timer fires
        // first. Nothing runs until the thread pumps messages.
        tasks().push_back(std::move(task));
        SetTimer(nullptr, 0, 0, &TaskQueue::run);
    }

private:
    static std::deque<std::function<void()>>& tasks() {
        // Built on first use and shared by post and run, which are static because a timer callback
        // carries no object.
        static std::deque<std::function<void()>> queue;
        return queue;
    }
    static void CALLBACK run(HWND, UINT, UINT_PTR id, DWORD) {
        // Windows timers repeat, so this one is stopped before its task runs; otherwise a task
        // that pumps messages could let it fire again.
        KillTimer(nullptr, id);
        if (tasks().empty()) return;
        // Moved out and popped before it runs, so a task may post more tasks or pump messages
        // without being run twice or losing its own captures.
        std::function<void()> task = std::move(tasks().front());
        tasks().pop_front();
        task();
    }
};

constexpr char kProbeCall[] = "zunaProbe.run(";

// Shows nothing: reports every navigation loaded, keeps the page it was given
// and every script call, answers the self-test's probes with no checks and
// copies with true.
struct RecordingWebView : htmltest::FakeWebView {
    std::string page;
    std::vector<std::string> calls;    // every call, in order
    std::vector<std::string> probes;   // the stage of each probe call
    // Entry i is the length of calls when probe i arrived. Probes are not put in calls, so two
    // neighbouring entries bound the calls of one stage.
    std::vector<std::size_t> probeAt;  // calls before each probe

    app::HtmlResult navigate(const std::wstring& uri) override {
        FakeWebView::navigate(uri);
        // Asks the view's own resource handler for the body, as a browser would, so the page kept
        // is the one the program serves.
        page = handlers.resourceRequested(uri).body;
        // A copy of the handler goes into the task, and it is posted so that navigate returns
        // before its completion is reported, the order a real engine gives.
        auto completed = handlers.navigationCompleted;
        TaskQueue::post([completed] { completed(true, 0); });
        return app::kHtmlOk;
    }
    app::HtmlResult executeScript(const std::wstring& script,
                                  std::function<void(app::HtmlResult, const std::wstring&)> done) override {
        const std::string text = app::wideToUtf8(script);
        const std::size_t probe = text.rfind(kProbeCall);
        if (probe != std::string::npos) {
            app::JsonValue stage;
            // sizeof counts the closing NUL, hence the - 1. For zunaProbe.run("copy") the name and
            // bracket take 14 characters, so start is 14, the last bracket is at 20 and the 6
            // characters between are the JSON string "copy", which parses to copy.
            const std::size_t start = probe + sizeof kProbeCall - 1;
            app::parseJson(text.substr(start, text.rfind(')') - start), stage);
            probes.push_back(stage.text);
            probeAt.push_back(calls.size());
            // The page's reply to a probe, for instance {"action":"test-copy","checks":[]}. The
            // empty list adds neither a pass nor a failure to the self-test's count.
            const std::wstring answer =
                app::utf8ToWide("{\"action\":\"test-" + stage.text + "\",\"checks\":[]}");
            // The handler takes a pointer, so the task holds the answer by value to keep it alive
            // until the call.
            auto message = handlers.webMessage;
            TaskQueue::post([message, answer] { message(&answer); });
        } else {
            calls.push_back(text);
        }
        // Posted after any probe reply, so the self-test sees the message first and the script's
        // completion second. The result is JSON text, which makes a copy request read as
        // successful.
        if (done) TaskQueue::post([done] { done(app::kHtmlOk, L"true"); });
        return app::kHtmlOk;
    }
};

struct RecordingRuntime : htmltest::FakeRuntime {
    std::shared_ptr<RecordingWebView> web = std::make_shared<RecordingWebView>();

    // The member web already exists when this body runs, so the controller hands out the recording
    // view from the first environment on.
    RecordingRuntime() { controller->web = web; }
    app::HtmlResult createEnvironment(const std::wstring& folder, const std::wstring& data,
                                      app::HtmlEnvironmentDone done) override {
        FakeRuntime::createEnvironment(folder, data, done);
        // Completes the creation steps from the message loop, so a test only has to pump. The task
        // holds this, so the runtime must outlive that pumping.
        TaskQueue::post([this] { completeAll(); });
        return app::kHtmlOk;
    }
};

// Joins items from up to but not including to as a JSON array; equal bounds give []. With from 2
// and to 4 it writes items 2 and 3, and the comma test compares with from because the first item
// written need not be item 0.
std::string jsonList(const std::vector<std::string>& items, std::size_t from, std::size_t to) {
    std::string out = "[";
    for (std::size_t i = from; i < to; ++i) out += (i > from ? "," : "") + app::quoteJson(items[i]);
    return out + "]";
}

// The folder the recordings go to; empty when none was asked for.
std::wstring recordFolder() {
    char value[1024];
    const DWORD n = GetEnvironmentVariableA("ZUNA_CHAT_RECORD", value, sizeof value);
    // 0 means the variable is not set, and a value too long for the buffer returns the size it
    // needs. Both count as no folder asked for.
    if (n == 0 || n >= sizeof value) return std::wstring();
    std::wstring folder = wintest::hostPath(value);
    // The result is ignored because the folder may exist already, for example from the recording
    // before.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\";
}

// Does nothing without a folder, so the tests run all their checks whether or not a recording is
// wanted.
void save(const std::wstring& name, const std::string& json) {
    const std::wstring folder = recordFolder();
    if (!folder.empty()) wintest::writeFile(folder + name, json);
}

class ChatPageRecording : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wintest::indexProgramPack());
        ASSERT_TRUE(vcl::initGraphics());
        app::buildAvatarImageLists();
        // A fixed font, so the recorded page does not depend on the settings of the machine.
        app::g_settings.chatFont = L"Tahoma";
    }
};

TEST_F(ChatPageRecording, SelfTestStages) {
    // Not passed to the self-test: it is enough that the runtime exists while the self-test runs,
    // so it has to be declared first.
    RecordingRuntime runtime;
    wintest::ScratchDir scratch(L"zuna-chat-record");
    EXPECT_EQ(app::runChatPageSelfTest(scratch.path() + L"out.txt"), 0);
    const RecordingWebView& web = *runtime.web;
    const std::vector<std::string> stages = {"initial",       "append",          "copy",           "private",
                                             "return",        "classic",         "sizes",          "special",
                                             "modern-notice", "classic-welcome", "classic-notice", "master"};
    // Fatal, because the loop below reads probeAt by stage index and needs one entry for each of
    // the twelve stages.
    ASSERT_EQ(web.probes, stages);
    ASSERT_FALSE(web.page.empty());
    EXPECT_NE(web.page.find("zunaChatSync"), std::string::npos);
    // One pass in all: the probes were answered without checks, so the picture capture is the only
    // result in the report.
    EXPECT_EQ(wintest::readFile(scratch.path() + L"out.txt"),
              "PASS Browser chat PNG capture\r\nSUMMARY passed=1 failed=0\r\n");
    DeleteFileW((scratch.path() + L"out.txt.png").c_str());

    ASSERT_FALSE(web.navigations.empty());
    std::string json = "{\"url\":" + app::quoteJson(app::wideToUtf8(web.navigations.front())) +
                       ",\"page\":" + app::quoteJson(web.page) + ",\"stages\":[";
    for (std::size_t i = 0; i < stages.size(); ++i) {
        // A stage owns the calls made since the previous probe. If probeAt began 3, 5, the stage
        // initial would get calls 0 to 2 and append calls 3 and 4. Calls after the last probe
        // belong to no stage and are not written.
        const std::size_t from = i == 0 ? 0 : web.probeAt[i - 1];
        json += (i ? "," : "") + std::string("{\"probe\":") + app::quoteJson(stages[i]) +
                ",\"calls\":" + jsonList(web.calls, from, web.probeAt[i]) + "}";
    }
    save(L"selftest.json", json + "]}");
}

// One conversation of each kind of line with its pictures.
struct Conversation {
    std::vector<app::ChatMsg> lines;
    std::unique_ptr<vcl::Bitmap> picture;
};

// Sets what the kinds of line have in common; the caller adds avatar, rank, flags or picture to
// the line it has just pushed.
app::ChatMsg line(app::ChatMsgKind kind, const wchar_t* sender, const wchar_t* time, const wchar_t* text,
                  app::ColorRef color) {
    app::ChatMsg m;
    m.kind = kind;
    m.senderName = sender;
    m.time = time;
    m.text = text;
    m.color = color;
    return m;
}

// A 160 x 100 picture: a sky, a sun and a hill.
constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 100;

std::unique_ptr<vcl::Bitmap> landscape() {
    std::unique_ptr<vcl::Bitmap> bitmap = vcl::createBitmap(kPictureWidth, kPictureHeight);
    auto* px = static_cast<std::uint32_t*>(bitmap->bits);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            const int dx = x - 112, dy = y - 30;
            // A disc of radius 15 around (112, 30), compared in squares to stay in integers.
            const bool sun = dx * dx + dy * dy < 15 * 15;
            // A parabola with its crest at x = 48: there the hill starts below y = 64, at x = 128
            // below 64 + 6400 / 200 = 96, and further right it soon leaves the picture.
            const bool hill = y > 64 + (x - 48) * (x - 48) / 200;
            // The hill covers the sun and both cover the sky. The sky's green grows by one every
            // two rows, from 0xB4 to at most 0xB4 + 49 = 0xE5, so it never carries into red.
            const std::uint32_t rgb = hill ? 0x3C9A48 : sun ? 0xFFC83C : 0x6FB4F0 + ((y / 2) << 8);
            // The top byte is alpha, set to opaque. A row is exactly kPictureWidth pixels long, as
            // 32-bit pixels need no row padding.
            px[y * kPictureWidth + x] = 0xFF000000u | rgb;
        }
    return bitmap;
}

// The words of a conversation in one language.
struct Words {
    const wchar_t* server;
    const wchar_t* welcome;
    const wchar_t* joined;
    const wchar_t* sara;
    const wchar_t* saraText;
    const wchar_t* omar;
    const wchar_t* omarText;
    const wchar_t* lina;
    const wchar_t* linaText;
    const wchar_t* broadcast;
    const wchar_t* alert;
    const wchar_t* left;
};

const Words kEnglish = {
    L"Server Message",
    L"Welcome to the Garden room!\nBe kind and enjoy the chat [e1]",
    L"Sara joined the room",
    L"Sara",
    L"Hello everyone :2. how is the ^B^weather^B^?",
    L"Omar",
    L"Sunny here [e209] look at this:",
    L"Lina",
    L"^I^Beautiful!^I^ [e321]",
    L"The room closes for maintenance at 23:00",
    L"Please keep the chat friendly",
    L"Karim left the room",
};

// Same order and markup as kEnglish. Some lines mix directions on purpose, such as hello world
// between Arabic words and 23:00 at the end of the broadcast.
const Words kArabic = {
    L"\u0631\u0633\u0627\u0644\u0629 \u0645\u0646 \u0627\u0644\u062e\u0627\u062f\u0645",
    L"\u0623\u0647\u0644\u0627 \u0628\u0643\u0645 \u0641\u064a \u063a\u0631\u0641\u0629 "
    L"\u0627\u0644\u062d\u062f\u064a\u0642\u0629\n\u0646\u062a\u0645\u0646\u0649 \u0644\u0643\u0645 "
    L"\u0648\u0642\u062a\u0627 \u0645\u0645\u062a\u0639\u0627 [e1]",
    L"\u0633\u0627\u0631\u0629 \u062f\u062e\u0644\u062a \u0627\u0644\u063a\u0631\u0641\u0629",
    L"\u0633\u0627\u0631\u0629",
    L"\u0645\u0631\u062d\u0628\u0627 hello world :2. \u0643\u064a\u0641 "
    L"\u062d\u0627\u0644\u0643\u0645\u061f",
    L"\u0639\u0645\u0631",
    L"^B^\u0627\u0644\u062c\u0648 \u062c\u0645\u064a\u0644^B^ [e209] \u0627\u0646\u0638\u0631\u0648\u0627:",
    L"\u0644\u064a\u0646\u0627",
    L"\u0631\u0627\u0626\u0639 \u062c\u062f\u0627! [e321]",
    L"\u062a\u063a\u0644\u0642 \u0627\u0644\u063a\u0631\u0641\u0629 "
    L"\u0644\u0644\u0635\u064a\u0627\u0646\u0629 "
    L"\u0627\u0644\u0633\u0627\u0639\u0629 23:00",
    L"\u064a\u0631\u062c\u0649 \u0627\u0644\u0645\u062d\u0627\u0641\u0638\u0629 \u0639\u0644\u0649 "
    L"\u0627\u0644\u0627\u062d\u062a\u0631\u0627\u0645",
    L"\u0643\u0631\u064a\u0645 \u063a\u0627\u062f\u0631 \u0627\u0644\u063a\u0631\u0641\u0629",
};

// Welcome, join, three senders (badges, ranks, avatars, markup, emoticons, a
// text colour), a picture, a broadcast of the service, an alert and a leave.
Conversation conversation(const Words& w) {
    Conversation c;
    c.picture = landscape();
    // Red is the low byte, so 0xB05A1E is red 0x1E, green 0x5A and blue 0xB0.
    const app::ColorRef blue = 0xB05A1E, green = 0x2E8B3C, purple = 0x9C3C8C;
    c.lines.push_back(line(app::kChatWelcome, w.server, L"20:01", w.welcome, app::kChatSystemColor));
    c.lines.push_back(line(app::kChatNotice, L"", L"20:02", w.joined, app::kChatNoticeColor));
    c.lines.back().noticeKind = app::kNoticeJoin;
    c.lines.push_back(line(app::kChatMessage, w.sara, L"20:02", w.saraText, blue));
    c.lines.back().avatar = 3;
    c.lines.back().roleRank = 2;
    c.lines.back().sourceFlags = "r";
    c.lines.push_back(line(app::kChatMessage, w.omar, L"20:03", w.omarText, purple));
    c.lines.back().avatar = 12;
    c.lines.back().roleRank = 4;
    c.lines.back().sourceFlags = "\xCB\xAB";
    // Carries the same sender, time, avatar and rank as the line before, so the two read as one
    // person's turn; its text stays empty.
    c.lines.push_back(line(app::kChatPicture, w.omar, L"20:03", L"", purple));
    c.lines.back().avatar = 12;
    c.lines.back().roleRank = 4;
    c.lines.back().picture = c.picture.get();
    c.lines.push_back(line(app::kChatMessage, w.lina, L"20:04", w.linaText, green));
    c.lines.back().avatar = 20;
    c.lines.back().textColor = 0x8B0000;
    c.lines.back().hasTextColor = true;
    c.lines.push_back(line(app::kChatBroadcast, L"SERVER", L"20:05", w.broadcast, app::kChatSystemColor));
    c.lines.push_back(line(app::kChatAlertNotice, w.server, L"20:05", w.alert, app::kChatSystemColor));
    c.lines.push_back(line(app::kChatNotice, L"", L"20:07", w.left, app::kChatNoticeColor));
    c.lines.back().noticeKind = app::kNoticeLeave;
    return c;
}

// Shows the conversation in a real chat view and records what the page got.
void recordConversation(Conversation shown, const wchar_t* name) {
    RecordingRuntime runtime;
    vcl::Form form;
    form.initBlank(L"chat", 640, 480, vcl::bsNone, 0);
    app::ChatView* view = app::createChatView(&form, 0, 0, 640, 480);
    view->setMessages(&shown.lines);
    ASSERT_NE(view->page, nullptr);
    ASSERT_TRUE(form.createWindow(nullptr));
    // Pumping runs the queued tasks: the environment completes, the page is fetched and its
    // navigation is reported loaded. Only then does the view count its page as shown.
    ASSERT_TRUE(wintest::pumpUntil([view] { return view->pageShown; }));
    // Every row again in the classic style and back: the picture's row is
    // made anew twice and names the picture the page was sent at first.
    view->setClassicStyle(true);
    view->setClassicStyle(false);
    const RecordingWebView& web = *runtime.web;
    ASSERT_FALSE(web.calls.empty());
    // rfind at position 0 tests for a prefix: the first script must be a synchronisation of tab 1
    // that opens its list of lines.
    EXPECT_EQ(web.calls.front().rfind("zunaChatSync(\"1\",[", 0), 0u);
    save(name, "{\"page\":" + app::quoteJson(web.page) +
                   ",\"calls\":" + jsonList(web.calls, 0, web.calls.size()) + "}");
    view->messages = nullptr;
}

TEST_F(ChatPageRecording, EnglishConversation) {
    recordConversation(conversation(kEnglish), L"en.json");
}

TEST_F(ChatPageRecording, ArabicConversation) {
    recordConversation(conversation(kArabic), L"ar.json");
}

}  // namespace
