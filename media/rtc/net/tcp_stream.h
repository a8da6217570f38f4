#pragma once
// A TCP client connection on the I/O loop: resolves the host off the loop,
// tries its addresses in turn, then reads and writes without blocking.
#include <memory>
#include <string>
#include <vector>

#include "media/rtc/net/io_loop.h"
#include "media/rtc/net/socket.h"
#include "media/rtc/net/stream.h"

namespace rtc::impl {

class TcpStream : public Stream, public std::enable_shared_from_this<TcpStream> {
public:
    TcpStream(std::shared_ptr<IoLoop> loop, std::string host, uint16_t port);
    ~TcpStream() override;

    void open() override;
    bool write(const uint8_t* data, size_t size) override;
    void close() override;
    void shutdown() override;

private:
    void connectNext();
    // Watches the socket for `events`; a handler that throws fails the stream.
    void watchSocket(unsigned events);
    void handleEvents(unsigned events);
    void handleConnected();
    void readAvailable();
    void flush();
    void fail(const std::string& error);
    void closeSocket();

    std::shared_ptr<IoLoop> loop_;
    std::string host_;
    uint16_t port_;
    std::vector<SocketAddress> addresses_;
    size_t next_ = 0;
    std::string lastError_;
    SocketHandle socket_ = kInvalidSocket;
    bool connected_ = false;
    bool closing_ = false;  // shutdown asked: close once the queue is sent
    std::string out_;
};

}  // namespace rtc::impl
