// The REST client: one worker thread per request, replies handed to the UI
// thread through a hidden message-only window, which also runs tasks that any
// thread posts there.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/task.h"

namespace net {

// The outcome of one request. A default reply is a failed transport.
struct Reply {
    bool transportOk = false;  // an HTTP status was received
    int status = 0;
    std::string body;  // the raw bytes of the reply body
    app::JsonValue json;
    bool parsed = false;  // `json` holds the body

    // Transport succeeded, status 200-299, and the body is not a JSON object
    // whose "ok" member is the boolean false.
    bool ok() const;
    // "network-error" without transport; else the body's non-empty "error"
    // text; else empty below status 400; else "http-" and the status.
    std::string errorCode() const;
};

struct RequestOptions {
    std::string contentType;   // empty: "application/json; charset=utf-8"
    std::string extraHeaders;  // header lines, each ending with CR LF
    bool raw = false;          // accept any content type, leave the body unparsed
    // A reply body above this many bytes fails the transport; 0: the
    // client's own limit (the smaller one counts).
    std::size_t maxBodyBytes = 0;
    // Over WinHTTP, each step of the exchange (name, connection, sending,
    // each wait for data) and the whole reading of the reply within this many
    // ms; 0: the client's own time-outs. The fallback transport keeps its
    // own socket time-outs.
    int timeoutMs = 0;
};

// Runs on the UI thread.
using ReplyHandler = std::function<void(const Reply&)>;

// Set to false by its owner to have late replies dropped; null never drops.
using AliveToken = std::shared_ptr<bool>;

AliveToken makeAliveToken();

// Keeps A-Z, a-z, 0-9 and "-_.~"; every other byte becomes "%XX".
std::string urlEncode(std::string_view text);

// Creates the hidden window and the WinHTTP session once, then applies the
// current server URL. False when any of that fails.
bool init();
// Splits and stores the server base URL; false (previous one kept) when it
// cannot be split or has no host.
bool setServer(const std::string& url);
std::string serverUrl();
std::string serverHost();
// The session and the window exist and a host is configured.
bool isReady();

// A request to `path` under the configured server, or to an absolute
// http(s) URL. The handler runs once on the UI thread unless the token has
// been set to false by then; a reply that cannot be handed over is dropped.
void get(const std::string& path, ReplyHandler handler, AliveToken alive = {});
void post(const std::string& path, const std::string& body, ReplyHandler handler, AliveToken alive = {});
void request(const std::string& method, const std::string& path, const std::string& body,
             ReplyHandler handler, AliveToken alive = {});
void startRequest(const std::string& method, const std::string& pathOrUrl, const std::string& body,
                  const RequestOptions& options, ReplyHandler handler, AliveToken alive = {});

// Appends "[tick] text" to the file that ZUNA_NET_LOG names, if any.
void log(const std::string& text);

// How long the exit waits for requests in flight (a leave among them).
constexpr int kShutdownWaitMs = 2000;

// Waits until no request of this client is in flight, checking every 10 ms,
// at most `limitMs`; true when none is left.
bool waitForRequests(int limitMs);

// Waits for requests in flight (kShutdownWaitMs at most), then closes the
// cached fallback connections, the WinHTTP session and the window.
void shutdown();

}  // namespace net
