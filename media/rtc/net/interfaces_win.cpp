// winsock2.h must come before iphlpapi.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <vector>

#include "media/rtc/net/interfaces.h"

namespace rtc::impl {

std::vector<SocketAddress> systemInterfaceAddresses() {
    std::vector<SocketAddress> out;
    ULONG size = 16384;
    std::vector<unsigned char> buf;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    // The result code starts as an overflow so that the first pass runs. On overflow the call
    // stores the size it needs in size, and the next pass grows the buffer to it. The need can
    // grow again between calls, hence several attempts, but no more than three.
    for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buf.resize(size);
        rc = GetAdaptersAddresses(AF_UNSPEC,
                                  GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
    }
    if (rc != NO_ERROR) return out;
    // The adapter records and the addresses they point to lie inside buf, so it must stay alive
    // and unresized during this walk.
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a; a = a->Next) {
        if (a->OperStatus != IfOperStatusUp) continue;
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
            const SOCKET_ADDRESS& sa = u->Address;
            if (auto addr =
                    SocketAddress::fromSockaddr(sa.lpSockaddr, static_cast<size_t>(sa.iSockaddrLength))) {
                addr->setPort(0);
                out.push_back(*addr);
            }
        }
    }
    return out;
}

}  // namespace rtc::impl
