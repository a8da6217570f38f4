#include "media/rtc/net/interfaces.h"

#include <algorithm>

namespace rtc::impl {

std::vector<SocketAddress> selectHostAddresses(const std::vector<SocketAddress>& all, bool includeLoopback) {
    std::vector<SocketAddress> out;
    std::vector<SocketAddress> loopback;
    // One pass over the input per family puts IPv4 first while keeping the given order within each
    // family.
    for (AddressFamily family : {AddressFamily::IPv4, AddressFamily::IPv6}) {
        for (const SocketAddress& a : all) {
            if (a.family() != family || a.isLinkLocal()) continue;
            auto& list = a.isLoopback() ? loopback : out;
            if (std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
        }
    }
    // Decided only after both passes, when it is known whether anything else was found; loopback
    // addresses therefore always come last.
    if (includeLoopback || out.empty()) out.insert(out.end(), loopback.begin(), loopback.end());
    return out;
}

std::vector<SocketAddress> localHostAddresses(bool includeLoopback) {
    return selectHostAddresses(systemInterfaceAddresses(), includeLoopback);
}

}  // namespace rtc::impl
