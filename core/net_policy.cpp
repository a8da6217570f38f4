/*
 * Decides how requests may travel and when they may be repeated, purely from strings, step values
 * and error codes. It recognises plain HTTP addresses of this machine, compares origins, and finds
 * or removes session ids in headers and queries. Both repeat decisions rest on isIdempotent: a
 * request the server may already have acted on is repeated only if its method allows it. Nothing
 * here keeps state or performs I/O.
 */
#include "core/net_policy.h"

#include <vector>

#include "core/text.h"

namespace net {
namespace {

// WinHTTP errors after which the fallback transport may succeed: connection
// error, invalid certificate authority, revocation check failed, invalid
// server response, secure channel error, invalid certificate, secure failure.
constexpr unsigned long kFallbackErrors[] = {12030, 12045, 12057, 12152, 12157, 12169, 12175};

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// 0..255 in decimal, without a sign or a leading zero.
bool isOctet(std::string_view part) {
    // The length check also keeps `value` at 999 or less, and refusing leading zeros rules out
    // octal readings such as "010".
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= 255;
}

// 127.x.y.z with exactly four octets.
bool isLoopbackIpv4(std::string_view host) {
    int parts = 0;
    while (true) {
        const std::size_t dot = host.find('.');
        // Without a further dot the rest of the host is the last part. A trailing dot leaves an
        // empty part, which isOctet refuses.
        const std::string_view part = host.substr(0, dot);
        if (!isOctet(part) || (parts == 0 && part != "127")) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    // Short forms fail here: "127.1" has only two parts.
    return parts == 4;
}

// 1..65535 in decimal.
bool readPort(std::string_view text, unsigned& port) {
    // Five digits give at most 99999, which cannot overflow before the range check. Port 0 falls
    // to the leading-zero rule.
    if (text.empty() || text.size() > 5 || text[0] == '0') return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
    port = value;
    return true;
}

}  // namespace

// Accepts only http URLs whose host is 127.x.y.z, localhost or [::1]; `endpoint` is written on
// success alone.
bool localHttpEndpoint(std::string_view url, Endpoint& endpoint) {
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 0x7F || c == '@' || c == '\\') return false;
    }
    constexpr std::string_view kScheme = "http://";
    if (url.size() < kScheme.size() || !app::equalsIgnoringAsciiCase(url.substr(0, kScheme.size()), kScheme))
        return false;
    url.remove_prefix(kScheme.size());
    const std::string_view authority = url.substr(0, url.find('/'));
    std::string_view host = authority;
    unsigned port = 80;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        // The brackets stay part of the host, both for the comparison and in the stored endpoint.
        host = authority.substr(0, close + 1);
        if (host != "[::1]") return false;
    } else {
        host = authority.substr(0, authority.find(':'));
        if (!isLoopbackIpv4(host) && !app::equalsIgnoringAsciiCase(host, "localhost")) return false;
    }
    // What follows the host must be nothing or a colon with a valid port: "localhost" keeps 80,
    // "localhost:8080" gives 8080, and "localhost:" is refused.
    const std::string_view rest = authority.substr(host.size());
    if (!rest.empty() && (rest.front() != ':' || !readPort(rest.substr(1), port))) return false;
    endpoint = Endpoint{std::string(host), port, false};
    return true;
}

bool sameOrigin(const Endpoint& a, const Endpoint& b) {
    return a.https == b.https && a.port == b.port && app::equalsIgnoringAsciiCase(a.host, b.host);
}

bool isAbsoluteUrl(std::string_view pathOrUrl) {
    return pathOrUrl.rfind("http://", 0) == 0 || pathOrUrl.rfind("https://", 0) == 0;
}

std::string withoutSessionHeader(std::string_view lines) {
    std::string out;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        // Steps past the line feed, so each kept line retains its own ending and the output equals
        // the input when nothing is removed; carriesSessionId relies on that.
        std::size_t next = end == std::string_view::npos ? lines.size() : end + 1;
        std::string_view line = lines.substr(start, next - start);
        std::size_t colon = line.find(':');
        bool session = colon != std::string_view::npos &&
                       app::equalsIgnoringAsciiCase(trimBlanks(line.substr(0, colon)), kSessionHeaderName);
        if (!session) out.append(line);
        start = next;
    }
    return out;
}

// Drops each "sessionId" parameter, ignoring case, and keeps the order of the others and the
// fragment: "/x?sessionId=5&a=1#f" becomes "/x?a=1#f".
std::string withoutSessionQuery(std::string_view pathOrUrl) {
    std::size_t query = pathOrUrl.find('?');
    if (query == std::string_view::npos) return std::string(pathOrUrl);
    std::size_t fragment = pathOrUrl.find('#', query);
    if (fragment == std::string_view::npos) fragment = pathOrUrl.size();
    std::string_view params = pathOrUrl.substr(query + 1, fragment - query - 1);
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    // The bound includes the end so that an empty parameter after a final '&' is seen; stepping
    // past the end then stops the loop.
    while (start <= params.size()) {
        std::size_t amp = params.find('&', start);
        if (amp == std::string_view::npos) amp = params.size();
        std::string_view param = params.substr(start, amp - start);
        if (!app::equalsIgnoringAsciiCase(param.substr(0, param.find('=')), "sessionId"))
            kept.push_back(param);
        start = amp + 1;
    }
    std::string out(pathOrUrl.substr(0, query));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        out += i == 0 ? '?' : '&';
        out.append(kept[i]);
    }
    // With one empty parameter left, only a bare '?' was appended, so "/x?sessionId=5&" becomes
    // "/x".
    if (kept.size() == 1 && kept[0].empty()) out.pop_back();
    out.append(pathOrUrl.substr(fragment));
    return out;
}

// Searches for the name anywhere, ignoring case, so it also matches inside longer words or values.
bool mentionsSessionId(std::string_view body) {
    static constexpr std::string_view kName = "sessionid";
    if (body.size() < kName.size()) return false;
    for (std::size_t i = 0; i + kName.size() <= body.size(); ++i)
        if (app::equalsIgnoringAsciiCase(body.substr(i, kName.size()), kName)) return true;
    return false;
}

bool carriesSessionId(std::string_view headerLines, std::string_view pathOrUrl, std::string_view body) {
    // Headers are tested by stripping them: a difference means a session header was there.
    return mentionsSessionId(pathOrUrl) || mentionsSessionId(body) ||
           withoutSessionHeader(headerLines) != headerLines;
}

bool isIdempotent(std::string_view method) {
    // Compared exactly, so a lower-case "get" is not idempotent here.
    for (std::string_view m : {"GET", "HEAD", "OPTIONS", "TRACE", "PUT", "DELETE"})
        if (method == m) return true;
    return false;
}

bool mayUseFallback(bool https, std::string_view method, WinHttpStep step, unsigned long error) {
    if (!https || step == WinHttpStep::BeforeSend) return false;
    bool listed = false;
    for (unsigned long e : kFallbackErrors) listed = listed || e == error;
    if (!listed) return false;
    // An error in the send step allows any method. At later steps the server may have processed
    // the request, so a POST is not sent again.
    return step == WinHttpStep::Send || isIdempotent(method);
}

bool mayRetryOnFreshConnection(bool reusedConnection, bool writeFailed, bool replyBytesArrived,
                               std::string_view method) {
    // Without a failed write the server may have received the request: a POST that was fully
    // written but got no reply is not repeated, a GET is.
    return reusedConnection && !replyBytesArrived && (writeFailed || isIdempotent(method));
}

}  // namespace net
