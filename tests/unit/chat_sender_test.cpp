// The road of a chat line: checks in order, one line in flight, what a
// failed send leaves, the flood guard on the room's clock and typing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "room/chat_sender.h"
#include "room/composer_rules.h"
#include "room/open_room_records.h"
#include "tests/unit/lang_test_util.h"
#include "tests/unit/room_test_util.h"

namespace {

using roomtest::FakeRoom;

constexpr char kMessage[] = "/api/v1/room/message";
constexpr char kTyping[] = "/api/v1/room/typing";
constexpr char kState[] = "/api/v1/room/state";

// Fixture that wires a ChatSender to a FakeRoom and keeps the composer as a plain string, so a
// test can read what the sender took out of it or put back. Requests pile up in f.requests until a
// test answers them, which leaves a line in flight for as long as the test wants.
class Sender : public ::testing::Test {
protected:
    FakeRoom f;
    // Takes a reference to the room inside f, so f has to stay declared above it: members are
    // built in declaration order and destroyed in reverse.
    app::ChatSender sender{*f.room};
    std::wstring composer;
    int floodStrips = 0;

    void SetUp() override {
        sender.composerText = [this] { return composer; };
        sender.setComposerText = [this](const std::wstring& text) { composer = text; };
        sender.floodStarted = [this] { ++floodStrips; };
        // Lines the room gives up come back to the sender through this hook, which ends in the
        // "Not sent" notices the tests look for.
        f.onUnsent = [this](const std::vector<app::OutboxLine>& lines) { sender.showUnsent(lines); };
        // Entered last, so every callback is in place before the room is live.
        f.enter();
    }

