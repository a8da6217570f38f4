#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rtc {

// A STUN or TURN server for ICE.
struct IceServer {
    enum class Type { Stun, Turn };
    enum class RelayType { TurnUdp, TurnTcp, TurnTls };

    // From a URL (RFC 7064, RFC 7065): "stun:host[:port]",
    // "turn:host[:port][?transport=udp|tcp]" or "turns:host[:port]...";
    // IPv6 hosts in brackets; the port defaults to 3478 (5349 for turns).
    // Throws std::invalid_argument for anything else, STUN over TLS included.
    explicit IceServer(const std::string& url);

    std::string hostname;
    uint16_t port = 3478;
    Type type = Type::Stun;
    RelayType relayType = RelayType::TurnUdp;
    // TURN long-term credentials.
    std::string username;
    std::string password;
};

// What a peer connection is made with.
struct Configuration {
    enum class TransportPolicy { All, Relay };

    std::vector<IceServer> iceServers;
    // Relay: only relayed candidates are gathered and used.
    TransportPolicy iceTransportPolicy = TransportPolicy::All;
    // Media goes over DTLS-SRTP even when no data channel is negotiated.
    bool forceMediaTransport = false;
    // The connection neither answers remote offers nor makes offers by
    // itself; the application calls setLocalDescription.
    bool disableAutoNegotiation = false;
    // Local UDP ports for host candidates.
    uint16_t portRangeBegin = 1024;
    uint16_t portRangeEnd = 65535;
};

}  // namespace rtc
