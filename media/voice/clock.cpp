/*
 * Reads the steady clock in milliseconds and paces a loop by absolute deadlines, so that work done
 * between two waits shortens the sleep.
 */
#include "media/voice/clock.h"

#include <thread>

namespace voice {

namespace {
constexpr std::chrono::milliseconds kFramePeriod{20};
}  // namespace

std::uint64_t monotonicMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

FramePacer::FramePacer() : next_(std::chrono::steady_clock::now()) {}

void FramePacer::wait() {
    next_ += kFramePeriod;
    std::this_thread::sleep_until(next_);
}

}  // namespace voice
