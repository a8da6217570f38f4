/*
 * Turns a host name or numeric address into socket addresses with one blocking getaddrinfo call,
 * keeping the order it returns.
 */
#include "media/rtc/net/resolve.h"

#include "media/rtc/net/sys.h"

namespace rtc::impl {

std::vector<SocketAddress> resolveHost(const std::string& host, uint16_t port, Transport transport,
                                       std::string* error) {
    std::vector<SocketAddress> out;
    if (!sys::startup()) {
        *error = "the socket library cannot start";
        return out;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Fixing the type and protocol keeps getaddrinfo from listing the same address once per socket
    // type.
    hints.ai_socktype = transport == Transport::Tcp ? SOCK_STREAM : SOCK_DGRAM;
    hints.ai_protocol = transport == Transport::Tcp ? IPPROTO_TCP : IPPROTO_UDP;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (rc != 0) {
        *error = "cannot resolve " + host + " (" + std::to_string(rc) + ")";
        return out;
    }
    for (addrinfo* i = list; i; i = i->ai_next) {
        if (auto a = SocketAddress::fromSockaddr(i->ai_addr, i->ai_addrlen)) out.push_back(*a);
    }
    freeaddrinfo(list);
    // A lookup can succeed yet leave nothing here, as entries fromSockaddr rejects are skipped.
    if (out.empty()) *error = "no address for " + host;
    return out;
}

}  // namespace rtc::impl
