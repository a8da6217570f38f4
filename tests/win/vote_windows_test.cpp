// The vote windows over the offline room window: composing and sending a
// question, collecting and sending the tally, answering, the result box, and
// the self-test hooks that send only against a test server on this machine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/admin_windows.h"
#include "admin/vote_win.h"
#include "core/endpoints.h"
#include "core/json.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/progress_marquee.h"
#include "room/open_room_records.h"
#include "room/room_session.h"
#include "room/room_window.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

// The own id shows up in two places: after VTMG in the packets this user sends, and as toUserId in
// answers meant for this user.
constexpr char kOwnId[] = "42";

// Closes the alerts shown while it lives and keeps their texts.
class AlertCloser {
public:
    AlertCloser() {
        // The list is static and shared by all closers, so it is emptied here to let a test count
        // the alerts of its own scope.
        texts().clear();
        // A timer without a window still fires from whichever message loop is running on the
        // thread. That includes the alert's own modal loop, so the alert can be closed while the
        // click that raised it has not yet returned.
        timer_ = SetTimer(nullptr, 0, 40, &AlertCloser::poll);
    }
    ~AlertCloser() { KillTimer(nullptr, timer_); }
    // The timer callback is a plain function with no object behind it, so the texts are kept in a
    // static list it can reach.
    static std::vector<std::wstring>& texts() {
        static std::vector<std::wstring> shown;
        return shown;
    }

private:
    static void CALLBACK poll(HWND, UINT, UINT_PTR, DWORD) {
        vcl::Form* alert = vcl::findModalForm("TFRMALERT");
        // Between alerts the timer finds nothing and tries again 40 milliseconds later.
        if (!alert) return;
        auto* message = alert->findChildAs<vcl::Edit>("mmoMsg");
        // An alert without the expected text field still adds an entry, an empty one, so the
        // number of texts stays the number of alerts closed.
        texts().push_back(message ? message->getText() : std::wstring());
        alert->endModal(0);
    }
    UINT_PTR timer_ = 0;
};

// Builds the event the room receives when somebody sends a vote packet. The name is made from the
// id, so "5" becomes "User 5"; the id goes into it unescaped and should be plain text. An empty
// toUserId leaves the member out, as for questions and results, while answers name the asker.
std::string voteEvent(const std::string& fromId, const std::string& role, const std::string& text,
                      const std::string& toUserId = "") {
    std::string json = R"({"type":"vote","from":{"id":)" + app::quoteJson(fromId) + R"(,"username":"User )" +
                       fromId + R"(","role":)" + app::quoteJson(role) + R"(},"text":)" + app::quoteJson(text);
    if (!toUserId.empty()) json += R"(,"toUserId":)" + app::quoteJson(toUserId);
    return json + "}";
}

class VoteWindowsTest : public wintest::RoomFixture {
protected:
    // The role is admin because openVoteCompose opens nothing for a member. The server address is
    // shared by the whole process, so it is remembered here and put back in TearDown.
    void SetUp() override {
        app::Session session;
        session.sessionId = kOwnId;
        session.username = "Layla";
        session.role = "admin";
        session.roomKey = "us1002";
        buildRoom(session);
        // Environment lookups are answered from the env map, so a hook is on when a test puts its
        // variable there. A name not in the map reads as an empty string, and the machine's real
        // environment has no influence.
        app::OpenRoomRecords(*room).services().environment = [this](const char* name) {
            const auto found = env.find(name);
            return found == env.end() ? std::wstring() : found->second;
        };
        room->show(SW_SHOWNOACTIVATE);
        savedServer_ = net::serverUrl();
    }
    void TearDown() override {
        // The vote windows belong to the room and must be closed before the base class takes the
        // room down. The check covers a SetUp that stopped before the room was built.
        if (room) app::closeVoteWindows(*room);
        if (!savedServer_.empty()) net::setServer(savedServer_);
        RoomFixture::TearDown();
    }

