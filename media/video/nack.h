// The RTCP Generic NACK (RFC 4585 transport-layer feedback) that asks a
// sender for RTP packets again.
#pragma once

#include <cstdint>
#include <vector>

namespace cam {

// The NACK packet for `sequences` (any order): one PID/BLP pair for each run
// of numbers within 16 after its first. Empty when there is nothing to ask.
std::vector<std::uint8_t> buildNackPacket(std::uint32_t senderSsrc, std::uint32_t mediaSsrc,
                                          std::vector<std::uint16_t> sequences);

}  // namespace cam
