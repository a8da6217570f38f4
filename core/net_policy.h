// What the REST client may send where: the room session id goes to the
// configured server only, and a request that may have reached a server is
// never sent a second time.
#pragma once

#include <string>
#include <string_view>

namespace net {

// The header line that carries the room session id of raw requests.
constexpr char kSessionHeaderName[] = "x-zuna-session-id";

// Scheme, host and port of a request or of the configured server.
struct Endpoint {
    std::string host;  // UTF-8
    unsigned port = 443;
    bool https = true;
};

// Same scheme, same port and the same host, compared without regard to ASCII
// case.
bool sameOrigin(const Endpoint& a, const Endpoint& b);

// True when a server URL names this machine over plain HTTP, and then fills
// `endpoint`: "http://" (any case), no user part, the host 127.x.y.z (four
// decimal parts without leading zeros), [::1] or localhost (any case), an
// optional port 1..65535, then nothing or a path starting with "/". A URL
// with "@", a backslash, a control character, a blank or a non-ASCII byte
// anywhere, or "%" before its path, is never local: the REST client might
// reach another host.
bool localHttpEndpoint(std::string_view url, Endpoint& endpoint);

// True for a text that starts with "http://" or "https://".
bool isAbsoluteUrl(std::string_view pathOrUrl);

// The header lines without any line named x-zuna-session-id (any case).
std::string withoutSessionHeader(std::string_view lines);

// The path or URL without query parameters named sessionId (any case);
// the "?" goes too when no parameter is left.
std::string withoutSessionQuery(std::string_view pathOrUrl);

// True when the body mentions "sessionId" (any case) anywhere: such a body
// is not sent to another origin at all.
bool mentionsSessionId(std::string_view body);

// True when the header lines carry the session header, or the path or the
// body mention "sessionId" (any case).
bool carriesSessionId(std::string_view headerLines, std::string_view pathOrUrl, std::string_view body);

// GET, HEAD, OPTIONS, TRACE, PUT and DELETE: sending one twice does no harm.
bool isIdempotent(std::string_view method);

// The WinHTTP call that failed: before sending (connect, open), the sending
// call (name, connection, TLS handshake and writing the request), or the
// receiving one (the server may have got and processed the whole request).
enum class WinHttpStep { BeforeSend, Send, Receive };

// Whether a failed WinHTTP exchange may be repeated over the fallback
// transport: https only, for a connection or TLS error, and either because
// the request was never completely sent or because it is idempotent.
bool mayUseFallback(bool https, std::string_view method, WinHttpStep step, unsigned long error);

// Whether the fallback may repeat an exchange that failed on a connection
// taken from its cache: only when no reply byte arrived and either the
// request could not be written or it is idempotent.
bool mayRetryOnFreshConnection(bool reusedConnection, bool writeFailed, bool replyBytesArrived,
                               std::string_view method);

}  // namespace net
