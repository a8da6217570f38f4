#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rtc::ice {

// A UDP transport address: an IPv4 or IPv6 address (numeric only, no zone)
// and a port. An Address with family None is the "no address" value.
struct Address {
    enum class Family : std::uint8_t { None = 0, V4 = 4, V6 = 6 };

    Family family = Family::None;
    // Network order; an IPv4 address uses the first 4 bytes, the rest stay 0.
    std::array<std::uint8_t, 16> bytes{};
    std::uint16_t port = 0;

    static Address v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port);
    // Parses a numeric IPv4 ("192.0.2.1") or IPv6 ("2001:db8::1", "::ffff:1.2.3.4")
    // literal, without brackets or zone. False leaves `out` unchanged.
    static bool parse(std::string_view host, std::uint16_t port, Address& out);

    bool valid() const { return family != Family::None; }
    bool isV4() const { return family == Family::V4; }
    std::size_t size() const { return family == Family::V4 ? 4 : family == Family::V6 ? 16 : 0; }
    bool isLoopback() const;
    // The address without the port, in canonical text (RFC 5952 for IPv6).
    std::string hostText() const;
    // "192.0.2.1:3478" or "[2001:db8::1]:3478"; "-" for no address.
    std::string text() const;
    // Same family and address bytes, the port aside.
    bool sameHost(const Address& other) const;

    bool operator==(const Address& o) const {
        return family == o.family && bytes == o.bytes && port == o.port;
    }
    bool operator!=(const Address& o) const { return !(*this == o); }
    bool operator<(const Address& o) const;
};

}  // namespace rtc::ice
