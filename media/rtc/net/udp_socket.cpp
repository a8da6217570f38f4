/*
 * Wraps one bound, non-blocking UDP socket that receives on the I/O loop and sends directly on the
 * caller's thread. open() creates and binds the handle, start() has the loop watch it, readAll()
 * passes waiting datagrams to the handler, and release() takes the handle out of use. mutex_
 * covers the handle, so it cannot be given back in the middle of a send. start() and close() rely
 * on the object being owned by a shared_ptr.
 */
#include "media/rtc/net/udp_socket.h"

#include "media/rtc/global.h"
#include "media/rtc/net/sys.h"

namespace rtc::impl {
namespace {

// A UDP length field ends at 65535, so no datagram is cut short.
constexpr size_t kMaxDatagram = 65536;
// Asked for in each direction to absorb bursts. The result is ignored, as the socket also works
// with smaller buffers.
constexpr int kBufferBytes = 1 << 20;

}  // namespace

std::shared_ptr<UdpSocket> UdpSocket::open(std::shared_ptr<IoLoop> loop, const SocketAddress& local,
                                           std::string* error) {
    auto fail = [&](const std::string& what, SocketHandle s) -> std::shared_ptr<UdpSocket> {
        // Read first, because closing the socket could overwrite the error code.
        int err = sys::lastError();
        sys::closeSocket(s);
        if (error) *error = what + ": " + sys::errorText(err);
        return nullptr;
    };
    if (!loop || !sys::startup()) {
        if (error) *error = "udp: no I/O loop";
        return nullptr;
    }
    int family = local.family() == AddressFamily::IPv6 ? AF_INET6 : AF_INET;
    SocketHandle s = sys::fromNative(::socket(family, SOCK_DGRAM, IPPROTO_UDP));
    if (s == kInvalidSocket) return fail("udp: socket", s);
    if (family == AF_INET6) {
        int on = 1;
        setsockopt(sys::toNative(s), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&on),
                   sizeof on);
    }
    int size = kBufferBytes;
    setsockopt(sys::toNative(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    setsockopt(sys::toNative(s), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);
    if (!sys::setNonBlocking(s)) return fail("udp: non-blocking", s);
    if (::bind(sys::toNative(s), static_cast<const sockaddr*>(local.sockaddr()),
               static_cast<sys::socklen>(local.length())) != 0) {
        return fail("udp: bind " + local.toString(), s);
    }
    // With port 0 the system picks the port during bind, so the real address has to be asked for
    // afterwards.
    sockaddr_storage bound{};
    sys::socklen len = sizeof bound;
    if (getsockname(sys::toNative(s), reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
        return fail("udp: getsockname", s);
    }
    auto address = SocketAddress::fromSockaddr(&bound, static_cast<size_t>(len));
    if (!address) return fail("udp: unknown address family", s);
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<UdpSocket>(new UdpSocket(std::move(loop), s, *address));
}

UdpSocket::UdpSocket(std::shared_ptr<IoLoop> loop, SocketHandle s, SocketAddress local)
    : loop_(std::move(loop)), socket_(s), local_(local) {}

UdpSocket::~UdpSocket() {
    release();
}

void UdpSocket::release() {
    SocketHandle s;
    {
        // Swapping the handle under the lock means one call gets it; a later one, such as the
        // destructor after close(), finds kInvalidSocket. closed_ also stops a readAll() loop that
        // is under way.
        std::lock_guard<std::mutex> lock(mutex_);
        s = socket_;
        socket_ = kInvalidSocket;
        closed_ = true;
    }
    loop_->releaseSocket(s);
}

void UdpSocket::start(DatagramHandler handler, IoLoop::FailHandler failed) {
    // Weak, so neither the posted task nor the watch keeps the socket open after its last owner is
    // gone.
    std::weak_ptr<UdpSocket> weak = weak_from_this();
    loop_->post([weak, handler = std::move(handler), failed = std::move(failed)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        // close() may have run between the post and this task.
        SocketHandle s;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            s = self->socket_;
        }
        if (s == kInvalidSocket) return;
        self->handler_ = std::move(handler);
        self->loop_->watch(
            s, IoLoop::Readable,
            [weak, s](unsigned) {
                if (auto me = weak.lock()) me->readAll(s);
            },
            std::move(failed));
    });
}

void UdpSocket::readAll(SocketHandle s) {
    std::vector<uint8_t> buf(kMaxDatagram);
    // The cap lets other work on the loop take its turn: with 100 datagrams waiting, 64 are read
    // now and 36 stay in the system's queue.
    for (int i = 0; i < 64; ++i) {
        sockaddr_storage from{};
        sys::socklen len = sizeof from;
        // The handler may have closed the socket in the previous round, and s is only a copy of
        // the handle.
        if (closed_) return;
        long n = ::recvfrom(sys::toNative(s), reinterpret_cast<char*>(buf.data()),
                            static_cast<int>(buf.size()), 0, reinterpret_cast<sockaddr*>(&from), &len);
        // Zero is an empty datagram, not an end of stream, and is delivered like the others.
        if (n < 0) {
            int err = sys::lastError();
            if (sys::wouldBlock(err) || sys::interrupted(err)) return;
#ifdef _WIN32
            // An ICMP port-unreachable for an earlier send; the socket stays usable.
            if (err == WSAECONNRESET) continue;
#endif
            log(LogLevel::Warning, "udp: receive on " + local_.toString() + ": " + sys::errorText(err));
            return;
        }
        auto sender = SocketAddress::fromSockaddr(&from, static_cast<size_t>(len));
        if (sender && handler_) handler_(buf.data(), static_cast<size_t>(n), sender->unmapped());
    }
}

bool UdpSocket::send(const uint8_t* data, size_t size, const SocketAddress& to) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock is held through sendto, and an address of the other family is refused before the
    // system sees it.
    if (socket_ == kInvalidSocket || to.family() != local_.family()) return false;
    long n = ::sendto(sys::toNative(socket_), reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                      static_cast<const sockaddr*>(to.sockaddr()), static_cast<sys::socklen>(to.length()));
    return n == static_cast<long>(size);
}

void UdpSocket::close() {
    release();
    auto self = shared_from_this();
    // handler_ belongs to the loop thread, so other threads post the reset; self keeps the object
    // alive until it has run.
    auto dropHandler = [self] { self->handler_ = nullptr; };
    if (loop_->onLoopThread()) {
        dropHandler();
    } else {
        loop_->post(dropHandler);
    }
}

}  // namespace rtc::impl
