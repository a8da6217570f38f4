/*
 * Tests for the room's voice talk controller, run against a recording playback and the scripted
 * requests, replies and clock of FakeRoom. TalkRoom installs the playback factory and builds the
 * controller; a test then starts it, answers its token request, moves tick and checks connState,
 * the request counts and the recorded playback. Shutdown leaves work to a background closer, so a
 * test must wait for it before reading the stop count. The settings in g_settings are global to
 * the process, so a test that checks a device or volume sets it first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "media/media_services.h"
#include "room/open_room_records.h"
#include "room/talk.h"
#include "room/talk_services.h"
#include "room_test_util.h"

namespace {

using app::VoiceConnState;

// The playback as the controller drives it, recorded.
struct FakeOutput : app::VoiceOutput {
    std::vector<int> starts;
    // Atomic because shutdown leaves the stop to the background closer while the test thread reads
    // the count.
    std::atomic<int> stops{0};
    bool muted = false;
    // Lies outside the 0 to 200 range the controller clamps to, so a volume that was never set
    // cannot pass for a real one.
    int volume = -1;
    bool start(int device) override {
        starts.push_back(device);
        return true;
    }
    void stop() override { ++stops; }
    void setMuted(bool value) override { muted = value; }
    void setVolumePercent(int percent) override { volume = percent; }
    void push(const std::string&, std::uint16_t, const std::uint8_t*, std::size_t) override {}
};

// A room session whose talk controller plays into a FakeOutput.
struct TalkRoom : roomtest::FakeRoom {
    std::shared_ptr<FakeOutput> output = std::make_shared<FakeOutput>();

    TalkRoom() {
        // Each call hands out the same object, so a restart is recorded in the same FakeOutput as
        // the first start.
        app::OpenRoomRecords(*room).services().talk.makeOutput = [this] { return output; };
        app::OpenRoomRecords(*room).talk() = std::make_unique<app::Talk>(*room);
    }
    // Resets the controller while the room and output still exist, then waits for the closer,
    // because members are destroyed only after this body ends.
    ~TalkRoom() {
        app::OpenRoomRecords(*room).talk().reset();
        waitForClosers();
    }
    app::Talk& talk() { return *room->talk(); }

    // Waits up to five seconds of real time; moving tick has no effect on it.
    static bool waitForClosers() { return app::voiceCloser().waitIdle(std::chrono::seconds(5)); }
    // Returns the text of every public line, so comparing it with a one-element list also shows
    // that nothing else was posted.
    std::vector<std::wstring> notices() const {
        std::vector<std::wstring> texts;
        for (const app::ChatMsg& line : room->publicLines()) texts.push_back(line.text);
        return texts;
    }
};

// The device setting is one higher than the index given to playback: 3 becomes start(2). A volume
// of 250 is clamped to 200.
TEST(Talk, StartsPlaybackWithTheSettingsThenAsksForTheToken) {
    TalkRoom r;
    app::g_settings.outputDevice = 3;
    app::g_settings.outputVolume = 250;
    r.talk().start();
    EXPECT_EQ(r.output->starts, std::vector<int>{2});
    EXPECT_EQ(r.output->volume, 200);
    // Must be an ASSERT, since back() on an empty list is undefined.
    ASSERT_EQ(r.count("/api/v1/room/voice/token"), 1u);
    EXPECT_EQ(r.requests.back().body, R"({"sessionId":"own-1","roomKey":"us1002"})");
    EXPECT_EQ(r.talk().connState(), VoiceConnState::FetchingToken);
}

// The reply decides the delay. With livekit-not-configured, for example, no second request appears
// at 59999 ms, and one does at 60000.
TEST(Talk, RetriesTokenFailuresAfterTheirDelays) {
    struct Case {
        int status;
        const char* body;
        std::uint64_t delayMs;
    };
    const Case cases[] = {
        {200, R"({"ok":true,"url":"ws://127.0.0.1:9","token":""})", 2000},
        {503, R"({"ok":false,"error":"livekit-not-configured"})", 60000},
        {503, R"({"ok":false,"error":"livekit-recovery-pending"})", 5000},
    };
    for (const Case& c : cases) {
        // A new room for each case, so the counts start from zero and no retry carries over.
        TalkRoom r;
        r.talk().start();
        r.answer("/api/v1/room/voice/token", c.status, c.body);
        EXPECT_EQ(r.talk().connState(), VoiceConnState::WaitingRetry) << c.body;
        r.tick += c.delayMs - 1;
        r.talk().tick();
        EXPECT_EQ(r.count("/api/v1/room/voice/token"), 1u) << c.body;
        r.tick += 1;
        r.talk().tick();
        EXPECT_EQ(r.count("/api/v1/room/voice/token"), 2u) << c.body;
    }
}

TEST(Talk, TalkingBeforeTheConnectionJoinedSaysSoAndFetchesAtOnce) {
    TalkRoom r;
    r.talk().start();
    r.answer("/api/v1/room/voice/token", 503, R"({"ok":false,"error":"network-error"})");
    // The clock has not moved since the failure, so the second request can only come from the
    // click and not from the retry delay running out.
    r.talk().onTalkClick();
    EXPECT_EQ(r.count("/api/v1/room/voice/token"), 2u);
    EXPECT_EQ(r.notices(), std::vector<std::wstring>{app::errorText("voice-not-connected")});
    EXPECT_FALSE(r.talk().isTalking());
}

TEST(Talk, AClosedConnectionIsRetriedAndItsLateEventsDropped) {
    TalkRoom r;
    r.talk().start();
    // Nothing listens on port 9 of loopback: the client closes at once.
    r.answer("/api/v1/room/voice/token", 200, R"({"ok":true,"url":"ws://127.0.0.1:9","token":"t"})");
    EXPECT_EQ(r.talk().connState(), VoiceConnState::Connecting);
    // The close comes from a real client, so the loop has to run until it arrives; the fake clock
    // cannot bring it about.
    ASSERT_TRUE(r.runUntil([&] { return r.talk().connState() == VoiceConnState::WaitingRetry; }));
    r.tick += 2000;
    r.talk().tick();
    EXPECT_EQ(r.count("/api/v1/room/voice/token"), 2u);
    r.answer("/api/v1/room/voice/token", 200, R"({"ok":true,"url":"ws://127.0.0.1:9","token":"t"})");
    // Shuts down while the second client is still connecting, so that its close arrives
    // afterwards.
    r.talk().shutdown();
    // The condition is never true, so this runs to its full limit of 300 and gives the late close
    // time to arrive.
    r.runUntil([] { return false; }, 300);
    EXPECT_EQ(r.talk().connState(), VoiceConnState::Connecting) << "the old client's close came too late";
}

TEST(Talk, OnlyASecureMediaServerIsGivenTheCaBundle) {
    const struct Case {
        const char* url;
        int bundleCalls;
    } cases[] = {{"wss://127.0.0.1:9", 1}, {"ws://127.0.0.1:9", 0}, {"https://127.0.0.1:9", 0}, {"ws://wss:9", 0}};
    for (const Case& c : cases) {
        TalkRoom r;
        int calls = 0;
        r.records().services().talk.caBundle = [&calls] {
            ++calls;
            return std::string("roots.pem");
        };
        r.talk().start();
        r.answer("/api/v1/room/voice/token", 200,
                 std::string(R"({"ok":true,"token":"t","url":")") + c.url + R"("})");
        EXPECT_EQ(r.talk().connState(), VoiceConnState::Connecting) << c.url;
        EXPECT_EQ(calls, c.bundleCalls) << c.url;
        // The counter is declared after the room and so destroyed before it; shutting down here
        // happens while the lambda's reference is still valid.
        r.talk().shutdown();
    }
}

TEST(Talk, ShutdownWhileIdlePostsNothingAndStopsPlaybackInTheBackground) {
    TalkRoom r;
    r.talk().start();
    const std::size_t before = r.requests.size();
    // The second shutdown, the click and the device change must all do nothing: no new request,
    // still one start and one stop.
    r.talk().shutdown();
    r.talk().shutdown();
    r.talk().onTalkClick();
    r.talk().applyOutputDevice();
    EXPECT_EQ(r.requests.size(), before);
    // The stop count is settled only once the closer is idle, so this wait has to come before the
    // check.
    EXPECT_TRUE(TalkRoom::waitForClosers());
    EXPECT_EQ(r.output->stops.load(), 1);
    EXPECT_EQ(r.output->starts.size(), 1u);
    r.answer("/api/v1/room/voice/token", 200, R"({"ok":true,"url":"ws://127.0.0.1:9","token":"t"})");
    EXPECT_EQ(r.talk().connState(), VoiceConnState::FetchingToken) << "a reply after shutdown is dropped";
}

// The snapshot names own-1, this session, as holder although it is not talking, so the controller
// gives the floor back.
TEST(Talk, AStaleFloorIsReleasedFromTheSnapshot) {
    TalkRoom r;
    r.tick += 5000;
    r.poll(200, R"({"session":{},"users":[],"voice":{"holderId":"own-1"},"cursor":1})");
    ASSERT_EQ(r.count("/api/v1/room/voice/release"), 1u);
    EXPECT_EQ(r.open("/api/v1/room/voice/release").front()->body, R"({"sessionId":"own-1"})");
    // The clock stands still between these two polls, so the repeated holder falls within the 3000
    // ms limit and sends nothing.
    r.poll(200, R"({"voice":{"holderId":"own-1"},"cursor":2})");
    EXPECT_EQ(r.count("/api/v1/room/voice/release"), 1u) << "at most once in 3000 ms";
    r.tick += 3001;
    r.poll(200, R"({"voice":{"holderId":"","duplex":[{"id":"own-1"}]},"cursor":3})");
    EXPECT_EQ(r.count("/api/v1/room/voice/release"), 2u) << "a duplex talker holds the floor too";
}

TEST(Talk, MuteAndDeviceChangesReachThePlayback) {
    TalkRoom r;
    // Cleared before start, so the expected 1 covers both start and the mute toggle.
    r.talkButtonRefreshes = 0;
    r.talk().start();
    r.talk().togglePlaybackMute();
    EXPECT_TRUE(r.output->muted);
    EXPECT_TRUE(r.talk().isPlaybackMuted());
    EXPECT_EQ(r.talkButtonRefreshes, 1);
    app::g_settings.outputDevice = 0;
    // Restarts the same output within the call, so the stop can be checked without waiting for the
    // closer. Setting 0 becomes device -1.
    r.talk().applyOutputDevice();
    EXPECT_EQ(r.output->stops.load(), 1);
    EXPECT_EQ(r.output->starts.back(), -1);
    app::g_settings.outputVolume = -3;
    r.talk().applyVolumes();
    EXPECT_EQ(r.output->volume, 0);
}

}  // namespace
