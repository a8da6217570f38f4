#pragma once
// The platform's socket headers and the few calls that differ between
// Winsock and POSIX. Included only by the layer's .cpp files.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <string>

#include "media/rtc/net/socket.h"

namespace rtc::impl::sys {

#ifdef _WIN32
using socklen = int;
using PollFd = WSAPOLLFD;
#else
using socklen = socklen_t;
using PollFd = pollfd;
#endif

inline SocketHandle fromNative(
#ifdef _WIN32
    SOCKET s
#else
    int s
#endif
) {
    return static_cast<SocketHandle>(s);
}

#ifdef _WIN32
inline SOCKET toNative(SocketHandle s) {
    return static_cast<SOCKET>(s);
}
#else
inline int toNative(SocketHandle s) {
    return static_cast<int>(s);
}
#endif

// Starts the socket library once per process; false when it cannot start.
bool startup();

inline int lastError() {
#ifdef _WIN32
    return WSAGetLastError();
#else
    return errno;
#endif
}

inline bool wouldBlock(int err) {
#ifdef _WIN32
    return err == WSAEWOULDBLOCK || err == WSAEINPROGRESS;
#else
    return err == EWOULDBLOCK || err == EAGAIN || err == EINPROGRESS;
#endif
}

inline bool interrupted(int err) {
#ifdef _WIN32
    return err == WSAEINTR;
#else
    return err == EINTR;
#endif
}

// The text of a socket error code.
std::string errorText(int err);

inline void closeSocket(SocketHandle s) {
    if (s == kInvalidSocket) return;
#ifdef _WIN32
    closesocket(toNative(s));
#else
    ::close(toNative(s));
#endif
}

// Makes the socket non-blocking (and, on POSIX, close-on-exec); false on failure.
bool setNonBlocking(SocketHandle s);

inline int poll(PollFd* fds, unsigned long count, int timeoutMs) {
#ifdef _WIN32
    return WSAPoll(fds, count, timeoutMs);
#else
    return ::poll(fds, count, timeoutMs);
#endif
}

// Sends without raising SIGPIPE; the result is that of send().
inline long sendBytes(SocketHandle s, const void* data, size_t size) {
#ifdef _WIN32
    return ::send(toNative(s), static_cast<const char*>(data), static_cast<int>(size), 0);
#elif defined(MSG_NOSIGNAL)
    return ::send(toNative(s), data, size, MSG_NOSIGNAL);
#else
    return ::send(toNative(s), data, size, 0);
#endif
}

inline long recvBytes(SocketHandle s, void* data, size_t size) {
#ifdef _WIN32
    return ::recv(toNative(s), static_cast<char*>(data), static_cast<int>(size), 0);
#else
    return ::recv(toNative(s), data, size, 0);
#endif
}

// A pair of handles where a byte written to the second wakes a poll on the
// first: a pipe on POSIX, a connected loopback UDP socket on Windows.
struct WakePair {
    SocketHandle readEnd = kInvalidSocket;
    SocketHandle writeEnd = kInvalidSocket;
};
bool openWakePair(WakePair& pair);
void closeWakePair(WakePair& pair);
void wake(const WakePair& pair);
void drainWake(const WakePair& pair);

}  // namespace rtc::impl::sys
