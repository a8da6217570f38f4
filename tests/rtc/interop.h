#pragma once
// The interop test driver's cases: each returns an empty text when it
// passed, or what went wrong. Peers and their addresses come from the
// environment that run.sh sets up.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace interop {

struct Case {
    const char* name;
    std::function<std::string()> run;
};

std::vector<Case> webSocketCases();
// Calls with headless Chromium (through the relay of RTC_RELAY_URL) and,
// relayed, through the TURN server of RTC_TURN_URL.
std::vector<Case> browserCases();

// The value of an environment variable, empty when unset.
std::string env(const char* name);

// Events recorded on library threads, awaited on the test's thread.
class Events {
public:
    void add(std::string event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
        cv_.notify_all();
    }
    // Waits until an event starting with prefix has come; the event, or
    // empty after timeout.
    std::string waitFor(const std::string& prefix, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::string found;
        cv_.wait_for(lock, timeout, [&] {
            for (const auto& e : events_) {
                if (e.compare(0, prefix.size(), prefix) == 0) {
                    found = e;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::string all() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        for (const auto& e : events_) out += (out.empty() ? "" : ", ") + e.substr(0, 120);
        return out;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

}  // namespace interop
