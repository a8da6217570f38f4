/*
 * Holds the process-wide log settings and the shutdown entry point. log first compares the level
 * with gLevel, without locking, and only then takes gLogMutex to pass the message to the callback,
 * or to stderr if there is none.
 */
#include "media/rtc/global.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "media/rtc/net/io_loop.h"

namespace rtc {
namespace {

// Atomic so that logEnabled can read it without the mutex.
std::atomic<int> gLevel{static_cast<int>(LogLevel::None)};
std::mutex gLogMutex;
LogCallback gCallback;

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Fatal:
            return "fatal";
        case LogLevel::Error:
            return "error";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Info:
            return "info";
        case LogLevel::Debug:
            return "debug";
        default:
            return "verbose";
    }
}

}  // namespace

// An empty callback selects stderr. The mutex keeps the callback from being replaced while log is
// calling it.
void InitLogger(LogLevel level, LogCallback callback) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    gCallback = std::move(callback);
    gLevel = static_cast<int>(level);
}

std::future<void> Cleanup() {
    return impl::IoLoop::stopShared();
}

namespace impl {

bool logEnabled(LogLevel level) {
    // None is a threshold, not a level for messages, so a message with it is dropped.
    return level != LogLevel::None && static_cast<int>(level) <= gLevel.load();
}

void log(LogLevel level, const std::string& message) {
    if (!logEnabled(level)) return;
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (gCallback) {
        // Runs with gLogMutex held, so messages arrive one at a time. The callback must not call
        // log or InitLogger itself, as std::mutex cannot be locked twice by one thread.
        gCallback(level, message);
    } else {
        std::fprintf(stderr, "rtc %s: %s\n", levelName(level), message.c_str());
    }
}

}  // namespace impl
}  // namespace rtc
