#pragma once
// The layer's one I/O thread: polls sockets, runs timers and tasks posted
// from any thread. Every socket callback, timer and task runs on it. No
// exception leaves the loop: one that a task, timer or socket handler throws
// is logged and handed to that work's FailHandler, whose owner closes the
// connection the work served; the loop and every other connection go on.
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/rtc/net/resolve.h"
#include "media/rtc/net/socket.h"

namespace rtc::impl {

class IoLoop {
public:
    using Task = std::function<void()>;
    using TimerId = uint64_t;
    enum Events : unsigned { Readable = 1, Writable = 2, Failed = 4 };
    // The events that became ready on a watched socket (Failed: error or hang-up).
    using IoHandler = std::function<void(unsigned events)>;
    // The addresses a name lookup found, or none and the error.
    using ResolveHandler = std::function<void(std::vector<SocketAddress> found, std::string error)>;
    // Loop thread: the work given with it ended by an exception, for the
    // reason given (the work's kind and the exception's text).
    using FailHandler = std::function<void(const std::string& reason)>;

    IoLoop();
    ~IoLoop();
    IoLoop(const IoLoop&) = delete;
    IoLoop& operator=(const IoLoop&) = delete;

    // The process-wide loop, started on first use (again after stopShared).
    // Nothing when its thread cannot start.
    static std::shared_ptr<IoLoop> shared();
    // Stops the process-wide loop on a stopping thread that the layer owns
    // and joins; the future completes once the loop's thread has ended, and
    // with it any loop an earlier call was still stopping (at once when none
    // was running or stopping).
    static std::future<void> stopShared();

    // Starts the thread; false when the wake-up pipe or the thread cannot be made.
    bool start();
    // Ends the thread after the task that is running; tasks, timers and
    // watches left are dropped. Waits for the thread unless called on it.
    void stop();
    bool running() const;
    bool onLoopThread() const;

    // Runs task on the loop thread soon; false (task dropped) once stopped.
    bool post(Task task, FailHandler failed = {});
    // Runs task once after delayMs (0: on the next turn); any thread. The id
    // cancels it; 0 when the loop has stopped.
    TimerId addTimer(int64_t delayMs, Task task, FailHandler failed = {});
    void cancelTimer(TimerId id);

    // Loop thread only: calls handler when one of the events is ready on s
    // (Failed is always watched). Replaces an earlier watch of s. A handler
    // that throws loses its watch before `failed` is told.
    void watch(SocketHandle s, unsigned events, IoHandler handler, FailHandler failed = {});
    void unwatch(SocketHandle s);
    // Any thread: drops the watch of s and closes s on the loop thread (at
    // once when the loop has stopped).
    void releaseSocket(SocketHandle s);

    // Looks host up without blocking the loop: the lookups run in order on the
    // loop's resolver, a thread of its own that the loop's thread joins when
    // it ends. Done runs on the loop thread; false (done dropped) once stopped.
    bool resolve(std::string host, uint16_t port, Transport transport, ResolveHandler done);

    // Milliseconds of a monotonic clock.
    static int64_t nowMs();

private:
    // Everything the thread touches; the thread holds it too, so a loop
    // dropped by one of its own tasks ends safely.
    struct Core;
    std::shared_ptr<Core> core_;
    std::mutex threadMutex_;
    std::thread thread_;
};

}  // namespace rtc::impl
