#include <gtest/gtest.h>

#include "core/json.h"
#include "core/net.h"
#include "core/net_policy.h"

namespace {

net::Reply reply(bool transport, int status, const std::string& body, bool raw = false) {
    net::Reply r;
    r.transportOk = transport;
    r.status = status;
    r.body = body;
    if (transport && !body.empty() && !raw) r.parsed = app::parseJson(body, r.json);
    return r;
}

TEST(Reply, OkAndErrorCode) {
    struct Case {
        const char* name;
        bool transport;
        int status;
        const char* body;
        bool ok;
        const char* code;
    } cases[] = {
        {"ok false with error", true, 200, R"({"ok":false,"error":"room-full"})", false, "room-full"},
        {"ok false without error", true, 200, R"({"ok":false})", false, ""},
        {"empty 200", true, 200, "", true, ""},
        {"ok true", true, 201, R"({"ok":true,"n":1})", true, ""},
        {"ok of another kind", true, 200, R"({"ok":0})", true, ""},
        {"array body", true, 200, "[false]", true, ""},
        {"404 not json", true, 404, "<html>nope</html>", false, "http-404"},
        {"404 empty error", true, 404, R"({"error":""})", false, "http-404"},
        {"401 with error", true, 401, R"({"ok":false,"error":"room-session-expired"})", false,
         "room-session-expired"},
        {"401 bare", true, 401, "", false, "http-401"},
        {"302", true, 302, "", false, ""},
        {"500 numeric error", true, 500, R"({"error":7})", false, "7"},
        {"error member on success", true, 200, R"({"error":"x"})", true, "x"},
        {"no transport", false, 0, "", false, "network-error"},
        {"no transport with body", false, 200, R"({"ok":true})", false, "network-error"},
    };
    for (const Case& c : cases) {
        net::Reply r = reply(c.transport, c.status, c.body);
        EXPECT_EQ(r.ok(), c.ok) << c.name;
        EXPECT_EQ(r.errorCode(), c.code) << c.name;
    }
}

TEST(Reply, DefaultIsAFailedTransport) {
    net::Reply r;
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.errorCode(), "network-error");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.parsed);
}

TEST(Reply, UnparsedJsonBodyIsNotConsulted) {
    net::Reply r = reply(true, 200, R"({"ok":false,"error":"x"})", true);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.errorCode(), "");
}

TEST(UrlEncode, KeepsUnreservedBytesOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a b", "a%20b"},     {"a/b", "a%2Fb"}, {"\xC3\xA9", "%C3%A9"},       {"~-_.", "~-_."},
        {"AZaz09", "AZaz09"}, {"", ""},         {"&=?%+", "%26%3D%3F%25%2B"},
    };
    for (const Case& c : cases) EXPECT_EQ(net::urlEncode(c.in), c.out) << c.in;
}

TEST(AliveToken, StartsTrue) {
    net::AliveToken t = net::makeAliveToken();
    ASSERT_TRUE(t);
    EXPECT_TRUE(*t);
}

TEST(SessionPolicy, SameOriginNeedsSchemeHostAndPort) {
    net::Endpoint server{"Chat.Example.org", 443, true};
    EXPECT_TRUE(net::sameOrigin(server, {"chat.example.org", 443, true}));
    EXPECT_FALSE(net::sameOrigin(server, {"chat.example.org", 443, false}));
    EXPECT_FALSE(net::sameOrigin(server, {"chat.example.org", 8443, true}));
    EXPECT_FALSE(net::sameOrigin(server, {"cdn.example.org", 443, true}));
    EXPECT_FALSE(net::sameOrigin(server, {"chat.example.org.evil", 443, true}));
}

TEST(SessionPolicy, SessionHeaderIsRemoved) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"x-zuna-session-id: abc\r\n", ""},
        {"X-Zuna-Session-Id:abc\r\nX-Other: 1\r\n", "X-Other: 1\r\n"},
        {"A: 1\r\nx-zuna-session-id : abc", "A: 1\r\n"},
        {"A: x-zuna-session-id: b\r\n", "A: x-zuna-session-id: b\r\n"},
        {"x-zuna-session-idx: 1\r\n", "x-zuna-session-idx: 1\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(net::withoutSessionHeader(c.in), c.out) << c.in;
}

TEST(SessionPolicy, SessionQueryIsRemoved) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://cdn/p.png?sessionId=abc", "https://cdn/p.png"},
        {"https://cdn/p.png?a=1&SESSIONID=abc&b=2", "https://cdn/p.png?a=1&b=2"},
        {"https://cdn/p.png?sessionIdx=1", "https://cdn/p.png?sessionIdx=1"},
        {"https://cdn/p.png?sessionId=1#top", "https://cdn/p.png#top"},
        {"https://cdn/p.png", "https://cdn/p.png"},
        {"/x?a=sessionId", "/x?a=sessionId"},
    };
    for (const Case& c : cases) EXPECT_EQ(net::withoutSessionQuery(c.in), c.out) << c.in;
    EXPECT_TRUE(net::mentionsSessionId(R"({"SessionID":"x"})"));
    EXPECT_FALSE(net::mentionsSessionId(R"({"session":"x"})"));
    EXPECT_TRUE(net::carriesSessionId("x-zuna-session-id: 1\r\n", "/p", ""));
    EXPECT_TRUE(net::carriesSessionId("", "/s?sessionId=1", ""));
    EXPECT_TRUE(net::carriesSessionId("", "/p", "{\"sessionId\":\"1\"}"));
    EXPECT_FALSE(net::carriesSessionId("X-A: 1\r\n", "/p", "{}"));
}

