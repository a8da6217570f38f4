// The REST client against the local chat service. tests/program/net.sh starts
// the service (plain and TLS), names it in ZUNA_TEST_HTTP_URL,
// ZUNA_TEST_HTTPS_URL, ZUNA_TEST_CA_FILE, ZUNA_TEST_WRONG_CA and
// ZUNA_TEST_CLOSED_URL, and runs each test in a process of its own: the
// choice of transport and the trusted-roots path are process-wide and never
// change back. Without those variables the tests are skipped.
#include "core/net.h"

#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/http_parse.h"
#include "core/json.h"
#include "core/net_policy.h"
#include "core/net_transport.h"
#include "core/settings.h"
#include "core/text.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::control;
using wintest::hasHeader;
using wintest::header;
using wintest::pumpFor;
using wintest::pumpUntil;
using wintest::script;
using wintest::seen;

// The outcome of one request, shared by the test and the reply handler. Shared ownership lets a
// handler that runs after the test has stopped waiting still write to live memory. Until then done
// is false and thread is 0.
struct Pending {
    bool done = false;
    net::Reply reply;
    DWORD thread = 0;
};

// Returns as soon as the request is handed over; nothing is filled in until the caller pumps
// messages. The handler captures its own copy of the pointer, so the caller may drop the result.
// With the default empty alive token the reply is not tied to any owner's lifetime.
std::shared_ptr<Pending> start(const std::string& method, const std::string& pathOrUrl,
                               const std::string& body = {}, const net::RequestOptions& options = {},
                               net::AliveToken alive = {}) {
    auto p = std::make_shared<Pending>();
    net::startRequest(
        method, pathOrUrl, body, options,
        [p](const net::Reply& r) {
            p->reply = r;
            p->thread = GetCurrentThreadId();
            p->done = true;
        },
        std::move(alive));
    return p;
}

// Blocking form of start(): it pumps messages until the handler has run. It uses EXPECT rather
// than ASSERT because it returns a value; after a timeout it hands back a default Reply, and the
// caller's own checks go on with that.
net::Reply call(const std::string& method, const std::string& pathOrUrl, const std::string& body = {},
                const net::RequestOptions& options = {}) {
    auto p = start(method, pathOrUrl, body, options);
    EXPECT_TRUE(pumpUntil([&] { return p->done; })) << "no reply to " << method << " " << pathOrUrl;
    return p->reply;
}

// Each search resumes one character after the previous match, so overlapping matches count too:
// "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The order matters: the default server is checked before anything sets another one, and isReady()
// is read before init(), after it and after shutdown().
TEST(NetClient, KeepsOnlyAServerUrlThatSplits) {
    EXPECT_EQ(net::serverUrl(), app::kDefaultServer);
    EXPECT_FALSE(net::isReady());
    ASSERT_TRUE(net::init());
    EXPECT_TRUE(net::isReady());
    // The accepted text is kept as given, including its capitals and both trailing slashes;
    // serverUrl() below returns it unchanged. The two rejected URLs that follow must leave it in
    // place.
    ASSERT_TRUE(net::setServer("https://Chat.Example.org:8443/base//"));
    EXPECT_FALSE(net::setServer("not a url"));
    EXPECT_FALSE(net::setServer("https:///path"));
    EXPECT_EQ(net::serverUrl(), "https://Chat.Example.org:8443/base//");
    EXPECT_EQ(net::serverHost(), "Chat.Example.org");
    std::wstring host, path;
    std::uint16_t port = 0;
    bool https = false;
    // With no port in the URL, http yields 80. All trailing slashes are cut from the path, so
    // "/a/b///" becomes "/a/b", ready for a request path to be appended.
    ASSERT_TRUE(net::crackUrl("http://h.example/a/b///", host, port, https, path));
    EXPECT_EQ(host, L"h.example");
    EXPECT_EQ(port, 80);
    EXPECT_FALSE(https);
    EXPECT_EQ(path, L"/a/b");
    net::shutdown();
    EXPECT_FALSE(net::isReady());
}

