#include "media/rtc/net/io_loop.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <optional>

#include "media/rtc/global.h"
#include "media/rtc/net/sys.h"

namespace rtc::impl {
namespace {

std::mutex gSharedMutex;
std::shared_ptr<IoLoop> gShared;

// The owner of the thread that stops the process-wide loop. Each stop's
// thread first joins the one before it, so a stop's future completes only
// once every earlier stop has ended too. A thread whose future is complete
// has nothing left but to return: the next stop joins it, and so does the
// program's end; one still stopping then (its future was waited on with a
// deadline that passed) is left to finish on its own.
class SharedStopper {
public:
    ~SharedStopper();
    // Stops loop (none: nothing to stop) on the stopping thread; the future
    // completes once it and every earlier stop have ended, at once when
    // there is nothing to wait for.
    std::future<void> stop(std::shared_ptr<IoLoop> loop);

private:
    std::mutex mutex_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> settled_;  // thread_'s future is complete
};

SharedStopper gStopper;

SharedStopper::~SharedStopper() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    if (*settled_) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

std::future<void> SharedStopper::stop(std::shared_ptr<IoLoop> loop) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> result = done->get_future();
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable() && *settled_) thread_.join();
    if (!loop && !thread_.joinable()) {
        done->set_value();
        return result;
    }
    auto earlier = std::make_shared<std::thread>(std::move(thread_));
    auto settled = std::make_shared<std::atomic<bool>>(false);
    auto work = [loop, earlier, done, settled]() mutable {
        if (earlier->joinable()) earlier->join();
        if (loop) loop->stop();
        loop.reset();
        *settled = true;
        done->set_value();
    };
    try {
        thread_ = std::thread(work);
        settled_ = std::move(settled);
    } catch (const std::system_error&) {
        work();
    }
    return result;
}

// The text of the exception that call throws; nothing when it returns.
std::optional<std::string> caught(const std::function<void()>& call) {
    try {
        call();
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("an exception of an unknown type");
    }
}

// Logs that `work` ended by the exception `error` and tells its owner.
void reportFailure(const std::string& work, const std::string& error, const IoLoop::FailHandler& failed) {
    const std::string reason = work + " ended by an exception: " + error;
    log(LogLevel::Error, "io: " + reason);
    if (!failed) return;
    if (auto again = caught([&] { failed(reason); }))
        log(LogLevel::Error, "io: its failure handler too: " + *again);
}

}  // namespace

struct IoLoop::Core {
    struct Job {
        Task task;
        FailHandler failed;
    };
    struct Watch {
        unsigned events;
        std::shared_ptr<IoHandler> handler;
        std::shared_ptr<FailHandler> failed;
    };

    std::mutex mutex;
    std::vector<Job> posted;
    std::map<std::pair<int64_t, TimerId>, Job> timers;  // by due time
    std::map<TimerId, int64_t> timerDue;
    TimerId nextTimer = 1;
    bool stopping = false;
    std::atomic<bool> running{false};
    std::thread::id threadId;
    std::map<SocketHandle, Watch> watches;  // loop thread only
    sys::WakePair wakePair;
    std::atomic<bool> wakePending{false};
    // The name lookups' thread, a loop of its own started by the first
    // lookup; this loop's thread stops and joins it on its way out.
    std::unique_ptr<IoLoop> resolver;

    // Called with mutex held, so the wake-up pipe cannot close meanwhile.
    void wake() {
        if (wakePair.writeEnd == kInvalidSocket || wakePending.exchange(true)) return;
        sys::wake(wakePair);
    }
    bool post(Task task, FailHandler failed) {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping || !running) return false;
        posted.push_back(Job{std::move(task), std::move(failed)});
        wake();
        return true;
    }
    int64_t runDueTimers();
    void runPosted();
    void run();
};

IoLoop::IoLoop() : core_(std::make_shared<Core>()) {}

IoLoop::~IoLoop() {
    stop();
    std::lock_guard<std::mutex> lock(threadMutex_);
    // Dropped by one of its own tasks: the thread ends by itself, holding the core.
    if (thread_.joinable()) thread_.detach();
}

