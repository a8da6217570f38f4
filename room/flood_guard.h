// The flood guard of the composer: at most five lines within 5000 ms, then a
// 5000 ms pause during which every line is refused silently. Ticks are the
// 32-bit GetTickCount values; every comparison survives their wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {

constexpr std::uint32_t kFloodWindowMs = 5000;
constexpr std::size_t kFloodMaxLines = 5;

// True while a flood pause ending at floodUntil runs (0: none).
bool floodPauseRunning(std::uint32_t floodUntil, std::uint32_t now);

enum class FloodVerdict {
    Paused,   // a pause runs: refused silently
    Started,  // the sixth line: refused, a pause now runs until floodUntil
    Free,     // the line may go; the caller records `now` once it is queued
};

// Drops the sends older than the window and decides on one more line;
// Started sets floodUntil (never 0).
FloodVerdict checkFlood(std::vector<std::uint32_t>& recentSends, std::uint32_t& floodUntil,
                        std::uint32_t now);

}  // namespace app
