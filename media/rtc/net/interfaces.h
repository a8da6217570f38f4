#pragma once
// The machine's own addresses, for host candidates.
#include <vector>

#include "media/rtc/net/socket.h"

namespace rtc::impl {

// Every address of the interfaces that are up, as the system lists them
// (port 0); empty when they cannot be listed.
std::vector<SocketAddress> systemInterfaceAddresses();

// From all: the IPv4 addresses, then the IPv6 ones, without link-local ones
// and duplicates. Loopback addresses are kept when includeLoopback is set or
// when nothing else is left.
std::vector<SocketAddress> selectHostAddresses(const std::vector<SocketAddress>& all, bool includeLoopback);

// selectHostAddresses of the system's addresses.
std::vector<SocketAddress> localHostAddresses(bool includeLoopback);

}  // namespace rtc::impl