// Every server that counts as local is the host and port the REST client
// itself splits out of it; a user part makes its host the part after "@".
// ("http://[::1]:8080/" is local too, but Wine's splitter takes "[" for its
// host, so it reaches no server at all here.)
TEST(NetClient, ALocalServerIsWhereTheClientConnects) {
    for (const char* url :
         {"http://127.0.0.1:8080", "http://127.1.2.3:9/base/", "HTTP://LOCALHOST:1", "http://localhost"}) {
        net::Endpoint local;
        ASSERT_TRUE(net::localHttpEndpoint(url, local)) << url;
        std::wstring host, path;
        std::uint16_t port = 0;
        // Starts as the opposite of the expected answer, so the check below passes only if
        // crackUrl() really writes it.
        bool https = true;
        ASSERT_TRUE(net::crackUrl(url, host, port, https, path)) << url;
        EXPECT_TRUE(app::equalsIgnoringAsciiCase(app::wideToUtf8(host), local.host)) << url;
        EXPECT_EQ(port, local.port) << url;
        EXPECT_FALSE(https) << url;
    }
    std::wstring host, path;
    std::uint16_t port = 0;
    bool https = true;
    ASSERT_TRUE(net::crackUrl("http://127.0.0.1:1@example.net/", host, port, https, path));
    EXPECT_EQ(host, L"example.net");
    net::Endpoint local;
    EXPECT_FALSE(net::localHttpEndpoint("http://127.0.0.1:1@example.net/", local));
}

// Base of the tests that talk to the service. Each one starts with the client initialised and
// pointed at the plain HTTP address; a test that needs TLS calls setServer(https) itself.
class NetService : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here, so init() is not reached without the service. TearDown() still
    // runs in that case, which means net::shutdown() must also cope with a client that was never
    // started.
    void SetUp() override {
        http = wintest::env("ZUNA_TEST_HTTP_URL");
        https = wintest::env("ZUNA_TEST_HTTPS_URL");
        closed = wintest::env("ZUNA_TEST_CLOSED_URL");
        if (http.empty() || https.empty())
            GTEST_SKIP() << "the local chat service is not running (tests/program/net.sh)";
        ASSERT_TRUE(net::init());
        ASSERT_TRUE(net::setServer(http));
        // Scripted replies and the record of requests live in the service, which outlasts the test
        // process. Both addresses are cleared so that counts taken with seen() cover this test
        // alone.
        control(http, "POST", "/__test/reset");
        control(https, "POST", "/__test/reset");
    }
    void TearDown() override { net::shutdown(); }

    std::string netLog() const { return wintest::readFile(logPath); }

    // These three members must stay in this order: the log path is built from the directory and
    // the variable from the path. They are destroyed in reverse, so the directory goes last.
    wintest::ScratchDir dir{L"zuna-net"};
    std::wstring logPath = dir.path() + L"net.log";
    wintest::EnvVar logVar{L"ZUNA_NET_LOG", logPath};
    std::string http, https, closed;
};

// One row of the reply table: what the service is told to answer and what the client must make of
// it.
struct ReplyCase {
    const char* name;
    std::string scriptJson;  // without method and path
    const char* method;
    bool ok;
    const char* code;
    // 0 means the status is not compared; the rows that expect "network-error" use it.
    int status;
    bool fallbackOnly = false;  // framing that WinHTTP reads its own way
};

// checkReplyTable() picks rows 5 ("chunked") and 7 ("exactlimit") by index, so new rows belong
// after those. The fallbackOnly rows stand at the end, where leaving them out shifts no index. The
// size limit is inclusive: 16777216 bytes (16 * 1024 * 1024) are accepted and one more fails, with
// plain and with chunked framing. An error named in the JSON wins over the status, so a 401 gives
// "room-session-expired" with such a body and "http-401" without one.
std::vector<ReplyCase> replyCases() {
    return {
        {"okfalse", R"("status":200,"json":{"ok":false,"error":"room-full"})", "POST", false, "room-full",
         200},
        {"empty", R"("status":200,"body":"")", "GET", true, "", 200},
        {"notfound", R"("status":404,"body":"<html>no such page</html>")", "GET", false, "http-404", 404},
        {"expired", R"("status":401,"json":{"ok":false,"error":"room-session-expired"})", "POST", false,
         "room-session-expired", 401},
        {"unauthorized", R"("status":401,"body":"")", "GET", false, "http-401", 401},
        {"chunked", R"("status":200,"mode":"chunked","chunks":["{\"ok\":","true}"])", "GET", true, "", 200},
        {"close", R"("status":200,"mode":"close","json":{"ok":true})", "GET", true, "", 200},
        {"exactlimit", R"("status":200,"mode":"huge","hugeBytes":16777216)", "GET", true, "", 200},
        {"overlimit", R"("status":200,"mode":"huge","hugeBytes":16777217)", "GET", false, "network-error", 0},
        {"dropped", R"("status":200,"mode":"drop")", "GET", false, "network-error", 0},
        {"truncated", R"("status":200,"mode":"truncated","body":"0123456789")", "GET", false, "network-error",
         0},
        {"dropafterbody", R"("status":200,"mode":"drop-after-body","json":{"ok":true})", "POST", true, "",
         200},
        {"chunkedoverlimit", R"("status":200,"mode":"chunked","hugeBytes":16777217)", "GET", false,
         "network-error", 0},
        {"chunkffffffff", R"("status":200,"mode":"chunked","rawChunked":"ffffffff\r\nab")", "GET", false,
         "network-error", 0, true},
        {"chunknodigits", R"("status":200,"mode":"chunked","rawChunked":"zz\r\nab\r\n0\r\n\r\n")", "GET",
         false, "network-error", 0, true},
    };
}

