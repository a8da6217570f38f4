/*
 * Feeds canned HTTP replies to a response reader and compares the state, status, body, keep-alive
 * flag and error it ends with; further tests check the text of outgoing requests. Rows from two
 * tables, one of replies that complete and one of replies that fail, go through check(), which
 * replays them through read() in several piece sizes. Since the expected result is the same for
 * all sizes, a row also proves that the reader does not depend on where the network splits the
 * data. The reader asks for more until a reply is complete or broken, and needs finish() only when
 * the connection ends first.
 */
#include "core/http_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using net::HttpResponseReader;
using State = HttpResponseReader::State;

// None leaves the connection open, so the reader must reach its verdict from the bytes alone.
// Clean is an orderly end and Error a broken one; the difference decides whether a body without a
// length is complete.
enum class End { None, Clean, Error };

// Holds its own strings, because the reader they come from is gone once read() returns.
struct Outcome {
    State state;
    int status;
    std::string body;
    bool keepAlive;
    std::string error;
};

// Feeds the response in pieces of `piece` bytes (0: all at once), bytes after
// a complete response included, then ends the connection as asked while the
// reader still wants more.
Outcome read(const std::string& response, std::size_t piece, End end, bool head = false,
             std::size_t limit = net::kMaxBodyBytes) {
    HttpResponseReader reader(head, limit);
    State s = State::More;
    // A step of zero would keep the feeding loop on the same position forever.
    if (piece == 0) piece = response.size() ? response.size() : 1;
    // Only Failed stops the loop. Going on after Done lets a stray byte arrive in a call of its
    // own, which must still clear keepAlive.
    for (std::size_t at = 0; at < response.size() && s != State::Failed; at += piece)
        s = reader.feed(std::string_view(response).substr(at, piece));
    // A reply with a length or a final chunk is already Done here, so in practice this completes a
    // body that runs to the end of the connection, or fails a reply that was cut short.
    if (s == State::More && end != End::None) s = reader.finish(end == End::Clean);
    return {s, reader.status(), reader.body(), reader.keepAlive(), reader.error()};
}

// The last two members have defaults, so a row names them only for a reply to HEAD or for a
// smaller body limit.
struct Case {
    const char* name;
    std::string response;
    End end;
    State state;
    int status;
    std::string body;
    bool keepAlive;
    const char* error;
    bool head = false;
    std::size_t limit = net::kMaxBodyBytes;
};

const std::string kOk = "HTTP/1.1 200 OK\r\n";

// In these rows keepAlive is false for one of four reasons: the server asked to close, the reply
// is HTTP/1.0, the body runs to the end of the connection, or bytes follow the complete reply.
// Reusing a connection with leftover bytes would make them the start of the next reply. Replies to
// HEAD and those with status 204 or 304 have no body, so a length of 100 or 9 in the headers must
// not make the reader wait.
std::vector<Case> framingCases() {
    return {
        {"length", kOk + "Content-Length: 5\r\n\r\nhello", End::None, State::Done, 200, "hello", true, ""},
        {"length then stray byte", kOk + "Content-Length: 5\r\n\r\nhello!", End::None, State::Done, 200, "hello",
         false, ""},
        {"connection close", kOk + "Connection: Close\r\nContent-Length: 2\r\n\r\nhi", End::None, State::Done, 200,
         "hi", false, ""},
        {"http/1.0 keep-alive header", "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nhi",
         End::None, State::Done, 200, "hi", false, ""},
        {"header name on the status line", "HTTP/1.1 200 Connection: close\r\nContent-Length: 1\r\n\r\nx",
         End::None, State::Done, 200, "x", true, ""},
        {"chunked with extension and trailer",
         kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=1\r\n world\r\n0\r\nX-T: 1\r\n\r\n", End::None,
         State::Done, 200, "hello world", true, ""},
        {"chunked wins over length", kOk + "Content-Length: 3\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
         End::None, State::Done, 200, "ab", true, ""},
        {"chunked then stray byte", kOk + "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n\r\nZ", End::None,
         State::Done, 200, "a", false, ""},
        {"close-delimited", kOk + "\r\nabc", End::Clean, State::Done, 200, "abc", false, ""},
        {"close-delimited cut by an error", kOk + "\r\nabc", End::Error, State::Failed, 200, "abc", false,
         "recv-body"},
        {"204 alone", "HTTP/1.1 204 No Content\r\n\r\n", End::None, State::Done, 204, "", true, ""},
        {"204 with stray bytes", "HTTP/1.1 204 No Content\r\n\r\nxx", End::None, State::Done, 204, "", false, ""},
        {"304 ignores length", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", End::None, State::Done, 304,
         "", true, ""},
        {"head ignores length", kOk + "Content-Length: 100\r\n\r\n", End::None, State::Done, 200, "", true, "", true},
        {"interim response skipped", "HTTP/1.1 100 Continue\r\n\r\n" + kOk + "Content-Length: 1\r\n\r\nq", End::None,
         State::Done, 200, "q", true, ""},
        {"404 body", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope", End::None, State::Done, 404, "nope",
         true, ""},
    };
}

