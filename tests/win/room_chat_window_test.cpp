// The user list, conversations and composer on a room window built from the
// program's pack, offline: requests are recorded, the tick count is the
// test's and message boxes are recorded instead of shown.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/settings.h"
#include "forms/base/key_codes.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/panel.h"
#include "forms/controls/tab_set.h"
#include "forms/controls/vlist.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "room/chat_view.h"
#include "room/composer_rules.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "room/user_rows.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

constexpr char kMessage[] = "/api/v1/room/message";

// Builds the room window for an admin with the id own-1. Requests stay unanswered until a test
// calls their handler, so after several lines just the first is in flight and the rest wait in the
// outbox.
class RoomChatWindow : public wintest::RoomFixture {
protected:
    void SetUp() override {
        app::Session session;
        session.sessionId = "own-1";
        session.username = "Tester";
        session.role = "admin";
        session.roomDisplayName = L"Coffee Corner";
        // The start value is 2^32 - 3000, set before the room is built so that the window lives on
        // the test's clock from its first moment.
        tick = 0x100000000ull - 3000;  // the 32-bit tick wraps 3 s in
        buildRoom(session);
    }

    std::size_t messagesSent() const { return requestsTo(kMessage); }
    // Types the text into the composer and presses Enter.
    void typeAndEnter(const std::wstring& text) {
        // Calls the key handler directly instead of sending a window message. A true result means
        // that Enter was consumed and does not reach the edit as a line break.
        room->controls().txtMessage->setText(text);
        ASSERT_TRUE(room->controls().txtMessage->onKeyPress);
        EXPECT_TRUE(room->controls().txtMessage->onKeyPress(room->controls().txtMessage, L'\r'));
    }
};

TEST_F(RoomChatWindow, TheSixthLineStartsAFloodPauseCountedDownFiveToOne) {
    // The tick stands still here, so the five lines count as sent at the same moment and use up
    // the whole allowance.
    for (int i = 0; i < 5; ++i) typeAndEnter(L"line " + std::to_wstring(i));
    EXPECT_EQ(room->controls().txtMessage->getText(), L"");
    typeAndEnter(L"sixth");
    EXPECT_EQ(room->controls().txtMessage->getText(), L"sixth") << "the refused line stays in the composer";
    ASSERT_NE(room->controls().pnlNoFlood, nullptr);
    ASSERT_NE(room->controls().pnlTPC, nullptr);
    EXPECT_TRUE(room->controls().pnlNoFlood->visible);
    EXPECT_TRUE(room->controls().pnlTPC->visible);
    EXPECT_EQ(room->controls().pnlTPC->caption, L"5");
    const std::uint64_t start = tick;
    struct Step {
        std::uint64_t after;
        const wchar_t* caption;
        bool shown;
    };
    // The caption is the rest of the 5000 ms pause in seconds, rounded up: after 300 ms 4.7 s
    // remain and show "5", after 1200 ms 3.8 s show "4", after 4800 ms 0.2 s show "1". At 5000 ms
    // nothing remains and the panel hides. The step at 3000 lands exactly on 2^32, so the
    // countdown must survive the wrap of a 32-bit tick.
    for (const Step& s : {Step{300, L"5", true}, Step{1200, L"4", true}, Step{2100, L"3", true},
                          Step{3000, L"2", true}, Step{4800, L"1", true}, Step{5000, L"", false}}) {
        tick = start + s.after;
        room->tick();
        EXPECT_EQ(room->controls().pnlNoFlood->visible, s.shown) << s.after;
        if (s.shown) {
            EXPECT_EQ(room->controls().pnlTPC->caption, s.caption) << s.after;
        }
    }
    // The end of the pause resets floodUntil to zero rather than leaving a past time in it.
    EXPECT_EQ(room->chatSender().state().floodUntil, 0u);
    // One line is in flight and four wait, which makes five; the refused sixth was neither sent
    // nor queued.
    EXPECT_EQ(room->outbox().size() + messagesSent(), 5u);
}

