/*
 * Implements a WebSocket client whose protocol work runs on a shared I/O loop, behind a public
 * class that other threads may call. open(), send() and close() check the atomic state and post
 * tasks to the loop. start() builds a TcpStream, with a TlsStream on top for secure URLs, and
 * received bytes pass through handleData(), handleFrames() and handleEvent() to the user's
 * callbacks. The state goes from Connecting to Open, possibly through Closing, and finish() sets
 * Closed and reports the end. An object can be opened once.
 */
#include "media/rtc/net/websocket.h"

#include <openssl/rand.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "media/rtc/net/io_loop.h"
#include "media/rtc/net/tcp_stream.h"
#include "media/rtc/net/tls_stream.h"
#include "media/rtc/net/ws_frame.h"
#include "media/rtc/net/ws_handshake.h"

namespace rtc {
namespace impl {

namespace {
constexpr int64_t kDefaultConnectTimeoutMs = 10000;
// How long the server has to answer our close frame.
constexpr int64_t kCloseWaitMs = 3000;
}  // namespace

// Posted tasks and timers hold shared pointers to this object, so it can complete a close after
// the public WebSocket is gone. The stream's handlers hold weak ones.
class WebSocketImpl : public std::enable_shared_from_this<WebSocketImpl> {
public:
    explicit WebSocketImpl(WebSocketConfiguration config)
        : config_(std::move(config)), assembler_(config_.maxMessageSize) {}

    // Changed by callers and by the loop thread, so competing transitions are settled with atomic
    // exchanges.
    std::atomic<WebSocket::State> state{WebSocket::State::Closed};
    // Not reset after a close, which is why an object cannot be opened again.
    std::atomic<bool> started{false};

    // Callbacks, read under cbMutex and called from copies.
    std::mutex cbMutex;
    std::function<void()> onOpen, onClosed;
    std::function<void(std::string)> onError;
    std::function<void(binary)> onBinary;
    std::function<void(std::string)> onText;

    void open(const ws::Url& url);
    void close();
    bool send(ws::Opcode opcode, const uint8_t* data, size_t size);

private:
    void start(const ws::Url& url);
    void handleStreamOpen(const ws::Url& url);
    void handleData(const uint8_t* data, size_t size);
    void handleFrames();
    void handleEvent(ws::MessageAssembler::Event event);
    void writeFrame(ws::Opcode opcode, const uint8_t* data, size_t size);
    void sendClose(uint16_t code, const std::string& reason);
    void finish(const std::string& error);
    void cancelTimer();

    // Copies the member under the lock and lets the caller invoke it unlocked, so a callback can
    // set or reset callbacks without a deadlock.
    template <typename F>
    F callback(F WebSocketImpl::*member) {
        std::lock_guard<std::mutex> lock(cbMutex);
        return this->*member;
    }

