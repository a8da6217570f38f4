#pragma once
// Socket handles and addresses of the layer, free of platform headers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rtc::impl {

// A Winsock SOCKET or a POSIX descriptor; kInvalidSocket when none.
using SocketHandle = std::uintptr_t;
constexpr SocketHandle kInvalidSocket = ~SocketHandle(0);

enum class AddressFamily { None, IPv4, IPv6 };

// An IPv4 or IPv6 address with a port (a sockaddr_in or sockaddr_in6 inside).
class SocketAddress {
public:
    SocketAddress() = default;

    // A numeric address ("127.0.0.1", "::1", "[::1]") and a port; nothing
    // when the text is not a numeric address.
    static std::optional<SocketAddress> parse(std::string_view host, uint16_t port);
    // From a sockaddr of the given length; nothing for another family.
    static std::optional<SocketAddress> fromSockaddr(const void* sa, size_t length);
    static SocketAddress loopback(AddressFamily family, uint16_t port);
    static SocketAddress any(AddressFamily family, uint16_t port);

    AddressFamily family() const { return family_; }
    uint16_t port() const;
    void setPort(uint16_t port);
    // The numeric host ("192.0.2.1", "2001:db8::1"), no brackets, no port.
    std::string host() const;
    // "192.0.2.1:5000" or "[2001:db8::1]:5000".
    std::string toString() const;
    bool isLoopback() const;
    bool isLinkLocal() const;
    // An IPv4-mapped IPv6 address as IPv4; any other address unchanged.
    SocketAddress unmapped() const;

    const void* sockaddr() const { return storage_.data(); }
    void* sockaddr() { return storage_.data(); }
    size_t length() const { return length_; }

    bool operator==(const SocketAddress& other) const;
    bool operator!=(const SocketAddress& other) const { return !(*this == other); }

private:
    alignas(8) std::array<unsigned char, 128> storage_{};
    size_t length_ = 0;
    AddressFamily family_ = AddressFamily::None;
};

}  // namespace rtc::impl