TEST(RetryPolicy, FallbackOnlyWhenTheRequestCannotHaveBeenProcessed) {
    using net::WinHttpStep;
    struct Case {
        bool https;
        const char* method;
        WinHttpStep step;
        unsigned long error;
        bool fallback;
    } cases[] = {
        {true, "POST", WinHttpStep::Send, 12175, true},
        {true, "POST", WinHttpStep::Send, 12157, true},
        {true, "POST", WinHttpStep::Send, 12045, true},
        {true, "POST", WinHttpStep::Send, 12169, true},
        {true, "POST", WinHttpStep::Send, 12057, true},
        {true, "POST", WinHttpStep::Send, 12030, true},
        {true, "POST", WinHttpStep::Receive, 12030, false},
        {true, "POST", WinHttpStep::Receive, 12152, false},
        {true, "GET", WinHttpStep::Receive, 12030, true},
        {true, "GET", WinHttpStep::Receive, 12152, true},
        {true, "GET", WinHttpStep::Send, 12029, false},
        {true, "GET", WinHttpStep::Send, 12002, false},
        {true, "GET", WinHttpStep::BeforeSend, 0, false},
        {false, "GET", WinHttpStep::Send, 12175, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::mayUseFallback(c.https, c.method, c.step, c.error), c.fallback)
            << c.method << " step " << static_cast<int>(c.step) << " error " << c.error;
}

TEST(RetryPolicy, StaleConnectionRetry) {
    struct Case {
        bool reused;
        bool writeFailed;
        bool replyBytes;
        const char* method;
        bool retry;
    } cases[] = {
        {true, true, false, "POST", true},  {true, false, false, "POST", false},
        {true, false, false, "GET", true},  {true, false, true, "GET", false},
        {false, true, false, "GET", false}, {false, false, false, "GET", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::mayRetryOnFreshConnection(c.reused, c.writeFailed, c.replyBytes, c.method), c.retry)
            << c.method << c.reused << c.writeFailed << c.replyBytes;
}

}  // namespace

TEST(LocalServer, OnlyThisMachineOverPlainHttp) {
    struct Case {
        const char* url;
        const char* host;  // null: not local
        unsigned port;
    } cases[] = {
        {"http://127.0.0.1:8080", "127.0.0.1", 8080},
        {"http://127.0.0.1:8080/", "127.0.0.1", 8080},
        {"http://127.0.0.1:8080/api/base", "127.0.0.1", 8080},
        {"http://127.1.2.3:9", "127.1.2.3", 9},
        {"http://127.255.255.255", "127.255.255.255", 80},
        {"HTTP://LOCALHOST:1", "LOCALHOST", 1},
        {"http://localhost:65535", "localhost", 65535},
        {"http://[::1]:8080/", "[::1]", 8080},
        {"http://127.0.0.1:1@example.net/", nullptr, 0},
        {"http://127.0.0.1:1@127.0.0.1:2/", nullptr, 0},
        {"http://example.net@127.0.0.1:2/", nullptr, 0},
        {"http://127.0.0.1:1/x@example.net", nullptr, 0},
        {"http://127.0.0.1:1\\@example.net/", nullptr, 0},
        {"http://127.0.0.1\\.example.net:1/", nullptr, 0},
        {"http://127.0.0.1:1\\x", nullptr, 0},
        {"http://127.0.0.1%40example.net/", nullptr, 0},
        {"http://127.0.0.1%2f@example.net/", nullptr, 0},
        {"http://localhost%2eexample.net/", nullptr, 0},
        {"http://%6c%6f%63%61%6c%68%6f%73%74/", nullptr, 0},
        {"http://localhost.:1", nullptr, 0},
        {"http://localhost.example:1", nullptr, 0},
        {"http://127.0.0.1.:1", nullptr, 0},
        {"http://127.0.0.1.example.net:1", nullptr, 0},
        {"http://127.1:1", nullptr, 0},
        {"http://0127.0.0.1:1", nullptr, 0},
        {"http://127.0.0.256:1", nullptr, 0},
        {"http://128.0.0.1:1", nullptr, 0},
        {"http://2130706433:1", nullptr, 0},
        {"http://0x7f.0.0.1:1", nullptr, 0},
        {"http://[::1]", "[::1]", 80},
        {"http://[::2]:1", nullptr, 0},
        {"http://[::ffff:127.0.0.1]:1", nullptr, 0},
        {"http://[::1:1", nullptr, 0},
        {"https://127.0.0.1:8080", nullptr, 0},
        {"https://localhost:1", nullptr, 0},
        {"ftp://127.0.0.1:1", nullptr, 0},
        {"http:/127.0.0.1:1", nullptr, 0},
        {"//127.0.0.1:1", nullptr, 0},
        {"http://127.0.0.1:", nullptr, 0},
        {"http://127.0.0.1:0", nullptr, 0},
        {"http://127.0.0.1:65536", nullptr, 0},
        {"http://127.0.0.1:08080", nullptr, 0},
        {"http://127.0.0.1:80x", nullptr, 0},
        {"http://127.0.0.1:1?x=1", nullptr, 0},
        {"http://127.0.0.1:1#frag", nullptr, 0},
        {"http://127.0.0.1 :1", nullptr, 0},
        {"http://127.0.0.1:1/a b", nullptr, 0},
        {"http://127.0.0.1\t:1", nullptr, 0},
        {"http://", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case& c : cases) {
        net::Endpoint endpoint;
        EXPECT_EQ(net::localHttpEndpoint(c.url, endpoint), c.host != nullptr) << c.url;
        if (!c.host) continue;
        EXPECT_EQ(endpoint.host, c.host) << c.url;
        EXPECT_EQ(endpoint.port, c.port) << c.url;
        EXPECT_FALSE(endpoint.https) << c.url;
    }
}