// Scripts every case on the service at `base`, sends them all at once and
// checks each reply.
void checkReplyTable(const std::string& base, bool overFallback) {
    // Holds copies of the rows, since the vector returned by replyCases() is gone once the loop
    // below ends.
    std::vector<std::pair<ReplyCase, std::shared_ptr<Pending>>> running;
    for (const ReplyCase& c : replyCases()) {
        if (c.fallbackOnly && !overFallback) continue;
        std::string path = std::string("/api/v1/t/") + c.name;
        // Joins the row's fragment to its method and path. Row "close" becomes
        // {"method":"GET","path":"/api/v1/t/close","status":200,"mode":"close","json":{"ok":true}}.
        // The script must be in place before the request starts, and the path made from the row's
        // name keeps requests running together from taking each other's replies.
        script(base, std::string(R"({"method":")") + c.method + R"(","path":")" + path + R"(",)" +
                         c.scriptJson + "}");
        running.emplace_back(c, start(c.method, path, c.method == std::string("POST") ? "{}" : ""));
    }
    // A failed ASSERT leaves only this helper, not the calling test. It is needed here because the
    // checks below would otherwise read replies that have not arrived.
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& r : running)
            if (!r.second->done) return false;
        return true;
    }));
    for (auto& [c, p] : running) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p->reply.ok(), c.ok);
        EXPECT_EQ(p->reply.errorCode(), c.code);
        if (c.status) {
            EXPECT_EQ(p->reply.status, c.status);
        }
        EXPECT_EQ(p->thread, GetCurrentThreadId());
    }
    // The service sent this body as two chunks, {"ok": and true}, so it must be joined before it
    // is parsed.
    EXPECT_EQ(running[5].second->reply.body, "{\"ok\":true}");
    EXPECT_TRUE(running[5].second->reply.parsed);
    EXPECT_EQ(running[7].second->reply.body.size(), 16777216u);
}

// The fallback-only rows are left out, as WinHTTP handles the plain HTTP service.
TEST_F(NetService, ReplyTableOverWinHttp) {
    checkReplyTable(http, false);
}

// WinHTTP rejects the TLS service's certificate, so these replies come through the OpenSSL
// transport. The last check proves that the switch took place.
TEST_F(NetService, ReplyTableOverTheFallback) {
    ASSERT_TRUE(net::setServer(https));
    checkReplyTable(https, true);
    EXPECT_TRUE(net::fallbackIsSticky());
}

TEST_F(NetService, NoServerIsANetworkError) {
    ASSERT_FALSE(closed.empty());
    net::Reply r = call("GET", closed + "/api/v1/rooms");
    EXPECT_FALSE(r.transportOk);
    EXPECT_EQ(r.errorCode(), "network-error");
}

// The scripted body says ok:false, which makes an ordinary request fail, as row "okfalse" of the
// reply table shows. Here ok() must hold, so a raw request is judged without looking into its
// JSON.
TEST_F(NetService, RawRequestLeavesJsonUnparsed) {
    script(http, R"({"method":"GET","path":"/api/v1/t/raw","status":200,"json":{"ok":false}})");
    net::RequestOptions raw;
    raw.raw = true;
    net::Reply r = call("GET", "/api/v1/t/raw", "", raw);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.parsed);
    EXPECT_EQ(header(seen(http, "GET", "/api/v1/t/raw").at(0), "accept"), "*/*");
}

