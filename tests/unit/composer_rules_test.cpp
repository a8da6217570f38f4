// The composer's window-free rules: line text, markers, bodies, typing and
// height.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/json.h"
#include "room/composer_rules.h"

namespace {

TEST(ComposerRules, OnlyCarriageReturnLineFeedPairsBecomeLineFeeds) {
    struct Case {
        std::wstring in, out;
    };
    for (const Case& c : {Case{L"a\r\nb", L"a\nb"}, Case{L"a\rb", L"a\rb"}, Case{L"a\r\r\nb", L"a\r\nb"},
                          Case{L"\r\n\r\n", L"\n\n"}, Case{L"end\r", L"end\r"}})
        EXPECT_EQ(app::composerLineText(c.in), c.out);
}

TEST(ComposerRules, MarkersGoInFrontAndComeOffAgainOnlyWhereTheyWerePut) {
    struct Case {
        bool italic, underline;
        std::string typed, marked;
    };
    for (const Case& c :
         {Case{false, false, "hi", "hi"}, Case{true, false, "hi", "^I^hi"}, Case{false, true, "hi", "^U^hi"},
          Case{true, true, "hi", "^U^^I^hi"}, Case{true, false, "^I^hi", "^I^^I^hi"}}) {
        EXPECT_EQ(app::markMessage(c.typed, c.italic, c.underline), c.marked);
        EXPECT_EQ(app::unmarkMessage(c.marked, c.italic, c.underline), c.typed);
    }
    // A marker the user typed while the style is off stays.
    EXPECT_EQ(app::unmarkMessage("^I^typed", false, false), "^I^typed");
    EXPECT_EQ(app::unmarkMessage("^U^typed", true, false), "^U^typed");
}

TEST(ComposerRules, MessageBodiesAreExact) {
    struct Case {
        std::string to;
        std::int64_t color;
        bool bold;
        std::string body;
    };
    const Case cases[] = {
        {"", -1, false, R"({"sessionId":"s-1","text":"a \"q\" \\ é"})"},
        {"u-9", -1, false, R"({"sessionId":"s-1","text":"a \"q\" \\ é","toUserId":"u-9"})"},
        // red 255, green 0, blue 16 as a COLORREF
        {"", 0x1000FF, false, R"({"sessionId":"s-1","text":"a \"q\" \\ é","textColor":"#FF0010"})"},
        {"u-9", 0x1000FF, true,
         R"({"sessionId":"s-1","text":"a \"q\" \\ é","toUserId":"u-9","textColor":"#FF0010","textBold":true})"},
        {"", -1, true, R"({"sessionId":"s-1","text":"a \"q\" \\ é","textBold":true})"},
        {"", 0xABCDEF, false, R"({"sessionId":"s-1","text":"a \"q\" \\ é","textColor":"#EFCDAB"})"},
    };
    for (const Case& c : cases) {
        const std::string body = app::messageBody("s-1", "a \"q\" \\ é", c.to, c.color, c.bold);
        EXPECT_EQ(body, c.body);
        app::JsonValue parsed;
        EXPECT_TRUE(app::parseJson(body, parsed)) << body;
    }
}

TEST(ComposerRules, TypingBodyQuotesTheSession) {
    EXPECT_EQ(app::typingBody("s\"1", true), R"({"sessionId":"s\"1","typing":true})");
    EXPECT_EQ(app::typingBody("s1", false), R"({"sessionId":"s1","typing":false})");
}

TEST(ComposerRules, TypingIsSignalledAboveFiveUnitsInThePublicChatOnly) {
    struct Case {
        bool publicChat;
        std::size_t units;
        bool typing;
        int change;
    };
    for (const Case& c :
         {Case{true, 6, false, 1}, Case{true, 6, true, 0}, Case{true, 5, false, 0}, Case{true, 3, true, 0},
          Case{true, 1, false, 0}, Case{true, 0, true, -1}, Case{true, 0, false, 0}, Case{false, 9, false, 0},
          Case{false, 9, true, -1}, Case{false, 0, true, -1}})
        EXPECT_EQ(app::typingChange(c.publicChat, c.units, c.typing), c.change)
            << c.publicChat << " " << c.units << " " << c.typing;
}

TEST(ComposerRules, ComposerHeights) {
    struct Case {
        int lines, size, height;
    };
    for (const Case& c : {Case{3, 10, 102}, Case{6, 10, 136}, Case{1, 10, 50}, Case{0, 10, 50},
                          Case{1, 30, 74}, Case{2, 8, 60}, Case{4, 30, 296}, Case{5, 30, 296}})
        EXPECT_EQ(app::composerHeight(c.lines, c.size), c.height) << c.lines << " at " << c.size;
}

}  // namespace
