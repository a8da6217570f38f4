// The own mute read from the room's moderation events, and server times.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "admin/admin_services.h"
#include "core/json.h"
#include "tests/unit/json_test_util.h"
#include "tests/unit/room_test_util.h"

namespace {

using roomtest::FakeRoom;

using jsontest::parsed;

// Applies one event to the fake room's own mute, so several calls in a test build on each other.
// Passing false for muted sends an unmute.
void mute(FakeRoom& f, const std::string& json, bool muted = true) {
    app::parseMuteRecord(*f.room, parsed(json), muted);
}

TEST(ServerTimestamp, ReadsDateTimeAndUpToThreeFractionDigits) {
    const std::int64_t base = app::parseServerTimestamp("2026-01-01T10:00:00");
    // A failed parse gives -1, which would shift each expected value below, so the test stops
    // here.
    ASSERT_GT(base, 0);
    struct Case {
        const char* text;
        std::int64_t offset;  // from base; -1 - base: unreadable
    } cases[] = {
        {"2026-01-01T10:00:00Z", 0},          {"2026-01-01T10:00:00.5", 500},
        {"2026-01-01T10:00:00.25Z", 250},     {"2026-01-01T10:00:00.123456", 123},
        {"2026-01-01T10:01:30+02:00", 90000}, {"2026-01-02T10:00:00", 86400000},
    };
    for (const Case& c : cases) EXPECT_EQ(app::parseServerTimestamp(c.text), base + c.offset) << c.text;
    // The year 1500 is a real date but lies before the origin. Failure is -1 because 0 is a valid
    // time, as shown below.
    for (const char* bad : {"", "soon", "2026-01-01", "2026-02-30T00:00:00", "2026-13-01T00:00:00",
                            "2026-01-01T24:00:00", "1500-01-01T00:00:00"})
        EXPECT_EQ(app::parseServerTimestamp(bad), -1) << bad;
    // 1601-01-01 is the origin; 1970-01-01 lies 11644473600 s later.
    EXPECT_EQ(app::parseServerTimestamp("1601-01-01T00:00:00"), 0);
    EXPECT_EQ(app::parseServerTimestamp("1970-01-01T00:00:00"), 11644473600000LL);
}

TEST(MuteRecord, ATimedMuteEndsAfterItsServerDuration) {
    FakeRoom f;
    // Cleared so that the final check counts this mute's update alone.
    f.legendUpdates = 0;
    mute(f, R"({"kinds":"TP","at":"2026-01-01T10:00:00Z","until":"2026-01-01T11:30:00Z"})");
    EXPECT_TRUE(f.room->ownMute().muted);
    EXPECT_FALSE(f.room->ownMute().forever);
    // Of the two kinds just P sets a flag here. A T alone leaves the flags at 0, as the next test
    // shows.
    EXPECT_EQ(f.room->ownMute().flags, static_cast<std::uint32_t>(app::kMutePrivate));
    // The length is until minus at, both from the server, and is added to the local tick. The
    // local clock's date therefore plays no part.
    EXPECT_EQ(f.room->ownMute().endTick, f.tick + 90 * 60000);
    EXPECT_EQ(f.legendUpdates, 1);
}

TEST(MuteRecord, AnEarlierEndNeverShortensAndALaterOneExtends) {
    FakeRoom f;
    mute(f, R"({"kinds":"T","at":"2026-01-01T10:00:00Z","until":"2026-01-01T10:10:00Z"})");
    const std::uint64_t end = f.room->ownMute().endTick;
    mute(f, R"({"kinds":"T","at":"2026-01-01T10:00:00Z","until":"2026-01-01T10:05:00Z"})");
    EXPECT_EQ(f.room->ownMute().endTick, end);
    EXPECT_EQ(f.room->ownMute().flags, 0u);
    // The new end is 20 minutes and 500 ms after the start, so it moves the old 10-minute end by
    // 600500 ms.
    mute(f, R"({"kinds":"T","at":"2026-01-01T10:00:00Z","until":"2026-01-01T10:20:00.5Z"})");
    EXPECT_EQ(f.room->ownMute().endTick, end + 10 * 60000 + 500);
    // An unreadable end leaves the earlier one in place.
    mute(f, R"({"kinds":"T","at":"2026-01-01T10:00:00Z","until":"later"})");
    EXPECT_EQ(f.room->ownMute().endTick, end + 10 * 60000 + 500);
}

TEST(MuteRecord, AnEndInThePastLeavesNoTimeButStaysMuted) {
    FakeRoom f;
    mute(f, R"({"kinds":"V","at":"2026-01-01T10:00:00Z","until":"2026-01-01T09:00:00Z"})");
    EXPECT_TRUE(f.room->ownMute().muted);
    // The length of minus one hour is held at zero, so the end is the current tick and not before
    // it.
    EXPECT_EQ(f.room->ownMute().endTick, f.tick);
}

TEST(MuteRecord, AMuteWithoutEndIsForeverAndTimedOnesLeaveItSo) {
    FakeRoom f;
    mute(f, R"({"kinds":"TVPW","until":""})");
    EXPECT_TRUE(f.room->ownMute().forever);
    mute(f, R"({"kinds":"T","at":"2026-01-01T10:00:00Z","until":"2026-01-01T10:05:00Z"})");
    EXPECT_TRUE(f.room->ownMute().forever);
    // A mute without end has no end tick, and the timed mute must not give it one.
    EXPECT_EQ(f.room->ownMute().endTick, 0u);
}

TEST(MuteRecord, AnUnmuteClearsUnlessItIsAutomatic) {
    FakeRoom f;
    mute(f, R"({"kinds":"P","until":""})");
    // An automatic unmute is ignored, even for a mute without end. The plain one after it clears
    // the state, the forever mark and the flags together.
    mute(f, R"({"auto":true})", false);
    EXPECT_TRUE(f.room->ownMute().muted);
    mute(f, R"({})", false);
    EXPECT_FALSE(f.room->ownMute().muted);
    EXPECT_FALSE(f.room->ownMute().forever);
    EXPECT_EQ(f.room->ownMute().flags, 0u);
}

}  // namespace
