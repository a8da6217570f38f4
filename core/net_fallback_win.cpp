// The fallback transport: HTTP/1.1 over a TLS connection of OpenSSL on a
// Winsock socket, with a small cache of idle connections.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <mutex>
#include <vector>

#include "core/ca_bundle.h"
#include "core/http_parse.h"
#include "core/net_transport.h"
#include "core/text.h"

namespace net {
namespace {

// Counts connections across all hosts together, not per host.
constexpr std::size_t kMaxIdleConnections = 6;
constexpr DWORD kMaxIdleMs = 3000;
// Applies to each address tried, so a host with several unreachable addresses can take a multiple
// of this.
constexpr long kConnectWaitMs = 6000;
constexpr DWORD kSocketTimeoutMs = 20000;
constexpr int kReadPiece = 16384;
constexpr std::size_t kMaxOpenSslError = 256;

// A plain pair of handles without a destructor. Copying it does not duplicate the connection, so
// exactly one copy may be treated as the owner and the others must be reset or dropped.
struct TlsConnection {
    SOCKET socket = INVALID_SOCKET;
    SSL* ssl = nullptr;
    std::string key;  // host ":" port
    DWORD lastUse = 0;
};

// Guards everything below.
std::mutex gMutex;
bool gLibrariesStarted = false;
SSL_CTX* gContext = nullptr;
// The roots file gContext was built from; another path leads to a new context.
std::string gContextCaFile;
std::vector<TlsConnection> gIdle;  // oldest first

// `orderly` sends a close-notify first; a connection that failed gets none.
void closeConnection(TlsConnection& c, bool orderly) {
    // The TLS layer goes first because the close-notify still needs the open socket. SSL_set_fd
    // does not give the socket to the SSL object, so it is closed separately.
    if (c.ssl) {
        if (orderly) SSL_shutdown(c.ssl);
        SSL_free(c.ssl);
    }
    if (c.socket != INVALID_SOCKET) closesocket(c.socket);
    // OpenSSL's error queue belongs to the thread; entries left here would distort SSL_get_error
    // in a later exchange on it.
    ERR_clear_error();
    // The reset makes a second close harmless and leaves `ssl` null, which httpOverTls takes as
    // the sign to open a new connection.
    c = TlsConnection();
}

void closeAll(std::vector<TlsConnection>& list, bool orderly) {
    for (TlsConnection& c : list) closeConnection(c, orderly);
    list.clear();
}

// The client context for `caFile`, with a reference of the caller's own
// (release it with SSL_CTX_free); null when the roots cannot be loaded.
SSL_CTX* acquireContext(const std::string& caFile) {
    // Collected under the lock but closed after it, so that sending close-notifies does not hold
    // up other threads.
    std::vector<TlsConnection> dropped;
    SSL_CTX* result = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gContext && gContextCaFile == caFile) {
            // The extra reference keeps the context alive for this caller even if another thread
            // replaces gContext meanwhile.
            SSL_CTX_up_ref(gContext);
            return gContext;
        }
        if (caFile.empty()) return nullptr;
        // Winsock and OpenSSL are started once, under gMutex, before the first context is made.
        if (!gLibrariesStarted) {
            WSADATA wsa;
            WSAStartup(MAKEWORD(2, 2), &wsa);
            OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
            gLibrariesStarted = true;
        }
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        if (!ctx) {
            ERR_clear_error();
            return nullptr;
        }
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        // A server that ends the TCP connection without a close-notify is then reported as
        // SSL_ERROR_ZERO_RETURN instead of a protocol error.
        SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // Makes the handshake fail when the server's chain does not lead to one of the loaded
        // roots.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        if (SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr) != 1) {
            ERR_clear_error();
            SSL_CTX_free(ctx);
            return nullptr;
        }
        // Gives up only the global reference; exchanges still using the old context hold their
        // own. It happens after the new roots have loaded, so a failed load keeps the old context.
        if (gContext) SSL_CTX_free(gContext);
        gContext = ctx;
        gContextCaFile = caFile;
        // Connections verified against other roots are not reused.
        dropped.swap(gIdle);
        // SSL_CTX_new's reference now belongs to gContext, and this second one to the caller.
        SSL_CTX_up_ref(ctx);
        result = ctx;
    }
    closeAll(dropped, true);
    return result;
}