    void event(const std::string& json) {
        // A failed parse returns from this helper alone, so the test continues without the event
        // having been applied.
        app::JsonValue value;
        ASSERT_TRUE(app::parseJson(json, value)) << json;
        room->applyEvent(value);
    }
    // The open (not closed) windows of the kind, oldest first.
    std::vector<std::shared_ptr<app::VoteWin>> open(app::VoteKind kind) const {
        // A closed window stays in the room's list until the queued tasks have run, so closed ones
        // are skipped here. The copies share ownership, which lets a test go on reading a window
        // after the room has dropped it.
        std::vector<std::shared_ptr<app::VoteWin>> out;
        for (const auto& w : room->voteWindows())
            if (w->kind() == kind && !w->closed()) out.push_back(w);
        return out;
    }
    // Opens the window through the same call the program uses and then looks it up in the room's
    // list. Null comes back when none opened, so callers check it before going on.
    std::shared_ptr<app::VoteWin> compose() {
        app::openVoteCompose(*room);
        const auto windows = open(app::VoteKind::Compose);
        EXPECT_EQ(windows.size(), 1u);
        return windows.empty() ? nullptr : windows.front();
    }
    static vcl::Edit* edit(app::VoteWin& w, const char* name) {
        return w.form().findChildAs<vcl::Edit>(name);
    }
    // Setting the texts also updates the send button, as typing would: it stays off while the
    // question is too short.
    static void fill(app::VoteWin& w, const wchar_t* question, const wchar_t* a, const wchar_t* b,
                     const wchar_t* c) {
        edit(w, "txtMessage")->setText(question);
        edit(w, "txto1")->setText(a);
        edit(w, "txtO2")->setText(b);
        edit(w, "txtO3")->setText(c);
    }
    static vcl::GlossyBtn* button(app::VoteWin& w, const char* name) {
        return w.form().findChildAs<vcl::GlossyBtn>(name);
    }
    // The packet member of the last vote request; empty when there is none.
    std::string lastPacket(std::string* toUserId = nullptr) const {
        // Goes back from the newest request and skips those to other paths. A body that cannot be
        // parsed gives "?", which differs from the empty string for no vote at all. toUserId is
        // written when a readable vote is found and is otherwise left as the caller set it.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->path != app::kRoomVotePath) continue;
            app::JsonValue body;
            if (!app::parseJson(it->body, body)) return "?";
            if (toUserId) *toUserId = body.getString("toUserId");
            return body.getString("packet");
        }
        return std::string();
    }
    // Answers the newest request of any kind, so it has to follow directly on the action that sent
    // the vote.
    void reply(int status, const std::string& body) { sent.back().handler(app::makeTestReply(status, body)); }
    // A compose window whose question Which? (Red, Green, Blue) was sent and
    // taken: it collects.
    std::shared_ptr<app::VoteWin> collector(bool adminsOnly) {
        // The window starts to collect when the server accepts the question, not when the button
        // is clicked, so the reply is part of the set-up.
        auto w = compose();
        if (!w) return w;
        fill(*w, L"Which?", L"Red", L"Green", L"Blue");
        w->form().findChildAs<vcl::CheckBox>("CheckBox2")->setChecked(adminsOnly, false);
        button(*w, "btnOK")->click();
        reply(200, R"({"ok":true})");
        EXPECT_TRUE(w->collecting());
        return w;
    }
    // Packs each bar into one number, max times 100 plus position: 302 is a bar at 2 of 3. This
    // reads back clearly as long as the position stays below 100.
    static std::vector<int> bars(app::VoteWin& w) {
        std::vector<int> out;
        for (const char* name : {"barA", "barB", "barC"}) {
            auto* bar = w.form().findChildAs<vcl::ProgressMarquee>(name);
            out.push_back(bar->max * 100 + bar->position);
        }
        return out;
    }
    // The captions hold the counts as text, in the order of the options. They are checked apart
    // from the bars because bars can be scaled while captions show the true number.
    static std::vector<std::wstring> panels(app::VoteWin& w) {
        std::vector<std::wstring> out;
        for (const char* name : {"P1", "P2", "P3"}) out.push_back(w.form().findChild(name)->caption);
        return out;
    }

    // Filled by the test of the sending hooks. In the other tests it is empty, so no hook acts.
    std::map<std::string, std::wstring> env;