// The status stays 0 while the headers are incomplete or malformed and is 200 once they were read,
// even if the body then fails. Sizes are judged when announced: with a limit of 10, a chunk of 6
// is stored and the following size line of 5 fails, since 6 + 5 = 11, before its data arrives.
// Numbers too long for 64 bits must give too-big and not wrap to a small size. When the connection
// ends early, the error names the part that was being read.
std::vector<Case> failureCases() {
    return {
        {"chunk size ffffffff", kOk + "Transfer-Encoding: chunked\r\n\r\nffffffff\r\nab", End::None, State::Failed,
         200, "", false, "too-big"},
        {"chunk size of twenty digits", kOk + "Transfer-Encoding: chunked\r\n\r\nfffffffffffffffffff1\r\n", End::None,
         State::Failed, 200, "", false, "too-big"},
        {"chunks add up past the limit", kOk + "Transfer-Encoding: chunked\r\n\r\n6\r\nabcdef\r\n5\r\n", End::None,
         State::Failed, 200, "abcdef", false, "too-big", false, 10},
        {"chunk size without digits", kOk + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", End::None, State::Failed, 200,
         "", false, "bad-response"},
        {"chunk size with junk", kOk + "Transfer-Encoding: chunked\r\n\r\n1x\r\na\r\n", End::None, State::Failed, 200,
         "", false, "bad-response"},
        {"chunk data without its CR LF", kOk + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcXY", End::None,
         State::Failed, 200, "abc", false, "bad-response"},
        {"endless chunk size line", kOk + "Transfer-Encoding: chunked\r\n\r\n" + std::string(2000, '0'), End::None,
         State::Failed, 200, "", false, "bad-response"},
        {"length over the limit", kOk + "Content-Length: 16777217\r\n\r\n", End::None, State::Failed, 200, "", false,
         "too-big"},
        {"length beyond 64 bits", kOk + "Content-Length: 999999999999999999999999\r\n\r\n", End::None, State::Failed,
         200, "", false, "too-big"},
        {"length not a number", kOk + "Content-Length: abc\r\n\r\n", End::None, State::Failed, 200, "", false,
         "bad-response"},
        {"close-delimited over the limit", kOk + "\r\n" + std::string(11, 'x'), End::None, State::Failed, 200,
         std::string(11, 'x'), false, "too-big", false, 10},
        {"not http", "FTP/1.1 200 OK\r\n\r\n", End::None, State::Failed, 0, "", false, "bad-response"},
        {"status line too short", "HTTP/1.1 20\r\n\r\n", End::None, State::Failed, 0, "", false, "bad-response"},
        {"status not a number", "HTTP/1.1 abc OK\r\n\r\n", End::None, State::Failed, 0, "", false, "bad-response"},
        {"ends in the headers", kOk + "Content-Length: 5\r\n", End::Clean, State::Failed, 0, "", false,
         "recv-headers"},
        {"ends in the body", kOk + "Content-Length: 5\r\n\r\nhel", End::Clean, State::Failed, 200, "hel", false,
         "recv-body"},
        {"ends in a chunk", kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel", End::Clean, State::Failed, 200, "hel",
         false, "recv-chunk"},
        {"ends in the trailer", kOk + "Transfer-Encoding: chunked\r\n\r\n0\r\nX-T: 1\r\n", End::Clean,
         State::Failed, 200, "", false, "recv-trailer"},
        {"endless header block", kOk + "X: " + std::string(0x20001, 'a'), End::None, State::Failed, 0, "", false,
         "recv-headers"},
    };
}

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // One-byte pieces put a split between all neighbouring bytes, including the CR and LF of a
        // line end; pieces of 7 cut lines and chunks at varying places.
        for (std::size_t piece : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(16384)}) {
            // Feeding byte by byte is left out for long replies to save time; of the rows here,
            // that applies to the endless header block with its 131073 letters.
            if (piece == 1 && c.response.size() > 5000) continue;
            Outcome o = read(c.response, piece, c.end, c.head, c.limit);
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(o.state, c.state);
            EXPECT_EQ(o.status, c.status);
            // The body is compared for complete replies alone; a failed reply is judged by its
            // state, status, flag and error.
            if (c.state == State::Done) {
                EXPECT_EQ(o.body, c.body);
            }
            EXPECT_EQ(o.keepAlive, c.keepAlive);
            EXPECT_EQ(o.error, c.error);
        }
    }
}

