/*
 * Lists interface addresses through getifaddrs, whose linked list is released once the addresses
 * have been collected.
 */
#include <ifaddrs.h>
#include <net/if.h>

#include "media/rtc/net/interfaces.h"
#include "media/rtc/net/sys.h"

namespace rtc::impl {

std::vector<SocketAddress> systemInterfaceAddresses() {
    std::vector<SocketAddress> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface can be listed without an address, so the pointer is checked before the
        // family is read through it.
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
        size_t len = i->ifa_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        if (auto a = SocketAddress::fromSockaddr(i->ifa_addr, len)) {
            a->setPort(0);
            out.push_back(*a);
        }
    }
    freeifaddrs(list);
    return out;
}

}  // namespace rtc::impl
