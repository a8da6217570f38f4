// The chat view with its page shown, on a browser engine that records every
// script: tab ids per conversation, line ids, picture requests, pictures sent
// once, the page's bottom and selection states, forgetting tabs and falling
// back to painting.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "forms/base/form.h"
#include "forms/draw/image.h"
#include "forms/html/html_view.h"
#include "room/chat_view.h"
#include "tests/win/chat_test_lines.h"
#include "tests/win/fake_html_engine.h"
#include "tests/win/program_pack.h"

namespace {

using chattest::message;

// A chat view in a form whose page loads on the fake engine.
class ChatViewPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wintest::indexProgramPack());
        form.initBlank(L"chat", 400, 300, vcl::bsNone, 0);
        view = app::createChatView(&form, 0, 0, 400, 300);
    }
    // The lines are locals of the test body and are gone by now, while the form and its view live
    // until the fixture is destroyed. Clearing the pointer keeps the view from reaching them.
    void TearDown() override { view->messages = nullptr; }

    // Attaches the lines, makes the window and loads the page.
    void showPage(std::vector<app::ChatMsg>* lines) {
        view->setMessages(lines);
        ASSERT_NE(view->page, nullptr) << "the pack holds the chat page";
        ASSERT_TRUE(form.createWindow(nullptr));
        // Completes the pending creation steps at once, without a message loop. The navigation
        // handler exists only after this, and calling it by hand stands for the page having
        // loaded.
        runtime.completeAll();
        ASSERT_TRUE(web().handlers.navigationCompleted);
        web().handlers.navigationCompleted(true, 0);
        ASSERT_TRUE(view->pageShown);
    }
    htmltest::FakeWebView& web() { return *runtime.controller->web; }
    // The scripts sent since the last call, as UTF-8.
    std::vector<std::string> newScripts() {
        std::vector<std::string> out;
        for (std::size_t i = seen; i < web().scripts.size(); ++i)
            out.push_back(app::wideToUtf8(web().scripts[i]));
        seen = web().scripts.size();
        return out;
    }
    // The tab id of the last synchronisation.
    std::string lastSyncTab() {
        std::string tab;
        for (const std::string& s : newScripts()) {
            // The prefix is 14 characters long, so the id starts at index 14 and ends before the
            // next quote: zunaChatSync("2",[ gives 2.
            if (s.rfind("zunaChatSync(\"", 0) == 0) tab = s.substr(14, s.find('"', 14) - 14);
        }
        // Empty when nothing was synchronised since the last read. The scripts looked through
        // count as read, so newScripts will not return them again.
        return tab;
    }

    // Declared before form so that it is destroyed after it: the view can still reach the engine
    // while it goes away.
    htmltest::FakeRuntime runtime;
    vcl::Form form;
    app::ChatView* view = nullptr;
    std::size_t seen = 0;
};

TEST_F(ChatViewPage, EachConversationKeepsItsTab) {
    std::vector<app::ChatMsg> publicLog = {message(L"Alice", L"one")};
    std::vector<app::ChatMsg> privateLog = {message(L"Bob", L"two")};
    showPage(&publicLog);
    EXPECT_EQ(lastSyncTab(), "1");
    view->setMessages(&privateLog);
    EXPECT_EQ(lastSyncTab(), "2");
    view->setMessages(&publicLog);
    EXPECT_EQ(lastSyncTab(), "1") << "attaching the first again reuses its tab";

    // The forgotten conversation is not the one on show, so only its tab is dropped and no new
    // synchronisation follows.
    view->forgetTab(&privateLog);
    EXPECT_EQ(newScripts(), (std::vector<std::string>{"zunaChatForget(\"2\")"}));
    view->forgetTab(&privateLog);
    EXPECT_TRUE(newScripts().empty()) << "a key without a tab does nothing";
    view->setMessages(&privateLog);
    EXPECT_EQ(lastSyncTab(), "3") << "tab ids are never given out twice";
}

