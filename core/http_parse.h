// HTTP/1.1 as the fallback transport writes and reads it, without any I/O:
// the request text, and a reader of one response that is fed the bytes as
// they arrive and tells when the response is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace net {

// The largest reply body either transport accepts.
constexpr std::size_t kMaxBodyBytes = 0x1000000;
// The largest header block (or trailer section) the reader waits for.
constexpr std::size_t kMaxHeaderBytes = 0x20000;

constexpr char kJsonContentType[] = "application/json; charset=utf-8";

// "ngrok-skip-browser-warning", the Accept line (any type when raw, else
// JSON) and the caller's extra lines, every line ending with CR LF.
std::string requestHeaderLines(bool raw, std::string_view extraLines);

// The Content-Type value to send: none for an empty body, else the given type
// or JSON when it is empty.
std::string contentTypeFor(std::string_view body, std::string_view contentType);

// Percent-encodes the bytes that may not stand in a request line (outside
// 0x21-0x7E, and " < > \ ^ ` { | }); "%", "/", "?", "&", "=" stay.
std::string encodeRequestTarget(std::string_view target);

// The whole request text: request line, Host (with ":port" unless 443),
// User-Agent, the header lines, Content-Type when given, Content-Length when
// there is a body or the method is POST, PUT or PATCH, a blank line, the body.
std::string buildHttpRequest(std::string_view host, unsigned port, std::string_view method, std::string_view target,
                             std::string_view headerLines, std::string_view contentType, std::string_view body);

// Reads one HTTP/1.x response: interim 1xx responses are skipped; the body is
// framed by chunked transfer coding (preferred), a Content-Length, or the end
// of the connection; nothing follows a HEAD request or a 204 or 304 status.
// Sizes are checked before they are added, so no length can wrap.
class HttpResponseReader {
public:
    enum class State { More, Done, Failed };

    HttpResponseReader(bool headRequest, std::size_t bodyLimit);

    // Takes the next bytes received; More until the response is complete.
    State feed(std::string_view bytes);
    // The connection ended: `clean` for an orderly close, false for an error
    // or a time-out. Completes a body framed by the connection's end.
    State finish(bool clean);

    State state() const { return state_; }
    int status() const { return status_; }
    const std::string& body() const { return body_; }
    std::string takeBody() { return std::move(body_); }
    // The connection may carry another request: HTTP/1.1, no
    // "Connection: close", and no byte after the response.
    bool keepAlive() const { return keepAlive_; }
    // "recv-headers", "bad-response", "recv-chunk", "recv-trailer",
    // "recv-body" or "too-big" once Failed.
    const std::string& error() const { return error_; }

private:
    enum class Phase { Headers, ChunkSize, ChunkData, ChunkEnd, Trailer, Length, UntilClose };

    void advance();
    bool readHeaders();
    bool readChunkSize();
    bool readChunkData();
    bool readChunkEnd();
    bool readTrailer();
    bool readLength();
    void complete();
    void fail(const char* error);

    bool head_;
    std::size_t limit_;
    State state_ = State::More;
    Phase phase_ = Phase::Headers;
    std::string buffer_;
    std::size_t pos_ = 0;  // bytes of buffer_ already consumed
    int status_ = 0;
    bool reusable_ = false;  // HTTP/1.1 without "Connection: close"
    bool keepAlive_ = false;
    std::uint64_t remaining_ = 0;  // of the current chunk or of the length
    std::size_t trailerBytes_ = 0;
    std::string body_;
    std::string error_;
};

}  // namespace net
