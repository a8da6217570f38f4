// WebSocket cases: a whole conversation with the ws server over TCP and
// over TLS, a server's close, the connection time-out, and the TLS
// failures (unrelated CA, wrong host name).
#include <memory>
#include <string>

#include "media/rtc/net/websocket.h"
#include "tests/rtc/interop.h"

namespace interop {
namespace {

using namespace std::chrono_literals;

constexpr size_t kLargeEcho = 900 * 1000;
constexpr size_t kFragmented = 300 * 1000;

rtc::binary pattern(size_t n) {
    rtc::binary b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<rtc::byte>((i * 31 + 7) & 0xff);
    return b;
}

// A socket whose callbacks record "open", "closed", "error:TEXT",
// "text:TEXT" and "binary:SIZE:OK" (OK: the bytes are the expected ones).
struct Client {
    Events events;
    rtc::binary expected;
    std::mutex mutex;
    std::unique_ptr<rtc::WebSocket> ws;

    Client(const std::string& caFile, std::chrono::milliseconds timeout) {
        rtc::WebSocket::Configuration config;
        config.connectionTimeout = timeout;
        if (!caFile.empty()) config.caCertificatePemFile = caFile;
        ws = std::make_unique<rtc::WebSocket>(config);
        ws->onOpen([this] { events.add("open"); });
        ws->onClosed([this] { events.add("closed"); });
        ws->onError([this](std::string e) { events.add("error:" + e); });
        ws->onMessage(
            [this](rtc::binary b) {
                std::lock_guard<std::mutex> lock(mutex);
                events.add("binary:" + std::to_string(b.size()) + ":" + (b == expected ? "ok" : "bad"));
            },
            [this](std::string s) { events.add("text:" + s); });
    }
    void expect(rtc::binary b) {
        std::lock_guard<std::mutex> lock(mutex);
        expected = std::move(b);
    }
    // Sends text and waits for the answer that starts with "text:" + want.
    bool roundTrip(const std::string& text, const std::string& want) {
        return ws->send(text) && !events.waitFor("text:" + want, 5s).empty();
    }
};

std::string opened(Client& c, const std::string& url) {
    c.ws->open(url);
    if (c.events.waitFor("open", 15s).empty()) return "no open: " + c.events.all();
    return "";
}

// Echo of text and binary, a large message each way, a fragmented message,
// ping and pong, then our close with 1000 as the server saw it.
std::string converse(const std::string& url, const std::string& caFile) {
    if (url.empty()) return "no server URL in the environment";
    Client c(caFile, 12000ms);
    if (auto e = opened(c, url); !e.empty()) return e;
    if (!c.roundTrip("hello \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", "hello \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85")) {
        return "no text echo: " + c.events.all();
    }
    rtc::binary small = pattern(1000);
    c.expect(small);
    if (!c.ws->send(small) || c.events.waitFor("binary:1000:ok", 5s).empty()) {
        return "no binary echo: " + c.events.all();
    }
    c.expect(pattern(kLargeEcho));
    if (!c.ws->send(pattern(kLargeEcho)) ||
        c.events.waitFor("binary:" + std::to_string(kLargeEcho) + ":ok", 10s).empty()) {
        return "no large echo: " + c.events.all();
    }
    c.expect(pattern(kFragmented));
    if (!c.ws->send("fragments:" + std::to_string(kFragmented)) ||
        c.events.waitFor("binary:" + std::to_string(kFragmented) + ":ok", 10s).empty()) {
        return "no fragmented message: " + c.events.all();
    }
    if (!c.roundTrip("ping:zuna", "pong:zuna")) return "no pong: " + c.events.all();
    c.ws->close();
    if (c.events.waitFor("closed", 5s).empty()) return "no close: " + c.events.all();
    if (!c.events.waitFor("error", 0ms).empty()) return "error during the conversation: " + c.events.all();
    if (c.ws->send("late")) return "send after close succeeded";

    Client check(caFile, 12000ms);
    if (auto e = opened(check, url); !e.empty()) return "second connection: " + e;
    if (!check.roundTrip("closed?", "closed:1000"))
        return "the server did not see close 1000: " + check.events.all();
    return "";
}

// The server closes with 4001: closed without an error.
std::string serverClose() {
    Client c("", 12000ms);
    if (auto e = opened(c, env("RTC_WS_URL")); !e.empty()) return e;
    c.ws->send("close:4001");
    if (c.events.waitFor("closed", 5s).empty()) return "not closed: " + c.events.all();
    if (!c.events.waitFor("error", 0ms).empty()) return "an error: " + c.events.all();
    return c.ws->isClosed() ? "" : "state is not closed";
}

// A server that accepts and never answers: an error after the time-out, then closed.
std::string timeout() {
    Client c("", 1000ms);
    auto start = std::chrono::steady_clock::now();
    c.ws->open(env("RTC_SILENT_URL"));
    std::string e = c.events.waitFor("error:", 8s);
    auto took = std::chrono::steady_clock::now() - start;
    if (e.find("timed out") == std::string::npos) return "no time-out error: " + c.events.all();
    if (took < 900ms) return "timed out too early";
    if (c.events.waitFor("closed", 2s).empty()) return "not closed after the time-out";
    return c.events.waitFor("open", 0ms).empty() ? "" : "opened";
}

// A TLS failure: an error naming certificate verification, then closed, never open.
std::string mustFailTls(const std::string& url, const std::string& caFile) {
    if (url.empty() || caFile.empty()) return "no server URL or CA in the environment";
    Client c(caFile, 12000ms);
    c.ws->open(url);
    std::string e = c.events.waitFor("error:", 15s);
    if (e.find("certificate verification failed") == std::string::npos) {
        return "not a verification failure: " + c.events.all();
    }
    if (c.events.waitFor("closed", 5s).empty()) return "no close after the error";
    return c.events.waitFor("open", 0ms).empty() ? "" : "opened";
}

// wss://localhost:PORT for a certificate that names only 127.0.0.1.
std::string wrongHostUrl() {
    std::string url = env("RTC_WSS_URL");
    size_t at = url.find("127.0.0.1");
    return at == std::string::npos ? "" : url.replace(at, 9, "localhost");
}

}  // namespace

std::vector<Case> webSocketCases() {
    return {
        {"ws", [] { return converse(env("RTC_WS_URL"), ""); }},
        {"wss", [] { return converse(env("RTC_WSS_URL"), env("RTC_CA_FILE")); }},
        {"wrong-ca", [] { return mustFailTls(env("RTC_WSS_URL"), env("RTC_WRONG_CA_FILE")); }},
        {"wrong-host", [] { return mustFailTls(wrongHostUrl(), env("RTC_CA_FILE")); }},
        {"ws-server-close", serverClose},
        {"ws-timeout", timeout},
    };
}

}  // namespace interop
