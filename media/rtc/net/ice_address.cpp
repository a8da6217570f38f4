/*
 * Converts between socket and ICE addresses by copying the raw address bytes, which both sides
 * keep in the same order. Only the port needs its byte order changed.
 */
#include "media/rtc/net/ice_address.h"

#include <cstring>

#include "media/rtc/net/sys.h"

namespace rtc::impl {

ice::Address toIceAddress(const SocketAddress& address) {
    // Unmapping comes first so that an IPv4-mapped address takes the IPv4 branch and yields 4
    // bytes, not 16.
    SocketAddress a = address.unmapped();
    ice::Address out;
    if (a.family() == AddressFamily::IPv4) {
        auto* v4 = static_cast<const sockaddr_in*>(a.sockaddr());
        out.family = ice::Address::Family::V4;
        std::memcpy(out.bytes.data(), &v4->sin_addr, 4);
    } else if (a.family() == AddressFamily::IPv6) {
        auto* v6 = static_cast<const sockaddr_in6*>(a.sockaddr());
        out.family = ice::Address::Family::V6;
        std::memcpy(out.bytes.data(), &v6->sin6_addr, 16);
    } else {
        // Leaves before the port is set, so the result stays default-constructed.
        return out;
    }
    out.port = a.port();
    return out;
}

std::optional<SocketAddress> toSocketAddress(const ice::Address& address) {
    if (address.isV4()) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(address.port);
        std::memcpy(&v4.sin_addr, address.bytes.data(), 4);
        return SocketAddress::fromSockaddr(&v4, sizeof v4);
    }
    if (address.family == ice::Address::Family::V6) {
        // Zeroed because only family, port and address are filled in; flow information and scope
        // id remain 0.
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(address.port);
        std::memcpy(&v6.sin6_addr, address.bytes.data(), 16);
        return SocketAddress::fromSockaddr(&v6, sizeof v6);
    }
    return std::nullopt;
}

}  // namespace rtc::impl