private:
    std::string savedServer_;
};

TEST_F(VoteWindowsTest, AQuestionForAdministratorsIsSentAndTheWindowCollects) {
    auto w = collector(true);
    ASSERT_TRUE(w);
    // Starting from a value no packet would give shows that lastPacket really wrote the empty
    // receiver.
    std::string to = "unset";
    // The packet is VTMG and the sender's id, then the question and the three options, each led by
    // the two characters ^; as separator. The %AO% after the id appears when the question is for
    // administrators; the packets of open questions below lack it.
    EXPECT_EQ(lastPacket(&to), "VTMG42%AO%^;Which?^;Red^;Green^;Blue");
    EXPECT_EQ(to, "");
    EXPECT_EQ(bars(*w), (std::vector<int>{100, 100, 100}));  // Max 1, Position 0
    EXPECT_EQ(panels(*w), (std::vector<std::wstring>{L"0", L"0", L"0"}));
    for (const char* name : {"barA", "P3"}) EXPECT_TRUE(w->form().findChild(name)->visible) << name;
    // The same button has two jobs: it sends the question first and the tally while collecting.
    // The fields are locked from then on, so the result goes out with the texts the voters saw.
    EXPECT_EQ(button(*w, "btnOK")->caption, L"Send Result");
    EXPECT_TRUE(button(*w, "btnOK")->enabled);
    EXPECT_TRUE(edit(*w, "txtMessage")->readOnly);
    EXPECT_TRUE(edit(*w, "txtO3")->readOnly);
    EXPECT_FALSE(w->form().findChild("CheckBox2")->enabled);
    // A second opening brings the same window forward.
    app::openVoteCompose(*room);
    EXPECT_EQ(room->voteWindows().size(), 1u);
}

TEST_F(VoteWindowsTest, ARefusedCharacterIsNamedAndNothingIsSent) {
    auto w = compose();
    ASSERT_TRUE(w);
    // The two characters make up the packet's separator, so an option holding one of them would be
    // split wrongly by the receiver. Both examples have the refused character at index 2, which is
    // where the expected alert text takes it from.
    for (const wchar_t* option : {L"Re;d", L"Gr^een"}) {
        fill(*w, L"Which colour?", option, L"Green", L"Blue");
        // The closer must be alive before the click, because the click does not return until the
        // alert is closed. Making a new one on each pass also empties the list of texts.
        AlertCloser alerts;
        button(*w, "btnOK")->click();
        ASSERT_EQ(AlertCloser::texts().size(), 1u);
        const wchar_t refused = option[2];
        EXPECT_EQ(AlertCloser::texts()[0], std::wstring(1, refused) + L" This Character is not allowed");
    }
    EXPECT_EQ(requestsTo(app::kRoomVotePath), 0u);
    EXPECT_FALSE(w->collecting());
    EXPECT_FALSE(w->closed());
}

