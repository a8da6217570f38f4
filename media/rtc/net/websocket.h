#pragma once
// A WebSocket client (RFC 6455) over TCP or TLS. Every callback runs on the
// layer's I/O thread; the members may be called from any thread.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "media/rtc/global.h"

namespace rtc {

namespace impl {
class WebSocketImpl;
}

struct WebSocketConfiguration {
    // Time from open() to the end of the opening handshake; unset: 10 s,
    // zero: no limit.
    std::optional<std::chrono::milliseconds> connectionTimeout;
    // PEM roots that a wss server's chain must lead to. The certificate is
    // always verified, and the host name (or IP address) checked; without a
    // file every wss connection fails.
    std::optional<std::string> caCertificatePemFile;
    // Largest message taken from the server; a larger one fails the connection (1009).
    size_t maxMessageSize = 1 << 20;
};

class WebSocket final {
public:
    using Configuration = WebSocketConfiguration;
    enum class State { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

    WebSocket();
    explicit WebSocket(Configuration config);
    // Drops the callbacks and closes the connection.
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Connects to a "ws://" or "wss://" URL; onOpen, or onError then onClosed,
    // follows. Once per object. Throws std::invalid_argument for a malformed
    // URL, std::logic_error when opened before, std::runtime_error when the
    // I/O thread cannot start.
    void open(const std::string& url);
    // Starts the closing handshake (code 1000); onClosed follows. Nothing
    // when already closed.
    void close();
    // Queues one message: binary as a binary frame, a string as text
    // (which must be UTF-8). False when not open or the text is not UTF-8.
    bool send(message_variant data);
    bool send(const byte* data, size_t size);

    bool isOpen() const;
    bool isClosed() const;
    State readyState() const;

    void onOpen(std::function<void()> callback);
    // After the closing handshake, a failure, or the server's going away.
    void onClosed(std::function<void()> callback);
    void onError(std::function<void(std::string error)> callback);
    void onMessage(std::function<void(message_variant data)> callback);
    void onMessage(std::function<void(binary data)> binaryCallback,
                   std::function<void(std::string data)> stringCallback);
    // Drops every callback; one already running finishes.
    void resetCallbacks();

private:
    std::shared_ptr<impl::WebSocketImpl> impl_;
};

}  // namespace rtc
