/*
 * Checks the client's timing rules, its behaviour without a server, and the worker and candidate
 * queue inside lk::Client::Impl. The first tests call plain functions; the later ones start real
 * threads, sockets or peer connections. Callbacks there can arrive on another thread, so they
 * store what they see under a mutex, and the test waits on a condition variable with a time limit
 * before it reads. The last test runs in a child process, because it lowers that process's address
 * space limit.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "media/lk/client.h"
#include "media/lk/client_impl.h"
#include "media/rtc/peer_connection.h"
#include "tests/unit/rtc_private_network.h"

namespace {

using namespace std::chrono_literals;

// Each time is judged on its own: a value that is absent or below 1000 ms gives way to its
// default, 10000 for the interval and 15000 for the timeout. In the second row the interval of 0
// becomes 10000 while the timeout of 20000 stays. 999 is replaced and 1000 is kept, which fixes
// the boundary.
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

// 15000 doubles to exactly the floor of 30000, 1000 would double to 2000 and is raised to it, and
// 20000 passes it with 40000.
TEST(LkClient, SilenceLimitIsTwiceTheTimeoutAndAtLeast30Seconds) {
    EXPECT_EQ(lk::silenceLimitMs(15000), 30000);
    EXPECT_EQ(lk::silenceLimitMs(1000), 30000);
    EXPECT_EQ(lk::silenceLimitMs(20000), 40000);
    // The expected value, 8589934590, needs 33 bits, so the operand is widened to int64_t before
    // it is doubled.
    EXPECT_EQ(lk::silenceLimitMs(UINT32_MAX), 2 * int64_t{UINT32_MAX}) << "no 32-bit overflow";
}

// The argument counts characters, not random bytes: 10 gives 10 hex digits. That leaves 16^10
// possible values, so two equal draws in a row are not a practical concern.
TEST(LkClient, RandomIdentifiersAreLowerCaseHex) {
    std::string a = lk::randomHex(10);
    ASSERT_EQ(a.size(), 10u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, lk::randomHex(10));
    for (int i = 0; i < 1000; ++i) EXPECT_NE(lk::randomSsrc(), 0u);
}

// Before connect, the calls that return a bool answer false. The others have no result to check;
// they only have to return, close() included.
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

// A task of the worker that throws ends the connection with the reason
// (once), and the worker runs the tasks after it.
TEST(LkClient, AWorkerTaskThatThrowsClosesTheConnectionAndTheWorkerGoesOn) {
    // Impl is built directly, so tasks can be queued on its worker with no connection behind it.
    auto impl = std::make_shared<lk::Client::Impl>();
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> closed, logs;
    int ran = 0;
    impl->callbacks.onClosed = [&](const std::string& reason) {
        std::lock_guard<std::mutex> lock(mutex);
        closed.push_back(reason);
    };
    impl->callbacks.onLog = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        logs.push_back(line);
    };
    // The thread gets a raw pointer and does not keep impl alive, so impl must outlive it;
    // shutdown() at the end runs while the test still holds it.
    impl->worker = std::thread([raw = impl.get()] { raw->run(); });
    // Both throwing tasks are logged, but only the first one reaches onClosed. The third task does
    // not throw, and its count shows that the worker got past them.
    impl->queueTask([] { throw std::bad_alloc(); });
    impl->queueTask([] { throw std::runtime_error("again"); });
    impl->queueTask([&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++ran;
        cv.notify_all();
    });
    {
        // The callbacks take this mutex too, so both vectors are compared while it is held. The
        // predicate also covers a notification sent before the wait began.
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(cv.wait_for(lock, 5s, [&] { return ran == 1; })) << "the worker stopped";
        EXPECT_EQ(closed, std::vector<std::string>{"exception: std::bad_alloc"});
        EXPECT_EQ(logs, (std::vector<std::string>{"error: a task ended by an exception: std::bad_alloc",
                                                  "error: a task ended by an exception: again"}));
    }
    impl->shutdown();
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
    // joinUrl percent-encodes the plus and the slash, so the whole token would not be found in a
    // logged URL. The checks below look for "Token" and "0123456789" instead, two pieces that
    // encoding leaves unchanged.
    const std::string token = "secret+Token/value.0123456789";
    // Declared after the mutex, the condition variable and the vectors, so it is destroyed before
    // them; its callbacks hold references to all of these.
    lk::Client c;
    // Port 1 on loopback: nothing listens there.
    c.connect({"ws://127.0.0.1:1", token, "", true}, cb);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, 15s, [&] { return !closed.empty(); }));
    }
    // Leaves time for a second report to arrive. Without the pause, the count of one below could
    // pass merely because it was read too early.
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

// Candidates held until the remote description is there, each way behind
// one the library refuses: those after it still go in, and the two connect.
TEST(LkClient, ARefusedQueuedCandidateKeepsThoseAfterIt) {
    ASSERT_TRUE(rtc_test::enterPrivateNetwork()) << "needs a network namespace of its own";
    auto impl = std::make_shared<lk::Client::Impl>();
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> logs;
    // An entry is the mid, a newline and the candidate text. Each queue starts with one that
    // cannot be parsed, so the real candidates line up behind it.
    std::vector<std::string> toOfferer{"0\nnot a candidate"}, toAnswerer{"0\nnot a candidate"};
    int gathered = 0, connected = 0;
    impl->callbacks.onLog = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        logs.push_back(line);
    };
    rtc::PeerConnection offerer(rtc::Configuration{}), answerer(rtc::Configuration{});
    // Stores a peer's own candidates in the queue meant for the other side, and counts the peers
    // that finished gathering and those that connected. Adding the comparison adds 1 when it
    // holds, so a count of 2 stands for both peers.
    auto wire = [&](rtc::PeerConnection& pc, std::vector<std::string>& queue) {
        pc.onLocalCandidate([&](rtc::Candidate c) {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(c.mid() + "\n" + c.candidate());
        });
        pc.onGatheringStateChange([&](rtc::PeerConnection::GatheringState g) {
            std::lock_guard<std::mutex> lock(mutex);
            gathered += g == rtc::PeerConnection::GatheringState::Complete;
            cv.notify_all();
        });
        pc.onStateChange([&](rtc::PeerConnection::State state) {
            std::lock_guard<std::mutex> lock(mutex);
            connected += state == rtc::PeerConnection::State::Connected;
            cv.notify_all();
        });
    };
    wire(offerer, toAnswerer);
    wire(answerer, toOfferer);
    // Descriptions pass straight from one peer to the other, while candidates are held back. Only
    // the offerer is told to set a local description; the answerer makes its answer in response to
    // the offer.
    offerer.onLocalDescription([&](rtc::Description d) {
        if (d.type() == rtc::Description::Type::Offer) answerer.setRemoteDescription(d);
    });
    answerer.onLocalDescription([&](rtc::Description d) {
        if (d.type() == rtc::Description::Type::Answer) offerer.setRemoteDescription(d);
    });
    rtc::Description::Audio audio("a1", rtc::Description::Direction::SendOnly);
    audio.addOpusCodec(111);
    audio.addSSRC(1234, std::string("zuna"));
    offerer.addTrack(audio);
    offerer.setLocalDescription();
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Once both sides have finished gathering, the queues are complete, and no candidate turns
        // up after they are taken.
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return gathered == 2; }));
    }
    std::vector<std::string> forOfferer, forAnswerer;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The queues are taken under the lock and flushed without it. A refused candidate is
        // logged through onLog, which locks the same non-recursive mutex, so flushing with it held
        // would deadlock.
        forOfferer.swap(toOfferer);
        forAnswerer.swap(toAnswerer);
    }
    // More than one entry means that at least one real candidate stands behind the bad one;
    // otherwise the test would show nothing.
    ASSERT_GT(forOfferer.size(), 1u);
    ASSERT_GT(forAnswerer.size(), 1u);
    impl->flushCandidates(offerer, forOfferer);
    impl->flushCandidates(answerer, forAnswerer);
    EXPECT_TRUE(forOfferer.empty() && forAnswerer.empty());
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(cv.wait_for(lock, 10s, [&] { return connected == 2; }));
    int refused = 0;
    // rfind with position 0 matches only at the start of the line. One refusal per side makes 2.
    for (const std::string& line : logs) refused += line.rfind("error: Invalid ICE candidate", 0) == 0;
    EXPECT_EQ(refused, 2);
    // Closing can trigger the state callbacks, which need this mutex, so it is released first.
    lock.unlock();
    offerer.close();
    answerer.close();
    // The I/O thread ends, as at the program's exit, freeing what it held.
    lk::cleanup(5000);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The address space of this process so far, in bytes; 0 when unknown.
size_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        unsigned long kb = 0;
        // sscanf returns 1 only for the line with this label and a number. The unit is 1024 bytes:
        // "VmSize: 2048 kB" gives 2097152.
        if (std::sscanf(line.c_str(), "VmSize: %lu kB", &kb) == 1) return kb * 1024;
    }
    return 0;
}

// In a child of the test: connects with no room left for the worker's
// stack; exits 0 when connect reported onClosed("ws-error: worker") on this
// thread, threw nothing and left the client unconnected.
void connectWithoutRoomForAWorker() {
    lk::Client c;
    std::string closed;
    lk::Client::Callbacks cb;
    // Needs no lock, because the report is expected on the calling thread, before connect returns.
    cb.onClosed = [&](const std::string& reason) { closed = reason; };
    size_t used = addressSpaceInUse();
    // Leaves 4 MiB above what is already mapped: enough for small allocations, too little for a
    // thread stack of the usual 8 MiB.
    rlimit limit{used + (4u << 20), used + (4u << 20)};
    // Exit code 2 means that the limit could not be set up, and 1 below that connect behaved
    // differently. _exit ends the child at once, without destructors or exit handlers.
    if (used == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    c.connect({"ws://127.0.0.1:1", "token", "", true}, cb);
    bool unconnected = !c.publishAudio();
    _exit(closed == "ws-error: worker" && unconnected ? 0 : 1);
}

TEST(LkClient, AWorkerThatCannotStartClosesAtOnce) {
    if (sizeof(void*) < 8)
        GTEST_SKIP() << "the 32-bit build runs in an emulator, whose address space it sets";
    // A fresh process: one that ran threads keeps their stacks for new ones.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test binary again for the child instead of going on from a
    // plain fork. An exit code other than 0 fails the test.
    EXPECT_EXIT(connectWithoutRoomForAWorker(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