TEST(HttpResponseReader, FramesBodies) {
    check(framingCases());
}

TEST(HttpResponseReader, RefusesMalformedAndOversizedReplies) {
    check(failureCases());
}

// The limit is inclusive, and this is checked for the three ways a body can be framed. 16777216
// bytes pass and one more fails.
TEST(HttpResponseReader, AcceptsABodyOfExactlyTheLimit) {
    const std::string body(net::kMaxBodyBytes, 'b');
    Outcome o = read(kOk + "Content-Length: 16777216\r\n\r\n" + body, 16384, End::None);
    EXPECT_EQ(o.state, State::Done);
    EXPECT_EQ(o.body.size(), net::kMaxBodyBytes);

    // Two chunks of 0x800000 bytes, 8388608 each, add up to exactly 16777216. The text stops
    // before the next size line so that it can be continued in two ways: a zero chunk completes
    // the body, while a chunk of 1 goes over the limit.
    std::string chunked = kOk + "Transfer-Encoding: chunked\r\n\r\n800000\r\n" + body.substr(0, 0x800000) +
                          "\r\n800000\r\n" + body.substr(0, 0x800000) + "\r\n";
    o = read(chunked + "0\r\n\r\n", 16384, End::None);
    EXPECT_EQ(o.state, State::Done);
    EXPECT_EQ(o.body.size(), net::kMaxBodyBytes);
    o = read(chunked + "1\r\n", 16384, End::None);
    EXPECT_EQ(o.error, "too-big");

    // With no length in the headers, the reader can only count what arrives, so the extra byte
    // itself triggers the failure.
    o = read(kOk + "\r\n" + body, 16384, End::Clean);
    EXPECT_EQ(o.state, State::Done);
    o = read(kOk + "\r\n" + body + "x", 16384, End::Clean);
    EXPECT_EQ(o.error, "too-big");
}

// The headers alone are fed, so a refusal here shows that no memory or time is spent on a body
// that cannot be accepted.
TEST(HttpResponseReader, TooBigLengthFailsBeforeAnyBodyByte) {
    HttpResponseReader reader(false, net::kMaxBodyBytes);
    EXPECT_EQ(reader.feed(kOk + "Content-Length: 16777217\r\n\r\n"), State::Failed);
    EXPECT_EQ(reader.error(), "too-big");
}

