// A background thread that runs close jobs one after another, in the order
// they were posted, so that a window can let go of a connection at once and
// the program's exit can still wait for the close with a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace app {

class Closer {
public:
    using Job = std::function<void()>;

    Closer();
    // Runs shutdown(kExitDeadline) when it has not run.
    ~Closer();
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;

    // Queues the job; the thread starts with the first one. Once shut down, or
    // when no thread can be had, the job runs here before post returns.
    void post(Job job);
    // Waits until every job posted so far has run, at most `deadline`; true
    // when none is left. Any thread but the closer's own.
    bool waitIdle(std::chrono::milliseconds deadline);
    // Waits like waitIdle, then ends the thread: joined when its jobs are
    // done; false when a job still runs after the deadline, and that thread
    // is left to finish on its own (the jobs not started are dropped).
    bool shutdown(std::chrono::milliseconds deadline);

    // How long the program's exit waits for a closer.
    static constexpr std::chrono::milliseconds kExitDeadline{3000};

private:
    struct Core;
    std::shared_ptr<Core> core_;
    std::thread thread_;
};

}  // namespace app
