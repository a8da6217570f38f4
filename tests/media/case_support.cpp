/*
 * Supplies the helpers that the cases call: a small blocking HTTP client on a raw socket, the
 * control calls built on it, and shortcuts for joining and checking. token() goes through
 * control() and http() and yields the url and token strings, which config() turns into client
 * settings for joinOrFail(). Trouble on the HTTP path comes back as an empty value, while a failed
 * expectation throws Failure and so leaves the case at once. No state is kept between calls.
 */
#include "tests/media/case_support.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdlib>

namespace mediacases {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

namespace {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void closeSocket(Socket s) {
    closesocket(s);
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void closeSocket(Socket s) {
    ::close(s);
}
#endif

}  // namespace

std::string http(const std::string& base, const std::string& method, const std::string& path,
                 const std::string& body) {
    size_t colon = base.rfind(':');
    size_t hostAt = base.find("://") == std::string::npos ? 0 : base.find("://") + 3;
    std::string host = base.substr(hostAt, colon - hostAt);
    int port = std::atoi(base.substr(colon + 1).c_str());
    Socket fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd == kNoSocket) return {};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // inet_addr does no name lookup, so the host must be written as a dotted address.
    addr.sin_addr.s_addr = inet_addr(host.c_str());
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        std::string req = method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n" +
                          "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
        if (send(fd, req.data(), static_cast<int>(req.size()), 0) == static_cast<int>(req.size())) {
            char buf[4096];
            int n;
            // The request asks for "Connection: close", so the server's end of stream marks the
            // end of the reply and no length has to be read.
            while ((n = static_cast<int>(recv(fd, buf, sizeof buf, 0))) > 0)
                reply.append(buf, static_cast<size_t>(n));
        }
    }
    closeSocket(fd);
    // The body starts after the first blank line; a reply that broke off before it gives an empty
    // string.
    size_t split = reply.find("\r\n\r\n");
    return split == std::string::npos ? std::string() : reply.substr(split + 4);
}

app::JsonValue control(const std::string& base, const std::string& name, const std::string& body) {
    app::JsonValue v;
    app::parseJson(http(base, body.empty() ? "GET" : "POST", "/__test/media/" + name, body), v);
    return v;
}

// The identity goes into the JSON text unescaped, so it must hold no quotes or backslashes.
Token token(const std::string& base, const std::string& identity, bool canPublish) {
    app::JsonValue v =
        control(base, "token",
                "{\"identity\":\"" + identity + "\",\"canPublish\":" + (canPublish ? "true" : "false") + "}");
    return {v.getString("url"), v.getString("token")};
}

void expect(bool ok, const std::string& why) {
    if (!ok) throw Failure{why};
}

lk::Client::Config config(const Token& t, const std::string& caFile) {
    lk::Client::Config c;
    c.url = t.url;
    c.token = t.token;
    c.caFile = caFile;
    c.autoSubscribe = true;
    return c;
}

void checkNoToken(Recorder& r, const std::string& token) {
    // An empty token is found in every line, so a token request that failed does not pass this
    // check once anything was logged.
    for (const std::string& line : r.logs())
        expect(line.find(token) == std::string::npos, "token in log: " + line);
}

void joinOrFail(lk::Client& c, Recorder& r, const Token& t, const std::string& ca) {
    // The callbacks keep a pointer to the recorder, so it must outlive the client's session.
    c.connect(config(t, ca), r.callbacks());
    expect(r.waitFor("joined "), "no join: " + r.events());
}

}  // namespace mediacases