TEST_F(RoomChatWindow, ComposerHeightsFollowItsLines) {
    // The expected heights hold for this font size, so it is set before anything is measured.
    app::g_settings.chatFontSize = 10;
    vcl::Ctl* bar = room->findChild("txtBar");
    ASSERT_NE(bar, nullptr);
    struct Case {
        const wchar_t* text;
        int height;
    };
    // The empty text comes after the six lines on purpose: the bar has to shrink back to the
    // height of a single line, not just grow.
    for (const Case& c : {Case{L"one", 50}, Case{L"1\r\n2\r\n3", 102},
                          Case{L"1\r\n2\r\n3\r\n4\r\n5\r\n6", 136}, Case{L"", 50}}) {
        room->controls().txtMessage->setText(c.text);
        room->layoutComposer();
        EXPECT_EQ(bar->height, c.height) << c.height;
        // The other controls are placed from this edge. If the panel were 400 high and the bar 50,
        // barTop would be 350: the bar starts at 348, the flood panel ends at 350 and the chat
        // view is 294 high.
        const int barTop = room->controls().pnlTextChat->height - c.height;
        EXPECT_EQ(bar->top, barTop - 2);
        if (room->controls().pnlNoFlood) {
            EXPECT_EQ(room->controls().pnlNoFlood->top + room->controls().pnlNoFlood->height, barTop);
        }
        EXPECT_EQ(room->controls().chatView->height, barTop - 56);
    }
}

TEST_F(RoomChatWindow, CodePointLimitsCountTheMarkers) {
    std::wstring emoji300;
    // Each emoji is a surrogate pair, so the string has 600 UTF-16 units but 300 code points. It
    // would be refused if the limit counted units.
    for (int i = 0; i < 300; ++i) emoji300 += L"\xD83D\xDE00";
    struct Case {
        std::wstring text;
        bool italic;
        bool queued;
    };
    // The limit is 300 code points after the marker is added. Italic adds the three characters
    // ^I^, so 297 + 3 = 300 still fits and 298 + 3 = 301 does not.
    const Case cases[] = {
        {std::wstring(300, L'a'), false, true},
        {std::wstring(301, L'a'), false, false},
        {std::wstring(297, L'a'), true, true},
        {std::wstring(298, L'a'), true, false},
        {emoji300, false, true},
    };
    for (const Case& c : cases) {
        app::OpenRoomRecords(*room).publicLines().clear();
        // Forgetting the earlier sends keeps the flood rule out of this test, so a refusal comes
        // from the length.
        room->chatSender().state().recentSends.clear();
        app::g_settings.msgItalic = c.italic;
        typeAndEnter(c.text);
        // A queued line empties the composer, while a refused one stays there and adds a single
        // error line to the public chat.
        EXPECT_EQ(room->controls().txtMessage->getText().empty(), c.queued) << c.text.size();
        EXPECT_EQ(publicTexts(), c.queued ? std::vector<std::wstring>{}
                                          : std::vector<std::wstring>{app::errorText("message-too-long")})
            << c.text.size();
    }
}