// The body limit is inclusive: with maxBodyBytes at 1000, 1000 bytes pass and 1001 fail. Both
// limits belong to the request's options and replace the wider defaults for that call only.
TEST_F(NetService, ARequestMayLimitItsBodyAndTime) {
    script(http, R"({"method":"GET","path":"/api/v1/t/exact","status":200,"mode":"huge","hugeBytes":1000})");
    script(http, R"({"method":"GET","path":"/api/v1/t/over","status":200,"mode":"huge","hugeBytes":1001})");
    script(http,
           R"({"method":"GET","path":"/api/v1/t/late","status":200,"json":{"ok":true},"delayMs":3000})");
    net::RequestOptions limited;
    limited.raw = true;
    limited.maxBodyBytes = 1000;
    limited.timeoutMs = 1000;
    net::Reply exact = call("GET", "/api/v1/t/exact", "", limited);
    EXPECT_TRUE(exact.ok());
    EXPECT_EQ(exact.body.size(), 1000u);
    EXPECT_EQ(call("GET", "/api/v1/t/over", "", limited).errorCode(), "network-error");
    // The service answers after 3000 ms and the request may take 1000, so returning within 2500
    // shows that the client gave up by itself. Unsigned subtraction keeps the difference right
    // even if the tick counter wraps in between.
    const DWORD start = GetTickCount();
    EXPECT_EQ(call("GET", "/api/v1/t/late", "", limited).errorCode(), "network-error");
    EXPECT_LT(GetTickCount() - start, 2500u);
}

TEST_F(NetService, UnsplittableUrlGoesToTheServerAsInvalid) {
    net::Reply r = call("GET", "https://");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(seen(http, "GET", "/invalid-url").size(), 1u);
}

TEST_F(NetService, SendsTheHeadersOfTheRequest) {
    script(http, R"({"method":"POST","path":"/api/v1/t/h","status":200,"json":{"ok":true}})");
    net::RequestOptions options;
    options.contentType = "text/plain";
    options.extraHeaders = "X-Extra: 1";
    call("POST", "/api/v1/t/h", "hello", options);
    // Same options, but no body: the content type must then be left out, as the last check of this
    // test confirms.
    call("POST", "/api/v1/t/h", "", options);
    std::vector<app::JsonValue> log = seen(http, "POST", "/api/v1/t/h");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(header(log[0], "content-type"), "text/plain");
    EXPECT_EQ(header(log[0], "x-extra"), "1");
    EXPECT_EQ(header(log[0], "accept"), "application/json");
    EXPECT_EQ(header(log[0], "ngrok-skip-browser-warning"), "true");
    EXPECT_EQ(log[0].getString("body"), "hello");
    EXPECT_FALSE(hasHeader(log[1], "content-type"));
}

TEST_F(NetService, HandlersAndTasksRunOnTheUiThread) {
    auto p = start("GET", "/api/v1/rooms");
    DWORD taskThread = 0;
    // The thread is joined before any pumping, so the task is already queued and waits for this
    // thread's message loop. taskThread needs no lock, since the task writes it on the thread that
    // reads it.
    std::thread other([&] { net::postToUi([&] { taskThread = GetCurrentThreadId(); }); });
    other.join();
    ASSERT_TRUE(pumpUntil([&] { return p->done && taskThread != 0; }));
    EXPECT_EQ(p->thread, GetCurrentThreadId());
    EXPECT_EQ(taskThread, GetCurrentThreadId());
}

// Two equal requests run side by side, one with a token and one without. The 300 ms delay leaves
// time to clear the token before a reply exists; the second request shows that the service did
// answer.
TEST_F(NetService, ClearedTokenDropsTheReply) {
    script(
        http,
        R"({"method":"GET","path":"/api/v1/t/slow","status":200,"json":{"ok":true},"delayMs":300,"times":2})");
    net::AliveToken token = net::makeAliveToken();
    auto dropped = start("GET", "/api/v1/t/slow", "", {}, token);
    auto delivered = start("GET", "/api/v1/t/slow", "", {}, nullptr);
    *token = false;
    ASSERT_TRUE(pumpUntil([&] { return delivered->done; }));
    // The replies may arrive in either order, so pumping continues for a while after the first
    // one. Otherwise a late delivery to the cleared token would go unnoticed.
    pumpFor(700);
    EXPECT_FALSE(dropped->done);
    EXPECT_EQ(seen(http, "GET", "/api/v1/t/slow").size(), 2u) << "the dropped request was still sent";
}

