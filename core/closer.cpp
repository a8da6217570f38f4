#include "core/closer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace app {

// Everything the thread touches; the thread holds it too, so that a thread
// left running past the deadline outlives its Closer safely.
struct Closer::Core {
    std::mutex mutex;
    std::condition_variable wake;  // the thread: a job came or the end
    std::condition_variable idle;  // waiters: the last job has run
    std::deque<Job> jobs;
    bool busy = false;
    bool ended = false;

    bool idleLocked() const { return jobs.empty() && !busy; }
    void run();
};

void Closer::Core::run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return ended || !jobs.empty(); });
        if (ended) break;
        Job job = std::move(jobs.front());
        jobs.pop_front();
        busy = true;
        lock.unlock();
        job();
        job = nullptr;  // what it holds goes now, on this thread
        lock.lock();
        busy = false;
        if (jobs.empty()) idle.notify_all();
    }
    std::deque<Job> dropped;
    dropped.swap(jobs);
    lock.unlock();
}

Closer::Closer() : core_(std::make_shared<Core>()) {}

Closer::~Closer() {
    shutdown(kExitDeadline);
}

void Closer::post(Job job) {
    if (!job) return;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        if (!core_->ended) {
            if (!thread_.joinable()) {
                try {
                    auto core = core_;
                    thread_ = std::thread([core] { core->run(); });
                } catch (const std::system_error&) {
                    thread_ = std::thread();
                }
            }
            if (thread_.joinable()) {
                core_->jobs.push_back(std::move(job));
                core_->wake.notify_one();
                return;
            }
        }
    }
    job();  // no thread to be had: closed here, at the cost of a wait
}

bool Closer::waitIdle(std::chrono::milliseconds deadline) {
    std::unique_lock<std::mutex> lock(core_->mutex);
    return core_->idle.wait_for(lock, deadline, [this] { return core_->idleLocked(); });
}

bool Closer::shutdown(std::chrono::milliseconds deadline) {
    waitIdle(deadline);
    std::thread thread;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        done = core_->idleLocked();
        core_->ended = true;
        thread.swap(thread_);
    }
    core_->wake.notify_all();
    if (!thread.joinable()) return done;
    if (done) {
        thread.join();
    } else {
        thread.detach();  // past the deadline: it ends with its job, holding the core
    }
    return done;
}

}  // namespace app