    WebSocketConfiguration config_;
    std::shared_ptr<IoLoop> loop_;
    // Loop thread only from here on.
    std::shared_ptr<Stream> stream_;
    // Sent in the request and needed again to check the server's answer.
    std::string key_;
    // Received bytes not used up yet: part of the HTTP response, later part of a frame.
    std::string in_;
    bool handshaken_ = false;
    // No data or pong may follow a close frame, so send() tasks and ping replies test this.
    bool closeSent_ = false;
    ws::MessageAssembler assembler_;
    // 0 means no timer. The field serves first the connect timeout, then the wait for the server's
    // close frame.
    IoLoop::TimerId timer_ = 0;
};

void WebSocketImpl::open(const ws::Url& url) {
    loop_ = IoLoop::shared();
    if (!loop_) throw std::runtime_error("WebSocket: the I/O thread cannot start");
    // Set before the post, because start() gives up in any other state.
    state = WebSocket::State::Connecting;
    auto self = shared_from_this();
    if (!loop_->post([self, url] { self->start(url); })) {
        state = WebSocket::State::Closed;
        throw std::runtime_error("WebSocket: the I/O thread has stopped");
    }
}

void WebSocketImpl::start(const ws::Url& url) {
    // close() may have come first; the task it posted then ends the connection.
    if (state != WebSocket::State::Connecting) return;
    in_.clear();
    handshaken_ = closeSent_ = false;
    assembler_ = ws::MessageAssembler(config_.maxMessageSize);
    auto tcp = std::make_shared<TcpStream>(loop_, url.host, url.port);
    if (url.secure) {
        stream_ = std::make_shared<TlsStream>(tcp, url.host, config_.caCertificatePemFile.value_or(""));
    } else {
        stream_ = tcp;
    }
    // This object owns stream_, so strong captures would keep both alive forever.
    std::weak_ptr<WebSocketImpl> weak = shared_from_this();
    stream_->onOpen = [weak, url] {
        if (auto self = weak.lock()) self->handleStreamOpen(url);
    };
    stream_->onData = [weak](const uint8_t* data, size_t size) {
        if (auto self = weak.lock()) self->handleData(data, size);
    };
    stream_->onError = [weak](const std::string& error) {
        if (auto self = weak.lock()) self->finish(error);
    };
    stream_->onClosed = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->finish(self->handshaken_ ? "" : "ws: the server closed the connection during the handshake");
    };
    // The limit covers the whole way to an accepted handshake: name lookup, TCP, TLS and the HTTP
    // exchange. A configured value of zero or less means no limit.
    int64_t timeout =
        config_.connectionTimeout ? config_.connectionTimeout->count() : kDefaultConnectTimeoutMs;
    if (timeout > 0) {
        auto self = shared_from_this();
        timer_ = loop_->addTimer(timeout, [self, timeout] {
            // The timer has fired, so finish() must find nothing to cancel.
            self->timer_ = 0;
            if (self->state == WebSocket::State::Connecting) {
                self->finish("ws: connection timed out after " + std::to_string(timeout) + " ms");
            }
        });
    }
    // The query is left out of the log: "/chat?room=1" appears as "/chat".
    log(LogLevel::Debug, "ws: opening " + std::string(url.secure ? "wss://" : "ws://") + ws::hostHeader(url) +
                             url.resource.substr(0, url.resource.find('?')));
    stream_->open();
}

// For a secure URL this runs after the TLS handshake, so the request is already encrypted.
void WebSocketImpl::handleStreamOpen(const ws::Url& url) {
    key_ = ws::makeKey();
    if (key_.empty()) {
        finish("ws: no random bytes for the handshake key");
        return;
    }
    std::string request = ws::buildRequest(url, key_);
    stream_->write(reinterpret_cast<const uint8_t*>(request.data()), request.size());
}

void WebSocketImpl::handleData(const uint8_t* data, size_t size) {
    if (state == WebSocket::State::Closed) return;
    // The callbacks below may release the last outside reference.
    auto self = shared_from_this();
    // The stream has no message boundaries: a response or frame can arrive in several pieces, or
    // together with the next one.
    in_.append(reinterpret_cast<const char*>(data), size);
    if (!handshaken_) {
        ws::ResponseResult r = ws::parseResponse(in_.data(), in_.size(), key_);
        if (r.status == ws::ResponseStatus::NeedMore) return;
        if (r.status == ws::ResponseStatus::Rejected) {
            finish(r.error);
            return;
        }
        // Frames may follow the response directly: if it takes 129 of 140 bytes, the other 11 stay
        // for handleFrames().
        in_.erase(0, r.consumed);
        handshaken_ = true;
        cancelTimer();
        // A failed exchange stores the actual state in expected. If that is Closing, the close
        // frame goes out here, and the task posted by close() then finds it sent and only starts
        // the wait.
        WebSocket::State expected = WebSocket::State::Connecting;
        if (!state.compare_exchange_strong(expected, WebSocket::State::Open)) {
            // close() came during the handshake.
            if (expected == WebSocket::State::Closing) sendClose(ws::close_code::kNormal, "");
            return;
        }
        log(LogLevel::Debug, "ws: open");
        if (auto cb = callback(&WebSocketImpl::onOpen)) cb();
    }
    handleFrames();
}

// Decodes the complete frames and removes them with a single erase. With 20 bytes holding frames
// of 7 and 9, pos ends at 16 and the last 4 bytes wait for more data.
void WebSocketImpl::handleFrames() {
    size_t pos = 0;
    // An event can lead to finish(), which empties in_; pos would then point past its end.
    while (state != WebSocket::State::Closed) {
        ws::DecodeResult r = ws::decodeFrame(reinterpret_cast<const uint8_t*>(in_.data()) + pos,
                                             in_.size() - pos, config_.maxMessageSize, false);
        if (r.status == ws::DecodeStatus::NeedMore) break;
        if (r.status == ws::DecodeStatus::Error) {
            // Sent first, because finish() drops the stream. With closeSent_ set it shuts the
            // stream down gently, so the frame still gets out.
            sendClose(r.closeCode, "");
            finish(r.error);
            return;
        }
        pos += r.consumed;
        handleEvent(assembler_.add(std::move(r.frame)));
    }
    if (state != WebSocket::State::Closed) in_.erase(0, pos);
}

void WebSocketImpl::handleEvent(ws::MessageAssembler::Event e) {
    using Kind = ws::MessageAssembler::Kind;
    switch (e.kind) {
        case Kind::None:
        case Kind::Pong:
            return;
        case Kind::Ping:
            // A pong must carry the payload of the ping it answers.
            if (!closeSent_) writeFrame(ws::Opcode::Pong, e.data.data(), e.data.size());
            return;
        case Kind::Text: {
            // Messages that arrive after close() was called are dropped.
            if (state != WebSocket::State::Open) return;
            if (auto cb = callback(&WebSocketImpl::onText)) cb(std::string(e.data.begin(), e.data.end()));
            return;
        }
        case Kind::Binary: {
            if (state != WebSocket::State::Open) return;
            if (auto cb = callback(&WebSocketImpl::onBinary)) {
                const byte* b = reinterpret_cast<const byte*>(e.data.data());
                cb(binary(b, b + e.data.size()));
            }
            return;
        }
        case Kind::Close:
            log(LogLevel::Debug, "ws: the server closed with " + std::to_string(e.closeCode));
            if (!closeSent_) {
                // The "no status" code may not appear in a frame, so it is answered with the
                // normal code; another code is echoed.
                uint16_t code =
                    e.closeCode == ws::close_code::kNoStatus ? ws::close_code::kNormal : e.closeCode;
                sendClose(code, "");
            }
            finish("");
            return;
        case Kind::Error:
            sendClose(e.closeCode, "");
            finish(e.error);
            return;
    }
}

// The protocol requires client frames to be masked with a fresh, unpredictable key. When no key
// can be made, finish() runs and stream_ is null afterwards.
void WebSocketImpl::writeFrame(ws::Opcode opcode, const uint8_t* data, size_t size) {
    uint8_t mask[4];
    if (RAND_bytes(mask, sizeof mask) != 1) {
        finish("ws: no random bytes for the frame mask");
        return;
    }
    std::vector<uint8_t> frame = ws::encodeFrame(opcode, data, size, true, mask);
    stream_->write(frame.data(), frame.size());
}

void WebSocketImpl::sendClose(uint16_t code, const std::string& reason) {
    // Before the handshake is accepted the server expects HTTP, so no frame may be sent. The
    // closeSent_ test lets several paths call this and still send one close frame.
    if (closeSent_ || !stream_ || !handshaken_) return;
    closeSent_ = true;
    std::vector<uint8_t> payload = ws::closePayload(code, reason);
    writeFrame(ws::Opcode::Close, payload.data(), payload.size());
}

// True means the message was queued for the loop, not that it was sent. The bytes are copied
// because the caller's buffer may be gone by then.
bool WebSocketImpl::send(ws::Opcode opcode, const uint8_t* data, size_t size) {
    if (state != WebSocket::State::Open || !loop_) return false;
    auto self = shared_from_this();
    return loop_->post([self, opcode, copy = std::vector<uint8_t>(data, data + size)] {
        // Checked again, since the connection may have closed or begun closing after the post.
        if (self->state == WebSocket::State::Open && !self->closeSent_) {
            self->writeFrame(opcode, copy.data(), copy.size());
        }
    });
}

void WebSocketImpl::close() {
    WebSocket::State s = state;
    if (s == WebSocket::State::Closed || s == WebSocket::State::Closing) return;
    if (!state.compare_exchange_strong(s, WebSocket::State::Closing)) return;
    auto self = shared_from_this();
    // s is the state before Closing and tells the task how far the connection had come.
    loop_->post([self, s] {
        if (self->state == WebSocket::State::Closed) return;
        // Without a finished handshake there is nobody to send a close frame to, so the connection
        // ends at once. If the handshake completed in the meantime, the normal path below is
        // taken.
        if (s == WebSocket::State::Connecting && !self->handshaken_) {
            self->finish("");
            return;
        }
        self->sendClose(ws::close_code::kNormal, "");
        // timer_ holds one timer, so a connect timeout still pending has to go first.
        self->cancelTimer();
        // The server's close frame normally leads to finish(), which cancels this timer. If none
        // comes, the connection ends here, without an error.
        self->timer_ = self->loop_->addTimer(kCloseWaitMs, [self] {
            self->timer_ = 0;
            self->finish("");
        });
    });
}

void WebSocketImpl::cancelTimer() {
    if (timer_) loop_->cancelTimer(timer_);
    timer_ = 0;
}

// Ends the connection once: error empty for an orderly close.
void WebSocketImpl::finish(const std::string& error) {
    // Only the first caller gets past this exchange, so an error that follows a timeout is not
    // reported as well.
    if (state.exchange(WebSocket::State::Closed) == WebSocket::State::Closed) return;
    auto self = shared_from_this();
    cancelTimer();
    if (stream_) {
        // Detached first, so ending the stream cannot call back into this object.
        stream_->onOpen = nullptr;
        stream_->onData = nullptr;
        stream_->onError = nullptr;
        stream_->onClosed = nullptr;
        // shutdown() sends what is queued before closing, which a close frame needs even after an
        // error. Other failures close at once.
        if (error.empty() || closeSent_) {
            stream_->shutdown();
        } else {
            stream_->close();
        }
        stream_.reset();
    }
    in_.clear();
    if (!error.empty()) {
        log(LogLevel::Warning, error);
        // A failure gives onError and then onClosed; an orderly end gives onClosed alone.
        if (auto cb = callback(&WebSocketImpl::onError)) cb(error);
    } else {
        log(LogLevel::Debug, "ws: closed");
    }
    if (auto cb = callback(&WebSocketImpl::onClosed)) cb();
}

}  // namespace impl