    // Types the text and submits it as the composer does.
    bool type(const std::wstring& text, const std::string& to = {}) {
        // The composer keeps the raw text with its CRLF pairs while submit gets the converted one.
        // That difference lets a test tell a composer left alone or restored as typed from one
        // filled with the line text.
        composer = text;
        return sender.submit(app::composerLineText(text), to, true);
    }
    std::vector<std::wstring> texts(const std::vector<app::ChatMsg>& lines) const {
        std::vector<std::wstring> out;
        for (const app::ChatMsg& line : lines) out.push_back(line.text);
        return out;
    }
    // Reads the texts back from the recorded request bodies in the order they were sent. A body
    // that is no valid JSON fails the test but does not stop the loop.
    std::vector<std::string> sentTexts() {
        std::vector<std::string> out;
        for (const roomtest::Request& r : f.requests) {
            if (r.path != kMessage) continue;
            app::JsonValue body;
            EXPECT_TRUE(app::parseJson(r.body, body)) << r.body;
            out.push_back(body.getString("text"));
        }
        return out;
    }
    // Opens a conversation with a user that has just an id and a name. The id is what the tests
    // then pass as the recipient.
    app::Conversation* privateWith(const std::string& id, const std::wstring& name) {
        app::UserRecord u;
        u.id = id;
        u.displayName = name;
        return f.room->openConversation(u, true);
    }
};

TEST_F(Sender, ChecksRunInOrderAndRefusalsKeepTheComposer) {
    const std::wstring long301(301, L'x');
    // Each emoji is a surrogate pair, so this is 600 UTF-16 units but 300 characters. The case
    // that uses it must be queued, which pins the limit to characters and not to units.
    const std::wstring emoji300 = [] {
        std::wstring s;
        for (int i = 0; i < 300; ++i) s += L"\xD83D\xDE00";
        return s;
    }();
    struct Case {
        const char* label;
        std::wstring text;
        bool sendText, sendPrivate, sendPublic, italic, toPrivate;
        const char* error;  // null: queued; "": refused silently
    };
    // Several rows break more than one rule or sit on a limit. The 301-character private line has
    // no right at all, yet shows just the text right error, so that check precedes the other two.
    // Outer blanks do not count towards the 300. The italic marker does: 297 + 3 = 300 passes, 298
    // + 3 = 301 is refused.
    const Case cases[] = {
        {"blank", L" \r\n\t ", true, true, true, false, false, ""},
        {"no text right first", long301, false, false, false, false, true, "text-sending-disabled"},
        {"private off", L"hi", true, false, true, false, true, "private-messages-disabled"},
        {"private off, public line", L"hi", true, false, true, false, false, nullptr},
        {"public off", L"hi", true, true, false, false, false, "public-message-not-allowed"},
        {"public off, private line", L"hi", true, true, false, false, true, nullptr},
        {"301", long301, true, true, true, false, false, "message-too-long"},
        {"300", std::wstring(300, L'x'), true, true, true, false, false, nullptr},
        {"300 padded", L"  " + std::wstring(300, L'x') + L"\r\n", true, true, true, false, false, nullptr},
        {"italic 297", std::wstring(297, L'x'), true, true, true, true, false, nullptr},
        {"italic 298", std::wstring(298, L'x'), true, true, true, true, false, "message-too-long"},
        {"300 emoji", emoji300, true, true, true, false, false, nullptr},
    };
    // The private rows address u-2, so the conversation has to exist before the loop starts.
    privateWith("u-2", L"Sam");
    for (const Case& c : cases) {
        f.records().publicLines().clear();
        f.records().outbox().clear();
        // Six rows end up queued, and a sixth line in quick succession starts the flood pause.
        // Without this reset the last of them would be refused for the wrong reason.
        sender.state().recentSends.clear();
        sender.state().sending = true;  // nothing goes out, so the outbox shows what was queued
        f.records().session().permissions.sendText = c.sendText;
        f.records().session().permissions.sendPrivate = c.sendPrivate;
        f.records().session().permissions.sendPublic = c.sendPublic;
        app::g_settings.msgItalic = c.italic;
        const bool queued = type(c.text, c.toPrivate ? "u-2" : "");
        EXPECT_EQ(queued, c.error == nullptr) << c.label;
        if (c.error) {
            EXPECT_EQ(composer, c.text) << c.label;
            EXPECT_TRUE(f.room->outbox().empty()) << c.label;
            // Refusals are reported in the public chat, even when the line was meant for a private
            // conversation.
            const std::vector<std::wstring> shown = texts(f.room->publicLines());
            if (*c.error) {
                EXPECT_EQ(shown, std::vector<std::wstring>{app::errorText(c.error)}) << c.label;
            } else {
                EXPECT_TRUE(shown.empty()) << c.label;
            }
        } else {
            EXPECT_TRUE(composer.empty()) << c.label;
            ASSERT_EQ(f.room->outbox().size(), 1u) << c.label;
            // rfind with position 0 is a prefix test. For rows without italic the prefix is empty
            // and matches anything, so this line checks the marker in the italic row alone.
            EXPECT_EQ(f.room->outbox()[0].text.rfind(c.italic ? "^I^x" : "", 0), 0u) << c.label;
        }
    }
}

// Refuses the same line twice, first by the recipient check and then by a running pause. As the
// second refusal adds no error line, the flood guard must come before the recipient check.
TEST_F(Sender, ALineToSomeoneWhoLeftIsRefusedAfterTheFloodGuard) {
    privateWith("u-2", L"Sam")->left = true;
    EXPECT_FALSE(type(L"are you there", "u-2"));
    ASSERT_EQ(f.room->publicLines().size(), 1u);
    EXPECT_EQ(f.room->publicLines()[0].text, app::errorText("recipient-not-in-room"));
    EXPECT_TRUE(sender.state().recentSends.empty()) << "a refused line is not counted";
    // The pause end is kept in 32 bits, so the room's wider tick is cut down before the second is
    // added.
    sender.state().floodUntil = static_cast<std::uint32_t>(f.tick) + 1000;
    EXPECT_FALSE(type(L"are you there", "u-2"));
    EXPECT_EQ(f.room->publicLines().size(), 1u) << "the pause refuses silently first";
}

// The first line leaves the outbox at once and the other two wait there. Each reply frees the way
// for the next line, so the order typed is the order sent, and the sending flag drops after the
// third reply.
TEST_F(Sender, ThreeQuickLinesGoOutOneAtATimeInOrder) {
    EXPECT_TRUE(type(L"one"));
    EXPECT_TRUE(type(L"two"));
    EXPECT_TRUE(type(L"three"));
    EXPECT_EQ(sentTexts(), std::vector<std::string>{"one"});
    EXPECT_EQ(f.room->outbox().size(), 2u);
    // Counted beforehand because entering the room may already have polled; just the increase
    // matters.
    const std::size_t polls = f.count(kState);
    f.answer(kMessage, 200, R"({"ok":true})");
    EXPECT_EQ(f.count(kState), polls + 1) << "a sent line polls at once";
    EXPECT_EQ(sentTexts(), (std::vector<std::string>{"one", "two"}));
    f.answer(kMessage, 200, R"({"ok":true})");
    f.answer(kMessage, 200, R"({"ok":true})");
    EXPECT_EQ(sentTexts(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_FALSE(sender.state().sending);
    const auto first = std::find_if(f.requests.begin(), f.requests.end(),
                                    [](const roomtest::Request& r) { return r.path == kMessage; });
    // The whole body is compared, so a plain public line must carry no recipient, colour or bold
    // field.
    EXPECT_EQ(first->body, R"({"sessionId":"own-1","text":"one"})");
}

// One dropped connection fails the line in flight and empties the queue with it. The error appears
// once, then each unsent line appears in the conversation it was meant for, so the third goes to
// u-2 and not to the public chat. The composer, empty by then, gets the first line back.
TEST_F(Sender, AFailedSendShowsOneErrorAndEveryUnsentLineAndRestoresTheFirst) {
    app::g_settings.msgItalic = true;
    app::g_settings.msgUnderline = true;
    type(L"first\r\nline");
    type(L"second");
    privateWith("u-2", L"Sam");
    type(L"third", "u-2");
    const net::Reply dropped;  // no HTTP status: the connection went
    f.answer(kMessage, dropped);
    EXPECT_TRUE(f.room->outbox().empty());
    EXPECT_FALSE(sender.state().sending);
    EXPECT_EQ(texts(f.room->publicLines()),
              (std::vector<std::wstring>{app::errorText("network-error"), L"Not sent: first\nline",
                                         L"Not sent: second"}));
    EXPECT_EQ(texts(f.room->findConversation("u-2")->lines), std::vector<std::wstring>{L"Not sent: third"});
    // The line travelled with a bare line feed, so restoring it also has to turn that back into
    // the CRLF pair the composer uses.
    EXPECT_EQ(composer, L"first\r\nline") << "as typed, without the style markers";
    // Sent again with the same settings, it carries one marker of each kind.
    EXPECT_TRUE(sender.submit(app::composerLineText(composer), "", true));
    EXPECT_EQ(sentTexts().back(), "^U^^I^first\nline");
}

// A style switched while the line is in flight: the line comes back by the
// styles it was sent with, markers typed by the user included.
TEST_F(Sender, AFailedLineIsUnmarkedByItsOwnStyles) {
    struct Case {
        const char* label;
        std::wstring typed;
        bool italicAtSend, underlineAtSend;
    } cases[] = {
        {"italic switched off", L"hello", true, false},
        {"italic switched on over a typed marker", L"^I^hello", false, false},
        {"italic switched on, underline off", L"^I^hello", false, true},
    };
    for (const Case& c : cases) {
        f.records().publicLines().clear();
        sender.state().recentSends.clear();
        app::g_settings.msgItalic = c.italicAtSend;
        app::g_settings.msgUnderline = c.underlineAtSend;
        ASSERT_TRUE(type(c.typed)) << c.label;
        EXPECT_TRUE(composer.empty()) << c.label;
        // Italic is flipped and underline turned off before the reply. Unmarking by the current
        // settings would leave "^I^" on the first row and strip the marker the user typed in the
        // other two.
        app::g_settings.msgItalic = !c.italicAtSend;
        app::g_settings.msgUnderline = false;
        f.answer(kMessage, 500, R"({"ok":false,"error":"rate-limited"})");
        EXPECT_EQ(composer, c.typed) << c.label;
        EXPECT_EQ(texts(f.room->publicLines()),
                  (std::vector<std::wstring>{app::errorText("rate-limited"), L"Not sent: " + c.typed}))
            << c.label;
    }
}

// The failed line is put back only into an empty composer. Here the user has typed on, so the
// notice in the chat is the one place where the lost text remains.
TEST_F(Sender, AComposerInUseIsNotOverwritten) {
    type(L"lost");
    composer = L"new words";
    f.answer(kMessage, 500, R"({"ok":false,"error":"rate-limited"})");
    EXPECT_EQ(composer, L"new words");
    EXPECT_EQ(texts(f.room->publicLines()),
              (std::vector<std::wstring>{app::errorText("rate-limited"), L"Not sent: lost"}));
}

// An expired session gets no error line of its own: the reconnect display and the immediate poll
// stand for it. Both the line in flight and the queued one are listed as unsent.
TEST_F(Sender, A401ShowsTheUnsentLinesAndPollsAtOnce) {
    type(L"one");
    type(L"two");
    const std::size_t polls = f.count(kState);
    f.answer(kMessage, 401, R"({"ok":false,"error":"room-session-expired"})");
    EXPECT_EQ(f.count(kState), polls + 1);
    EXPECT_TRUE(f.room->reconnectShown());
    EXPECT_EQ(texts(f.room->publicLines()), (std::vector<std::wstring>{L"Not sent: one", L"Not sent: two"}));
    EXPECT_EQ(composer, L"one");
}

// Here the state poll brings the 401 while the message request is still unanswered. Just the
// queued line is reported and restored, since the fate of the one in flight is not known yet.
TEST_F(Sender, AReloginThatClearsTheQueueShowsItsLines) {
    type(L"in flight");
    type(L"queued");
    f.poll(401, R"({"ok":false,"error":"room-session-expired"})");
    EXPECT_TRUE(f.room->outbox().empty());
    EXPECT_EQ(texts(f.room->publicLines()), std::vector<std::wstring>{L"Not sent: queued"});
    EXPECT_EQ(composer, L"queued");
}

TEST_F(Sender, NotSentIsTranslated) {
    langtest::PackedTable table{langtest::shippedTable()};
    app::setLanguage(app::kLanguageArabic);
    type(L"x");
    f.answer(kMessage, 500, "");
    // Switched back before the first ASSERT, which returns from the test on failure and would
    // otherwise leave Arabic set for the tests that follow.
    app::setLanguage(app::kLanguageEnglish);
    ASSERT_EQ(f.room->publicLines().size(), 2u);
    const std::wstring& shown = f.room->publicLines()[1].text;
    EXPECT_NE(shown.rfind(L"Not sent", 0), 0u);
    // The prefix is translated but the user's own text still ends the line.
    EXPECT_EQ(shown.back(), L'x');
}

TEST_F(Sender, TheSixthLineStartsThePauseAcrossTheTickWrapAndStaysInTheComposer) {
    // The start is 0x200000000 - 7000, and the sixth line is tried at the fifth one's tick, start
    // + 4000. The pause therefore ends at start + 9000, where the low 32 bits have wrapped round
    // to 2000. A plain "now < end" on those bits would end it too early.
    const std::uint64_t start = 0x1FFFFFFFFull + 1 - 7000;  // the sixth line 3 s before the 32-bit wrap
    for (int i = 0; i < 5; ++i) {
        f.tick = start + i * 1000;
        EXPECT_TRUE(type(L"line " + std::to_wstring(i)));
    }
    EXPECT_FALSE(type(L"sixth"));
    EXPECT_EQ(composer, L"sixth");
    EXPECT_EQ(floodStrips, 1);
    // The refused line is not recorded, so trying again does not feed the guard.
    EXPECT_EQ(sender.state().recentSends.size(), 5u);
    f.tick = start + 4000 + 4999;
    EXPECT_FALSE(type(L"sixth"));
    EXPECT_EQ(floodStrips, 1) << "refused silently while the pause runs";
    f.tick = start + 4000 + 5000;
    EXPECT_TRUE(type(L"sixth")) << "the pause lasted five seconds across the wrap";
    EXPECT_TRUE(f.room->publicLines().empty());
}

TEST_F(Sender, ColourAndBoldAreWrittenIntoTheBody) {
    // The low byte is red, as in a Windows COLORREF: 0x1000FF has red FF, green 00 and blue 10,
    // written out as #FF0010.
    app::g_settings.msgColor = 0x1000FF;
    app::g_settings.msgBold = true;
    privateWith("u-2", L"Sam");
    type(L"hi", "u-2");
    EXPECT_EQ(f.requests.back().body,
              R"({"sessionId":"own-1","text":"hi","toUserId":"u-2","textColor":"#FF0010","textBold":true})");
}

TEST_F(Sender, TypingSixCharactersSignalsOnceAndEmptyingTurnsItOff) {
    // The signal goes out at the first 6. Neither 7 nor the drop to 3 changes anything, and the
    // second 6 finds typing already on, which leaves one request for five changes.
    for (std::size_t units : {1u, 6u, 7u, 3u, 6u}) sender.composerChanged(units);
    ASSERT_EQ(f.count(kTyping), 1u);
    EXPECT_EQ(f.requests.back().body, R"({"sessionId":"own-1","typing":true})");
    // The user's own entry is set 86400000 ms ahead, which is 24 hours, so it is the emptied
    // composer that removes it.
    EXPECT_EQ(f.room->typingUntil().at("own-1"), f.tick + 86400000);
    sender.composerChanged(0);
    ASSERT_EQ(f.count(kTyping), 2u);
    EXPECT_EQ(f.requests.back().body, R"({"sessionId":"own-1","typing":false})");
    EXPECT_FALSE(f.room->typingUntil().count("own-1"));
}

// Typing starts in the public chat, and the first change after moving to a private conversation
// turns it off: two requests. From then on neither a direct sendTyping(true) nor more text may
// send another.
TEST_F(Sender, APrivateConversationSendsNoTypingOn) {
    sender.composerChanged(8);
    f.records().activeConversation() = privateWith("u-2", L"Sam");
    sender.composerChanged(9);
    EXPECT_EQ(f.count(kTyping), 2u);
    EXPECT_FALSE(f.room->typing());
    sender.sendTyping(true);
    sender.composerChanged(12);
    EXPECT_EQ(f.count(kTyping), 2u);
}

TEST_F(Sender, NoTypingRequestWithoutAClient) {
    f.ready = false;
    sender.composerChanged(8);
    // The state still turns on without a client; just the request is left out.
    EXPECT_TRUE(f.room->typing());
    EXPECT_EQ(f.count(kTyping), 0u);
}

}  // namespace
