#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/rtc/ice/address.h"

namespace rtc::ice {

enum class CandidateType : std::uint8_t { Host, ServerReflexive, PeerReflexive, Relayed };

// Type preferences of the priority formula.
constexpr std::uint32_t kHostPreference = 126;
constexpr std::uint32_t kPeerReflexivePreference = 110;
constexpr std::uint32_t kServerReflexivePreference = 100;
constexpr std::uint32_t kRelayedPreference = 0;

// One ICE candidate as the candidate attribute writes it:
// "candidate:<foundation> <component> <transport> <priority> <address> <port>
//  typ <type> [raddr <address> rport <port>] [<name> <value>]...".
struct IceCandidate {
    std::string foundation;
    std::uint16_t component = 1;
    std::string transport = "UDP";  // as written; compared without case
    std::uint32_t priority = 0;
    std::string host;  // the connection address as written (IP literal or name)
    std::uint16_t port = 0;
    CandidateType type = CandidateType::Host;
    std::string relatedHost;  // empty when there is no raddr
    std::uint16_t relatedPort = 0;
    // Further name/value pairs in order (generation, ufrag, network-id, ...).
    std::vector<std::pair<std::string, std::string>> extensions;

    bool isUdp() const;
    // The numeric transport address; false when `host` is not an IP literal.
    bool address(Address& out) const;
    // The value of an extension; empty when absent.
    std::string extension(std::string_view name) const;
};

// Parses candidate text, with or without a leading "a=" and with or without
// "candidate:". Extensions are kept in order. False on malformed text and on
// candidate types other than host, srflx, prflx and relay; `out` is then
// unspecified.
bool parseCandidate(std::string_view text, IceCandidate& out);

// The text "candidate:..." (without "a=").
std::string formatCandidate(const IceCandidate& candidate);

const char* candidateTypeName(CandidateType type);

// (2^24)*type preference + (2^8)*local preference + (256 - component).
std::uint32_t candidatePriority(std::uint32_t typePreference, std::uint32_t localPreference,
                                std::uint16_t component);
std::uint32_t typePreference(CandidateType type);

// Pair priority: 2^32*MIN(G,D) + 2*MAX(G,D) + (G>D?1:0), where G is the
// controlling agent's candidate priority and D the controlled agent's.
std::uint64_t pairPriority(std::uint32_t controlling, std::uint32_t controlled);

}  // namespace rtc::ice