WebSocket::WebSocket() : WebSocket(Configuration{}) {}

WebSocket::WebSocket(Configuration config)
    : impl_(std::make_shared<impl::WebSocketImpl>(std::move(config))) {}

WebSocket::~WebSocket() {
    // Cleared before the close, because the implementation may live on in loop tasks and would
    // otherwise call into a destroyed owner's callbacks.
    resetCallbacks();
    impl_->close();
}

void WebSocket::open(const std::string& url) {
    // Parsed before started is set, so a malformed URL leaves the object free for another try.
    auto parsed = impl::ws::parseUrl(url);
    if (!parsed) throw std::invalid_argument("WebSocket: malformed URL");
    // The exchange lets one of two simultaneous calls through.
    if (impl_->started.exchange(true)) {
        throw std::logic_error("WebSocket: already opened");
    }
    impl_->open(*parsed);
}

void WebSocket::close() {
    impl_->close();
}

bool WebSocket::send(message_variant data) {
    if (auto* text = std::get_if<std::string>(&data)) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text->data());
        // Text messages must be UTF-8, and a peer may drop the connection over bad bytes. Refusing
        // here costs only this message.
        if (!impl::ws::validUtf8(bytes, text->size())) return false;
        return impl_->send(impl::ws::Opcode::Text, bytes, text->size());
    }
    const binary& b = std::get<binary>(data);
    return send(b.data(), b.size());
}

