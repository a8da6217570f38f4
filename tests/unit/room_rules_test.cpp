// The room window's countdowns, captions and sizes.
#include "room/room_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The tests check helpers that turn tick counts, remaining times, texts and sizes into what the
// room window shows. Tick-based tables are run again close to this highest 32-bit value, because
// the results must not change when the counter wraps to 0.
constexpr std::uint32_t kWrap = 0xFFFFFFFFu;

TEST(RoomRules, FloodPauseCountsFiveToOneAndEndsOnItsTick) {
    struct Case {
        std::uint32_t start;
        std::uint32_t after;
        std::uint32_t seconds;
    };
    // A pause started 3 s before the 32-bit wrap lasts 5 s like any other.
    for (std::uint32_t start : {1000u, kWrap - 2999u, kWrap}) {
        const std::uint32_t until = app::floodDeadline(start);
        ASSERT_NE(until, 0u) << start;
        // Seconds are rounded up: after 999 ms, 4001 ms remain and show as 5, while after 1000 ms
        // exactly 4000 remain and show as 4. From 5000 ms on the result stays 0.
        const Case cases[] = {{start, 0, 5},    {start, 1, 5},    {start, 999, 5},
                              {start, 1000, 4}, {start, 2500, 3}, {start, 4000, 1},
                              {start, 4999, 1}, {start, 5000, 0}, {start, 5300, 0}};
        for (const Case& c : cases)
            EXPECT_EQ(app::floodSecondsLeft(c.start + c.after, until), c.seconds)
                << start << " + " << c.after;
    }
    // A deadline of 0 means no pause, whatever the tick.
    EXPECT_EQ(app::floodSecondsLeft(12345, 0), 0u);
}

TEST(RoomRules, ADeadlineThatWouldBeZeroStillMeansAPause) {
    // Adding the pause to this start wraps to exactly 0, which would read as no pause. The
    // deadline is one millisecond earlier instead, at start + 4999, and the 4999 ms left still
    // round up to 5 seconds.
    const std::uint32_t start = 0u - app::kFloodPauseMs;
    const std::uint32_t until = app::floodDeadline(start);
    EXPECT_NE(until, 0u);
    EXPECT_EQ(app::floodSecondsLeft(start, until), 5u);
    EXPECT_FALSE(app::tickReached(start + 4998, until));
    EXPECT_TRUE(app::tickReached(start + 4999, until));
}

TEST(RoomRules, TalkTimeNeverGoesBelowZero) {
    // Elapsed time counts in whole seconds, so 10999 ms takes 10 from 75 and leaves 01:05. Minutes
    // run past 59 instead of turning into hours.
    struct Case {
        std::int32_t remaining;
        std::uint32_t elapsedMs;
        const wchar_t* text;
    } cases[] = {
        {75, 10000, L"01:05"}, {75, 10999, L"01:05"}, {75, 11000, L"01:04"}, {75, 90000, L"00:00"},
        {0, 0, L"00:00"},      {-5, 0, L"00:00"},     {3600, 0, L"60:00"},   {75, 0, L"01:15"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::talkTimeText(c.remaining, 500, 500 + c.elapsedMs), c.text)
            << c.remaining << "/" << c.elapsedMs;
        EXPECT_EQ(app::talkTimeText(c.remaining, kWrap - 200, kWrap - 200 + c.elapsedMs), c.text)
            << "across the wrap";
    }
}

TEST(RoomRules, MuteCountdownFormats) {
    // Remaining time is rounded up, so 44001 ms shows as 45 seconds. Hours appear without a
    // leading zero from one hour on, and are padded once days precede them.
    struct Case {
        std::uint64_t remainingMs;
        const wchar_t* text;
    } cases[] = {
        {45000, L"00:45"},
        {44001, L"00:45"},
        {0, L"00:00"},
        {90 * 60000, L"1:30:00"},
        {(2 * 86400 + 3 * 3600) * 1000ull, L"2 Days 03:00:00"},
        {59 * 60000 + 59000, L"59:59"},
    };
    // A tick above the 32-bit range shows that the full 64 bits are used.
    const std::uint64_t now = 1ull << 40;
    for (const Case& c : cases) EXPECT_EQ(app::muteRemainingText(now + c.remainingMs, now, L"Days"), c.text);
    // The deadline has passed, so a plain unsigned difference would be enormous.
    EXPECT_EQ(app::muteRemainingText(now - 5000, now, L"Days"), L"00:00");
}

TEST(RoomRules, SavedTextCaptionsAreCutAtACodePoint) {
    const std::wstring forty(40, L'a');
    const std::wstring smile = {wchar_t(0xD83D), wchar_t(0xDE00)};  // one emoji in UTF-16
    // The limit is 40 UTF-16 units before the dots, and CR and LF each become a space. After 38
    // letters the emoji's two units just fit. After 39 the cut would split the pair, so the whole
    // emoji goes.
    struct Case {
        std::wstring text;
        std::wstring caption;
    } cases[] = {
        {forty, forty},
        {forty + L"b", forty + L"..."},
        {L"two\r\nlines", L"two  lines"},
        {std::wstring(38, L'a') + smile + L"z", std::wstring(38, L'a') + smile + L"..."},
        {std::wstring(39, L'a') + smile, std::wstring(39, L'a') + L"..."},
        {std::wstring(39, L'a') + smile + L"z", std::wstring(39, L'a') + L"..."},
    };
    for (const Case& c : cases) EXPECT_EQ(app::savedTextCaption(c.text), c.caption) << c.text.size();
}

TEST(RoomRules, JoinButtonBlinksBetweenItsTwoImages) {
    EXPECT_EQ(app::nextJoinImage(17), 27);
    EXPECT_EQ(app::nextJoinImage(27), 17);
    // A value that is neither image restarts the blinking at 17.
    EXPECT_EQ(app::nextJoinImage(3), 17);
    EXPECT_EQ(app::nextJoinImage(-1), 17);
}

TEST(RoomRules, LayoutSizes) {
    // Each side loses the margin, 414 - 2 * 2 = 410, and the result is never below 80.
    EXPECT_EQ(app::userListWidth(414, 2), 410);
    EXPECT_EQ(app::userListWidth(60, 2), 80);
    EXPECT_EQ(app::fitClientSize(720, 760, 1000), 720);
    // The frame takes 760 - 720 = 40, so 700 available leaves 660 for the client area.
    EXPECT_EQ(app::fitClientSize(720, 760, 700), 660);
    EXPECT_EQ(app::fitClientSize(720, 760, 760), 720);
}

}  // namespace