bool isIpLiteral(const std::string& host) {
    // Sixteen bytes hold an IPv6 address and therefore an IPv4 one too; only the success of the
    // conversion matters.
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// A connected blocking socket with the exchange's time-outs, or
// INVALID_SOCKET.
SOCKET connectTo(const addrinfo* a) {
    SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) return s;
    // A blocking connect would wait for the system's own limit, so the socket is switched to
    // non-blocking and select bounds the wait.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    bool connected = connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0;
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        // Winsock reports a failed non-blocking connect in the exception set, so without this a
        // refusal would be noticed only when the wait runs out.
        FD_SET(s, &failed);
        // Splits milliseconds into seconds and microseconds: 6000 gives 6 and 0, and 6500 would
        // give 6 and 500000.
        timeval wait = {kConnectWaitMs / 1000, (kConnectWaitMs % 1000) * 1000};
        int error = 0;
        int length = sizeof error;
        connected = select(0, nullptr, &writable, &failed, &wait) > 0 && FD_ISSET(s, &writable) &&
                    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
                    error == 0;
    }
    if (!connected) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    // Back to blocking, because the later SSL_read and SSL_write calls treat any non-positive
    // result as the end of the exchange instead of waiting and trying again.
    u_long blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    DWORD timeout = kSocketTimeoutMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    // The request goes out in one write, so holding back small segments would only add delay.
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    return s;
}

// OpenSSL's first queued error as text (the queue is emptied).
std::string openSslError() {
    // Zero-filled, so an empty queue gives an empty string.
    char text[kMaxOpenSslError] = {};
    unsigned long code = ERR_get_error();
    if (code) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

// Opens a verified TLS connection; false with the error text otherwise.
bool openTlsConnection(SSL_CTX* ctx, const std::string& host, unsigned port, const std::string& key,
                       TlsConnection& out, std::string& error) {
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        error = "dns";
        return false;
    }
    SOCKET s = INVALID_SOCKET;
    // The first pass tries the IPv4 addresses and the second the rest, each in resolver order,
    // until one connects. With one IPv6 and two IPv4 addresses, the IPv6 one comes last, after up
    // to 12 seconds of waiting.
    for (int pass = 0; pass < 2 && s == INVALID_SOCKET; ++pass)
        for (const addrinfo* a = found; a && s == INVALID_SOCKET; a = a->ai_next)
            if ((a->ai_family == AF_INET) == (pass == 0)) s = connectTo(a);
    freeaddrinfo(found);
    if (s == INVALID_SOCKET) {
        error = "connect";
        return false;
    }

    SSL* ssl = SSL_new(ctx);
    if (!ssl) {
        ERR_clear_error();
        closesocket(s);
        error = "ssl-new";
        return false;
    }
    SSL_set_fd(ssl, static_cast<int>(s));
    // An address literal is matched against the certificate's IP entries. A name is matched as a
    // host name and also sent as SNI, which does not carry literals. Either must be set before the
    // handshake to have an effect on it.
    if (isIpLiteral(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, host.c_str());
        SSL_set1_host(ssl, host.c_str());
    }
    if (SSL_connect(ssl) != 1) {
        error = "tls-handshake: " + openSslError();
        // Read before SSL_free, since the verification result lives in the SSL object and not in
        // the error queue.
        long verify = SSL_get_verify_result(ssl);
        if (verify != X509_V_OK) error += std::string(" (verify: ") + X509_verify_cert_error_string(verify) + ")";
        SSL_free(ssl);
        closesocket(s);
        return false;
    }
    // Ownership of both handles passes to `out` only here; every failure above has already
    // released what it opened.
    out.socket = s;
    out.ssl = ssl;
    out.key = key;
    out.lastUse = GetTickCount();
    return true;
}

