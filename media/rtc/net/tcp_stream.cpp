/*
 * Runs a TCP connection as a state machine driven by loop events. Opening yields a list of
 * addresses, from a numeric host or a lookup, and they are tried one at a time until a connect
 * succeeds or the list runs out. Output gathers in one buffer that is sent as the socket accepts
 * it, while input goes straight to the data callback. The object must be owned by a shared_ptr
 * before it is opened, because the loop's callbacks hold weak references taken from it.
 */
#include "media/rtc/net/tcp_stream.h"

#include "media/rtc/global.h"
#include "media/rtc/net/sys.h"

namespace rtc::impl {
namespace {

constexpr size_t kReadChunk = 16384;

}  // namespace

TcpStream::TcpStream(std::shared_ptr<IoLoop> loop, std::string host, uint16_t port)
    : loop_(std::move(loop)), host_(std::move(host)), port_(port) {}

TcpStream::~TcpStream() {
    closeSocket();
}

void TcpStream::open() {
    if (!sys::startup()) {
        fail("tcp: the socket library cannot start");
        return;
    }
    if (auto literal = SocketAddress::parse(host_, port_)) {
        addresses_ = {*literal};
        connectNext();
        return;
    }
    // A weak reference lets the owner drop the stream while the lookup is still running.
    std::weak_ptr<TcpStream> weak = shared_from_this();
    auto found = [weak](std::vector<SocketAddress> addresses, std::string error) {
        auto self = weak.lock();
        // The answer may arrive after close(), which sets closing_; connecting then would revive a
        // closed stream.
        if (!self || self->closing_ || self->socket_ != kInvalidSocket) return;
        if (addresses.empty()) {
            self->fail("tcp: " + error);
            return;
        }
        self->addresses_ = std::move(addresses);
        self->connectNext();
    };
    if (!loop_->resolve(host_, port_, Transport::Tcp, found)) fail("tcp: cannot start the name lookup");
}

void TcpStream::connectNext() {
    while (next_ < addresses_.size()) {
        // next_ moves on before the attempt, so addresses_[next_ - 1] is the one being tried:
        // during the first attempt next_ is 1 and the index is 0.
        const SocketAddress& a = addresses_[next_++];
        int family = a.family() == AddressFamily::IPv6 ? AF_INET6 : AF_INET;
        socket_ = sys::fromNative(::socket(family, SOCK_STREAM, IPPROTO_TCP));
        if (socket_ == kInvalidSocket || !sys::setNonBlocking(socket_)) {
            lastError_ = "tcp: socket: " + sys::errorText(sys::lastError());
            closeSocket();
            continue;
        }
        int on = 1;
        // Turns off Nagle's algorithm, so small writes do not wait for earlier data to be
        // acknowledged.
        setsockopt(sys::toNative(socket_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                   sizeof on);
        int rc = ::connect(sys::toNative(socket_), static_cast<const sockaddr*>(a.sockaddr()),
                           static_cast<sys::socklen>(a.length()));
        int err = rc == 0 ? 0 : sys::lastError();
        if (rc != 0 && !sys::wouldBlock(err)) {
            lastError_ = "tcp: connect to " + a.toString() + ": " + sys::errorText(err);
            closeSocket();
            continue;
        }
        log(LogLevel::Debug, "tcp: connecting to " + a.toString());
        // A non-blocking connect reports its end as writability. One that succeeds at once takes
        // the same path, so onOpen is not called from inside open().
        watchSocket(IoLoop::Writable);
        return;
    }
    fail(lastError_.empty() ? "tcp: cannot connect to " + host_ : lastError_);
}

void TcpStream::watchSocket(unsigned events) {
    std::weak_ptr<TcpStream> weak = shared_from_this();
    loop_->watch(
        socket_, events,
        [weak](unsigned ready) {
            if (auto self = weak.lock()) self->handleEvents(ready);
        },
        [weak](const std::string& reason) {
            auto self = weak.lock();
            if (self && self->socket_ != kInvalidSocket) self->fail("tcp: " + reason);
        });
}

void TcpStream::handleEvents(unsigned events) {
    if (!connected_) {
        int err = 0;
        sys::socklen len = sizeof err;
        // Writability alone does not mean success; SO_ERROR holds the outcome of the connect.
        getsockopt(sys::toNative(socket_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
        if (err != 0 || (events & IoLoop::Failed)) {
            lastError_ = "tcp: connect to " + addresses_[next_ - 1].toString() + ": " +
                         sys::errorText(err ? err : sys::lastError());
            closeSocket();
            connectNext();
            return;
        }
        if (events & IoLoop::Writable) handleConnected();
        return;
    }
    if (events & (IoLoop::Readable | IoLoop::Failed)) readAvailable();
    // Reading may have closed the socket, directly or through a callback, so it is checked again
    // before sending.
    if (socket_ != kInvalidSocket && (events & IoLoop::Writable)) flush();
}

void TcpStream::handleConnected() {
    connected_ = true;
    // Set before onOpen runs, since that handler may close the socket. Bytes written while
    // connecting are already in out_, and asking for Writable gets them sent.
    watchSocket(IoLoop::Readable | (out_.empty() ? 0u : unsigned(IoLoop::Writable)));
    log(LogLevel::Debug, "tcp: connected to " + addresses_[next_ - 1].toString());
    auto handler = onOpen;
    if (handler) handler();
}

void TcpStream::readAvailable() {
    uint8_t buf[kReadChunk];
    auto self = shared_from_this();  // a callback may drop the owner's reference
    while (socket_ != kInvalidSocket) {
        long n = sys::recvBytes(socket_, buf, sizeof buf);
        if (n > 0) {
            // The copy keeps the function alive if the callback replaces or clears onData while
            // running.
            auto handler = onData;
            if (handler) handler(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            closeSocket();
            emitClosed();
            return;
        }
        int err = sys::lastError();
        if (sys::wouldBlock(err) || sys::interrupted(err)) return;
        fail("tcp: receive: " + sys::errorText(err));
        return;
    }
}

// Accepts bytes from the moment a connect is under way; until it completes they only queue.
bool TcpStream::write(const uint8_t* data, size_t size) {
    if (socket_ == kInvalidSocket || closing_) return false;
    out_.append(reinterpret_cast<const char*>(data), size);
    if (connected_) flush();
    return true;
}

void TcpStream::flush() {
    while (!out_.empty()) {
        long n = sys::sendBytes(socket_, out_.data(), out_.size());
        if (n > 0) {
            // A send may take part of the buffer: of 10 queued bytes, 4 accepted leaves 6 for the
            // next round.
            out_.erase(0, static_cast<size_t>(n));
            continue;
        }
        int err = sys::lastError();
        if (n < 0 && (sys::wouldBlock(err) || sys::interrupted(err))) break;
        fail("tcp: send: " + sys::errorText(err));
        return;
    }
    if (out_.empty() && closing_) {
        closeSocket();
        return;
    }
    // Writable is asked for only while bytes remain; an idle socket is nearly always writable and
    // would keep waking the loop.
    watchSocket(IoLoop::Readable | (out_.empty() ? 0u : unsigned(IoLoop::Writable)));
}

void TcpStream::close() {
    closing_ = true;
    out_.clear();
    closeSocket();
}

void TcpStream::shutdown() {
    // Set before flush(), which closes the socket once the buffer is empty. If bytes remain, later
    // Writable events carry on and the last one closes.
    closing_ = true;
    if (!connected_ || out_.empty()) {
        closeSocket();
        return;
    }
    flush();
}

void TcpStream::fail(const std::string& error) {
    // The socket is closed and closing_ set before the callback, so a write() from the error
    // handler returns false.
    closeSocket();
    closing_ = true;
    log(LogLevel::Debug, error);
    emitError(error);
}

void TcpStream::closeSocket() {
    loop_->releaseSocket(socket_);
    socket_ = kInvalidSocket;
}

}  // namespace rtc::impl