// The default HTTPS port is left out of the Host line. An IPv6 address gets brackets, because its
// own colons could not be told from the one before the port.
TEST(HttpRequestText, HostLineNamesThePortUnless443) {
    std::string a = net::buildHttpRequest("example.org", 443, "GET", "/x", "", "", "");
    EXPECT_EQ(a, "GET /x HTTP/1.1\r\nHost: example.org\r\nUser-Agent: Zuna/1.0\r\n\r\n");
    std::string b = net::buildHttpRequest("example.org", 8443, "GET", "/x", "", "", "");
    EXPECT_NE(b.find("\r\nHost: example.org:8443\r\n"), std::string::npos);
    std::string c = net::buildHttpRequest("::1", 8443, "GET", "/", "", "", "");
    EXPECT_NE(c.find("\r\nHost: [::1]:8443\r\n"), std::string::npos);
}

// POST and PUT announce a length of 0 for an empty body, GET sends none. A type goes out only with
// a body, and JSON is assumed when the caller names no type.
TEST(HttpRequestText, LengthAndTypeOnlyWhereTheyBelong) {
    struct Case {
        const char* method;
        const char* body;
        const char* contentType;
        bool length;
        bool type;
    } cases[] = {
        {"POST", "", "", true, false},
        {"GET", "", "", false, false},
        {"PUT", "", "", true, false},
        {"POST", "{}", "", true, true},
        {"POST", "abc", "text/plain", true, true},
    };
    for (const Case& c : cases) {
        // The type is settled first and passed on: an empty result is what keeps the Content-Type
        // line out of the request.
        std::string type = net::contentTypeFor(c.body, c.contentType);
        std::string text = net::buildHttpRequest("h", 443, c.method, "/", "", type, c.body);
        SCOPED_TRACE(std::string(c.method) + " body=" + c.body);
        EXPECT_EQ(text.find("Content-Length: " + std::to_string(strlen(c.body)) + "\r\n") != std::string::npos,
                  c.length);
        EXPECT_EQ(text.find("Content-Type:") != std::string::npos, c.type);
        // The request must end with the body. For an empty one, substr() starts at the very end,
        // which is allowed and gives an empty string.
        EXPECT_EQ(text.substr(text.size() - strlen(c.body)), c.body);
    }
    EXPECT_EQ(net::contentTypeFor("{}", ""), "application/json; charset=utf-8");
    EXPECT_EQ(net::contentTypeFor("", "image/png"), "");
}

// The caller's header lines may or may not end in CR LF; the result has exactly one. A doubled one
// would end the header block early and turn later headers into body.
TEST(HttpRequestText, HeaderLines) {
    EXPECT_EQ(net::requestHeaderLines(false, ""),
              "ngrok-skip-browser-warning: true\r\nAccept: application/json\r\n");
    EXPECT_EQ(net::requestHeaderLines(true, "X-A: 1"), "ngrok-skip-browser-warning: true\r\nAccept: */*\r\nX-A: 1\r\n");
    EXPECT_EQ(net::requestHeaderLines(true, "X-A: 1\r\n"),
              "ngrok-skip-browser-warning: true\r\nAccept: */*\r\nX-A: 1\r\n");
}

// The percent sign is left alone, so an address that is already encoded is not encoded twice: %41
// stays and does not become %2541. Other bytes are handled singly, so the two UTF-8 bytes C3 A9
// become %C3%A9.
TEST(HttpRequestText, EncodesOnlyBytesThatCannotStandInARequestLine) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/api/v1/rooms?a=1&b=%41", "/api/v1/rooms?a=1&b=%41"},
        {"/a b", "/a%20b"},
        {"/\"<>\\^`{|}", "/%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"/\xC3\xA9\x7F\x01", "/%C3%A9%7F%01"},
        {"/~!$'()*+,;:@", "/~!$'()*+,;:@"},
    };
    for (const Case& c : cases) EXPECT_EQ(net::encodeRequestTarget(c.in), c.out) << c.in;
}

}  // namespace
