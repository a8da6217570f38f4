/*
 * Decides whether one more line may go: a running pause refuses it first, then expired sends are
 * dropped and the rest are counted.
 */
#include "room/flood_guard.h"

#include <algorithm>

#include "room/room_rules.h"

namespace app {

bool floodPauseRunning(std::uint32_t floodUntil, std::uint32_t now) {
    return floodUntil != 0 && !tickReached(now, floodUntil);
}

FloodVerdict checkFlood(std::vector<std::uint32_t>& recentSends, std::uint32_t& floodUntil,
                        std::uint32_t now) {
    if (floodPauseRunning(floodUntil, now)) return FloodVerdict::Paused;
    // Unsigned subtraction gives the age across the wrap: now = 100 and t = 0xFFFFFF9C make 200
    // ms. An age of exactly 5000 still counts.
    recentSends.erase(std::remove_if(recentSends.begin(), recentSends.end(),
                                     [now](std::uint32_t t) { return now - t > kFloodWindowMs; }),
                      recentSends.end());
    if (recentSends.size() < kFloodMaxLines) return FloodVerdict::Free;
    floodUntil = floodDeadline(now);
    return FloodVerdict::Started;
}

}  // namespace app
