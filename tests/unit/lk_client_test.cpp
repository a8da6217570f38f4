#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/lk/client.h"
#include "media/lk/client_impl.h"

namespace {

using namespace std::chrono_literals;

TEST(LkClient, PingTimesAfterJoin) {
    struct Case {
        const char* name;
        bool hasInterval;
        uint32_t intervalMs;
        bool hasTimeout;
        uint32_t timeoutMs;
        uint32_t wantInterval;
        uint32_t wantTimeout;
    } const cases[] = {
        {"absent: defaults", false, 0, false, 0, 10000, 15000},
        {"interval of 0 s", true, 0, true, 20000, 10000, 20000},
        {"under a second", true, 999, true, 999, 10000, 15000},
        {"exactly a second", true, 1000, true, 1000, 1000, 1000},
        {"largest", true, UINT32_MAX, true, UINT32_MAX, UINT32_MAX, UINT32_MAX},
    };
    for (const Case& c : cases) {
        lk::JoinResponse j;
        j.hasPingInterval = c.hasInterval;
        j.pingIntervalMs = c.intervalMs;
        j.hasPingTimeout = c.hasTimeout;
        j.pingTimeoutMs = c.timeoutMs;
        lk::PingTimes t = lk::pingTimesAfterJoin(j, {0, 0});
        EXPECT_EQ(t.intervalMs, c.wantInterval) << c.name;
        EXPECT_EQ(t.timeoutMs, c.wantTimeout) << c.name;
    }
}

TEST(LkClient, SilenceLimitIsTwiceTheTimeoutAndAtLeast30Seconds) {
    EXPECT_EQ(lk::silenceLimitMs(15000), 30000);
    EXPECT_EQ(lk::silenceLimitMs(1000), 30000);
    EXPECT_EQ(lk::silenceLimitMs(20000), 40000);
    EXPECT_EQ(lk::silenceLimitMs(UINT32_MAX), 2 * int64_t{UINT32_MAX}) << "no 32-bit overflow";
}

TEST(LkClient, RandomIdentifiersAreLowerCaseHex) {
    std::string a = lk::randomHex(10);
    ASSERT_EQ(a.size(), 10u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, lk::randomHex(10));
    for (int i = 0; i < 1000; ++i) EXPECT_NE(lk::randomSsrc(), 0u);
}

TEST(LkClient, NothingIsQueuedWithoutAConnection) {
    lk::Client c;
    EXPECT_FALSE(c.publishAudio());
    EXPECT_FALSE(c.publishVideo(320, 240));
    uint8_t byte = 0;
    EXPECT_FALSE(c.sendAudio(&byte, 1, 960));
    EXPECT_FALSE(c.sendVideo(&byte, 1, 0));
    c.unpublish(lk::Kind::Audio);
    c.requestKeyFrame("0");
    c.close();
}

// A refused connection reports its end once (error and close both come),
// and no log line carries the token.
TEST(LkClient, RefusedConnectionClosesOnceWithoutTheToken) {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> closed;
    std::vector<std::string> logs;
    lk::Client::Callbacks cb;
    cb.onClosed = [&](const std::string& reason) {
        std::lock_guard<std::mutex> lock(mutex);
        closed.push_back(reason);
        cv.notify_all();
    };
    cb.onLog = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        logs.push_back(line);
    };
    const std::string token = "secret+Token/value.0123456789";
    lk::Client c;
    // Port 1 on loopback: nothing listens there.
    c.connect({"ws://127.0.0.1:1", token, "", true}, cb);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, 15s, [&] { return !closed.empty(); }));
    }
    std::this_thread::sleep_for(300ms);
    c.close();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].rfind("ws-", 0), 0u) << closed[0];
    for (const std::string& line : closed) EXPECT_EQ(line.find("Token"), std::string::npos) << line;
    for (const std::string& line : logs) {
        EXPECT_EQ(line.find("Token"), std::string::npos) << line;
        EXPECT_EQ(line.find("0123456789"), std::string::npos) << line;
    }
}

}  // namespace
