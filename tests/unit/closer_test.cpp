/*
 * Checks a background job queue: posted jobs run one after another on a worker thread, and
 * waitIdle and shutdown wait for them up to a time limit. The tests hold jobs back with sleeps or
 * a gate to see what happens before, at and after that limit. A shutdown in time leaves a closer
 * that runs later jobs on the caller, while a late one reports failure, drops the jobs not yet
 * started and lets the running one finish on its own.
 */
#include "core/closer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(Closer, JobsRunInOrderOnOneThreadOfItsOwn) {
    app::Closer closer;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 20; ++i) {
        // The index is captured by value, as the loop variable has moved on by the time the job
        // runs.
        closer.post([&, i] {
            std::this_thread::sleep_for(1ms);
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    }
    ASSERT_TRUE(closer.waitIdle(10s));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
    for (std::thread::id id : threads) EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(Closer, ShutdownWaitsForTheJobsAndJoinsThenLaterJobsRunOnTheCaller) {
    app::Closer closer;
    EXPECT_TRUE(closer.waitIdle(0ms)) << "nothing posted yet";
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i) {
        closer.post([&] {
            std::this_thread::sleep_for(30ms);
            ++done;
        });
    }
    EXPECT_TRUE(closer.shutdown(10s));
    EXPECT_EQ(done.load(), 3);
    std::thread::id ranOn;
    closer.post([&] { ranOn = std::this_thread::get_id(); });
    // No waiting is needed here: the job has run by the time post returns.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(closer.shutdown(0ms)) << "a second shutdown has nothing to wait for";
}

TEST(Closer, AJobPastTheDeadlineIsReportedAndLeftToFinishAfterTheCloserIsGone) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // A promise cannot be copied, so the job shares it through a pointer and stays copyable
    // itself.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> jobEnded = finished->get_future();
    std::atomic<bool> laterRan{false};
    {
        app::Closer closer;
        closer.post([opened, finished] {
            opened.wait();
            finished->set_value();
        });
        closer.post([&laterRan] { laterRan = true; });
        EXPECT_FALSE(closer.waitIdle(50ms));
        EXPECT_FALSE(closer.shutdown(100ms)) << "the hanging job is reported";
    }
    // Opened only after the closer is destroyed, which shows that its destructor does not wait for
    // the hanging job.
    gate.set_value();
    ASSERT_EQ(jobEnded.wait_for(10s), std::future_status::ready);
    // Gives the second job time to run, had it been kept.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(laterRan.load()) << "jobs not started by the deadline are dropped";
}

}  // namespace
