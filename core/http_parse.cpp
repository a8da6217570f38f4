/*
 * Builds HTTP/1.1 request text and parses a single response that may arrive split at any byte. The
 * reader appends received bytes to one buffer and runs the step of its current phase again and
 * again until a step lacks data or the response is decided. The header step picks the framing;
 * chunked bodies then cycle through size, data and line end until a zero size leads to the
 * trailer. Steps move a shared read position, and consumed bytes are erased only after the loop.
 * The owner must report the connection's end, since some bodies have no other end mark.
 */
#include "core/http_parse.h"

#include <algorithm>

#include "core/text.h"

namespace net {
namespace {

// Consumed bytes are dropped once they pass this count, so a body of many small chunks does not
// shift the buffer for each one.
constexpr std::size_t kCompactAfter = 65536;
// Bounds how many bytes may wait for the CR LF that ends a chunk size line.
constexpr std::size_t kMaxChunkSizeLine = 1024;
// Any count above this is too big for every limit, so parsing may stop
// growing the number there instead of wrapping.
constexpr std::uint64_t kSaturated = std::uint64_t(1) << 60;

bool endsWithCrLf(std::string_view s) {
    return s.size() >= 2 && s[s.size() - 2] == '\r' && s[s.size() - 1] == '\n';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads an unsigned number in the given base after optional blanks, stopping
// at the first non-digit; values past kSaturated stay there. False without
// any digit. `next` receives the index after the digits.
bool readNumber(std::string_view s, int base, std::uint64_t& value, std::size_t& next) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    std::size_t first = i;
    value = 0;
    for (; i < s.size(); ++i) {
        // Letters count as 10 and up, so in base 10 the base test ends the number at an "a".
        int d = app::hexDigitValue(s[i]);
        if (d < 0 || d >= base) break;
        // A value below 2^60 times 16 plus 15 is at most 2^64 - 1, so this step cannot wrap before
        // the clamp below.
        if (value < kSaturated) value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > kSaturated) value = kSaturated;
    }
    next = i;
    return i > first;
}

// The value of the first header `name` (lower case, colon included) in a
// lower-cased header block, up to the end of its line; `found` tells whether
// there is such a header. A name on the status line is never matched.
std::string_view headerValue(std::string_view lowered, std::string_view name, bool& found) {
    // The leading CR LF ties the name to the start of a line; without it "connection:" would also
    // match inside "proxy-connection:".
    std::string key = "\r\n" + std::string(name);
    std::size_t at = lowered.find(key);
    found = at != std::string_view::npos;
    if (!found) return {};
    std::size_t start = at + key.size();
    std::size_t end = lowered.find("\r\n", start);
    // The last header has no CR LF of its own, because readHeaders cuts the block before the final
    // blank line.
    if (end == std::string_view::npos) end = lowered.size();
    return lowered.substr(start, end - start);
}

}  // namespace

std::string requestHeaderLines(bool raw, std::string_view extraLines) {
    std::string lines = "ngrok-skip-browser-warning: true\r\n";
    lines += raw ? "Accept: */*\r\n" : "Accept: application/json\r\n";
    lines += extraLines;
    // Without this the next header that buildHttpRequest appends would run into the caller's last
    // line.
    if (!extraLines.empty() && !endsWithCrLf(extraLines)) lines += "\r\n";
    return lines;
}

std::string contentTypeFor(std::string_view body, std::string_view contentType) {
    if (body.empty()) return {};
    return contentType.empty() ? std::string(kJsonContentType) : std::string(contentType);
}

std::string encodeRequestTarget(std::string_view target) {
    // The predicate is true for bytes that stay as they are. Since "%" stays, an already encoded
    // target is not encoded twice, and a literal percent sign must come in as "%25".
    return app::percentEncode(target, [](unsigned char c) {
        static const std::string_view kUnsafe = "\"<>\\^`{|}";
        return c >= 0x21 && c <= 0x7E && kUnsafe.find(static_cast<char>(c)) == std::string_view::npos;
    });
}

