#pragma once
// A non-blocking UDP socket on the I/O loop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "media/rtc/net/io_loop.h"
#include "media/rtc/net/socket.h"

namespace rtc::impl {

class UdpSocket : public std::enable_shared_from_this<UdpSocket> {
public:
    // One received datagram: its bytes and its sender.
    using DatagramHandler = std::function<void(const uint8_t* data, size_t size, const SocketAddress& from)>;

    // Binds a socket to local (port 0: any free port); nothing, with *error
    // set, when the socket cannot be made or bound. An IPv6 socket takes IPv6 only.
    static std::shared_ptr<UdpSocket> open(std::shared_ptr<IoLoop> loop, const SocketAddress& local,
                                           std::string* error);
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // The bound address with its actual port.
    const SocketAddress& localAddress() const { return local_; }
    // Starts delivering datagrams to handler on the loop thread (posted there
    // when called elsewhere). The handler is dropped at close. A handler that
    // throws ends the delivery, and `failed` gets the reason on the loop thread.
    void start(DatagramHandler handler, IoLoop::FailHandler failed = {});
    // Sends one datagram at once, from any thread; false when the system
    // refused it (full buffer, unreachable, closed socket).
    bool send(const uint8_t* data, size_t size, const SocketAddress& to);
    // Stops delivery and closes the socket; any thread.
    void close();

private:
    UdpSocket(std::shared_ptr<IoLoop> loop, SocketHandle s, SocketAddress local);
    void readAll(SocketHandle s);
    // Takes the socket out and closes it on the loop thread, its watch first.
    void release();

    std::shared_ptr<IoLoop> loop_;
    std::mutex mutex_;  // guards socket_ against close while sending
    SocketHandle socket_;
    std::atomic<bool> closed_{false};
    SocketAddress local_;
    DatagramHandler handler_;  // loop thread only
};

}  // namespace rtc::impl
