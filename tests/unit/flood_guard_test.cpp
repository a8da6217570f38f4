// The composer's flood guard, also across the 32-bit tick wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "room/flood_guard.h"
#include "room/room_rules.h"

namespace {

using app::FloodVerdict;

// Offset 2999 is the last tick before the wrap and offset 3000 is tick 0.
constexpr std::uint32_t kWrapStart = 0xFFFFFFFFu - 2999u;  // 3 s before the wrap

// Runs lines at the given offsets from `start`; a Free line is recorded as the
// composer does. Returns the verdicts.
std::vector<FloodVerdict> run(std::uint32_t start, const std::vector<std::uint32_t>& offsets,
                              std::uint32_t& floodUntil, std::vector<std::uint32_t>& sends) {
    // Both floodUntil and sends are changed for the caller, who goes on checking with the same
    // state after the run.
    std::vector<FloodVerdict> verdicts;
    for (std::uint32_t offset : offsets) {
        // Unsigned addition wraps by definition, so offsets past the end of the range give small
        // ticks, as the real counter would.
        const std::uint32_t now = start + offset;
        const FloodVerdict v = app::checkFlood(sends, floodUntil, now);
        // checkFlood doesn't record the line it lets through. Without this step the count would
        // never reach five and no pause would start.
        if (v == FloodVerdict::Free) sends.push_back(now);
        verdicts.push_back(v);
    }
    return verdicts;
}

// The parameter is the tick at which the first line is sent.
class FloodAt : public ::testing::TestWithParam<std::uint32_t> {};

// Five lines at 0 to 400 go through and the sixth at 500 is refused, which sets the end of the
// pause to 5500.
TEST_P(FloodAt, TheSixthLineStartsAPauseThatLastsFiveSeconds) {
    const std::uint32_t start = GetParam();
    std::uint32_t floodUntil = 0;
    std::vector<std::uint32_t> sends;
    const auto verdicts = run(start, {0, 100, 200, 300, 400, 500}, floodUntil, sends);
    EXPECT_EQ(verdicts.back(), FloodVerdict::Started);
    EXPECT_EQ(sends.size(), 5u) << "the refused line is not recorded";
    EXPECT_NE(floodUntil, 0u);
    // The countdown shows 5, 4, 3, 2, 1 and the pause ends at its end.
    struct Step {
        std::uint32_t after;
        int seconds;
        bool running;
    };
    // Seconds are rounded up, so the countdown doesn't show 0 while the pause still runs: at 2600
    // there are 2900 ms left, shown as 3, and at 4999 the last 501 ms show as 1. At 5500 the pause
    // is already over.
    for (const Step& s : {Step{500, 5, true}, Step{1500, 4, true}, Step{2600, 3, true}, Step{3700, 2, true},
                          Step{4999, 1, true}, Step{5500, 0, false}}) {
        const std::uint32_t now = start + s.after;
        EXPECT_EQ(app::floodSecondsLeft(now, floodUntil), static_cast<std::uint32_t>(s.seconds)) << s.after;
        EXPECT_EQ(app::floodPauseRunning(floodUntil, now), s.running) << s.after;
    }
    EXPECT_EQ(app::checkFlood(sends, floodUntil, start + 4000), FloodVerdict::Paused);
    EXPECT_EQ(sends.size(), 5u);
}

// The first start never meets the wrap. The second meets it at offset 3000, during the pause, and
// the third at offset 251, between the third and the fourth line.
INSTANTIATE_TEST_SUITE_P(Ticks, FloodAt, ::testing::Values(100000u, kWrapStart, 0xFFFFFFFFu - 250u));

// The end is 5000 ticks after a start 3000 ticks before zero, so it wraps to 2000. A plain
// comparison of now with the end would take the pause as over at once, so the checks must go by
// the wrapped difference.
TEST(Flood, APauseBegunThreeSecondsBeforeTheWrapLastsFiveSeconds) {
    std::uint32_t floodUntil = 0;
    std::vector<std::uint32_t> sends;
    run(kWrapStart, {0, 0, 0, 0, 0}, floodUntil, sends);
    ASSERT_EQ(app::checkFlood(sends, floodUntil, kWrapStart), FloodVerdict::Started);
    EXPECT_EQ(floodUntil, kWrapStart + 5000u);
    EXPECT_LT(floodUntil, kWrapStart) << "the end lies after the wrap";
    EXPECT_TRUE(app::floodPauseRunning(floodUntil, kWrapStart + 2999));
    EXPECT_TRUE(app::floodPauseRunning(floodUntil, kWrapStart + 3000));  // tick 0
    EXPECT_TRUE(app::floodPauseRunning(floodUntil, kWrapStart + 4999));
    EXPECT_FALSE(app::floodPauseRunning(floodUntil, kWrapStart + 5000));
    EXPECT_EQ(app::checkFlood(sends, floodUntil, kWrapStart + 4000), FloodVerdict::Paused);
}

// Here the start plus 5000 is exactly 0, the value floodUntil has when no pause was set. The
// stored end must therefore be moved off 0, or this pause would be lost.
TEST(Flood, APauseEndingAtTickZeroIsStillAPause) {
    std::uint32_t floodUntil = 0;
    std::vector<std::uint32_t> sends(5, 0xFFFFFFFFu - 4999u);
    ASSERT_EQ(app::checkFlood(sends, floodUntil, 0xFFFFFFFFu - 4999u), FloodVerdict::Started);
    EXPECT_NE(floodUntil, 0u);
    EXPECT_TRUE(app::floodPauseRunning(floodUntil, 0xFFFFFFFFu - 1));
}

// The window includes its far edge. At +5000 the first line still counts, which makes five and
// starts a pause. At +5001 it has dropped out, four remain and the line is free.
TEST(Flood, ALineExactlyFiveSecondsAfterTheFirstStillCountsIt) {
    struct Case {
        std::uint32_t start;
        std::uint32_t last;
        FloodVerdict verdict;
    };
    for (const Case& c :
         {Case{100000, 5000, FloodVerdict::Started}, Case{100000, 5001, FloodVerdict::Free},
          Case{kWrapStart, 5000, FloodVerdict::Started}, Case{kWrapStart, 5001, FloodVerdict::Free}}) {
        std::uint32_t floodUntil = 0;
        std::vector<std::uint32_t> sends;
        const auto verdicts = run(c.start, {0, 1000, 2000, 3000, 4000, c.last}, floodUntil, sends);
        EXPECT_EQ(verdicts.back(), c.verdict) << c.start << " +" << c.last;
    }
}

// The pause begins at +4000 and ends at +9000. By then the sends at 0 to 3000 are 6000 ms old or
// more and are removed from the list, while the one at +4000 is exactly 5000 ms old and stays. The
// free line itself isn't added, because checkFlood is called directly here and not through run.
TEST(Flood, AfterThePauseALineGoesAsSoonAsFewerThanFiveAreRecent) {
    std::uint32_t floodUntil = 0;
    std::vector<std::uint32_t> sends;
    const std::uint32_t start = kWrapStart;
    run(start, {0, 1000, 2000, 3000, 4000}, floodUntil, sends);
    ASSERT_EQ(app::checkFlood(sends, floodUntil, start + 4000), FloodVerdict::Started);
    EXPECT_EQ(app::checkFlood(sends, floodUntil, start + 8999), FloodVerdict::Paused);
    EXPECT_EQ(app::checkFlood(sends, floodUntil, start + 9000), FloodVerdict::Free);
    ASSERT_EQ(sends.size(), 1u) << "only the send at +4000 is 5000 ms old or younger";
    EXPECT_EQ(sends.front(), start + 4000);
}

}  // namespace
