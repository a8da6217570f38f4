#include "room/flood_guard.h"

#include <algorithm>

namespace app {

bool floodPauseRunning(std::uint32_t floodUntil, std::uint32_t now) {
    return floodUntil != 0 && tickBefore(now, floodUntil);
}

int floodSecondsLeft(std::uint32_t floodUntil, std::uint32_t now) {
    if (!floodPauseRunning(floodUntil, now)) return 0;
    return static_cast<int>((floodUntil - now + 999) / 1000);
}

FloodVerdict checkFlood(std::vector<std::uint32_t>& recentSends, std::uint32_t& floodUntil,
                        std::uint32_t now) {
    if (floodPauseRunning(floodUntil, now)) return FloodVerdict::Paused;
    recentSends.erase(std::remove_if(recentSends.begin(), recentSends.end(),
                                     [now](std::uint32_t t) { return now - t > kFloodWindowMs; }),
                      recentSends.end());
    if (recentSends.size() < kFloodMaxLines) return FloodVerdict::Free;
    floodUntil = now + kFloodPauseMs;
    if (floodUntil == 0) floodUntil = 1;
    return FloodVerdict::Started;
}

}  // namespace app
