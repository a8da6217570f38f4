#include "media/rtc/net/io_loop.h"

#include <chrono>

#include "media/rtc/global.h"
#include "media/rtc/net/sys.h"

namespace rtc::impl {
namespace {

std::mutex gSharedMutex;
std::shared_ptr<IoLoop> gShared;

}  // namespace

IoLoop::~IoLoop() { stop(); }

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
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> result = done->get_future();
    if (!loop) {
        done->set_value();
        return result;
    }
    auto finish = [loop, done]() mutable {
        loop->stop();
        loop.reset();
        done->set_value();
    };
    try {
        std::thread(finish).detach();
    } catch (const std::system_error&) {
        finish();
    }
    return result;
}

bool IoLoop::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_ || stopping_) return running_;
    sys::WakePair pair;
    if (!sys::openWakePair(pair)) return false;
    wakeRead_ = pair.readEnd;
    wakeWrite_ = pair.writeEnd;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        sys::closeWakePair(pair);
        wakeRead_ = wakeWrite_ = kInvalidSocket;
        return false;
    }
    threadId_ = thread_.get_id();
    running_ = true;
    return true;
}

void IoLoop::stop() {
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
        t.swap(thread_);
        wake();
    }
    if (t.get_id() == std::this_thread::get_id()) {
        t.detach();
        return;
    }
    t.join();
}

bool IoLoop::onLoopThread() const { return std::this_thread::get_id() == threadId_; }

bool IoLoop::post(Task task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || !running_) return false;
        posted_.push_back(std::move(task));
        wake();
    }
    return true;
}

IoLoop::TimerId IoLoop::addTimer(int64_t delayMs, Task task) {
    TimerId id;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || !running_) return 0;
        id = nextTimer_++;
        int64_t due = nowMs() + (delayMs > 0 ? delayMs : 0);
        timers_.emplace(std::make_pair(due, id), std::move(task));
        timerDue_[id] = due;
        wake();
    }
    return id;
}

void IoLoop::cancelTimer(TimerId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = timerDue_.find(id);
    if (it == timerDue_.end()) return;
    timers_.erase(std::make_pair(it->second, id));
    timerDue_.erase(it);
}

void IoLoop::watch(SocketHandle s, unsigned events, IoHandler handler) {
    watches_[s] = Watch{events, std::make_shared<IoHandler>(std::move(handler))};
}

void IoLoop::unwatch(SocketHandle s) { watches_.erase(s); }

void IoLoop::releaseSocket(SocketHandle s) {
    if (s == kInvalidSocket) return;
    auto finish = [this, s] {
        watches_.erase(s);
        sys::closeSocket(s);
    };
    if (onLoopThread()) {
        finish();
    } else if (!post(finish)) {
        // The loop has stopped: its watches are gone with it.
        sys::closeSocket(s);
    }
}

int64_t IoLoop::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Called with mutex_ held, so the wake-up pipe cannot close meanwhile.
void IoLoop::wake() {
    if (wakePending_.exchange(true)) return;
    sys::wake(sys::WakePair{wakeRead_, wakeWrite_});
}

// Runs the timers that are due; returns the milliseconds until the next one
// (-1 when there is none).
int64_t IoLoop::runDueTimers() {
    for (;;) {
        Task task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_ || timers_.empty()) return -1;
            auto first = timers_.begin();
            int64_t wait = first->first.first - nowMs();
            if (wait > 0) return wait;
            task = std::move(first->second);
            timerDue_.erase(first->first.second);
            timers_.erase(first);
        }
        task();
    }
}

void IoLoop::runPosted() {
    std::vector<Task> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(posted_);
    }
    for (auto& task : batch) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
        }
        task();
    }
}

void IoLoop::run() {
    { std::lock_guard<std::mutex> lock(mutex_); }  // start() has set threadId_
    std::vector<sys::PollFd> fds;
    std::vector<std::shared_ptr<IoHandler>> handlers;
    const sys::WakePair wakePair{wakeRead_, wakeWrite_};
    for (;;) {
        // Drained before the flag is cleared: a wake-up after this point writes again.
        sys::drainWake(wakePair);
        wakePending_ = false;
        runPosted();
        int64_t wait = runDueTimers();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
            if (!posted_.empty()) wait = 0;
        }
        fds.clear();
        handlers.clear();
        sys::PollFd wakeFd{};
        wakeFd.fd = sys::toNative(wakePair.readEnd);
        wakeFd.events = POLLIN;
        fds.push_back(wakeFd);
        for (auto& [s, w] : watches_) {
            sys::PollFd p{};
            p.fd = sys::toNative(s);
            p.events = static_cast<short>(((w.events & Readable) ? POLLIN : 0) | ((w.events & Writable) ? POLLOUT : 0));
            fds.push_back(p);
            handlers.push_back(w.handler);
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
            auto it = watches_.find(static_cast<SocketHandle>(fds[i].fd));
            if (it == watches_.end() || it->second.handler != handlers[i - 1]) continue;
            auto handler = handlers[i - 1];
            // A closed handle would wake every poll: it is dropped after its last call.
            if (r & POLLNVAL) watches_.erase(it);
            (*handler)(ev);
        }
    }
    watches_.clear();
    std::vector<Task> droppedPosted;
    std::map<std::pair<int64_t, TimerId>, Task> droppedTimers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        droppedPosted.swap(posted_);
        droppedTimers.swap(timers_);
        timerDue_.clear();
        running_ = false;
        sys::WakePair pair{wakeRead_, wakeWrite_};
        sys::closeWakePair(pair);
        wakeRead_ = wakeWrite_ = kInvalidSocket;
    }
}

}  // namespace rtc::impl