// True when an idle connection shows something to read: the server closed it
// or sent what no request asked for, so it cannot carry a request.
bool looksClosed(const TlsConnection& c) {
    // Bytes OpenSSL has already taken off the socket are invisible to select, so they are checked
    // first.
    if (SSL_pending(c.ssl) > 0) return true;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(c.socket, &readable);
    timeval now = {0, 0};
    // A zero time-out makes this a poll. Comparing with 0 also counts a select error (-1) as
    // closed.
    return select(0, &readable, nullptr, nullptr, &now) != 0;
}

// An idle connection for `key` that the server has not closed; false when
// there is none. Connections idle for too long are closed on the way.
bool takeIdle(const std::string& key, TlsConnection& out) {
    // Each round takes at most one match; if it turns out to be closed, the next round looks for
    // another, until one works or none is left.
    for (;;) {
        std::vector<TlsConnection> expired;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            const DWORD now = GetTickCount();
            std::vector<TlsConnection> kept;
            for (TlsConnection& c : gIdle) {
                // Unsigned subtraction survives the wrap of the tick counter: a last use at
                // 0xFFFFFF00 and now at 0x100 gives 512 ms.
                if (now - c.lastUse > kMaxIdleMs) {
                    expired.push_back(c);
                } else if (!found && c.key == key) {
                    // Leaving the entry out of `kept` makes the caller its only owner, so two
                    // requests cannot share a connection.
                    out = c;
                    found = true;
                } else {
                    kept.push_back(c);
                }
            }
            gIdle.swap(kept);
        }
        closeAll(expired, true);
        if (!found) return false;
        // Tested outside the lock, which is possible because the connection is no longer in the
        // cache.
        if (!looksClosed(out)) return true;
        closeConnection(out, false);
    }
}

// Takes over the caller's connection and puts it at the newest end of the cache. One connection is
// added per call, so evicting one is enough: the seventh pushes out the oldest.
void returnIdle(TlsConnection& c) {
    std::vector<TlsConnection> evicted;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        c.lastUse = GetTickCount();
        gIdle.push_back(c);
        if (gIdle.size() > kMaxIdleConnections) {
            evicted.push_back(gIdle.front());
            gIdle.erase(gIdle.begin());
        }
    }
    // The cache owns the handles now, and another thread may already be using them; the caller's
    // copy must not touch them again.
    c = TlsConnection();
    closeAll(evicted, true);
}

// Reads one response into `result`; false with its error text otherwise.
bool readHttpResponse(TlsConnection& c, bool head, std::size_t limit, TlsResult& result, bool& keepAlive,
                      bool& dataReceived) {
    HttpResponseReader reader(head, limit);
    std::vector<char> buffer(kReadPiece);
    HttpResponseReader::State state = HttpResponseReader::State::More;
    while (state == HttpResponseReader::State::More) {
        int n = SSL_read(c.ssl, buffer.data(), kReadPiece);
        if (n > 0) {
            // Once a single byte has arrived the request is not repeated, so this is recorded
            // before the parser judges the data.
            dataReceived = true;
            state = reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        } else {
            // SSL_get_error also looks at the error queue, so the queue may be cleared only after
            // it.
            bool clean = SSL_get_error(c.ssl, n) == SSL_ERROR_ZERO_RETURN;
            ERR_clear_error();
            // The reader decides whether the end of the stream completes the response; a clean
            // close and a broken connection are told apart for it.
            state = reader.finish(clean);
        }
    }
    // Copied before the failure check, so a failed response still carries the status the reader
    // holds.
    result.status = reader.status();
    keepAlive = reader.keepAlive();
    if (state == HttpResponseReader::State::Failed) {
        result.error = reader.error();
        return false;
    }
    result.body = reader.takeBody();
    return true;
}

}  // namespace