TEST_F(RoomChatWindow, TheBodyCarriesColourAndBold) {
    // A COLORREF holds its bytes as 0x00BBGGRR: 0x1000FF is red FF, green 00 and blue 10, which
    // the body must write the other way round as #FF0010.
    app::g_settings.msgColor = 0x1000FF;
    app::g_settings.msgBold = true;
    typeAndEnter(L"hi");
    ASSERT_EQ(messagesSent(), 1u);
    // The comparison is on the whole string, so it also covers key order and the absence of other
    // style keys. A plain line carries no style keys, as the bodies in the Shift+Enter test show.
    EXPECT_EQ(sent.back().body, R"({"sessionId":"own-1","text":"hi","textColor":"#FF0010","textBold":true})");
}

TEST_F(RoomChatWindow, WhoCanBeActedOn) {
    struct Case {
        std::string ownRole;
        app::UserRecord target;
        bool allowed;
    };
    // This user is told apart by name alone, as no role is set here, and even root may not act on
    // it.
    app::UserRecord master = user("u-3", L"MASTER");
    app::UserRecord root = user("u-4", L"Sam");
    root.role = "root";
    // The third argument of user() separates the first three rows: an admin may act on 0 but not
    // on 2, while a master may act on 2. The last row uses the room's own id, so nobody, not even
    // root, acts on themselves.
    const Case cases[] = {
        {"admin", user("u-1", L"Guest", 0), true},
        {"admin", user("u-2", L"Mod", 2), false},
        {"master", user("u-2", L"Mod", 2), true},
        {"root", master, false},
        {"root", root, false},
        {"root", user("own-1", L"Tester", 0), false},
    };
    for (const Case& c : cases) {
        // The role is changed in the live session, so canModerate() has to read it at each call
        // rather than keep it from the build.
        app::OpenRoomRecords(*room).session().role = c.ownRole;
        EXPECT_EQ(room->canModerate(&c.target), c.allowed) << c.ownRole << " on " << c.target.id;
    }
    EXPECT_FALSE(room->canModerate(nullptr));
}

TEST_F(RoomChatWindow, FiveHundredLinesAtMost) {
    for (int i = 0; i < 501; ++i) {
        app::ChatMsg line;
        line.text = L"line " + std::to_wstring(i);
        // A null conversation stands for the public chat.
        room->addChatMessage(nullptr, line);
    }
    ASSERT_EQ(room->publicLines().size(), 500u);
    EXPECT_EQ(room->publicLines().front().text, L"line 1");
    // rowTops holds one entry more than there are lines: 500 tops and the bottom of the last row.
    EXPECT_EQ(room->controls().chatView->rowTops.size(), 501u) << "the view laid out the 500 lines again";
}

TEST_F(RoomChatWindow, ThePauseHoldsLinesOfEveryConversationInOrder) {
    app::Conversation* amal = room->openConversation(user("u-1", L"Amal"), true);
    app::Conversation* badr = room->openConversation(user("u-2", L"Badr"), true);
    // The manual pause shares the panel and the counter with the flood pause, but here the counter
    // shows the number of held lines instead of seconds.
    room->setChatPaused(true);
    EXPECT_TRUE(room->controls().pnlNoFlood->visible);
    // Public and private lines are mixed so that the release has to sort them back into their
    // conversations and still keep the order p1, p2.
    const std::pair<app::Conversation*, const wchar_t*> arrivals[] = {
        {nullptr, L"p1"}, {amal, L"a1"}, {badr, L"b1"}, {nullptr, L"p2"}};
    for (const auto& [conversation, text] : arrivals) {
        app::ChatMsg line;
        line.text = text;
        room->addChatMessage(conversation, line);
    }
    EXPECT_TRUE(room->publicLines().empty());
    EXPECT_EQ(room->controls().pnlTPC->caption, L"4");
    // Closing Badr takes b1 out of the held lines, so the count falls from 4 to 3 and the release
    // has no line left for a conversation that is gone. The pointer badr is not used after this.
    room->closeConversation(badr);
    EXPECT_EQ(room->controls().pnlTPC->caption, L"3") << "closing a conversation drops its held lines";
    room->setChatPaused(false);
    EXPECT_EQ(publicTexts(), (std::vector<std::wstring>{L"p1", L"p2"}));
    ASSERT_EQ(amal->lines.size(), 1u);
    EXPECT_FALSE(room->controls().pnlNoFlood->visible);
}

TEST_F(RoomChatWindow, WhoCanStartPrivate) {
    struct Case {
        std::string setting;
        std::string role;
        const char* refusal;
    };
    // A null refusal means the chat opens; otherwise it names the text of the message box. Each
    // restricted setting is tried with a role too low for it and, except for "none", with one that
    // is enough. "none" refuses even root.
    const Case cases[] = {
        {"all", "guest", nullptr},      {"members", "guest", "UnitMain_rsPVTNA"},
        {"members", "member", nullptr}, {"admins", "member", "UnitMain_rsPVTNA2"},
        {"admins", "admin", nullptr},   {"none", "root", "UnitMain_rsPVTNA3"},
    };
    int n = 0;
    for (const Case& c : cases) {
        boxes.clear();
        app::OpenRoomRecords(*room).whoCanStartPrivate() = c.setting;
        app::OpenRoomRecords(*room).session().role = c.role;
        // A fresh id for each case keeps a conversation opened by an earlier case from being found
        // where a refusal is expected.
        const std::string id = "u-" + std::to_string(++n);
        room->startPrivateChat(user(id, L"Peer " + std::to_wstring(n)));
        if (c.refusal) {
            ASSERT_EQ(boxes.size(), 1u) << c.setting << " " << c.role;
            EXPECT_EQ(boxes[0].first, app::resourceString(c.refusal));
            EXPECT_EQ(boxes[0].second, app::resourceString("UnitMain_rsPVTNAT"));
            EXPECT_EQ(room->findConversation(id), nullptr);
        } else {
            EXPECT_TRUE(boxes.empty()) << c.setting << " " << c.role;
            ASSERT_NE(room->findConversation(id), nullptr);
            // startPrivateChat() also brings the new conversation to the front, whereas
            // openConversation() with true, as the other tests use it, leaves the current tab
            // selected.
            EXPECT_EQ(room->activeConversation(), room->findConversation(id));
        }
    }
}

TEST_F(RoomChatWindow, CtrlTabCyclesOverEveryTab) {
    app::Conversation* amal = room->openConversation(user("u-1", L"Amal"), true);
    app::Conversation* badr = room->openConversation(user("u-2", L"Badr"), true);
    // The public chat is tab 0 and has no Conversation, so it shows as null below. From 0 a step
    // of -1 wraps to 2 (Badr), +1 wraps from 2 back to 0, and the next +1 gives 1 (Amal).
    ASSERT_EQ(room->controls().PTab->tabs.size(), 3u);
    room->cycleTab(-1);
    EXPECT_EQ(room->activeConversation(), badr) << "Ctrl+Shift+Tab on the first tab selects the last";
    EXPECT_EQ(room->controls().PTab->tabIndex, 2);
    room->cycleTab(1);
    EXPECT_EQ(room->activeConversation(), nullptr);
    room->cycleTab(1);
    EXPECT_EQ(room->activeConversation(), amal);
    // The view points at the conversation's own list, so switching tabs has to move this pointer
    // as well as the tab index.
    EXPECT_EQ(room->controls().chatView->messages, &amal->lines);
}

TEST_F(RoomChatWindow, AFailedLineComesBackAsTypedAndEveryUnsentLineShows) {
    app::g_settings.msgItalic = true;
    typeAndEnter(L"first\r\nline");
    typeAndEnter(L"second");
    ASSERT_EQ(messagesSent(), 1u);
    // A reply built without any values stands for a connection that gave no answer, and it is
    // reported as network-error.
    const net::Reply dropped;
    for (wintest::SentRequest& s : sent)
        if (s.path == kMessage && s.handler) s.handler(dropped);
    // The composer gets back the typed text with its \r\n and without the italic marker, while the
    // chat line below shows the same break as a bare \n. "second" was never sent but is listed
    // too, since the failure empties the outbox.
    EXPECT_EQ(room->controls().txtMessage->getText(), L"first\r\nline");
    EXPECT_EQ(publicTexts(), (std::vector<std::wstring>{app::errorText("network-error"),
                                                        L"Not sent: first\nline", L"Not sent: second"}));
}

// The composer's own window gets the keys: Shift+Enter breaks the line and
// sends nothing, Enter sends, and so does the send button.
TEST_F(RoomChatWindow, ShiftEnterBreaksTheLineWhileEnterAndTheButtonSend) {
    const HWND edit = room->controls().txtMessage->hwnd;
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(room->controls().btnSend, nullptr);
    const auto press = [edit](wchar_t ch, bool shift) { wintest::sendKey(edit, WM_CHAR, ch, shift); };
    room->controls().txtMessage->setText(L"one");
    // Puts the caret behind "one"; the break and the "2" go in at the caret, so the expected text
    // depends on it.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    press(L'\r', true);
    press(L'2', false);
    EXPECT_EQ(room->controls().txtMessage->getText(), L"one\r\n2");
    EXPECT_EQ(messagesSent(), 0u);
    press(L'\r', false);
    EXPECT_EQ(room->controls().txtMessage->getText(), L"");
    ASSERT_EQ(messagesSent(), 1u);
    // The edit's \r\n is sent as a single line feed. In this raw string the \n is the
    // two-character JSON escape, not a real line break.
    EXPECT_EQ(sent.back().body, R"({"sessionId":"own-1","text":"one\n2"})");
    // The answer frees the sender. Without it "three" would wait in the outbox and the count below
    // would stay at 1.
    sent.back().handler(app::makeTestReply(200, R"({"ok":true})"));
    room->controls().txtMessage->setText(L"three");
    room->controls().btnSend->onClick(room->controls().btnSend);
    EXPECT_EQ(room->controls().txtMessage->getText(), L"");
    ASSERT_EQ(messagesSent(), 2u);
    EXPECT_EQ(sent.back().body, R"({"sessionId":"own-1","text":"three"})");
}

// A private line the recipient does not accept: the box that says so, the
// line shown as not sent in its conversation and back in the composer.
TEST_F(RoomChatWindow, ARejectedPrivateLineShowsItsBoxAndComesBack) {
    app::Conversation* sam = room->openConversation(user("u-2", L"Sam"), true);
    // Opening the conversation does not select it, and the composer writes to the selected tab, so
    // without this call the lines would go to the public chat.
    room->activateConversation(sam);
    typeAndEnter(L"psst");
    typeAndEnter(L"again");
    // "again" still waits behind "psst" and is given up together with it when the rejection
    // arrives.
    ASSERT_EQ(messagesSent(), 1u);
    sent.back().handler(app::makeTestReply(403, R"({"ok":false,"error":"private-message-rejected"})"));
    EXPECT_EQ(boxes, (std::vector<std::pair<std::wstring, std::wstring>>{
                         {app::resourceString("UnitMain_rsNOPVT"), app::resourceString("UnitMain_rsUTSP")}}));
    std::vector<std::wstring> samLines;
    for (const app::ChatMsg& line : sam->lines) samLines.push_back(line.text);
    // No error line stands before the unsent ones here: the reason is told in the box instead, and
    // the public chat stays untouched.
    EXPECT_EQ(samLines, (std::vector<std::wstring>{L"Not sent: psst", L"Not sent: again"}));
    EXPECT_EQ(room->controls().txtMessage->getText(), L"psst");
    EXPECT_TRUE(publicTexts().empty());
    EXPECT_TRUE(sounds.empty());
}

TEST_F(RoomChatWindow, ASenderWhoLeftSelectsNobody) {
    // The user present has the same name but another id than the line's sender. A lookup by name
    // would select this wrong Sam, so the click must go by id.
    app::OpenRoomRecords(*room).users() = {user("u-10", L"Sam")};
    room->refreshUserList();
    app::ChatMsg line;
    line.senderId = "u-9";  // the Sam who wrote it has left; another Sam came
    line.senderName = L"Sam";
    ASSERT_TRUE(room->controls().chatView->onSenderClick);
    room->controls().chatView->onSenderClick(line);
    EXPECT_TRUE(room->selectedUserId().empty());
    EXPECT_EQ(room->controls().userList->selected, -1);
}

// The pixels of a glyph column of one 400 x 40 row: as the row painter draws
// the user, or as the pack image alone at that place.
std::vector<COLORREF> columnPixels(const wintest::Canvas& canvas, int left, int top) {
    std::vector<COLORREF> out;
    for (int y = top; y < top + 24; ++y)
        for (int x = left; x < left + 24; ++x) out.push_back(canvas.at(x, y));
    return out;
}

TEST_F(RoomChatWindow, RowGlyphsByPixels) {
    struct Case {
        std::string flags;
        int status;
        bool holds, queued;
        const char* glyph;
        int left;
    };
    // Each row checks one glyph in its column: voice at 270, camera at 296, status at 322, text
    // and private at 348. Some flags replace a glyph instead of adding one: V turns MIC into XMIC,
    // '~' turns S2 into S2X, and T with P gives the joint glyph XTXPV.
    const Case cases[] = {
        {"00", 0, true, false, "MIC", 270},    {"00V", 0, true, false, "XMIC", 270},
        {"00", 0, false, true, "HAND", 270},   {"00W", 0, false, false, "XCAM", 296},
        {"01", 0, false, false, "CAM", 296},   {"02", 0, false, false, "CAMP", 296},
        {"00~", 2, false, false, "S2X", 322},  {"00~", 0, false, false, "S0X", 322},
        {"00", 6, false, false, "S6", 322},    {"00T", 0, false, false, "XTEXT", 348},
        {"00P", 0, false, false, "XPVT", 348}, {"00TP", 0, false, false, "XTXPV", 348},
    };
    for (const Case& c : cases) {
        app::UserRecord u = user("user", L"Fixture");
        u.sourceFlags = c.flags;
        // sourceFlag2 is kept apart from the flag string, so the test derives it from the second
        // character: "02" sets it, "01" does not.
        u.sourceFlag2 = c.flags.size() >= 2 && c.flags[1] == '2';
        u.status = c.status;
        app::OpenRoomRecords(*room).users() = {u};
        // The holder and the queue refer to users by id, so both use the id given to the record
        // above.
        app::OpenRoomRecords(*room).voiceHolderId() = c.holds ? "user" : "";
        app::OpenRoomRecords(*room).voiceQueue().clear();
        if (c.queued) app::OpenRoomRecords(*room).voiceQueue().insert("user");
        wintest::Canvas row(400, 40);
        room->paintUserRow(row.dc(), RECT{0, 0, 400, 40}, 0, false, false);
        wintest::Canvas reference(400, 40);
        vcl::drawImageScaled(reference.dc(), vcl::getPackImage(c.glyph), c.left, 1, 24, 24, 255, false);
        EXPECT_EQ(columnPixels(row, c.left, 1), columnPixels(reference, c.left, 1)) << c.glyph;
        // Guards the comparison: if the pack image were missing or blank, two empty areas would
        // match and the case would pass without a glyph.
        EXPECT_GT(reference.inkIn(c.left, 1, c.left + 24, 25), 0) << c.glyph << " has a picture";
    }
    // The registered badge in the identity column.
    app::UserRecord reg = user("user", L"Fixture");
    reg.sourceFlags = "00r";
    app::OpenRoomRecords(*room).users() = {reg};
    app::OpenRoomRecords(*room).voiceHolderId().clear();
    app::OpenRoomRecords(*room).voiceQueue().clear();
    wintest::Canvas row(400, 40);
    room->paintUserRow(row.dc(), RECT{0, 0, 400, 40}, 0, false, false);
    wintest::Canvas reference(400, 40);
    // The badge is drawn at its own size, unlike the glyphs above, which are scaled to 24 x 24.
    vcl::drawImage(reference.dc(), vcl::getPackImage("REG"), 373, 2, 255, false);
    EXPECT_EQ(columnPixels(row, 373, 2), columnPixels(reference, 373, 2));
}

}  // namespace