TEST_F(NetService, TasksAfterShutdownAreDestroyedUnrun) {
    auto witness = std::make_shared<int>(0);
    net::shutdown();
    bool ran = false;
    net::postToUi([witness, &ran] { ran = true; });
    // A count of 1 means that the task and its captured copy of witness were destroyed before
    // postToUi() returned. Nothing has been pumped yet, so the task was not merely left in a
    // queue.
    EXPECT_EQ(witness.use_count(), 1);
    auto p = start("GET", "/api/v1/rooms");
    pumpFor(1000);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(p->done);
    // Shutdown is not final: after a second init() tasks are run again.
    ASSERT_TRUE(net::init());
    net::postToUi([&ran] { ran = true; });
    EXPECT_TRUE(pumpUntil([&] { return ran; }));
}

TEST_F(NetService, LogGetsItsLines) {
    net::log("hello log");
    call("GET", closed + "/x");
    std::string text = netLog();
    ASSERT_FALSE(text.empty());
    std::size_t line = text.find("] hello log\n");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(text[0], '[');
    // Together with the '[' check this fixes the format: only digits stand between the brackets.
    // In "[123] hello log" the first non-digit after position 0 is the "]" at 4, which is also
    // where the search above matched. It also makes this the first line of the log.
    EXPECT_EQ(text.find_first_not_of("0123456789", 1), line);
    EXPECT_NE(text.find("winhttp error"), std::string::npos);
    {
        // The variable changes while the process runs, so this holds only if net::log() looks at
        // it on each call instead of once at the start.
        wintest::EnvVar off(L"ZUNA_NET_LOG", L"");
        net::log("not written");
    }
    EXPECT_EQ(netLog().find("not written"), std::string::npos);
}

// The first request fails in WinHTTP and is repeated over OpenSSL within the same call, so the
// caller sees only success. That success makes the choice stick, and the next two requests go
// straight to OpenSSL.
TEST_F(NetService, FallbackTakesOverWhenWinHttpRejectsTheCertificate) {
    ASSERT_TRUE(net::setServer(https));
    script(https, R"({"method":"GET","path":"/api/v1/t/a","status":200,"json":{"ok":true},"times":3})");
    net::Reply first = call("GET", "/api/v1/t/a");
    EXPECT_TRUE(first.ok()) << netLog();
    EXPECT_TRUE(net::fallbackIsSticky());
    std::string text = netLog();
    EXPECT_EQ(count(text, "trying OpenSSL transport"), 1u) << text;
    EXPECT_EQ(count(text, "OpenSSL transport works; using it from now on"), 1u) << text;
    EXPECT_TRUE(call("GET", "/api/v1/t/a").ok());
    EXPECT_TRUE(call("GET", "/api/v1/t/a").ok());
    // The count must still be 1 after three requests; each further attempt with WinHTTP would add
    // another line.
    EXPECT_EQ(count(netLog(), "winhttp error"), 1u) << "WinHTTP was tried again:\n" << netLog();
    std::vector<app::JsonValue> log3 = seen(https, "GET", "/api/v1/t/a");
    ASSERT_EQ(log3.size(), 3u);
    // The service labels every request with the connection it came in on, so equal labels mean one
    // TLS connection carried all three.
    EXPECT_EQ(log3[1].getString("connection"), log3[0].getString("connection"))
        << "the connection was not reused";
    EXPECT_EQ(log3[2].getString("connection"), log3[0].getString("connection"));
    EXPECT_EQ(net::idleTlsConnections(), 1u);
}

TEST_F(NetService, WrongHostNameIsANetworkError) {
    ASSERT_TRUE(net::setServer(https));
    std::string port = https.substr(https.rfind(':'));
    net::Reply r = call("GET", "https://localhost" + port + "/api/v1/rooms");
    EXPECT_EQ(r.errorCode(), "network-error");
    EXPECT_NE(netLog().find("tls-handshake"), std::string::npos) << netLog();
}