std::shared_ptr<IoLoop> IoLoop::shared() {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    if (!gShared) {
        auto loop = std::make_shared<IoLoop>();
        if (!loop->start()) {
            log(LogLevel::Error, "io: the I/O thread cannot start");
            return nullptr;
        }
        gShared = loop;
    }
    return gShared;
}

std::future<void> IoLoop::stopShared() {
    std::shared_ptr<IoLoop> loop;
    {
        std::lock_guard<std::mutex> lock(gSharedMutex);
        loop.swap(gShared);
    }
    return gStopper.stop(std::move(loop));
}

bool IoLoop::start() {
    std::lock_guard<std::mutex> threadLock(threadMutex_);
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->running || core_->stopping) return core_->running;
    if (!sys::openWakePair(core_->wakePair)) return false;
    try {
        auto core = core_;
        thread_ = std::thread([core] { core->run(); });
    } catch (const std::system_error&) {
        sys::closeWakePair(core_->wakePair);
        return false;
    }
    core_->threadId = thread_.get_id();
    core_->running = true;
    return true;
}

void IoLoop::stop() {
    std::thread t;
    {
        std::lock_guard<std::mutex> threadLock(threadMutex_);
        {
            std::lock_guard<std::mutex> lock(core_->mutex);
            core_->stopping = true;
            core_->wake();
        }
        // On its own thread the loop ends after this task; a later stop() joins it.
        if (onLoopThread() || !thread_.joinable()) return;
        t.swap(thread_);
    }
    t.join();
}

bool IoLoop::running() const {
    return core_->running;
}

bool IoLoop::onLoopThread() const {
    return std::this_thread::get_id() == core_->threadId;
}

bool IoLoop::post(Task task, FailHandler failed) {
    return core_->post(std::move(task), std::move(failed));
}

IoLoop::TimerId IoLoop::addTimer(int64_t delayMs, Task task, FailHandler failed) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->stopping || !core_->running) return 0;
    TimerId id = core_->nextTimer++;
    int64_t due = nowMs() + (delayMs > 0 ? delayMs : 0);
    core_->timers.emplace(std::make_pair(due, id), Core::Job{std::move(task), std::move(failed)});
    core_->timerDue[id] = due;
    core_->wake();
    return id;
}

void IoLoop::cancelTimer(TimerId id) {
    Core::Job dropped;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(core_->mutex);
    auto it = core_->timerDue.find(id);
    if (it == core_->timerDue.end()) return;
    auto timer = core_->timers.find(std::make_pair(it->second, id));
    dropped = std::move(timer->second);
    core_->timers.erase(timer);
    core_->timerDue.erase(it);
}

void IoLoop::watch(SocketHandle s, unsigned events, IoHandler handler, FailHandler failed) {
    core_->watches[s] = Core::Watch{events, std::make_shared<IoHandler>(std::move(handler)),
                                    std::make_shared<FailHandler>(std::move(failed))};
}

void IoLoop::unwatch(SocketHandle s) {
    core_->watches.erase(s);
}

void IoLoop::releaseSocket(SocketHandle s) {
    if (s == kInvalidSocket) return;
    std::weak_ptr<Core> weak = core_;
    auto finish = [weak, s] {
        if (auto core = weak.lock()) core->watches.erase(s);
        sys::closeSocket(s);
    };
    if (onLoopThread()) {
        finish();
    } else if (!post(finish)) {
        // The loop has stopped: its watches are gone with it.
        sys::closeSocket(s);
    }
}

bool IoLoop::resolve(std::string host, uint16_t port, Transport transport, ResolveHandler done) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->stopping || !core_->running) return false;
    if (!core_->resolver) {
        auto made = std::make_unique<IoLoop>();
        if (!made->start()) return false;
        core_->resolver = std::move(made);
    }
    // Posted under the lock: the resolver cannot stop meanwhile. It holds the
    // core weakly, and this loop's thread joins it before letting the core go.
    std::weak_ptr<Core> weak = core_;
    return core_->resolver->post([weak, host = std::move(host), port, transport, done = std::move(done)] {
        std::string error;
        std::vector<SocketAddress> found = resolveHost(host, port, transport, &error);
        if (auto core = weak.lock()) {
            core->post([done, found = std::move(found), error = std::move(error)] { done(found, error); },
                       {});
        }
    });
}

