/*
 * Drives the camera publisher through a fake room, with a synthetic picture as camera, canned
 * token replies and a clock moved by hand. A start asks for a token; the reply leads to a client
 * whose closing arrives as a queued task, and the watchdog sends the retry once the clock has
 * moved far enough. Capture and client run in real time, so the tests wait for a frame or a task
 * before they move the clock or run the queue. The last tests check frame sending, the watcher
 * list and the stop body without a room.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/json.h"
#include "media/lk/client.h"
#include "media/media_services.h"
#include "media/video/capture.h"
#include "room/cam_publisher.h"
#include "room/cam_watchers.h"
#include "room/room_api.h"
#include "room_test_util.h"

namespace {

using app::PubState;

constexpr char kToken[] = "/api/v1/room/video/token";
constexpr char kStop[] = "/api/v1/room/video/stop";
// Nothing listens on port 9 of loopback: a client closes at once.
constexpr char kClosingToken[] = R"({"ok":true,"url":"ws://127.0.0.1:9","token":"t"})";

// A room whose camera is the synthetic test picture.
struct PubRoom : roomtest::FakeRoom {
    std::unique_ptr<app::CamPublisher> publisher;
    std::uint32_t previewSerial = 0;

    PubRoom() {
        // Set before the publisher exists and cleared after its camera has had up to 5 s to close,
        // so the variable stays put while capture work may still be running.
        setenv("ZUNA_CAM_TEST", "1", 1);
        publisher = std::make_unique<app::CamPublisher>(*room);
    }
    ~PubRoom() {
        publisher.reset();
        app::cameraCloser().waitIdle(std::chrono::seconds(5));
        unsetenv("ZUNA_CAM_TEST");
    }
    // Waits for the capture to deliver a frame after this call, so that the
    // next watchdog sees one however slowly this machine runs.
    void letFramesCome() {
        cam::Picture picture;
        // Takes a frame that may already be waiting and moves previewSerial up to it, so the loop
        // below ends on a newer one. After 10 s it gives up without failing the test.
        publisher->takePreview(picture, previewSerial);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!publisher->takePreview(picture, previewSerial) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The token answered with a server that closes: one connection lost
    // once the client's closing event has run.
    void loseOneConnection() {
        answer(kToken, 200, kClosingToken);
        // The closing event may be posted from another thread, hence the lock around tasks. A
        // failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(runUntil([&] {
            std::lock_guard<std::mutex> lock(tasksMutex);
            return !tasks.empty();
        }));
        runTasks();
        // Both outcomes pass here because the fourth loss within a minute ends in Failed; tests
        // that need one of them check the state themselves.
        EXPECT_TRUE(publisher->isReconnecting() || publisher->state() == PubState::Failed);
    }
    void advanceAndWatch(std::uint64_t ms) {
        // The frame comes before the clock moves, so the watchdog judges the elapsed time and not
        // a camera that seems to stand still.
        letFramesCome();
        tick += ms;
        publisher->watchdog();
    }
};

TEST(CamPublisher, StartAsksForTheTokenAndPauseSendsThePausedFlag) {
    PubRoom r;
    r.publisher->start(cam::kTestPatternId);
    EXPECT_EQ(r.publisher->state(), PubState::Starting);
    ASSERT_EQ(r.count(kToken), 1u);
    EXPECT_EQ(r.requests.back().body, R"({"sessionId":"own-1"})");
    r.publisher->stop(true);
    EXPECT_EQ(r.publisher->state(), PubState::Idle);
    ASSERT_EQ(r.count(kStop), 1u);
    EXPECT_EQ(r.requests.back().body, R"({"sessionId":"own-1","paused":true})");
}

TEST(CamPublisher, ATokenReplyAfterStopOrANewerRequestChangesNothing) {
    PubRoom r;
    r.publisher->start(L"");
    r.publisher->stop(false);
    r.answer(kToken, 200, kClosingToken);
    // Running the queue as well shows that no late event moves the publisher out of Idle.
    r.runTasks();
    EXPECT_EQ(r.publisher->state(), PubState::Idle);

    r.publisher->start(L"");
    r.letFramesCome();
    r.tick += 20001;
    r.publisher->watchdog();  // not live in 20 s: a loss, a retry in 1.5 s
    EXPECT_TRUE(r.publisher->isReconnecting());
    r.advanceAndWatch(1500);
    // One request for each of the two starts and one for the retry.
    ASSERT_EQ(r.count(kToken), 3u);
    r.answer(kToken, 503, R"({"ok":false,"error":"network-error"})");  // the stale one
    // The retry still waits for its own reply, so the state stays Starting and the old reply's
    // error code is not taken over.
    EXPECT_EQ(r.publisher->state(), PubState::Starting);
    EXPECT_TRUE(r.publisher->lastError().empty());
}

TEST(CamPublisher, FailedTokenRepliesFailWithTheirCodeAndTellTheService) {
    struct Case {
        int status;
        const char* body;
        const char* error;
    };
    // A 200 reply without a usable url or token gets a fixed error code, while a refusal passes on
    // the code from its body.
    const Case cases[] = {
        {200, R"({"ok":true,"url":"","token":"t"})", "livekit-camera-token-unavailable"},
        {200, R"({"ok":true,"url":"ws://127.0.0.1:9"})", "livekit-camera-token-unavailable"},
        {403, R"({"ok":false,"error":"camera-start-not-allowed"})", "camera-start-not-allowed"},
    };
    for (const Case& c : cases) {
        // A new room for each case starts the request counts afresh, so the single stop request
        // belongs to this failure.
        PubRoom r;
        r.publisher->start(L"");
        r.answer(kToken, c.status, c.body);
        EXPECT_EQ(r.publisher->state(), PubState::Failed) << c.body;
        EXPECT_EQ(r.publisher->lastError(), c.error) << c.body;
        ASSERT_EQ(r.count(kStop), 1u) << c.body;
        EXPECT_EQ(r.requests.back().body, R"({"sessionId":"own-1"})") << c.body;
    }
}

TEST(CamPublisher, ThreeLossesAMinuteReconnectAndTheFourthFails) {
    PubRoom r;
    r.publisher->start(L"");
    // With the first loss at 0 on the test clock, the next ones come at 1500 and 3000. The token
    // count is the first request plus one retry per loss, and it must not grow at 1499 ms.
    for (int loss = 1; loss <= 3; ++loss) {
        r.loseOneConnection();
        EXPECT_EQ(r.publisher->state(), PubState::Starting) << loss;
        r.advanceAndWatch(1499);
        EXPECT_EQ(r.count(kToken), static_cast<std::size_t>(loss)) << "retried before 1500 ms";
        r.advanceAndWatch(1);
        ASSERT_EQ(r.count(kToken), static_cast<std::size_t>(loss + 1)) << loss;
    }
    // This loss comes at 4500, with the three earlier ones still inside the minute, so no retry is
    // left.
    r.loseOneConnection();
    EXPECT_EQ(r.publisher->state(), PubState::Failed);
    EXPECT_EQ(r.publisher->lastError(), "camera-publish-failed");
}

TEST(CamPublisher, ALossMoreThanAMinuteAfterTheFirstReconnectsAgain) {
    PubRoom r;
    r.publisher->start(L"");
    for (int loss = 1; loss <= 2; ++loss) {
        r.loseOneConnection();
        r.advanceAndWatch(1500);
    }
    r.loseOneConnection();
    // The losses so far were at 0, 1500 and 3000. Adding 57001 puts the clock at 60001, so the
    // first one no longer counts and the next loss is again the third within a minute.
    r.advanceAndWatch(60000 - 2 * 1500 + 1);  // the retry, the first loss now over a minute old
    ASSERT_EQ(r.count(kToken), 4u);
    r.loseOneConnection();
    EXPECT_EQ(r.publisher->state(), PubState::Starting);
    EXPECT_TRUE(r.publisher->lastError().empty());
}

TEST(CamPublisher, TheLatestFrameIsThePreviewOncePerSerial) {
    PubRoom r;
    r.publisher->start(L"");
    cam::Picture picture;
    std::uint32_t serial = 0;
    bool taken = false;
    // The result is latched in taken because a frame is handed out once per serial: asking again
    // after a success could return false.
    ASSERT_TRUE(r.runUntil([&] { return taken = taken || r.publisher->takePreview(picture, serial); }, 5000));
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 240);
    EXPECT_EQ(picture.pixels.size(), 320u * 240u * 4u);
    EXPECT_NE(serial, 0u);
    r.publisher->stop(false);
    // The result is ignored, since a newer frame may or may not have arrived before the stop.
    // Either way serial is now up to date for the next check.
    r.publisher->takePreview(picture, serial);  // a frame that came before the stop
    EXPECT_FALSE(r.publisher->takePreview(picture, serial)) << "the same frame twice";
}

TEST(PubCore, AFailedSendForcesTheNextFrameToBeAKeyFrame) {
    app::PubCore core;
    std::vector<std::uint8_t> frame(cam::i420Bytes(320, 240), 128);
    // Without a client the frame still counts in frameSerial, but the encoder stays closed.
    core.publishFrame(frame.data(), 0, 1000);
    EXPECT_EQ(core.frameSerial, 1u);
    EXPECT_FALSE(core.encoder.isOpen()) << "encoded without a client";
    core.client = std::make_shared<lk::Client>();  // never connected: every send fails
    core.publishing = true;
    // Sets up a stream that has no key frame request open and had its last key frame 166 ms before
    // the next call's 1066. The failed send must change both fields, so neither check below passes
    // by its starting value.
    core.keyFrameRequested = false;
    core.lastKeyFrameMs = 900;
    core.publishFrame(frame.data(), 66, 1066);
    EXPECT_TRUE(core.encoder.isOpen());
    // The time base comes from the first frame that was encoded, not from the one at 0 that met no
    // client.
    EXPECT_EQ(core.firstTimestamp, 66);
    EXPECT_EQ(core.sentFrames, 0u);
    EXPECT_TRUE(core.keyFrameRequested);
    EXPECT_EQ(core.lastKeyFrameMs, 0);
}

TEST(CamWatchers, TheOwnUserAndEmptyIdsAreLeftOutAndAvatarsClamped) {
    app::JsonValue body;
    ASSERT_TRUE(app::parseJson(
        R"({"watchers":[{"userId":"b1","username":"Bob","avatar":7.9},{"userId":"own-1","username":"Me","avatar":1},)"
        R"({"userId":"","username":"Nobody","avatar":1},{"userId":"c2","username":"Carol","avatar":99},)"
        R"({"userId":"d3","username":"Dan","avatar":-3},"junk"]})",
        body));
    // The order is kept and the entry that is no object is skipped. Avatars lose their fraction
    // and are held to 0 through 44: 7.9 gives 7, 99 gives 44 and -3 gives 0.
    const std::vector<app::CamWatcher> list = app::parseCamWatchers(body, "own-1");
    const std::vector<app::CamWatcher> expected = {{"b1", L"Bob", 7}, {"c2", L"Carol", 44}, {"d3", L"Dan", 0}};
    EXPECT_EQ(list, expected);
    app::JsonValue none;
    // A reply without a watchers list is valid JSON and gives an empty list, not an error.
    ASSERT_TRUE(app::parseJson(R"({"ok":true})", none));
    EXPECT_TRUE(app::parseCamWatchers(none, "own-1").empty());
}

TEST(RoomApiBodies, VideoStopCarriesThePausedFlagOnlyWhenPausing) {
    // The quote in the id must be escaped in the body, and without a pause the flag is left out
    // rather than sent as false.
    EXPECT_EQ(app::videoStopBody("s\"1", false), R"({"sessionId":"s\"1"})");
    EXPECT_EQ(app::videoStopBody("s1", true), R"({"sessionId":"s1","paused":true})");
}

}  // namespace
