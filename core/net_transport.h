// Inside the REST client: one request in flight and the two transports that
// can carry it. Implemented by the Windows sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/net.h"
#include "core/net_policy.h"

namespace net {

// Owned by its worker thread until posted, then by the UI thread.
struct Request {
    std::string method;
    std::string path;  // under the base path, or the path and query of an absolute URL
    std::string body;
    RequestOptions options;
    ReplyHandler handler;
    AliveToken alive;
    Reply reply;
    std::wstring host;  // UTF-16
    std::wstring basePath;
    std::uint16_t port = 443;
    bool https = true;
    // A session id that must not leave for this request's host: never sent.
    bool withheld = false;
};

// The body limit of a request: its own when it has a smaller one, else
// kMaxBodyBytes.
std::size_t bodyLimitOf(const RequestOptions& options);

struct TlsResult {
    bool success = false;
    int status = 0;
    std::string body;
    std::string error;
};

// Splits an http(s) URL; false when it cannot be split or has no host.
// Every trailing "/" is removed from the path.
bool crackUrl(const std::string& url, std::wstring& host, std::uint16_t& port, bool& https, std::wstring& path);

// One WinHTTP exchange. `step` and `lastError` tell which call failed and
// with what error (BeforeSend and 0 when nothing was sent or all went well).
Reply performWinHttp(const Request& request, WinHttpStep& step, unsigned long& lastError);

// One exchange over the fallback transport; errors go to the log.
Reply performOpenSsl(const Request& request);

// One HTTP/1.1 exchange over TLS verified against the PEM file `caFile`,
// reusing an idle connection to the same host and port when there is one.
TlsResult httpOverTls(const std::string& host, unsigned port, const std::string& method, const std::string& target,
                      const std::string& headerLines, const std::string& contentType, const std::string& body,
                      const std::string& caFile, std::size_t bodyLimit);

// Closes every idle fallback connection.
void closeTlsConnections();
// Idle fallback connections kept for reuse.
std::size_t idleTlsConnections();

// The PEM bundle of trusted roots (the pack's roots added); empty when none
// could be written.
std::string caBundlePath();

// True once the fallback transport has worked: https requests use it first.
bool fallbackIsSticky();

}  // namespace net