int64_t IoLoop::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Runs the timers that are due; returns the milliseconds until the next one
// (-1 when there is none).
int64_t IoLoop::Core::runDueTimers() {
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping || timers.empty()) return -1;
            auto first = timers.begin();
            int64_t wait = first->first.first - nowMs();
            if (wait > 0) return wait;
            job = std::move(first->second);
            timerDue.erase(first->first.second);
            timers.erase(first);
        }
        if (auto error = caught(job.task)) reportFailure("a timer", *error, job.failed);
    }
}

void IoLoop::Core::runPosted() {
    std::vector<Job> batch;
    {
        std::lock_guard<std::mutex> lock(mutex);
        batch.swap(posted);
    }
    for (auto& job : batch) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return;
        }
        if (auto error = caught(job.task)) reportFailure("a task", *error, job.failed);
        job = Job{};  // what it holds goes now, on this thread
    }
}

void IoLoop::Core::run() {
    { std::lock_guard<std::mutex> lock(mutex); }  // start() has set threadId
    std::vector<sys::PollFd> fds;
    std::vector<std::shared_ptr<IoHandler>> handlers;
    std::vector<std::shared_ptr<FailHandler>> failures;
    for (;;) {
        // Drained before the flag is cleared: a wake-up after this point writes again.
        sys::drainWake(wakePair);
        wakePending = false;
        runPosted();
        int64_t wait = runDueTimers();
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) break;
            if (!posted.empty()) wait = 0;
        }
        fds.clear();
        handlers.clear();
        failures.clear();
        sys::PollFd wakeFd{};
        wakeFd.fd = sys::toNative(wakePair.readEnd);
        wakeFd.events = POLLIN;
        fds.push_back(wakeFd);
        for (auto& [s, w] : watches) {
            sys::PollFd p{};
            p.fd = sys::toNative(s);
            p.events = static_cast<short>(((w.events & Readable) ? POLLIN : 0) |
                                          ((w.events & Writable) ? POLLOUT : 0));
            fds.push_back(p);
            handlers.push_back(w.handler);
            failures.push_back(w.failed);
        }
        int timeout = wait < 0 ? 1000 : static_cast<int>(wait > 1000 ? 1000 : wait);
        int n = sys::poll(fds.data(), static_cast<unsigned long>(fds.size()), timeout);
        if (n < 0) {
            int err = sys::lastError();
            if (!sys::interrupted(err)) {
                log(LogLevel::Error, "io: poll failed: " + sys::errorText(err));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            continue;
        }
        for (size_t i = 1; i < fds.size() && n > 0; ++i) {
            short r = fds[i].revents;
            if (r == 0) continue;
            unsigned ev = 0;
            if (r & POLLIN) ev |= Readable;
            if (r & POLLOUT) ev |= Writable;
            if (r & (POLLERR | POLLHUP | POLLNVAL)) ev |= Failed;
            // A handler may have dropped this watch (or others) while running.
            auto it = watches.find(static_cast<SocketHandle>(fds[i].fd));
            if (it == watches.end() || it->second.handler != handlers[i - 1]) continue;
            auto handler = handlers[i - 1];
            // A closed handle would wake every poll: it is dropped after its last call.
            if (r & POLLNVAL) watches.erase(it);
            auto error = caught([&] { (*handler)(ev); });
            if (!error) continue;
            auto still = watches.find(static_cast<SocketHandle>(fds[i].fd));
            if (still != watches.end() && still->second.handler == handler) watches.erase(still);
            reportFailure("the handler of a socket", *error, *failures[i - 1]);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) break;
        }
    }
    handlers.clear();
    failures.clear();
    auto droppedWatches = std::move(watches);
    watches.clear();
    std::vector<Job> droppedPosted;
    std::map<std::pair<int64_t, TimerId>, Job> droppedTimers;
    std::unique_ptr<IoLoop> endedResolver;
    {
        std::lock_guard<std::mutex> lock(mutex);
        droppedPosted.swap(posted);
        droppedTimers.swap(timers);
        timerDue.clear();
        endedResolver.swap(resolver);
        running = false;
        sys::closeWakePair(wakePair);
    }
    // Waits for a lookup that is running; those not started are dropped.
    if (endedResolver) endedResolver->stop();
}

}  // namespace rtc::impl
