#pragma once
// A byte stream on the I/O loop (TCP, or TLS over TCP). Every member is
// called on the loop thread and every callback comes on it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace rtc::impl {

class Stream {
public:
    virtual ~Stream() = default;

    // Connects; onOpen or onError follows.
    virtual void open() = 0;
    // Queues bytes for sending; false when the stream is not open.
    virtual bool write(const uint8_t* data, size_t size) = 0;
    // Closes at once without callbacks; what is queued may be lost.
    virtual void close() = 0;
    // Sends what is queued, then closes (a TLS stream sends close_notify first).
    virtual void shutdown() = 0;

    std::function<void()> onOpen;
    std::function<void(const uint8_t* data, size_t size)> onData;
    // The connection failed or broke; nothing follows.
    std::function<void(const std::string& error)> onError;
    // The peer ended the stream in order; nothing follows.
    std::function<void()> onClosed;

protected:
    void emitError(const std::string& error) {
        auto handler = onError;
        if (handler) handler(error);
    }
    void emitClosed() {
        auto handler = onClosed;
        if (handler) handler();
    }
};

}  // namespace rtc::impl
