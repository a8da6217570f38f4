#pragma once
// Name lookup for the layer's sockets, blocking: sockets reach it through
// IoLoop::resolve, never on the I/O thread.
#include <cstdint>
#include <string>
#include <vector>

#include "media/rtc/net/socket.h"

namespace rtc::impl {

enum class Transport { Tcp, Udp };

// The addresses of host (a name or a numeric address) with port; empty,
// with *error set, when there are none.
std::vector<SocketAddress> resolveHost(const std::string& host, uint16_t port, Transport transport,
                                       std::string* error);

}  // namespace rtc::impl