TEST_F(VoteWindowsTest, EnterInTheQuestionMovesToOptionOneAndFourCharactersCannotBeSent) {
    auto w = compose();
    ASSERT_TRUE(w);
    vcl::Edit* question = edit(*w, "txtMessage");
    vcl::Edit* third = edit(*w, "txtO3");
    EXPECT_FALSE(button(*w, "btnOK")->enabled);
    // Four characters are one too few for a question. Five are enough, as the text "Five?" shows
    // further down.
    fill(*w, L"Four", L"a", L"b", L"c");
    EXPECT_FALSE(button(*w, "btnOK")->enabled);
    question->setFocus();
    // The key-down handler moves the focus and reports the key as used.
    ASSERT_TRUE(question->onKeyDown(question, VK_RETURN));
    EXPECT_EQ(GetFocus(), edit(*w, "txto1")->hwnd);
    // The character messages that follow the key are refused as well, or a line break would land
    // in the question.
    EXPECT_TRUE(question->onKeyPress(question, L'\r'));
    EXPECT_TRUE(question->onKeyPress(question, L'\n'));
    // Enter in the last option works like the send button. While that button is off the key is
    // still taken, but nothing is sent.
    ASSERT_TRUE(third->onKeyDown(third, VK_RETURN));
    EXPECT_EQ(requestsTo(app::kRoomVotePath), 0u);
    question->setText(L"Five?");
    EXPECT_TRUE(button(*w, "btnOK")->enabled);
    ASSERT_TRUE(third->onKeyDown(third, VK_RETURN));
    EXPECT_EQ(lastPacket(), "VTMG42^;Five?^;a^;b^;c");
    // Until the server answers, the window is in flight and the button stays off, so the same
    // question cannot be sent twice.
    EXPECT_TRUE(w->inFlight());
    EXPECT_FALSE(button(*w, "btnOK")->enabled);
}

TEST_F(VoteWindowsTest, AnswersShowAsBarsOncePerVoter) {
    auto w = collector(false);
    ASSERT_TRUE(w);
    // Three of the seven events count: A from 7, A from the guest 8 and C from 9. The second
    // answer of 9, the unknown letter D, the overlong AA and the answer addressed to somebody else
    // change nothing. With three votes each bar has a max of 3, which gives 302, 300 and 301.
    event(voteEvent("7", "member", "VTRTA", kOwnId));
    event(voteEvent("8", "guest", "VTRTA", kOwnId));
    event(voteEvent("9", "member", "VTRTC", kOwnId));
    event(voteEvent("9", "member", "VTRTB", kOwnId));  // a second answer of the same voter
    event(voteEvent("10", "member", "VTRTD", kOwnId));
    event(voteEvent("11", "member", "VTRTAA", kOwnId));
    event(voteEvent("12", "member", "VTRTB", "someone-else"));
    EXPECT_EQ(bars(*w), (std::vector<int>{302, 300, 301}));
    EXPECT_EQ(panels(*w), (std::vector<std::wstring>{L"2", L"0", L"1"}));
}

