/*
 * Keeps an IP address as the raw sockaddr bytes that socket calls take, and wraps the platform
 * calls whose Winsock and POSIX forms differ. Text goes through parse and system results straight
 * to fromSockaddr, which alone sets the length and family; the accessors then choose the struct to
 * read by that family. The sys half also builds the wake pair: openWakePair makes both ends
 * non-blocking, which drainWake needs in order to return.
 */
#include "media/rtc/net/socket.h"

#include <cstring>
#include <mutex>

#include "media/rtc/net/sys.h"

namespace rtc::impl {

std::optional<SocketAddress> SocketAddress::parse(std::string_view host, uint16_t port) {
    // "[::1]" has 5 characters, so substr(1, 3) leaves "::1". The size test comes first because
    // front() and back() need a non-empty view.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string text(host);
    if (text.empty() || text.size() > 64) return std::nullopt;
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        return fromSockaddr(&v4, sizeof v4);
    }
    // Text with a zone suffix, such as "fe80::1%2", is refused, so a parsed IPv6 address has scope
    // id 0.
    if (text.find('%') == std::string::npos && inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        return fromSockaddr(&v6, sizeof v6);
    }
    return std::nullopt;
}

std::optional<SocketAddress> SocketAddress::fromSockaddr(const void* sa, size_t length) {
    SocketAddress a;
    sockaddr_storage ss{};
    // The upper bound keeps the copy below inside ss. A length of 0 returns here before sa is
    // read.
    if (length > sizeof ss || length < sizeof(ss.ss_family)) return std::nullopt;
    std::memcpy(&ss, sa, length);
    if (ss.ss_family == AF_INET && length >= sizeof(sockaddr_in)) {
        // The stored length is that of the matching struct, not the caller's, so extra trailing
        // bytes are dropped.
        a.length_ = sizeof(sockaddr_in);
        a.family_ = AddressFamily::IPv4;
    } else if (ss.ss_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        a.length_ = sizeof(sockaddr_in6);
        a.family_ = AddressFamily::IPv6;
    } else {
        return std::nullopt;
    }
    std::memcpy(a.storage_.data(), &ss, a.length_);
    return a;
}

SocketAddress SocketAddress::loopback(AddressFamily family, uint16_t port) {
    // The dereference relies on both literals being valid numeric addresses. A family of None
    // gives the IPv4 one.
    return *parse(family == AddressFamily::IPv6 ? "::1" : "127.0.0.1", port);
}

SocketAddress SocketAddress::any(AddressFamily family, uint16_t port) {
    return *parse(family == AddressFamily::IPv6 ? "::" : "0.0.0.0", port);
}

uint16_t SocketAddress::port() const {
    if (family_ == AddressFamily::IPv4)
        return ntohs(reinterpret_cast<const sockaddr_in*>(storage_.data())->sin_port);
    if (family_ == AddressFamily::IPv6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(storage_.data())->sin6_port);
    // A default-constructed address has no family: its port is 0, its host is empty and setPort
    // leaves it unchanged.
    return 0;
}

void SocketAddress::setPort(uint16_t port) {
    if (family_ == AddressFamily::IPv4)
        reinterpret_cast<sockaddr_in*>(storage_.data())->sin_port = htons(port);
    if (family_ == AddressFamily::IPv6)
        reinterpret_cast<sockaddr_in6*>(storage_.data())->sin6_port = htons(port);
}

std::string SocketAddress::host() const {
    char buf[INET6_ADDRSTRLEN] = {};
    if (family_ == AddressFamily::IPv4) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(storage_.data())->sin_addr, buf, sizeof buf);
    } else if (family_ == AddressFamily::IPv6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(storage_.data())->sin6_addr, buf,
                  sizeof buf);
    }
    return buf;
}

std::string SocketAddress::toString() const {
    if (family_ == AddressFamily::IPv6) return "[" + host() + "]:" + std::to_string(port());
    return host() + ":" + std::to_string(port());
}

bool SocketAddress::isLoopback() const {
    if (family_ == AddressFamily::IPv4) {
        return (ntohl(reinterpret_cast<const sockaddr_in*>(storage_.data())->sin_addr.s_addr) >> 24) == 127;
    }
    if (family_ == AddressFamily::IPv6) {
        static const unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        const auto* a = &reinterpret_cast<const sockaddr_in6*>(storage_.data())->sin6_addr;
        if (std::memcmp(a, one, 16) == 0) return true;
        // Catches mapped forms such as ::ffff:127.0.0.1. The recursion goes one level at most,
        // since v4 then takes the IPv4 branch.
        SocketAddress v4 = unmapped();
        return v4.family_ == AddressFamily::IPv4 && v4.isLoopback();
    }
    return false;
}

bool SocketAddress::isLinkLocal() const {
    if (family_ == AddressFamily::IPv4) {
        return (ntohl(reinterpret_cast<const sockaddr_in*>(storage_.data())->sin_addr.s_addr) >> 16) ==
               0xA9FE;
    }
    if (family_ == AddressFamily::IPv6) {
        const auto* b = reinterpret_cast<const unsigned char*>(
            &reinterpret_cast<const sockaddr_in6*>(storage_.data())->sin6_addr);
        // fe80::/10 fixes only the top two bits of the second byte, so febf:: matches too: 0xBF &
        // 0xC0 is 0x80.
        return b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
    }
    return false;
}

