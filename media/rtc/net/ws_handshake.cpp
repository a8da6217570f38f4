/*
 * Parses ws and wss URLs, writes the HTTP request that asks a server to switch to WebSocket, and
 * checks the answer. The functions share no state: the parsed URL and a fresh key go into
 * buildRequest, and the same key must be given to parseResponse, which derives the expected accept
 * value from it. While the answer is NeedMore, parseResponse has to be called again with all the
 * bytes received so far. After Accepted, whatever lies beyond consumed already belongs to
 * WebSocket frames.
 */
#include "media/rtc/net/ws_handshake.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace rtc::impl::ws {
namespace {

// Bounds what parseResponse copies and searches, so a server that never ends its headers is
// refused at this size.
constexpr size_t kMaxHeaderBlock = 16384;
// Fixed by RFC 6455: the server appends the same string to the key, so changing one character
// makes every handshake fail.
constexpr char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string base64(const unsigned char* data, size_t size) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes and the resize cuts off. A 16-byte key gives 24 characters, a 20-byte
    // SHA-1 digest 28.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(size));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// True when the comma-separated list holds token (case-insensitive).
bool hasToken(const std::string& list, const std::string& token) {
    // Only the list is lowered, so token must be given in lower case. "keep-alive, Upgrade" is
    // tried as "keep-alive", then as "upgrade".
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (lower(trim(list.substr(start, comma - start))) == token) return true;
        start = comma + 1;
    }
    return false;
}

ResponseResult reject(std::string error) {
    ResponseResult r;
    r.status = ResponseStatus::Rejected;
    r.error = std::move(error);
    return r;
}

}  // namespace

std::optional<Url> parseUrl(const std::string& text) {
    Url url;
    std::string rest;
    std::string scheme = lower(text.substr(0, text.find("://")));
    if (text.find("://") == std::string::npos) return std::nullopt;
    if (scheme == "ws") {
        url.port = 80;
    } else if (scheme == "wss") {
        url.secure = true;
        url.port = 443;
    } else {
        return std::nullopt;
    }
    // Lowering keeps the length, so scheme.size() is still the offset of "://" in text.
    rest = text.substr(scheme.size() + 3);
    // buildRequest joins host and resource into the request unescaped; a CR or LF let through here
    // could start a header line of its own.
    for (char c : rest) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
    }
    size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    std::string resource = end == std::string::npos ? "" : rest.substr(end);
    // A fragment is for the client alone and is not sent.
    resource = resource.substr(0, resource.find('#'));
    if (resource.empty() || resource[0] == '?') resource = "/" + resource;
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    std::string portText;
    // Brackets tell an IPv6 address's own colons from the one before the port: "[::1]:9000" gives
    // host "::1" and port 9000. A closing bracket at index 1 means an empty address.
    if (authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos || close == 1) return std::nullopt;
        url.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            portText = after.substr(1);
            if (portText.empty()) return std::nullopt;
        }
    } else {
        // An IPv6 address without brackets fails on this path: cut at its first colon, it leaves
        // an empty host or a port text that still holds a colon.
        size_t colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) return std::nullopt;
        }
        if (url.host.empty()) return std::nullopt;
    }
    if (!portText.empty()) {
        // Five digits at most keep the sum far from overflow; 65536 still gets through and is
        // caught by the range check.
        if (portText.size() > 5) return std::nullopt;
        unsigned long port = 0;
        for (char c : portText) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            port = port * 10 + static_cast<unsigned long>(c - '0');
        }
        if (port == 0 || port > 65535) return std::nullopt;
        url.port = static_cast<uint16_t>(port);
    }
    url.resource = resource;
    return url;
}

std::string hostHeader(const Url& url) {
    std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    if (url.port != (url.secure ? 443 : 80)) host += ":" + std::to_string(url.port);
    return host;
}

std::string makeKey() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
    return base64(bytes, sizeof bytes);
}

std::string acceptFor(const std::string& key) {
    std::string text = key + kGuid;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha1(), nullptr) != 1) return "";
    return base64(digest, n);
}

std::string buildRequest(const Url& url, const std::string& key) {
    return "GET " + url.resource + " HTTP/1.1\r\n" + "Host: " + hostHeader(url) + "\r\n" +
           "Upgrade: websocket\r\n"
           "Connection: Upgrade\r\n"
           "Sec-WebSocket-Key: " +
           key + "\r\n" + "Sec-WebSocket-Version: 13\r\n\r\n";
}

ResponseResult parseResponse(const char* data, size_t size, const std::string& key) {
    // The blank line must end within the first 16384 bytes. Frames that arrived behind it may be
    // in the block too and are not looked at.
    std::string block(data, size < kMaxHeaderBlock ? size : kMaxHeaderBlock);
    size_t end = block.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (size >= kMaxHeaderBlock) return reject("ws: handshake answer too long");
        return ResponseResult{};
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < end) {
        // Found on every pass: for the last header line it is the CRLF at end, which begins the
        // blank line.
        size_t eol = block.find("\r\n", start);
        lines.push_back(block.substr(start, eol - start));
        start = eol + 2;
    }
    const std::string& status = lines[0];
    if (status.compare(0, 9, "HTTP/1.1 ") != 0 || status.size() < 12) {
        return reject("ws: not an HTTP/1.1 answer: " + status.substr(0, 80));
    }
    // The character after the code must be a space, so "1010" is not taken for 101; a line that
    // stops right after "101" passes.
    if (status.compare(9, 3, "101") != 0 || (status.size() > 12 && status[12] != ' ')) {
        return reject("ws: the server answered " + status.substr(9, 80));
    }
    bool upgrade = false, connection = false, accept = false;
    std::string wanted = acceptFor(key);
    for (size_t i = 1; i < lines.size(); ++i) {
        size_t colon = lines[i].find(':');
        if (colon == std::string::npos || colon == 0) return reject("ws: malformed header line");
        std::string name = lower(lines[i].substr(0, colon));
        std::string value = trim(lines[i].substr(colon + 1));
        if (name == "upgrade") {
            upgrade = lower(value) == "websocket";
        } else if (name == "connection") {
            connection = hasToken(value, "upgrade");
        } else if (name == "sec-websocket-accept") {
            // An empty wanted means the digest failed; without that test an empty header value
            // would match it. The comparison is exact because base64 is case-sensitive.
            accept = !wanted.empty() && value == wanted;
        } else if (name == "sec-websocket-extensions" && !value.empty()) {
            // An extension could change how frames are read, and decodeFrame knows only the plain
            // format.
            return reject("ws: the server chose an extension that was not offered: " + value.substr(0, 80));
        } else if (name == "sec-websocket-protocol" && !value.empty()) {
            return reject("ws: the server chose a protocol that was not offered");
        }
    }
    if (!upgrade) return reject("ws: no Upgrade: websocket in the answer");
    if (!connection) return reject("ws: no Connection: Upgrade in the answer");
    if (!accept) return reject("ws: wrong Sec-WebSocket-Accept");
    ResponseResult r;
    r.status = ResponseStatus::Accepted;
    r.consumed = end + 4;
    return r;
}

}  // namespace rtc::impl::ws
