#pragma once
// The WebSocket opening handshake of a client (RFC 6455 section 4) and the
// URLs it connects to.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rtc::impl::ws {

struct Url {
    bool secure = false;  // wss
    std::string host;     // name or IP literal; IPv6 without brackets
    uint16_t port = 0;
    std::string resource;  // path and query, at least "/"
};

// "ws://host[:port][/path][?query]" or "wss://..."; nothing when malformed
// (other scheme, no host, bad port, user info, spaces or control bytes).
std::optional<Url> parseUrl(const std::string& text);

// The Host header value: the host (bracketed when IPv6) and the port when it
// is not the scheme's default.
std::string hostHeader(const Url& url);

// A fresh Sec-WebSocket-Key: 16 random bytes in base64; empty when no random
// bytes can be had.
std::string makeKey();

// The Sec-WebSocket-Accept a server must answer to key.
std::string acceptFor(const std::string& key);

std::string buildRequest(const Url& url, const std::string& key);

enum class ResponseStatus { NeedMore, Accepted, Rejected };

struct ResponseResult {
    ResponseStatus status = ResponseStatus::NeedMore;
    size_t consumed = 0;  // with Accepted: bytes of the header block
    std::string error;    // with Rejected
};

// Checks the server's answer at the start of data: status 101, Upgrade
// websocket, Connection upgrade, the right accept value and no extension or
// protocol that was not asked for. A header block longer than 16 KiB is rejected.
ResponseResult parseResponse(const char* data, size_t size, const std::string& key);

}  // namespace rtc::impl::ws