bool WebSocket::send(const byte* data, size_t size) {
    return impl_->send(impl::ws::Opcode::Binary, reinterpret_cast<const uint8_t*>(data), size);
}

bool WebSocket::isOpen() const {
    return impl_->state == State::Open;
}
// Also true before open(), as the state starts as Closed.
bool WebSocket::isClosed() const {
    return impl_->state == State::Closed;
}
WebSocket::State WebSocket::readyState() const {
    return impl_->state;
}

// Takes effect from the next event; a copy already taken by the loop thread still runs.
void WebSocket::onOpen(std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(impl_->cbMutex);
    impl_->onOpen = std::move(callback);
}

void WebSocket::onClosed(std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(impl_->cbMutex);
    impl_->onClosed = std::move(callback);
}

void WebSocket::onError(std::function<void(std::string)> callback) {
    std::lock_guard<std::mutex> lock(impl_->cbMutex);
    impl_->onError = std::move(callback);
}

void WebSocket::onMessage(std::function<void(message_variant)> callback) {
    // Wrapped in the lambdas below, an empty function would look set and throw when called.
    if (!callback) {
        onMessage(nullptr, nullptr);
        return;
    }
    // Each lambda owns a copy of the callback, so state held inside it is not shared between
    // binary and text messages.
    onMessage([callback](binary data) { callback(std::move(data)); },
              [callback](std::string data) { callback(std::move(data)); });
}

void WebSocket::onMessage(std::function<void(binary)> binaryCallback,
                          std::function<void(std::string)> stringCallback) {
    std::lock_guard<std::mutex> lock(impl_->cbMutex);
    impl_->onBinary = std::move(binaryCallback);
    impl_->onText = std::move(stringCallback);
}

// A callback that the loop thread copied earlier may still be running when this returns.
void WebSocket::resetCallbacks() {
    std::lock_guard<std::mutex> lock(impl_->cbMutex);
    impl_->onOpen = nullptr;
    impl_->onClosed = nullptr;
    impl_->onError = nullptr;
    impl_->onBinary = nullptr;
    impl_->onText = nullptr;
}

}  // namespace rtc