TEST_F(NetService, WrongRootsAreANetworkError) {
    std::string wrong = wintest::env("ZUNA_TEST_WRONG_CA");
    ASSERT_FALSE(wrong.empty());
    // Must be set before the first TLS request, because the path to the trusted roots does not
    // change once the process has used it.
    wintest::EnvVar roots(L"ZUNA_TEST_CA_FILE", app::utf8ToWide(wrong));
    ASSERT_TRUE(net::setServer(https));
    net::Reply r = call("GET", "/api/v1/rooms");
    EXPECT_EQ(r.errorCode(), "network-error");
    // Only a fallback that worked is kept for later requests; a failed handshake must not switch
    // the process over.
    EXPECT_FALSE(net::fallbackIsSticky());
    std::string log = netLog();
    EXPECT_NE(log.find("tls fallback failed for 127.0.0.1: tls-handshake: "), std::string::npos) << log;
    EXPECT_NE(log.find("(verify: "), std::string::npos) << log;
}

// Calls the TLS transport without WinHTTP or the configured server in between. The roots are
// passed as an argument here, so one process can try several files. Each failing call changes one
// thing from the good one, either the roots or the host name.
TEST_F(NetService, FallbackChecksRootsAndHostDirectly) {
    std::string host = "127.0.0.1";
    unsigned port = static_cast<unsigned>(std::stoul(https.substr(https.rfind(':') + 1)));
    std::string lines = "Accept: application/json\r\n";
    net::TlsResult good = net::httpOverTls(host, port, "GET", "/api/v1/rooms", lines, "", "",
                                           wintest::env("ZUNA_TEST_CA_FILE"), net::kMaxBodyBytes);
    EXPECT_TRUE(good.success) << good.error;
    net::TlsResult wrongRoots = net::httpOverTls(host, port, "GET", "/api/v1/rooms", lines, "", "",
                                                 wintest::env("ZUNA_TEST_WRONG_CA"), net::kMaxBodyBytes);
    EXPECT_FALSE(wrongRoots.success);
    // rfind() with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(wrongRoots.error.rfind("tls-handshake: ", 0), 0u) << wrongRoots.error;
    net::TlsResult wrongName = net::httpOverTls("localhost", port, "GET", "/api/v1/rooms", lines, "", "",
                                                wintest::env("ZUNA_TEST_CA_FILE"), net::kMaxBodyBytes);
    EXPECT_FALSE(wrongName.success);
    EXPECT_NE(wrongName.error.find("(verify: "), std::string::npos) << wrongName.error;
    net::TlsResult noRoots =
        net::httpOverTls(host, port, "GET", "/api/v1/rooms", lines, "", "", "Z:\\no\\such\\roots.pem", 100);
    EXPECT_EQ(noRoots.error, "no-root-certificates");
}

// A request whose connection drops after the service read it must not be
// sent again: not by WinHTTP, not by the fallback's stale-connection retry.
TEST_F(NetService, DroppedPostIsNotSentTwice) {
    // The drop applies once. A repeated request would get past it and show up as a second entry in
    // seen().
    const char* drop = R"({"method":"POST","path":"/api/v1/room/message","mode":"drop","times":1})";
    script(http, drop);
    EXPECT_EQ(call("POST", "/api/v1/room/message", R"({"text":"hi"})").errorCode(), "network-error");
    EXPECT_EQ(seen(http, "POST", "/api/v1/room/message").size(), 1u);

    ASSERT_TRUE(net::setServer(https));
    // This GET switches to the fallback and leaves one idle connection. The POST below then goes
    // out on a reused connection, the one situation in which a retry could be considered.
    ASSERT_TRUE(call("GET", "/api/v1/rooms").transportOk) << netLog();
    ASSERT_EQ(net::idleTlsConnections(), 1u);
    script(https, drop);
    EXPECT_EQ(call("POST", "/api/v1/room/message", R"({"text":"hi"})").errorCode(), "network-error");
    EXPECT_EQ(seen(https, "POST", "/api/v1/room/message").size(), 1u) << netLog();
}