TEST_F(VoteWindowsTest, AMembersAnswerToAQuestionForAdministratorsIsNotCounted) {
    auto w = collector(true);
    ASSERT_TRUE(w);
    // The role comes from the sender in the event. A member's answer leaves the tally at zero,
    // while the same kind of answer from an administrator counts.
    event(voteEvent("7", "member", "VTRTA", kOwnId));
    EXPECT_EQ(bars(*w), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(panels(*w), (std::vector<std::wstring>{L"0", L"0", L"0"}));
    event(voteEvent("8", "admin", "VTRTB", kOwnId));
    EXPECT_EQ(w->counts(), (app::VoteCounts{0, 1, 0}));
}

TEST_F(VoteWindowsTest, ASentResultClosesTheCollectorAndWritesTheNotice) {
    auto w = collector(false);
    ASSERT_TRUE(w);
    event(voteEvent("7", "member", "VTRTA", kOwnId));
    event(voteEvent("8", "member", "VTRTA", kOwnId));
    event(voteEvent("9", "member", "VTRTC", kOwnId));
    button(*w, "btnOK")->click();
    // A result has the layout of a question with each option followed by its count: A has 2 votes,
    // B none and C 1.
    EXPECT_EQ(lastPacket(), "VTMG42^;Which?^;Red^;2^;Green^;0^;Blue^;1");
    // A refused result must not lose the tally. The window stays open and the button works again,
    // so the second click sends the result once more.
    reply(409, R"({"ok":false,"error":"vote-not-active"})");
    EXPECT_FALSE(w->closed());
    EXPECT_TRUE(button(*w, "btnOK")->enabled);
    button(*w, "btnOK")->click();
    reply(200, R"({"ok":true})");
    EXPECT_TRUE(w->closed());
    EXPECT_FALSE(IsWindowVisible(w->form().hwnd));
    ASSERT_FALSE(publicTexts().empty());
    EXPECT_EQ(publicTexts().back(), L"Vote result has been sent");
    // Closing hides the window at once, but the room drops it from its list when the queued tasks
    // run.
    runTasks();
    EXPECT_TRUE(room->voteWindows().empty());
}

TEST_F(VoteWindowsTest, AResultBoxHasOkWhereCancelWasAndNoCheckBox) {
    // The counts after the options make this packet a result and not a question, so a result box
    // opens instead of an answer window.
    event(voteEvent("5", "admin", "VTMG5^;Which?^;Red^;7^;Green^;0^;Blue^;1"));
    const auto boxes = open(app::VoteKind::Result);
    ASSERT_EQ(boxes.size(), 1u);
    app::VoteWin& box = *boxes.front();
    vcl::GlossyBtn* ok = button(box, "btnOK");
    vcl::GlossyBtn* cancel = button(box, "btnCancel");
    EXPECT_FALSE(ok->visible);
    EXPECT_FALSE(box.form().findChild("CheckBox2")->visible);
    EXPECT_EQ(cancel->caption, L"OK");
    // The sending button is hidden and the cancel button takes its exact place under the caption
    // OK, so the box has one button that just closes it.
    EXPECT_EQ(cancel->left, ok->left);
    EXPECT_EQ(cancel->top, ok->top);
    EXPECT_EQ(box.form().findChild("lblTitle")->caption, L"Vote Result");
    EXPECT_TRUE(box.form().findChild("lblBy")->visible);
    EXPECT_EQ(box.form().findChild("lblBy")->caption, L"Requested by : User 5");
    // The total is 7 + 0 + 1 = 8, so the bars stand at 7, 0 and 1 of 8.
    EXPECT_EQ(bars(box), (std::vector<int>{807, 800, 801}));
    EXPECT_TRUE(edit(box, "txtO2")->readOnly);
    EXPECT_EQ(edit(box, "txtO2")->getText(), L"Green");
    // A newer result replaces the box; its OK closes it.
    event(voteEvent("5", "admin", "VTMG5^;Again?^;a^;1^;b^;2^;c^;3"));
    // The reference is still good after the replacement because boxes shares ownership of the old
    // window.
    EXPECT_TRUE(box.closed());
    const auto newer = open(app::VoteKind::Result);
    ASSERT_EQ(newer.size(), 1u);
    button(*newer.front(), "btnCancel")->click();
    EXPECT_TRUE(newer.front()->closed());
}

TEST_F(VoteWindowsTest, AResultOfThreeNineDigitCountsShowsItsCountsWithScaledBars) {
    // Three counts of 999999999 add up to 2999999997, which does not fit in a signed 32-bit
    // number.
    event(voteEvent("5", "admin", "VTMG5^;Which?^;Red^;999999999^;Green^;999999999^;Blue^;999999999"));
    const auto boxes = open(app::VoteKind::Result);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(panels(*boxes.front()), (std::vector<std::wstring>{L"999999999", L"999999999", L"999999999"}));
    for (const char* name : {"barA", "barB", "barC"}) {
        const auto* bar = boxes.front()->form().findChildAs<vcl::ProgressMarquee>(name);
        // The range is capped at 2147483647 and the positions shrink in proportion. Each option
        // has a third of the votes, so each bar stands at 2147483647 / 3, rounded down to
        // 715827882. The captions keep the real counts.
        EXPECT_EQ(bar->max, INT32_MAX) << name;
        EXPECT_EQ(bar->position, 715827882) << name;
    }
}

TEST_F(VoteWindowsTest, ASecondQuestionClosesTheFirstAnswerWindow) {
    event(voteEvent("5", "admin", "VTMG5^;First?^;a^;b^;c"));
    const auto first = open(app::VoteKind::Answer);
    ASSERT_EQ(first.size(), 1u);
    // An answer window starts with nothing chosen, so it cannot be sent before a box is clicked.
    EXPECT_FALSE(button(*first.front(), "btnOK")->enabled);
    event(voteEvent("6", "admin", "VTMG6^;Second?^;x^;y^;z"));
    // A new question from another administrator replaces the one still waiting for an answer, so a
    // single answer window is open at a time.
    EXPECT_TRUE(first.front()->closed());
    const auto second = open(app::VoteKind::Answer);
    ASSERT_EQ(second.size(), 1u);
    app::VoteWin& answer = *second.front();
    EXPECT_EQ(edit(answer, "mmoQ")->getText(), L"Second?");
    auto* third = answer.form().findChildAs<vcl::CheckBox>("chkA3");
    EXPECT_EQ(third->caption, L"z");
    third->click();
    // Choices count from zero: 2 is the third box and goes out as the letter C. The receiver is
    // the asker of the second question, user 6.
    EXPECT_EQ(answer.choice(), 2);
    ASSERT_TRUE(button(answer, "btnOK")->enabled);
    button(answer, "btnOK")->click();
    std::string to;
    EXPECT_EQ(lastPacket(&to), "VTRTC");
    EXPECT_EQ(to, "6");
    // Unlike a refused result, a refused answer closes its window: the question it belonged to is
    // no longer the one being asked.
    reply(409, R"({"ok":false,"error":"vote-question-mismatch"})");
    EXPECT_TRUE(answer.closed());
    runTasks();
    EXPECT_TRUE(room->voteWindows().empty());
}

TEST_F(VoteWindowsTest, EscapeAndTheCloseImageCloseAVoteWindow) {
    auto w = compose();
    ASSERT_TRUE(w);
    // Escape is handled by the form, whatever control has the focus. The compose window is closed
    // this way and the answer window through its image, so both paths are covered.
    ASSERT_TRUE(w->form().onKeyDown(VK_ESCAPE));
    EXPECT_TRUE(w->closed());
    event(voteEvent("5", "admin", "VTMG5^;First?^;a^;b^;c"));
    auto answer = open(app::VoteKind::Answer);
    ASSERT_EQ(answer.size(), 1u);
    // The handler is called directly with the control itself as sender, which is the form it has
    // for a real click.
    vcl::Ctl* closeImage = answer.front()->form().findChild("Image2");
    closeImage->onClick(closeImage);
    EXPECT_TRUE(answer.front()->closed());
    runTasks();
    EXPECT_TRUE(room->voteWindows().empty());
}

// The three sending hooks against each server: a question sent by itself,
// the tally sent when timer 7301 fires, and an answer to a received
// question; the sample question and answer only toward this machine.
TEST_F(VoteWindowsTest, SendingHooksActOnlyAgainstALocalTestServer) {
    // In the first address the part before the @ is user information and the host is what comes
    // after it. It begins like a local address, but must be treated as a remote server.
    const struct {
        const char* server;
        bool local;
    } cases[] = {
        {"http://127.0.0.1:1@example.net/", false},
        {"https://example.net/", false},
        {"http://127.0.0.1:9/", true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(net::setServer(c.server)) << c.server;
        // Requests, queued tasks and windows of the previous pass are cleared, so each server is
        // judged from a count of zero.
        sent.clear();
        tasks.clear();
        app::closeVoteWindows(*room);
        // All the hooks are switched on in each pass, so the server address is the one thing that
        // differs between them.
        env = {{"ZUNA_VOTE_AUTOSEND", L"1"},
               {"ZUNA_VOTE_AUTORESULT", L"1"},
               {"ZUNA_VOTE_SNAP_MS", L"0"},
               {"ZUNA_VOTE_AUTOANSWER", L"Z"}};
        // The question is sent from a queued task and not within this call, so the tasks have to
        // run before anything can be checked.
        app::runVoteSelfTest(*room, "compose");
        runTasks();
        if (c.local) {
            EXPECT_EQ(lastPacket(),
                      "VTMG42^;Do you like the new desktop version?^;Yes, it is great^;Not sure yet^;No");
            reply(200, R"({"ok":true})");
            // The tally comes from a real window timer, so messages must be pumped until the
            // second vote request appears. The outcome of the wait is not looked at here: after a
            // timeout the packet check below would still see the question and fail.
            wintest::pumpUntil([&] { return requestsTo(app::kRoomVotePath) == 2; }, 3000);
            EXPECT_EQ(
                lastPacket(),
                "VTMG42^;Do you like the new desktop version?^;Yes, it is great^;0^;Not sure yet^;0^;No^;0");
        } else {
            EXPECT_EQ(requestsTo(app::kRoomVotePath), 0u) << c.server;
            // The hook still opens the compose window for a remote server. What is held back is
            // the sending.
            ASSERT_EQ(open(app::VoteKind::Compose).size(), 1u) << c.server;
        }
        // The count is taken before the question arrives, so the remote passes can show that
        // receiving it added no request.
        const std::size_t before = requestsTo(app::kRoomVotePath);
        event(voteEvent("5", "admin", "VTMG5^;Which?^;a^;b^;c"));
        runTasks();
        if (c.local) {
            std::string to;
            EXPECT_EQ(lastPacket(&to), "VTRTC");  // "Z" clamped to option 3
            // The automatic answer goes to the user who asked, as one given by hand would.
            EXPECT_EQ(to, "5");
        } else {
            EXPECT_EQ(requestsTo(app::kRoomVotePath), before) << c.server;
        }
    }
}

TEST_F(VoteWindowsTest, TheSelfTestPagesShowTheSamples) {
    // Three names are tried and two windows result, so the unknown name opens nothing. The list
    // keeps the order of opening, which puts the answer window at index 0 and the result box at
    // index 1.
    app::runVoteSelfTest(*room, "got");
    app::runVoteSelfTest(*room, "result");
    app::runVoteSelfTest(*room, "other");
    ASSERT_EQ(room->voteWindows().size(), 2u);
    app::VoteWin& got = *room->voteWindows()[0];
    EXPECT_EQ(got.kind(), app::VoteKind::Answer);
    EXPECT_EQ(edit(got, "mmoQ")->getText(), L"Which day is best for the next meeting?");
    EXPECT_EQ(got.form().findChild("chkA2")->caption, L"Saturday morning");
    // The sample question is shown as a received one would be, with nothing chosen and sending
    // off.
    EXPECT_FALSE(button(got, "btnOK")->enabled);
    EXPECT_EQ(got.askerId(), "3f9a1c07b62e84d5c0e7a19b3d52f840");
    app::VoteWin& result = *room->voteWindows()[1];
    EXPECT_EQ(result.kind(), app::VoteKind::Result);
    EXPECT_EQ(result.counts(), (app::VoteCounts{7, 3, 1}));
    EXPECT_EQ(edit(result, "txtMessage")->getText(), L"Do you like the new desktop version?");
    EXPECT_EQ(result.form().findChild("lblBy")->caption, L"Requested by : TestAdmin");
}

TEST_F(VoteWindowsTest, BelowAdministratorNoComposeWindowOpens) {
    // The role is changed after the room was built, so this also shows that it is read when the
    // window is asked for. The compose() helper does not fit here, as it expects a window to open.
    app::OpenRoomRecords(*room).session().role = "member";
    app::openVoteCompose(*room);
    EXPECT_TRUE(room->voteWindows().empty());
}

}  // namespace
