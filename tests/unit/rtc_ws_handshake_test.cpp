/*
 * Covers the client's half of the WebSocket opening handshake in the order a connection uses it:
 * parse the URL, make a key, build the request, then judge the server's response against that key.
 * Accepted input is compared field by field, and refusals are listed beside it in the same tables.
 * The response parser works on a growing buffer, so it also has to tell an unfinished header from
 * a bad one and report where the header ends.
 */
#include "media/rtc/net/ws_handshake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rtc::impl::ws;

TEST(RtcWsHandshake, AcceptOfTheRfcExample) {
    // The server proves it understood the request by hashing the key with a fixed GUID using SHA-1
    // and sending the base64 form. ResponseTable reuses this pair.
    EXPECT_EQ(acceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(RtcWsHandshake, KeysAreFreshSixteenByteBase64) {
    std::string a = makeKey();
    std::string b = makeKey();
    // Sixteen bytes are five groups of three and one byte over: 20 characters, then two more and
    // "==", 24 in all.
    EXPECT_EQ(a.size(), 24u);
    EXPECT_EQ(a.substr(22), "==");
    EXPECT_NE(a, b);
}

// The defaults let a refused URL be written with its text and false alone.
struct UrlCase {
    const char* text;
    bool ok;
    bool secure = false;
    const char* host = "";
    uint16_t port = 0;
    const char* resource = "";
    const char* hostHeader = "";
};

TEST(RtcWsHandshake, UrlTable) {
    // The scheme is matched in any case, while the host keeps its spelling. A missing port becomes
    // 80 or 443, and a default port is left out of the Host header even when the URL names it.
    // IPv6 brackets are stripped from host and put back in the header. A fragment is dropped, as
    // it is not sent to servers. Spaces and line breaks are refused because the resource is copied
    // into the request line, where a line break would start a header of its own.
    const std::vector<UrlCase> cases = {
        {"ws://127.0.0.1:7880/rtc?access_token=a.b&auto_subscribe=1", true, false, "127.0.0.1", 7880,
         "/rtc?access_token=a.b&auto_subscribe=1", "127.0.0.1:7880"},
        {"wss://media.example.com/rtc", true, true, "media.example.com", 443, "/rtc", "media.example.com"},
        {"WSS://Media.example.com:443", true, true, "Media.example.com", 443, "/", "Media.example.com"},
        {"ws://host?x=1", true, false, "host", 80, "/?x=1", "host"},
        {"ws://host/a#frag", true, false, "host", 80, "/a", "host"},
        {"wss://[::1]:8443/x", true, true, "::1", 8443, "/x", "[::1]:8443"},
        {"ws://[::1]/", true, false, "::1", 80, "/", "[::1]"},
        {"http://host/", false},
        {"ws:/host", false},
        {"ws://", false},
        {"ws://:80/", false},
        {"ws://host:/", false},
        {"ws://host:0/", false},
        {"ws://host:65536/", false},
        {"ws://host:12a/", false},
        {"ws://user@host/", false},
        {"ws://host/a b", false},
        {"ws://host/a\r\nX-Injected: 1", false},
        {"ws://[::1/", false},
        {"ws://[::1]x/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = parseUrl(c.text);
        // Has to stop the test on a mismatch: the lines below dereference the result.
        ASSERT_EQ(url.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(url->secure, c.secure);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->resource, c.resource);
        EXPECT_EQ(hostHeader(*url), c.hostHeader);
    }
}

TEST(RtcWsHandshake, RequestCarriesTheUpgradeHeaders) {
    // 8443 is not the default for wss, so the Host line must carry it. The key is copied as given,
    // which lets a short word stand in for a real one.
    std::string r = buildRequest(*parseUrl("wss://h:8443/rtc?t=1"), "KEY");
    EXPECT_EQ(r,
              "GET /rtc?t=1 HTTP/1.1\r\nHost: h:8443\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: KEY\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

struct ResponseCase {
    const char* name;
    std::string text;
    ResponseStatus status;
};

TEST(RtcWsHandshake, ResponseTable) {
    const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    // Belongs to the key above; with another key the accepted rows would be rejected.
    const std::string accept = "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";
    // Ends without the blank line that closes a header, so rows can append lines before closing
    // it. The "incomplete" row leaves it open and gets NeedMore.
    const std::string ok =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    // The request offers no extension or subprotocol, so a response that selects one is rejected.
    // The 20000-byte row has no blank line either, but gets Rejected instead of NeedMore: the
    // header size is bounded, and a server cannot make the client buffer without end.
    const std::vector<ResponseCase> cases = {
        {"accepted", ok + accept + "\r\n", ResponseStatus::Accepted},
        {"header names in any case, token list",
         "HTTP/1.1 101 OK\r\nUPGRADE: WebSocket\r\nconnection: keep-alive, upgrade\r\nsec-websocket-accept:  "
         "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
         ResponseStatus::Accepted},
        {"incomplete", ok + accept, ResponseStatus::NeedMore},
        {"not 101", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", ResponseStatus::Rejected},
        {"status 1010", "HTTP/1.1 1010 X\r\n" + accept + "\r\n", ResponseStatus::Rejected},
        {"HTTP/1.0",
         "HTTP/1.0 101 Switching\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + accept + "\r\n",
         ResponseStatus::Rejected},
        {"wrong accept", ok + "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n",
         ResponseStatus::Rejected},
        {"no accept", ok + "\r\n", ResponseStatus::Rejected},
        {"no upgrade", "HTTP/1.1 101 X\r\nConnection: Upgrade\r\n" + accept + "\r\n",
         ResponseStatus::Rejected},
        {"no connection", "HTTP/1.1 101 X\r\nUpgrade: websocket\r\n" + accept + "\r\n",
         ResponseStatus::Rejected},
        {"extension not offered", ok + accept + "Sec-WebSocket-Extensions: permessage-deflate\r\n\r\n",
         ResponseStatus::Rejected},
        {"protocol not offered", ok + accept + "Sec-WebSocket-Protocol: chat\r\n\r\n",
         ResponseStatus::Rejected},
        {"line without a colon", ok + accept + "garbage\r\n\r\n", ResponseStatus::Rejected},
        {"endless header", ok + std::string(20000, 'x'), ResponseStatus::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResponseResult r = parseResponse(c.text.data(), c.text.size(), key);
        EXPECT_EQ(r.status, c.status) << r.error;
    }
}

TEST(RtcWsHandshake, FramesAfterTheHeaderAreLeft) {
    std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    std::string head =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
    // One read can deliver the header together with the first frame. The four extra bytes must not
    // be counted in consumed, because the caller starts decoding frames at that offset.
    std::string data = head + "\x81\x02hi";
    ResponseResult r = parseResponse(data.data(), data.size(), key);
    ASSERT_EQ(r.status, ResponseStatus::Accepted);
    EXPECT_EQ(r.consumed, head.size());
}

}  // namespace