// Counterpart of the dropped POST: a GET may be repeated without changing anything on the server.
// The first script drops one request and the second answers the next, so success with two recorded
// requests proves the retry.
TEST_F(NetService, DroppedGetOnAReusedConnectionIsRetried) {
    ASSERT_TRUE(net::setServer(https));
    ASSERT_TRUE(call("GET", "/api/v1/rooms").transportOk) << netLog();
    script(https, R"({"method":"GET","path":"/api/v1/t/flaky","mode":"drop","times":1})");
    script(https, R"({"method":"GET","path":"/api/v1/t/flaky","status":200,"json":{"ok":true}})");
    EXPECT_TRUE(call("GET", "/api/v1/t/flaky").ok()) << netLog();
    EXPECT_EQ(seen(https, "GET", "/api/v1/t/flaky").size(), 2u);
}

TEST_F(NetService, ConnectionClosedWhileIdleIsReplacedBeforeSending) {
    ASSERT_TRUE(net::setServer(https));
    script(https, R"({"method":"POST","path":"/api/v1/room/message","status":200,"json":{"ok":true}})");
    ASSERT_TRUE(call("GET", "/api/v1/rooms").transportOk) << netLog();
    ASSERT_EQ(net::idleTlsConnections(), 1u);
    control(https, "POST", "/__test/close-idle");
    // Gives the close time to reach the client before the next request. The client must notice it
    // before writing the POST, because a POST that has been sent is not repeated.
    Sleep(200);
    EXPECT_TRUE(call("POST", "/api/v1/room/message", "{}").ok()) << netLog();
    EXPECT_EQ(seen(https, "POST", "/api/v1/room/message").size(), 1u);
}

// The session id may travel in a header, in the query or in the body. The first two are removed
// for another origin and the rest of the request still goes out; a body cannot be trimmed like
// that, so the request fails without being sent.
TEST_F(NetService, SessionHeaderStaysWithTheServer) {
    const std::string session = "x-zuna-session-id: S3CRET\r\nX-Other: 1\r\n";
    net::RequestOptions options;
    options.raw = true;
    options.extraHeaders = session;
    for (const std::string& base : {http, https}) {
        script(base, R"({"method":"GET","path":"/pic.png","status":200,"body":"png","times":2})");
    }
    ASSERT_TRUE(call("GET", http + "/pic.png", "", options).ok());
    // The TLS service is another origin (scheme and port differ).
    ASSERT_TRUE(call("GET", https + "/pic.png?a=1&sessionId=S3CRET", "", options).ok()) << netLog();

    std::vector<app::JsonValue> own = seen(http, "GET", "/pic.png");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(header(own[0], "x-zuna-session-id"), "S3CRET");
    // The service received /pic.png?a=1, so the sessionId parameter was cut from the URL and the
    // other one kept.
    std::vector<app::JsonValue> other = seen(https, "GET", "/pic.png?a=1");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_FALSE(hasHeader(other[0], "x-zuna-session-id"));
    EXPECT_EQ(header(other[0], "x-other"), "1");

    net::Reply body = call("POST", https + "/api/v1/room/message", R"({"sessionId":"S3CRET"})");
    EXPECT_EQ(body.errorCode(), "network-error");
    EXPECT_TRUE(seen(https, "POST", "/api/v1/room/message").empty());
}

// The service under the name "localhost" is another origin; a redirect there
// is followed, except by a request that carries the session id.
TEST_F(NetService, SessionRequestDoesNotFollowARedirect) {
    // Same port, different host name: both names reach the same service, so its record shows
    // whether the redirect was followed.
    const std::string elsewhere = "http://localhost" + http.substr(http.rfind(':'));
    script(http, R"({"method":"GET","path":"/api/v1/t/moved","status":302,"headers":{"Location":")" +
                     elsewhere + R"(/landed"},"body":"","times":2})");
    script(http, R"({"method":"GET","path":"/landed","status":200,"json":{"ok":true}})");
    net::Reply followed = call("GET", "/api/v1/t/moved");
    EXPECT_EQ(followed.status, 200);
    ASSERT_EQ(seen(http, "GET", "/landed").size(), 1u);

    net::RequestOptions options;
    options.extraHeaders = "x-zuna-session-id: S3CRET\r\n";
    net::Reply r = call("GET", "/api/v1/t/moved", "", options);
    EXPECT_EQ(r.status, 302);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.errorCode(), "");
    // Still 1, from the first request: the one with the session id stopped at the 302 and handed
    // it to the caller.
    EXPECT_EQ(seen(http, "GET", "/landed").size(), 1u);
}

}  // namespace
