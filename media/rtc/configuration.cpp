/*
 * Parses a STUN or TURN URL into host, port, type and relay transport within one constructor. The
 * scheme is read first because it decides the default port and which transports the query may
 * name. The query is then cut off, and what remains is split into host and optional port.
 */
#include "media/rtc/configuration.h"

#include <algorithm>
#include <stdexcept>

#include "media/rtc/media_util.h"

namespace rtc {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHostChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_';
}

// Tests characters only, not the structure of the address; the dot admits an embedded IPv4 tail.
bool isV6Char(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

}  // namespace

IceServer::IceServer(const std::string& url) {
    // Each call throws, so the code after a check can rely on that check having passed.
    auto fail = [&]() { throw std::invalid_argument("Invalid ICE server URL: " + url); };
    size_t colon = url.find(':');
    if (colon == std::string::npos) fail();
    std::string scheme = impl::asciiLower(url.substr(0, colon));
    std::string rest = url.substr(colon + 1);
    bool secure = scheme == "turns";
    if (scheme == "turn" || secure) {
        type = Type::Turn;
        relayType = secure ? RelayType::TurnTls : RelayType::TurnUdp;
    } else if (scheme != "stun") {
        fail();
    }
    port = secure ? 5349 : 3478;

    size_t question = rest.find('?');
    // A bare "?" at the end leaves the query empty and counts as no query.
    std::string query = question == std::string::npos ? std::string() : rest.substr(question + 1);
    std::string authority = rest.substr(0, question);
    if (!query.empty()) {
        std::string transport = impl::asciiLower(query);
        if (type != Type::Turn || transport.rfind("transport=", 0) != 0) fail();
        transport.erase(0, 10);
        if (transport == "tcp") {
            // With turns, "tcp" changes nothing because TurnTls is already set, while "udp" is
            // refused below.
            if (!secure) relayType = RelayType::TurnTcp;
        } else if (transport != "udp" || secure) {
            fail();
        }
    }

    // Index of the first port digit, or npos to keep the default. For "[::1]:3479" the bracket
    // closes at 4, so the port starts at 6.
    size_t portAt = std::string::npos;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) fail();
        hostname = authority.substr(1, close - 1);
        if (hostname.empty() || !std::all_of(hostname.begin(), hostname.end(), isV6Char)) fail();
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') fail();
            portAt = close + 2;
        }
    } else {
        size_t portColon = authority.find(':');
        hostname = authority.substr(0, portColon);
        if (hostname.empty() || !std::all_of(hostname.begin(), hostname.end(), isHostChar)) fail();
        if (portColon != std::string::npos) portAt = portColon + 1;
    }
    if (portAt != std::string::npos) {
        std::string digits = authority.substr(portAt);
        // Digits alone do not bound the value: 70000 has five and still fails the range test.
        if (!impl::allDigits(digits, 5) || std::stoul(digits) == 0 || std::stoul(digits) > 65535) fail();
        port = static_cast<uint16_t>(std::stoul(digits));
    }
}

}  // namespace rtc