std::string buildHttpRequest(std::string_view host, unsigned port, std::string_view method,
                             std::string_view target, std::string_view headerLines,
                             std::string_view contentType, std::string_view body) {
    std::string text;
    text.reserve(256 + headerLines.size() + body.size());
    text.append(method).append(" ").append(target).append(" HTTP/1.1\r\n");
    // A colon is taken as the mark of an IPv6 literal, so the host must come without a port: "::1"
    // with port 8080 gives "Host: [::1]:8080".
    bool ipv6 = host.find(':') != std::string_view::npos;
    text.append("Host: ").append(ipv6 ? "[" : "").append(host).append(ipv6 ? "]" : "");
    if (port != 443) text.append(":").append(std::to_string(port));
    text.append("\r\nUser-Agent: Zuna/1.0\r\n");
    text.append(headerLines);
    if (!contentType.empty()) text.append("Content-Type: ").append(contentType).append("\r\n");
    // An empty POST, PUT or PATCH still states a length of 0, which tells the server that no body
    // follows.
    if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH")
        text.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
    text.append("\r\n").append(body);
    return text;
}

HttpResponseReader::HttpResponseReader(bool headRequest, std::size_t bodyLimit)
    : head_(headRequest), limit_(bodyLimit) {}

HttpResponseReader::State HttpResponseReader::feed(std::string_view bytes) {
    if (state_ != State::More) {
        // Bytes after a complete response belong to no request, so the connection must not be
        // reused.
        if (state_ == State::Done && !bytes.empty()) keepAlive_ = false;
        return state_;
    }
    buffer_.append(bytes.data(), bytes.size());
    advance();
    return state_;
}

HttpResponseReader::State HttpResponseReader::finish(bool clean) {
    // A response already complete or failed keeps its result when the connection closes later.
    if (state_ != State::More) return state_;
    switch (phase_) {
        case Phase::Headers:
            fail("recv-headers");
            break;
        case Phase::ChunkSize:
        case Phase::ChunkData:
        case Phase::ChunkEnd:
            fail("recv-chunk");
            break;
        case Phase::Trailer:
            fail("recv-trailer");
            break;
        case Phase::Length:
            fail("recv-body");
            break;
        case Phase::UntilClose:
            // Only here is the close itself the end mark; the other phases still expect bytes, so
            // even an orderly close is a failure there.
            if (clean) {
                keepAlive_ = false;
                state_ = State::Done;
            } else {
                fail("recv-body");
            }
            break;
    }
    return state_;
}

void HttpResponseReader::advance() {
    bool progressed = true;
    // A step returns true when the next one may run on the bytes at hand, and false when it needs
    // more input or has set a final state.
    while (state_ == State::More && progressed) {
        switch (phase_) {
            case Phase::Headers:
                progressed = readHeaders();
                break;
            case Phase::ChunkSize:
                progressed = readChunkSize();
                break;
            case Phase::ChunkData:
                progressed = readChunkData();
                break;
            case Phase::ChunkEnd:
                progressed = readChunkEnd();
                break;
            case Phase::Trailer:
                progressed = readTrailer();
                break;
            case Phase::Length:
                progressed = readLength();
                break;
            case Phase::UntilClose:
                // The body never grows past the limit, so the subtraction cannot wrap: with a
                // limit of 100 and 90 bytes held, 10 more are accepted.
                if (buffer_.size() - pos_ > limit_ - body_.size()) {
                    fail("too-big");
                } else {
                    body_.append(buffer_, pos_, std::string::npos);
                    pos_ = buffer_.size();
                }
                progressed = false;
                break;
        }
    }
    if (pos_ > kCompactAfter || pos_ == buffer_.size()) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
}