// Runs one exchange on a cached connection if there is one, otherwise on a new one. A second
// attempt follows only when a reused connection failed under the rules of
// mayRetryOnFreshConnection.
TlsResult httpOverTls(const std::string& host, unsigned port, const std::string& method, const std::string& target,
                      const std::string& headerLines, const std::string& contentType, const std::string& body,
                      const std::string& caFile, std::size_t bodyLimit) {
    TlsResult result;
    SSL_CTX* ctx = acquireContext(caFile);
    if (!ctx) {
        result.error = "no-root-certificates";
        return result;
    }
    const std::string key = host + ":" + std::to_string(port);
    const std::string text = buildHttpRequest(host, port, method, target, headerLines, contentType, body);
    TlsConnection c;
    bool reused = takeIdle(key, c);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // True when nothing was cached, and again on the second attempt, because closeConnection
        // has reset `c`. Clearing `reused` then rules out another retry.
        if (!c.ssl) {
            reused = false;
            std::string error;
            if (!openTlsConnection(ctx, host, port, key, c, error)) {
                result = TlsResult();
                result.error = error;
                break;
            }
        }
        TlsResult current;
        bool keepAlive = false, dataReceived = false, writeFailed = false, ok = false;
        // In OpenSSL's default mode a blocking write reports success only for the whole buffer, so
        // any other count is a failure.
        if (SSL_write(c.ssl, text.data(), static_cast<int>(text.size())) != static_cast<int>(text.size())) {
            ERR_clear_error();
            current.error = "send";
            writeFailed = true;
        } else {
            ok = readHttpResponse(c, method == "HEAD", bodyLimit, current, keepAlive, dataReceived);
        }
        if (ok) {
            if (keepAlive) {
                // Only a fully read response on a keep-alive connection goes back; leftover bytes
                // would be taken for the start of the next reply.
                returnIdle(c);
            } else {
                closeConnection(c, true);
            }
            result = std::move(current);
            result.success = true;
            break;
        }
        closeConnection(c, false);
        result = std::move(current);
        if (!mayRetryOnFreshConnection(reused, writeFailed, dataReceived, method)) break;
        log("connection to " + key + " was closed while idle; retrying " + method + " on a new one");
    }
    // Drops this call's reference; a cached connection keeps the context alive through its own SSL
    // object.
    SSL_CTX_free(ctx);
    return result;
}

// Translates a Request into the plain strings httpOverTls takes. A failure is logged and returned
// as a default reply, and on success the body is stored unparsed.
Reply performOpenSsl(const Request& request) {
    Reply reply;
    const std::string host = app::wideToUtf8(request.host);
    std::string lines = requestHeaderLines(request.options.raw, request.options.extraHeaders);
    std::string type = contentTypeFor(request.body, request.options.contentType);
    std::string target = encodeRequestTarget(app::wideToUtf8(request.basePath) + request.path);
    TlsResult t = httpOverTls(host, request.port, request.method, target, lines, type, request.body, caBundlePath(),
                              bodyLimitOf(request.options));
    if (!t.success) {
        log("tls fallback failed for " + host + ": " + t.error);
        return reply;
    }
    reply.transportOk = true;
    reply.status = t.status;
    reply.body = std::move(t.body);
    return reply;
}

void closeTlsConnections() {
    // The cache is emptied under the lock and the connections are closed after it. Those in use by
    // a running exchange are not in the list and stay open.
    std::vector<TlsConnection> all;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        all.swap(gIdle);
    }
    closeAll(all, true);
}

std::size_t idleTlsConnections() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gIdle.size();
}

std::string caBundlePath() {
    static std::mutex pathMutex;
    static std::string path;
    std::lock_guard<std::mutex> lock(pathMutex);
    // The path is looked up once and kept; an empty result is not kept, so the next call tries
    // again.
    if (path.empty()) path = app::programCaBundle();
    return path;
}

}  // namespace net