TEST_F(ChatViewPage, TabsAreKeyedByTheWholeAddress) {
    // Two line vectors whose addresses differ only above the low 32 bits.
    const std::uintptr_t bases[] = {0x1000000000ull, 0x2000000000ull};
    std::vector<app::ChatMsg>* logs[2] = {};
    for (int i = 0; i < 2; ++i) {
        void* at =
            VirtualAlloc(reinterpret_cast<void*>(bases[i]), 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (at != reinterpret_cast<void*>(bases[i])) GTEST_SKIP() << "the addresses are taken";
        // Only the vector object sits at the chosen address, which is what the tab is keyed by;
        // its elements are on the heap as usual.
        logs[i] = new (at) std::vector<app::ChatMsg>{message(L"Alice", L"line")};
    }
    showPage(logs[0]);
    EXPECT_EQ(lastSyncTab(), "1");
    view->setMessages(logs[1]);
    EXPECT_EQ(lastSyncTab(), "2") << "two conversations never share a tab";
    // Must come before the memory is released, because TearDown runs too late for that.
    view->messages = nullptr;
    for (auto* log : logs) {
        // Placement new needs the destructor called by hand, and it frees the elements before the
        // page under the vector goes.
        log->~vector();
        VirtualFree(log, 0, MEM_RELEASE);
    }
}

TEST_F(ChatViewPage, LineIdsAreGivenOnceAndTravelWithTheLine) {
    std::vector<app::ChatMsg> publicLog = {message(L"Alice", L"one"), message(L"Bob", L"two")};
    showPage(&publicLog);
    const std::uint64_t first = publicLog[0].id;
    EXPECT_GT(first, 0u);
    EXPECT_EQ(publicLog[1].id, first + 1);
    const std::vector<std::string> scripts = newScripts();
    ASSERT_FALSE(scripts.empty());
    EXPECT_NE(scripts.front().find("{id:\"" + std::to_string(first) + "\",html:"), std::string::npos);

    // Copies Bob's line with the id it already has, so only Carol's line takes a new number.
    std::vector<app::ChatMsg> privateLog = {publicLog[1], message(L"Carol", L"three")};
    view->setMessages(&privateLog);
    EXPECT_EQ(privateLog[0].id, first + 1) << "a copied line keeps its id";
    EXPECT_EQ(privateLog[1].id, first + 2);

    // Has no parent and so no page. Its line keeps id 0, the mark of a line without an id, and
    // uses up no number: Eve's line below still gets first + 3.
    app::ChatView other;
    std::vector<app::ChatMsg> otherLog = {message(L"Dave", L"four")};
    other.setMessages(&otherLog);
    EXPECT_EQ(otherLog[0].id, 0u) << "a view without a page gives no ids";
    publicLog.push_back(message(L"Eve", L"five"));
    view->setMessages(&publicLog);
    EXPECT_EQ(publicLog[2].id, first + 3) << "ids are counted across conversations";
    // otherLog is declared after other and is destroyed first, so the pointer is cleared while
    // both exist.
    other.messages = nullptr;
}

TEST_F(ChatViewPage, MissingPicturesAreAskedForOnce) {
    std::vector<app::ChatMsg> log = {message(L"Alice", L"")};
    log[0].kind = app::kChatPicture;
    int asked = 0;
    // Set before showPage, because only the first pass that meets the line asks for its picture.
    // pictureRequested then stops the three later passes.
    view->onNeedPicture = [&](app::ChatMsg&) { ++asked; };
    showPage(&log);
    view->messagesChanged(false);
    view->relayout();
    view->refreshImages();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(log[0].pictureRequested);
}

// How often `text` occurs in the scripts.
std::size_t occurrences(const std::vector<std::string>& scripts, const std::string& text) {
    std::size_t n = 0;
    for (const std::string& s : scripts)
        for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

TEST_F(ChatViewPage, EachPictureGoesToThePageOnce) {
    ASSERT_TRUE(vcl::initGraphics());
    std::unique_ptr<vcl::Bitmap> first = vcl::createBitmap(1000, 1000), second = vcl::createBitmap(40, 30);
    ASSERT_TRUE(first && second);
    static_cast<std::uint32_t*>(second->bits)[0] = 0xFF336699u;
    // The exact text the page is expected to receive, so counting it in the scripts counts how
    // often the picture itself was sent.
    const std::string firstUrl = app::pictureDataUrl(first.get()), secondUrl = app::pictureDataUrl(second.get());
    ASSERT_FALSE(firstUrl.empty());
    ASSERT_NE(firstUrl, secondUrl);
    std::vector<app::ChatMsg> log = {message(L"Alice", L"look"), message(L"Alice", L"")};
    log[1].kind = app::kChatPicture;
    log[1].picturePath = "/uploads/first.png";
    log[1].picture = first.get();
    showPage(&log);
    EXPECT_EQ(occurrences(newScripts(), firstUrl), 1u);

    view->messagesChanged(false);
    view->setClassicStyle(true);
    std::vector<std::string> scripts = newScripts();
    // The change and the switch of style each synchronise once, and both name the picture by key,
    // which makes the two data-picture attributes below.
    EXPECT_EQ(occurrences(scripts, "zunaChatSync("), 2u);
    EXPECT_EQ(occurrences(scripts, firstUrl), 0u) << "later syncs name the picture by its key";
    // The attribute's quote carries a backslash because the HTML travels inside a quoted script
    // string.
    EXPECT_EQ(occurrences(scripts, "data-picture=\\\""), 2u);

    log.push_back(log[1]);
    // A copied line would keep its id and pass for the line it was copied from; 0 makes the view
    // give it a new one.
    log.back().id = 0;
    log.back().picturePath = "/uploads/second.png";
    log.back().picture = second.get();
    view->messagesChanged(false);
    view->messagesChanged(false);
    scripts = newScripts();
    EXPECT_EQ(occurrences(scripts, secondUrl), 1u) << "a new picture is sent once";
    EXPECT_EQ(occurrences(scripts, firstUrl), 0u);
}

TEST_F(ChatViewPage, BottomAndSelectionFollowThePage) {
    std::vector<app::ChatMsg> log = {message(L"Alice", L"one")};
    std::vector<std::string> senders;
    view->onSenderClick = [&](const app::ChatMsg& m) { senders.push_back(app::wideToUtf8(m.senderName)); };
    showPage(&log);
    view->onPageMessage("{\"action\":\"chat-state\",\"bottom\":false,\"selected\":true}");
    EXPECT_FALSE(view->isAtBottom());
    EXPECT_TRUE(view->hasSelection());
    // Neither text that does not parse nor an unknown action may touch the state, although the
    // second one carries a bottom member.
    view->onPageMessage("not json");
    view->onPageMessage("{\"action\":\"chat-other\",\"bottom\":true}");
    EXPECT_FALSE(view->isAtBottom()) << "other messages change nothing";
    // Drops the scripts of loading, so the next check sees only what scrollToBottom sends.
    newScripts();
    view->scrollToBottom();
    EXPECT_TRUE(view->isAtBottom()) << "true before the page answers";
    EXPECT_EQ(newScripts(), (std::vector<std::string>{"zunaChatBottom()"}));
    view->onPageMessage("{\"action\":\"chat-state\"}");
    EXPECT_FALSE(view->isAtBottom()) << "a missing member counts as false";

    view->onPageMessage("{\"action\":\"chat-sender\",\"id\":\"" + std::to_string(log[0].id) + "\"}");
    // No line has this id, so the click is ignored and senders keeps its single entry.
    view->onPageMessage("{\"action\":\"chat-sender\",\"id\":\"999999\"}");
    EXPECT_EQ(senders, (std::vector<std::string>{"Alice"}));

    int menus = 0;
    view->onContextMenu = [&](vcl::Ctl* c) {
        EXPECT_EQ(c, view);
        ++menus;
    };
    view->onPageMessage("{\"action\":\"chat-context\",\"selected\":false}");
    EXPECT_EQ(menus, 1);
    EXPECT_FALSE(view->hasSelection());
}

TEST_F(ChatViewPage, AFailedPagePaintsTheLinesAgain) {
    std::vector<app::ChatMsg> log = {message(L"Alice", L"one"), message(L"Bob", L"two")};
    showPage(&log);
    // Left over from before the failure. The view must clear these indexes, or the painted lines
    // would come up with a selection the user never made there.
    view->anchor = 0;
    view->end = 1;
    ASSERT_TRUE(web().handlers.processFailed);
    web().handlers.processFailed();
    EXPECT_FALSE(view->pageShown);
    EXPECT_FALSE(view->page->visible);
    EXPECT_FALSE(view->hasSelection()) << "the painted selection starts empty";
    // One entry for each of the two lines and one more, so the rows have been laid out again for
    // painting.
    EXPECT_EQ(view->rowTops.size(), 3u);
    view->forgetTab(&log);
    EXPECT_TRUE(view->tabIds.empty()) << "forgetting in painted mode only drops the entry";
}

}  // namespace