bool HttpResponseReader::readHeaders() {
    std::size_t end = buffer_.find("\r\n\r\n", pos_);
    if (end == std::string::npos) {
        if (buffer_.size() - pos_ > kMaxHeaderBytes) fail("recv-headers");
        return false;
    }
    std::string block = buffer_.substr(pos_, end - pos_);
    // Moving past the blank line first lets an interim response be followed directly by the next
    // header block.
    pos_ = end + 4;
    // Twelve bytes are the shortest usable line, "HTTP/1.1 200": nine up to the status, then three
    // digits.
    if (block.size() < 12 || block.compare(0, 5, "HTTP/") != 0) {
        fail("bad-response");
        return false;
    }
    std::uint64_t status = 0;
    std::size_t next = 0;
    // Requiring next to be 3 refuses "20x"; a blank-padded " 99" does reach 3 but falls to the
    // test against 100.
    if (!readNumber(std::string_view(block).substr(9, 3), 10, status, next) || next != 3 || status < 100) {
        fail("bad-response");
        return false;
    }
    status_ = static_cast<int>(status);
    // The phase is still Headers, so the loop reads the final response next.
    if (status_ < 200) return true;

    // The views taken below point into this string, so it must not change after this.
    block = app::asciiLower(std::move(block));
    bool found = false;
    std::string_view connection = headerValue(block, "connection:", found);
    reusable_ = block.compare(0, 8, "http/1.1") == 0 && connection.find("close") == std::string_view::npos;

    // This comes before any framing header is read, because a HEAD reply may state a
    // Content-Length with no body behind it.
    if (head_ || status_ == 204 || status_ == 304) {
        complete();
        return false;
    }
    bool chunked = headerValue(block, "transfer-encoding:", found).find("chunked") != std::string_view::npos;
    if (chunked) {
        phase_ = Phase::ChunkSize;
        return true;
    }
    std::string_view length = headerValue(block, "content-length:", found);
    if (found) {
        // Only blanks may follow the digits, so "12 " is accepted and "12, 12" is refused.
        if (!readNumber(length, 10, remaining_, next) ||
            length.find_first_not_of(" \t", next) != std::string_view::npos) {
            fail("bad-response");
            return false;
        }
        if (remaining_ > limit_) {
            fail("too-big");
            return false;
        }
        phase_ = Phase::Length;
        return true;
    }
    phase_ = Phase::UntilClose;
    return true;
}

bool HttpResponseReader::readChunkSize() {
    std::size_t end = buffer_.find("\r\n", pos_);
    if (end == std::string::npos) {
        if (buffer_.size() - pos_ > kMaxChunkSizeLine) fail("bad-response");
        return false;
    }
    std::string_view line(buffer_.data() + pos_, end - pos_);
    std::size_t next = 0;
    if (!readNumber(line, 16, remaining_, next)) {
        fail("bad-response");
        return false;
    }
    std::size_t rest = line.find_first_not_of(" \t", next);
    // An extension after ";" is ignored: "1a;x=y" is a chunk of 26 bytes.
    if (rest != std::string_view::npos && line[rest] != ';') {
        fail("bad-response");
        return false;
    }
    if (remaining_ > limit_ - body_.size()) {
        fail("too-big");
        return false;
    }
    pos_ = end + 2;
    phase_ = remaining_ == 0 ? Phase::Trailer : Phase::ChunkData;
    return true;
}

bool HttpResponseReader::readChunkData() {
    // The minimum is taken in 64 bits, so the remaining count is not narrowed before it is known
    // to fit the buffer.
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size() - pos_));
    body_.append(buffer_, pos_, take);
    pos_ += take;
    remaining_ -= take;
    if (remaining_ > 0) return false;
    phase_ = Phase::ChunkEnd;
    return true;
}

bool HttpResponseReader::readChunkEnd() {
    // The two bytes may arrive in separate reads, so nothing is judged until both are there.
    if (buffer_.size() - pos_ < 2) return false;
    if (buffer_.compare(pos_, 2, "\r\n") != 0) {
        fail("bad-response");
        return false;
    }
    pos_ += 2;
    phase_ = Phase::ChunkSize;
    return true;
}

bool HttpResponseReader::readTrailer() {
    std::size_t end = buffer_.find("\r\n", pos_);
    if (end == std::string::npos) {
        // The unfinished line is counted with the finished ones, so neither one long line nor many
        // short ones pass the bound.
        if (trailerBytes_ + (buffer_.size() - pos_) > kMaxHeaderBytes) fail("too-big");
        return false;
    }
    std::size_t lineLength = end - pos_;
    pos_ = end + 2;
    // An empty line ends the trailer; the fields before it are counted and dropped.
    if (lineLength == 0) {
        complete();
        return false;
    }
    trailerBytes_ += lineLength + 2;
    if (trailerBytes_ > kMaxHeaderBytes) {
        fail("too-big");
        return false;
    }
    return true;
}

bool HttpResponseReader::readLength() {
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size() - pos_));
    body_.append(buffer_, pos_, take);
    pos_ += take;
    remaining_ -= take;
    if (remaining_ > 0) return false;
    complete();
    return false;
}

void HttpResponseReader::complete() {
    // Callers must move the position past the response first, as whatever remains in the buffer
    // counts as surplus bytes.
    keepAlive_ = reusable_ && pos_ == buffer_.size();
    state_ = State::Done;
}

void HttpResponseReader::fail(const char* error) {
    // Status and body keep what was read before the failure, so callers must check the state
    // before using them.
    error_ = error;
    keepAlive_ = false;
    state_ = State::Failed;
}

}  // namespace net