SocketAddress SocketAddress::unmapped() const {
    if (family_ != AddressFamily::IPv6) return *this;
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(storage_.data());
    const auto* b = reinterpret_cast<const unsigned char*>(&in6->sin6_addr);
    static const unsigned char prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(b, prefix, 12) != 0) return *this;
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    // Both port fields are in network order, so the value is copied without conversion.
    v4.sin_port = in6->sin6_port;
    std::memcpy(&v4.sin_addr, b + 12, 4);
    return *fromSockaddr(&v4, sizeof v4);
}

bool SocketAddress::operator==(const SocketAddress& other) const {
    // A mapped IPv6 address differs from its plain IPv4 form here; call unmapped() on both sides
    // to compare them as one. Scope ids take no part, and two default addresses are equal.
    if (family_ != other.family_ || port() != other.port()) return false;
    if (family_ == AddressFamily::IPv4) {
        return reinterpret_cast<const sockaddr_in*>(storage_.data())->sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in*>(other.storage_.data())->sin_addr.s_addr;
    }
    if (family_ == AddressFamily::IPv6) {
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(storage_.data())->sin6_addr,
                           &reinterpret_cast<const sockaddr_in6*>(other.storage_.data())->sin6_addr, 16) == 0;
    }
    return true;
}

namespace sys {

bool startup() {
#ifdef _WIN32
    static std::once_flag once;
    static bool ok = false;
    // The first result stands for the whole process: after a failure, later calls return false
    // without another try.
    std::call_once(once, [] {
        WSADATA data;
        ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return ok;
#else
    return true;
#endif
}

std::string errorText(int err) {
#ifdef _WIN32
    char buf[256] = {};
    // System messages end in a line break, which the loop below trims so that the code can follow
    // on the same line.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(err), 0, buf, sizeof buf, nullptr);
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' ')) buf[--n] = 0;
    return (n > 0 ? std::string(buf) : std::string("socket error")) + " (" + std::to_string(err) + ")";
#else
    return std::string(std::strerror(err)) + " (" + std::to_string(err) + ")";
#endif
}

bool setNonBlocking(SocketHandle s) {
#ifdef _WIN32
    u_long on = 1;
    return ioctlsocket(toNative(s), FIONBIO, &on) == 0;
#else
    int fd = toNative(s);
    // The current flags are read first so that adding O_NONBLOCK keeps the others.
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    // Close-on-exec keeps a program started by this process from inheriting the descriptor and
    // holding the connection open.
    return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
#endif
}

bool openWakePair(WakePair& pair) {
#ifdef _WIN32
    if (!startup()) return false;
    SOCKET r = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    SOCKET w = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // Both handles are stored before any check, so a failure at any later step lets closeWakePair
    // release whichever was made.
    pair.readEnd = fromNative(r);
    pair.writeEnd = fromNative(w);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    // Binding with port 0 lets the system pick a free port; getsockname then writes that port into
    // a, and connect uses it.
    bool ok = r != INVALID_SOCKET && w != INVALID_SOCKET &&
              ::bind(r, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              getsockname(r, reinterpret_cast<sockaddr*>(&a), &len) == 0 &&
              ::connect(w, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && setNonBlocking(pair.readEnd) &&
              setNonBlocking(pair.writeEnd);
#else
    int fds[2];
    bool ok = pipe(fds) == 0;
    if (ok) {
        pair.readEnd = fromNative(fds[0]);
        pair.writeEnd = fromNative(fds[1]);
        ok = setNonBlocking(pair.readEnd) && setNonBlocking(pair.writeEnd);
    }
#endif
    if (!ok) closeWakePair(pair);
    return ok;
}

void closeWakePair(WakePair& pair) {
#ifdef _WIN32
    closeSocket(pair.readEnd);
    closeSocket(pair.writeEnd);
#else
    if (pair.readEnd != kInvalidSocket) ::close(toNative(pair.readEnd));
    if (pair.writeEnd != kInvalidSocket) ::close(toNative(pair.writeEnd));
#endif
    // Resetting the handles makes a second call close nothing.
    pair = WakePair{};
}

void wake(const WakePair& pair) {
    const char b = 1;
#ifdef _WIN32
    ::send(toNative(pair.writeEnd), &b, 1, 0);
#else
    // The result is ignored on purpose: if the pipe is full, unread bytes already make the read
    // end ready, so the wake-up is not lost.
    [[maybe_unused]] ssize_t n = ::write(toNative(pair.writeEnd), &b, 1);
#endif
}

// Empties the read end until it would block, so several wakes merge into one; bytes left behind
// would make the next poll return at once.
void drainWake(const WakePair& pair) {
    char buf[64];
#ifdef _WIN32
    while (::recv(toNative(pair.readEnd), buf, sizeof buf, 0) > 0) {
    }
#else
    while (::read(toNative(pair.readEnd), buf, sizeof buf) > 0) {
    }
#endif
}

}  // namespace sys
}  // namespace rtc::impl
