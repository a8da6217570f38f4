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

}  // namespace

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

std::string withoutSessionQuery(std::string_view pathOrUrl) {
    std::size_t query = pathOrUrl.find('?');
    if (query == std::string_view::npos) return std::string(pathOrUrl);
    std::size_t fragment = pathOrUrl.find('#', query);
    if (fragment == std::string_view::npos) fragment = pathOrUrl.size();
    std::string_view params = pathOrUrl.substr(query + 1, fragment - query - 1);
    std::vector<std::string_view> kept;
    std::size_t start = 0;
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
    if (kept.size() == 1 && kept[0].empty()) out.pop_back();
    out.append(pathOrUrl.substr(fragment));
    return out;
}

bool mentionsSessionId(std::string_view body) {
    static constexpr std::string_view kName = "sessionid";
    if (body.size() < kName.size()) return false;
    for (std::size_t i = 0; i + kName.size() <= body.size(); ++i)
        if (app::equalsIgnoringAsciiCase(body.substr(i, kName.size()), kName)) return true;
    return false;
}

bool carriesSessionId(std::string_view headerLines, std::string_view pathOrUrl, std::string_view body) {
    return mentionsSessionId(pathOrUrl) || mentionsSessionId(body) ||
           withoutSessionHeader(headerLines) != headerLines;
}

bool isIdempotent(std::string_view method) {
    for (std::string_view m : {"GET", "HEAD", "OPTIONS", "TRACE", "PUT", "DELETE"})
        if (method == m) return true;
    return false;
}

bool mayUseFallback(bool https, std::string_view method, WinHttpStep step, unsigned long error) {
    if (!https || step == WinHttpStep::BeforeSend) return false;
    bool listed = false;
    for (unsigned long e : kFallbackErrors) listed = listed || e == error;
    if (!listed) return false;
    return step == WinHttpStep::Send || isIdempotent(method);
}

bool mayRetryOnFreshConnection(bool reusedConnection, bool writeFailed, bool replyBytesArrived,
                               std::string_view method) {
    return reusedConnection && !replyBytesArrived && (writeFailed || isIdempotent(method));
}

}  // namespace net
