// The monotonic clock of the voice threads and the 20 ms schedule of the
// test tone and the test sink.
#pragma once

#include <chrono>
#include <cstdint>

namespace voice {

// Milliseconds of a monotonic clock.
std::uint64_t monotonicMs();

// Deadlines 20 ms apart from the moment of construction, each the previous
// one plus 20 ms, so that a late frame does not shift the ones after it.
class FramePacer {
public:
    FramePacer();
    // Sleeps until the next deadline (at once when it has passed).
    void wait();

private:
    std::chrono::steady_clock::time_point next_;
};

}  // namespace voice
