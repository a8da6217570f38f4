#pragma once
// The one bridge between the socket layer's addresses and ICE's: the sans-IO
// ICE code speaks rtc::ice::Address, the sockets rtc::impl::SocketAddress.
#include <optional>

#include "media/rtc/ice/address.h"
#include "media/rtc/net/socket.h"

namespace rtc::impl {

// The same address and port; an IPv4-mapped IPv6 address becomes IPv4. A
// socket address of no family gives the "no address" value.
ice::Address toIceAddress(const SocketAddress& address);
// Nothing for the "no address" value.
std::optional<SocketAddress> toSocketAddress(const ice::Address& address);

}  // namespace rtc::impl
