/*
 * Tests the networking base of the RTC code: address parsing and selection, the I/O loop with its
 * tasks, timers, lookups and shared instance, UDP sockets, and log filtering. The address tests
 * walk tables of cases; the loop and socket tests start real threads and use real loopback
 * sockets. Results come back from the loop thread through promises, atomics or a mutex, and waits
 * on futures have a time limit so that a lost callback fails the test instead of hanging it. The
 * shared loop and the logger belong to the whole process, so tests that use them shut them down at
 * their end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "media/rtc/global.h"
#include "media/rtc/net/interfaces.h"
#include "media/rtc/net/io_loop.h"
#include "media/rtc/net/socket.h"
#include "media/rtc/net/udp_socket.h"

namespace {

using namespace rtc::impl;
using namespace std::chrono_literals;

// The fields after `ok` are read only for texts that must parse, so rejected rows leave them at
// their defaults.
struct AddressCase {
    const char* text;
    bool ok;
    AddressFamily family = AddressFamily::None;
    const char* shown = "";
    bool loopback = false;
    bool linkLocal = false;
};

TEST(RtcSocketAddress, ParseTable) {
    const std::vector<AddressCase> cases = {
        {"127.0.0.1", true, AddressFamily::IPv4, "127.0.0.1:5000", true, false},
        {"127.8.9.10", true, AddressFamily::IPv4, "127.8.9.10:5000", true, false},
        {"192.0.2.7", true, AddressFamily::IPv4, "192.0.2.7:5000", false, false},
        {"169.254.1.1", true, AddressFamily::IPv4, "169.254.1.1:5000", false, true},
        {"::1", true, AddressFamily::IPv6, "[::1]:5000", true, false},
        {"[2001:db8::1]", true, AddressFamily::IPv6, "[2001:db8::1]:5000", false, false},
        {"fe80::1", true, AddressFamily::IPv6, "[fe80::1]:5000", false, true},
        {"::ffff:127.0.0.1", true, AddressFamily::IPv6, "[::ffff:127.0.0.1]:5000", true, false},
        {"localhost", false},
        {"", false},
        {"1.2.3", false},
        {"fe80::1%eth0", false},
        {"300.1.1.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto a = SocketAddress::parse(c.text, 5000);
        // Must be an ASSERT: the lines below dereference the result, which is empty when parsing
        // unexpectedly fails.
        ASSERT_EQ(a.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(a->family(), c.family);
        EXPECT_EQ(a->toString(), c.shown);
        EXPECT_EQ(a->port(), 5000);
        EXPECT_EQ(a->isLoopback(), c.loopback);
        EXPECT_EQ(a->isLinkLocal(), c.linkLocal);
    }
    // Unmapping turns an IPv4-mapped IPv6 address into plain IPv4, which shows in the text: no
    // brackets and no ::ffff: prefix, with port 9 kept.
    EXPECT_EQ(SocketAddress::parse("::ffff:192.0.2.7", 9)->unmapped().toString(), "192.0.2.7:9");
    EXPECT_EQ(*SocketAddress::parse("192.0.2.7", 9), *SocketAddress::parse("192.0.2.7", 9));
    // Equality covers the port as well as the host.
    EXPECT_NE(*SocketAddress::parse("192.0.2.7", 9), *SocketAddress::parse("192.0.2.7", 10));
}

// Dereferences each parse result unchecked, so every text must be a valid numeric address. The
// port is 0 because the selection tests compare hosts only.
std::vector<SocketAddress> addresses(std::initializer_list<const char*> texts) {
    std::vector<SocketAddress> out;
    for (const char* t : texts) out.push_back(*SocketAddress::parse(t, 0));
    return out;
}

// Joins the hosts with single spaces and leaves out ports, so one string comparison checks both
// the choice and its order.
std::string shown(const std::vector<SocketAddress>& list) {
    std::string out;
    for (const auto& a : list) out += (out.empty() ? "" : " ") + a.host();
    return out;
}

// `expected` lists the chosen hosts in order, in the form that shown() produces.
struct HostCase {
    const char* name;
    std::vector<SocketAddress> all;
    bool includeLoopback;
    const char* expected;
};

TEST(RtcInterfaces, HostAddressSelection) {
    const std::vector<HostCase> cases = {
        {"IPv4 before IPv6, no link-local, no loopback",
         addresses({"fe80::1", "2001:db8::5", "127.0.0.1", "192.0.2.1", "::1", "169.254.3.3"}), false,
         "192.0.2.1 2001:db8::5"},
        {"loopback when asked", addresses({"127.0.0.1", "192.0.2.1", "::1"}), true,
         "192.0.2.1 127.0.0.1 ::1"},
        {"loopback when nothing else", addresses({"::1", "127.0.0.1", "fe80::2"}), false, "127.0.0.1 ::1"},
        {"duplicates once", addresses({"192.0.2.1", "192.0.2.1"}), false, "192.0.2.1"},
        {"none", {}, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(selectHostAddresses(c.all, c.includeLoopback)), c.expected) << c.name;
    }
}

TEST(RtcIoLoop, TasksRunInOrderOnTheLoopThread) {
    IoLoop loop;
    ASSERT_TRUE(loop.start());
    std::vector<int> order;
    std::promise<void> done;
    std::atomic<bool> onThread{true};
    for (int i = 0; i < 100; ++i) {
        loop.post([&, i] {
            // Combined with the earlier value, so one task on the wrong thread leaves it false for
            // good.
            onThread = onThread && loop.onLoopThread();
            order.push_back(i);
            // The last task signals the end. `order` needs no lock: the loop thread fills it, and
            // the test reads it only after the future is ready.
            if (i == 99) done.set_value();
        });
    }
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(onThread);
    EXPECT_FALSE(loop.onLoopThread());
    for (int i = 0; i < 100; ++i) ASSERT_EQ(order[i], i);
}

TEST(RtcIoLoop, PostsFromManyThreadsAllRun) {
    IoLoop loop;
    ASSERT_TRUE(loop.start());
    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) loop.post([&] { ++count; });
        });
    }
    for (auto& t : threads) t.join();
    std::promise<void> done;
    // Posted after every poster has been joined, so it queues behind all 8 x 1000 tasks; once it
    // runs, they must have run too.
    loop.post([&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(count, 8000);
}

TEST(RtcIoLoop, TimersFireByDueTimeAndCancelledOnesNever) {
    IoLoop loop;
    ASSERT_TRUE(loop.start());
    std::mutex m;
    std::vector<std::string> fired;
    std::promise<void> done;
    // Builds a timer callback that keeps its own copy of the name pointer but shares the list and
    // its mutex with the test.
    auto record = [&](const char* name) {
        return [&, name] {
            std::lock_guard<std::mutex> lock(m);
            fired.push_back(name);
        };
    };
    int64_t start = IoLoop::nowMs();
    // Added as 60, 30, 10, 0, so the expected order 0, 10, 60 can only come from the due times,
    // not from the order of adding.
    loop.addTimer(60, record("60"));
    IoLoop::TimerId cancelled = loop.addTimer(30, record("cancelled"));
    loop.addTimer(10, record("10"));
    loop.addTimer(0, record("0"));
    loop.cancelTimer(cancelled);
    loop.addTimer(100, [&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    // Only a lower bound: a busy machine may fire timers late, but they must not fire early.
    EXPECT_GE(IoLoop::nowMs() - start, 100);
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(fired, (std::vector<std::string>{"0", "10", "60"}));
}

TEST(RtcIoLoop, StopDropsWhatIsLeftAndRefusesMore) {
    IoLoop loop;
    ASSERT_TRUE(loop.start());
    std::atomic<bool> ran{false};
    // Far too long to come due during the test, so it is still pending when the loop stops.
    loop.addTimer(10000, [&] { ran = true; });
    loop.stop();
    EXPECT_FALSE(loop.running());
    EXPECT_FALSE(loop.post([&] { ran = true; }));
    // A refused timer gives id 0.
    EXPECT_EQ(loop.addTimer(0, [&] { ran = true; }), 0u);
    EXPECT_FALSE(ran);
}

TEST(RtcIoLoop, StopFromItsOwnThreadEndsIt) {
    auto loop = std::make_shared<IoLoop>();
    ASSERT_TRUE(loop->start());
    // The task holds its own reference, so the loop object stays alive while it stops itself.
    loop->post([loop] { loop->stop(); });
    // A thread cannot join itself, so the test does not count on the loop having ended when stop
    // returns; it polls for up to 500 x 10 ms, or 5 seconds.
    for (int i = 0; i < 500 && loop->running(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(loop->running());
}

TEST(RtcIoLoop, NameLookupsAnswerInOrderOnTheLoopThreadAndStopWithIt) {
    auto loop = std::make_shared<IoLoop>();
    ASSERT_TRUE(loop->start());
    struct Answer {
        std::vector<SocketAddress> found;
        std::string error;
        bool onLoop = false;
    };
    std::vector<Answer> answers;  // loop thread only
    std::promise<void> both;
    // Runs once for each lookup. The answer is stored before the promise is set, so the test sees
    // both answers once the future is ready.
    auto record = [&](std::vector<SocketAddress> found, std::string error) {
        answers.push_back({std::move(found), std::move(error), loop->onLoopThread()});
        if (answers.size() == 2) both.set_value();
    };
    // A name followed by a numeric address: even if the second needs less work, its answer must
    // not overtake the first.
    ASSERT_TRUE(loop->resolve("localhost", 5000, Transport::Tcp, record));
    ASSERT_TRUE(loop->resolve("127.0.0.1", 5001, Transport::Udp, record));
    ASSERT_EQ(both.get_future().wait_for(10s), std::future_status::ready);
    loop->stop();
    ASSERT_EQ(answers.size(), 2u);
    for (const Answer& a : answers) {
        EXPECT_TRUE(a.onLoop);
        ASSERT_FALSE(a.found.empty()) << a.error;
        for (const SocketAddress& address : a.found) EXPECT_TRUE(address.isLoopback()) << address.toString();
    }
    // The different ports, 5000 and 5001, show which request each answer belongs to.
    EXPECT_EQ(answers[0].found.front().port(), 5000);
    EXPECT_EQ(answers[1].found.front().toString(), "127.0.0.1:5001");
    EXPECT_FALSE(loop->resolve("localhost", 5000, Transport::Tcp, record)) << "refused once stopped";
}

TEST(RtcIoLoop, CleanupStopsTheSharedLoopAndANewOneStartsOnUse) {
    auto first = IoLoop::shared();
    ASSERT_TRUE(first);
    std::future<void> stopped = rtc::Cleanup();
    ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
    // The test still holds `first`, so it can be queried after the cleanup, and the next shared
    // loop cannot reuse its address, which keeps the pointer comparison below meaningful.
    EXPECT_FALSE(first->running());
    EXPECT_EQ(rtc::Cleanup().wait_for(0s), std::future_status::ready);  // nothing running
    auto second = IoLoop::shared();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(second->running());
    // Leaves no shared loop running for the tests that follow.
    ASSERT_EQ(rtc::Cleanup().wait_for(5s), std::future_status::ready);
}

// A stop that is held up holds up the stops after it: each future completes
// only once every loop stopped before it has ended.
TEST(RtcIoLoop, CleanupsInARowCompleteInTheirOrder) {
    auto first = IoLoop::shared();
    ASSERT_TRUE(first);
    // `entered` tells the test that the loop thread is occupied; `release` lets that thread go on.
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    // The wait inside the task is limited too, so the loop thread gets free even if the test ends
    // early without releasing it.
    ASSERT_TRUE(first->post([&entered, released] {
        entered.set_value();
        released.wait_for(5s);
    }));
    ASSERT_EQ(entered.get_future().wait_for(5s), std::future_status::ready);
    std::future<void> firstStopped = rtc::Cleanup();  // waits for the task above
    // A fresh loop is handed out although the first one is still stopping.
    auto second = IoLoop::shared();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    std::future<void> secondStopped = rtc::Cleanup();
    std::future<void> nothingRunning = rtc::Cleanup();
    // The second loop has no work of its own, so only the order of the stops can keep this future
    // waiting.
    EXPECT_EQ(secondStopped.wait_for(100ms), std::future_status::timeout) << "the first stop is still held up";
    EXPECT_EQ(nothingRunning.wait_for(0s), std::future_status::timeout) << "a loop is still stopping";
    release.set_value();
    ASSERT_EQ(secondStopped.wait_for(5s), std::future_status::ready);
    // Polled without waiting: once the second stop is complete, the first must already be.
    EXPECT_EQ(firstStopped.wait_for(0s), std::future_status::ready);
    ASSERT_EQ(nothingRunning.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(first->running());
    EXPECT_FALSE(second->running());
    EXPECT_EQ(rtc::Cleanup().wait_for(0s), std::future_status::ready) << "nothing running or stopping";
}

// The threads of this process; 0 when unknown.
int threadsInProcess() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        int threads = 0;
        // The result is 1 only if the line starts with the label and a number follows; other lines
        // fail to match and are passed over.
        if (std::sscanf(line.c_str(), "Threads: %d", &threads) == 1) return threads;
    }
    return 0;
}

// Starts the shared loop with its resolver thread and stops it twice.
void startAndStopTheSharedLoop(std::vector<std::future<void>>& stopped) {
    auto loop = IoLoop::shared();
    ASSERT_TRUE(loop);
    std::promise<void> resolved;
    ASSERT_TRUE(loop->resolve("localhost", 5000, Transport::Udp,
                              [&resolved](std::vector<SocketAddress>, std::string) { resolved.set_value(); }));
    // Waiting for the answer makes sure the lookup really ran before the stop, and that the
    // callback is finished with the local promise before this function returns.
    ASSERT_EQ(resolved.get_future().wait_for(5s), std::future_status::ready);
    stopped.push_back(rtc::Cleanup());
    // The second call finds no shared loop running, so its future covers a stop that only waits
    // for the one before.
    stopped.push_back(rtc::Cleanup());
}

TEST(RtcIoLoop, CleanupsLeaveNoThreadBehind) {
    // Once first, so that threads the runtime starts with the first thread
    // (the thread sanitizer's) are counted before.
    std::vector<std::future<void>> stopped;
    startAndStopTheSharedLoop(stopped);
    for (std::future<void>& f : stopped) ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(rtc::Cleanup().wait_for(0s), std::future_status::ready);  // joins the last stop
    const int before = threadsInProcess();
    if (before == 0) GTEST_SKIP() << "no thread count here";
    stopped.clear();
    // Three rounds make a leak add up: one thread left behind per round would end at `before` + 3.
    for (int round = 0; round < 3; ++round) startAndStopTheSharedLoop(stopped);
    for (std::future<void>& f : stopped) ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(rtc::Cleanup().wait_for(0s), std::future_status::ready);
    // A joined thread may still be counted for a moment while it leaves.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (threadsInProcess() > before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // Not an exact match, because a thread counted in `before` may have ended since.
    EXPECT_LE(threadsInProcess(), before);
}

TEST(RtcUdpSocket, DatagramsCrossLoopbackBothWays) {
    auto loop = std::make_shared<IoLoop>();
    ASSERT_TRUE(loop->start());
    std::string error;
    // Port 0 lets the system choose a free port, so parallel runs do not collide; localAddress
    // then tells the real one.
    auto a = UdpSocket::open(loop, SocketAddress::loopback(AddressFamily::IPv4, 0), &error);
    auto b = UdpSocket::open(loop, SocketAddress::loopback(AddressFamily::IPv4, 0), &error);
    ASSERT_TRUE(a && b) << error;
    EXPECT_NE(a->localAddress().port(), 0);
    std::promise<std::string> atB, atA;
    // Each promise can be set only once, so each handler expects exactly one datagram. This one
    // answers from inside the handler, to the address the datagram came from.
    b->start([&](const uint8_t* d, size_t n, const SocketAddress& from) {
        atB.set_value(std::string(reinterpret_cast<const char*>(d), n) + " from " + from.toString());
        b->send(reinterpret_cast<const uint8_t*>("pong"), 4, from);
    });
    a->start([&](const uint8_t* d, size_t n, const SocketAddress&) {
        atA.set_value(std::string(reinterpret_cast<const char*>(d), n));
    });
    std::this_thread::sleep_for(20ms);  // both watches in place
    ASSERT_TRUE(a->send(reinterpret_cast<const uint8_t*>("ping"), 4, b->localAddress()));
    auto fb = atB.get_future();
    auto fa = atA.get_future();
    ASSERT_EQ(fb.wait_for(5s), std::future_status::ready);
    // The sender as seen by the receiver must equal the local address that `a` reports, chosen
    // port included.
    EXPECT_EQ(fb.get(), "ping from " + a->localAddress().toString());
    ASSERT_EQ(fa.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(fa.get(), "pong");
    a->close();
    // After close, send reports failure.
    EXPECT_FALSE(a->send(reinterpret_cast<const uint8_t*>("x"), 1, b->localAddress()));
    // A socket of the other family cannot reach it.
    EXPECT_FALSE(
        b->send(reinterpret_cast<const uint8_t*>("x"), 1, SocketAddress::loopback(AddressFamily::IPv6, 9)));
}

// What a loop's failing work told its owners and the log, awaited by the test.
struct Failures {
    // Guards both lists, which the loop thread fills while the test waits.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> reasons;  // "owner: reason"
    std::vector<std::string> logged;

    // The handler keeps a pointer to this object, so the object has to outlive any loop that may
    // still call it.
    IoLoop::FailHandler owner(const std::string& name) {
        return [this, name](const std::string& reason) { add(reasons, name + ": " + reason); };
    }
    void add(std::vector<std::string>& list, const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(line);
        cv.notify_all();
    }
    // The predicate runs with the mutex held: it may read the lists, but calling add from it would
    // deadlock. Only add wakes the wait, so a change made elsewhere, such as to a counter, brings
    // no wake-up of its own.
    bool waitFor(const std::function<bool()>& pred) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, 5s, pred);
    }
};

TEST(RtcIoLoop, WorkThatThrowsTellsItsOwnerAndTheLoopAndTheOtherSocketsGoOn) {
    Failures failures;
    // Installed before the loop starts, so no failure can be logged before the callback is there.
    rtc::InitLogger(rtc::LogLevel::Error,
                    [&](rtc::LogLevel, std::string message) { failures.add(failures.logged, message); });
    auto loop = std::make_shared<IoLoop>();
    ASSERT_TRUE(loop->start());
    std::string error;
    auto sender = UdpSocket::open(loop, SocketAddress::loopback(AddressFamily::IPv4, 0), &error);
    auto throwing = UdpSocket::open(loop, SocketAddress::loopback(AddressFamily::IPv4, 0), &error);
    auto other = UdpSocket::open(loop, SocketAddress::loopback(AddressFamily::IPv4, 0), &error);
    ASSERT_TRUE(sender && throwing && other) << error;
    std::atomic<int> throwingCalls{0};
    std::atomic<int> otherDatagrams{0};
    throwing->start(
        [&](const uint8_t*, size_t, const SocketAddress&) {
            // Counted before the throw, so the total also shows whether the handler was called
            // again after failing.
            ++throwingCalls;
            throw std::bad_alloc();
        },
        failures.owner("throwing socket"));
    // This owner should hear nothing; a call to it would add a line and break the exact comparison
    // at the end.
    other->start([&](const uint8_t*, size_t, const SocketAddress&) { ++otherDatagrams; },
                 failures.owner("other socket"));
    loop->post([] { throw std::runtime_error("task broke"); }, failures.owner("task"));
    // An int is not a std::exception and has no message, so the log line speaks of an unknown
    // type.
    loop->post([] { throw 7; });  // no owner: only the log hears of it
    loop->addTimer(
        5, [] { throw std::logic_error("timer broke"); }, failures.owner("timer"));
    std::this_thread::sleep_for(20ms);  // the watches in place, the failing work done
    const uint8_t byte = 1;
    // Sent only after the pause, so the socket's failure comes last, as the expected lists below
    // require.
    ASSERT_TRUE(sender->send(&byte, 1, throwing->localAddress()));
    // Three reasons for four failures, since the thrown int has no owner.
    ASSERT_TRUE(failures.waitFor([&] { return failures.reasons.size() == 3; }));
    // The throwing socket's watch is gone: later datagrams do not reach its handler.
    ASSERT_TRUE(sender->send(&byte, 1, throwing->localAddress()));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(sender->send(&byte, 1, other->localAddress()));
    std::promise<void> ran;
    // Shows that the loop still serves timers, and gives the three datagrams time to arrive before
    // they are counted.
    loop->addTimer(20, [&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready) << "the loop stopped";
    EXPECT_TRUE(failures.waitFor([&] { return otherDatagrams == 3; })) << "the other socket stopped";
    EXPECT_EQ(throwingCalls, 1);
    // Removes the callback while `failures`, which it refers to, still exists.
    rtc::InitLogger(rtc::LogLevel::None, nullptr);
    std::lock_guard<std::mutex> lock(failures.mutex);
    EXPECT_EQ(failures.reasons,
              (std::vector<std::string>{
                  "task: a task ended by an exception: task broke",
                  "timer: a timer ended by an exception: timer broke",
                  "throwing socket: the handler of a socket ended by an exception: std::bad_alloc",
              }));
    // The log names no owner: each line has the prefix "io: " instead, and it holds all four
    // failures in the order they happened.
    EXPECT_EQ(failures.logged, (std::vector<std::string>{
                                   "io: a task ended by an exception: task broke",
                                   "io: a task ended by an exception: an exception of an unknown type",
                                   "io: a timer ended by an exception: timer broke",
                                   "io: the handler of a socket ended by an exception: std::bad_alloc",
                               }));
}

TEST(RtcLog, LevelsFilterAndTheCallbackGetsWholeMessages) {
    std::vector<std::string> got;
    // Keeps the numeric level with the text, so the comparison checks that both reach the
    // callback.
    rtc::InitLogger(rtc::LogLevel::Warning, [&](rtc::LogLevel level, std::string message) {
        got.push_back(std::to_string(static_cast<int>(level)) + " " + message);
    });
    rtc::impl::log(rtc::LogLevel::Error, "bad");
    rtc::impl::log(rtc::LogLevel::Debug, "chatter");
    rtc::impl::log(rtc::LogLevel::Warning, "careful");
    EXPECT_FALSE(rtc::impl::logEnabled(rtc::LogLevel::Info));
    rtc::InitLogger(rtc::LogLevel::None, nullptr);
    // With the level at None even a Fatal message is dropped, so `got` stays at two entries.
    rtc::impl::log(rtc::LogLevel::Fatal, "after");
    // Error is 2 and Warning is 3, so larger numbers are less severe; a limit of Warning lets both
    // through and holds back Debug.
    EXPECT_EQ(got, (std::vector<std::string>{"2 bad", "3 careful"}));
}

}  // namespace
