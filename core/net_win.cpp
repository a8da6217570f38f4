// The REST client's Windows side: the hidden window that hands replies and
// tasks to the UI thread, the worker threads and the WinHTTP transport.
#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <mutex>

#include "core/http_parse.h"
#include "core/net.h"
#include "core/net_transport.h"
#include "core/program_win.h"
#include "core/settings.h"
#include "core/text.h"

namespace net {
namespace {

// Both messages carry a heap pointer in lParam: a Request here, a TaskHolder below. Whoever takes
// the message off the queue owns the object and deletes it.
constexpr UINT kReplyMessage = WM_APP + 41;
constexpr UINT kTaskMessage = WM_APP + 42;
constexpr wchar_t kWindowClass[] = L"ZunaNetWnd";
constexpr wchar_t kUserAgent[] = L"Zuna/1.0";
constexpr int kResolveTimeoutMs = 8000;
constexpr int kConnectTimeoutMs = 8000;
constexpr int kSendTimeoutMs = 10000;
constexpr int kReceiveTimeoutMs = 20000;
constexpr DWORD kTls12 = 0x00000800;
constexpr DWORD kTls13 = 0x00002000;
constexpr DWORD kServerHostMax = 255;
constexpr DWORD kServerPathMax = 511;
constexpr DWORD kUrlPathMax = 1023;
constexpr DWORD kUrlExtraMax = 1023;
constexpr char kInvalidUrlPath[] = "/invalid-url";

struct ServerConfig {
    std::string url;
    std::wstring host;
    std::uint16_t port = 443;
    bool https = true;
    std::wstring basePath;
};

std::mutex gServerMutex;
ServerConfig gServer;
std::atomic<HWND> gWindow{nullptr};
std::once_flag gSessionLockOnce;
CRITICAL_SECTION gSessionLock;
HINTERNET gSession = nullptr;
std::atomic<bool> gSticky{false};
// Requests whose worker thread runs.
std::atomic<int> gInFlight{0};
constexpr DWORD kWaitStepMs = 10;

struct TaskHolder {
    app::Task task;
};

// Hands out a copy, so callers work on one consistent server while setServer may replace the
// shared one. The default server is filled in on first use; if it cannot be split, the returned
// host is empty.
ServerConfig currentServer() {
    std::lock_guard<std::mutex> lock(gServerMutex);
    if (gServer.host.empty()) {
        ServerConfig fallback;
        fallback.url = app::kDefaultServer;
        if (crackUrl(fallback.url, fallback.host, fallback.port, fallback.https, fallback.basePath))
            gServer = fallback;
    }
    return gServer;
}

HINTERNET sessionHandle() {
    std::call_once(gSessionLockOnce, [] { InitializeCriticalSection(&gSessionLock); });
    EnterCriticalSection(&gSessionLock);
    HINTERNET h = gSession;
    LeaveCriticalSection(&gSessionLock);
    return h;
}

void setSessionHandle(HINTERNET h) {
    std::call_once(gSessionLockOnce, [] { InitializeCriticalSection(&gSessionLock); });
    EnterCriticalSection(&gSessionLock);
    gSession = h;
    LeaveCriticalSection(&gSessionLock);
}

// Splits `url` into buffers of the given sizes (characters without the NUL).
bool crackWithLimits(const std::wstring& url, DWORD hostMax, DWORD pathMax, DWORD extraMax,
                     std::wstring& host, std::uint16_t& port, bool& https, std::wstring& path,
                     std::wstring& extra) {
    // Each buffer has room for the NUL, and its full size is passed in: a host of 255 characters
    // fits the 256 reserved, while a longer one makes WinHttpCrackUrl fail instead of being cut.
    std::wstring hostBuf(hostMax + 1, L'\0'), pathBuf(pathMax + 1, L'\0'), extraBuf(extraMax + 1, L'\0');
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = &hostBuf[0];
    parts.dwHostNameLength = hostMax + 1;
    parts.lpszUrlPath = &pathBuf[0];
    parts.dwUrlPathLength = pathMax + 1;
    if (extraMax) {
        parts.lpszExtraInfo = &extraBuf[0];
        parts.dwExtraInfoLength = extraMax + 1;
    }
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return false;
    host.assign(parts.lpszHostName, parts.dwHostNameLength);
    if (host.empty()) return false;
    port = parts.nPort;
    https = parts.nScheme == INTERNET_SCHEME_HTTPS;
    path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    extra = extraMax ? std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength) : std::wstring();
    return true;
}

bool tokenAllows(const AliveToken& alive) {
    return !alive || *alive;
}

// Runs on the worker thread and chooses the transport. A withheld request sends nothing and keeps
// the reply as constructed. Https goes straight to the fallback once that has worked; otherwise
// WinHTTP goes first and mayUseFallback decides about a second attempt, whose reply counts only if
// it succeeds.
void performRequest(Request& request) {
    Reply reply;
    const std::string host = app::wideToUtf8(request.host);
    if (request.withheld) {
        log("session id withheld from " + host + "; request not sent");
    } else if (request.https && gSticky.load()) {
        reply = performOpenSsl(request);
    } else {
        WinHttpStep step = WinHttpStep::BeforeSend;
        unsigned long error = 0;
        reply = performWinHttp(request, step, error);
        if (!reply.transportOk && mayUseFallback(request.https, request.method, step, error)) {
            log("winhttp error " + std::to_string(error) + " for " + host + ", trying OpenSSL transport");
            Reply second = performOpenSsl(request);
            if (second.transportOk) {
                if (!gSticky.exchange(true)) log("OpenSSL transport works; using it from now on");
                reply = std::move(second);
            }
        } else if (!reply.transportOk && error != 0) {
            log("winhttp error " + std::to_string(error) + " for " + host + " " + request.method + " " +
                withoutSessionQuery(request.path));
        }
    }
    if (reply.transportOk && !reply.body.empty() && !request.options.raw)
        reply.parsed = app::parseJson(reply.body, reply.json);
    request.reply = std::move(reply);
}

DWORD WINAPI workerThread(LPVOID param) {
    Request* request = static_cast<Request*>(param);
    performRequest(*request);
    HWND window = gWindow.load();
    // A successful post hands the request to the UI thread, which may delete it at once, so
    // nothing here may touch it afterwards. Without a window, or after a failed post, it is
    // deleted here and its handler is not called.
    if (!window || !PostMessageW(window, kReplyMessage, 0, reinterpret_cast<LPARAM>(request))) delete request;
    // Counted down after the post, so when waitForRequests sees zero, each reply is already queued
    // or deleted.
    --gInFlight;
    return 0;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kReplyMessage) {
        Request* request = reinterpret_cast<Request*>(lParam);
        // The token is checked on the UI thread right before the call, so an owner that clears its
        // token on that thread gets no call after that.
        if (request->handler && tokenAllows(request->alive)) request->handler(request->reply);
        delete request;
        return 0;
    }
    if (message == kTaskMessage) {
        TaskHolder* holder = reinterpret_cast<TaskHolder*>(lParam);
        if (holder->task) holder->task();
        delete holder;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool createWindow() {
    if (gWindow.load()) return true;
    HINSTANCE instance = app::programInstance();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    // shutdown destroys the window but leaves the class registered, so a later init meets the
    // existing class and carries on with it.
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    // A message-only window gets its messages on the thread that created it, so init must be
    // called on the UI thread, which must run a message loop.
    HWND window =
        CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    gWindow.store(window);
    return window != nullptr;
}

bool openSession() {
    if (sessionHandle()) return true;
    HINTERNET session = WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session) return false;
    WinHttpSetTimeouts(session, kResolveTimeoutMs, kConnectTimeoutMs, kSendTimeoutMs, kReceiveTimeoutMs);
    DWORD protocols = kTls12 | kTls13;
    if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
        protocols = kTls12;
        WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    }
    // Published last, so no worker picks up a session before its timeouts and protocols are set.
    setSessionHandle(session);
    return true;
}

// False when the reply announced a Content-Length (without chunked coding)
// that the body read falls short of: the connection ended early.
bool bodyIsWhole(HINTERNET handle, const std::string& method, const Reply& reply) {
    if (method == "HEAD" || reply.status == 204 || reply.status == 304) return true;
    wchar_t coding[64] = {};
    DWORD size = sizeof coding;
    if (WinHttpQueryHeaders(handle, WINHTTP_QUERY_TRANSFER_ENCODING, WINHTTP_HEADER_NAME_BY_INDEX, coding,
                            &size, WINHTTP_NO_HEADER_INDEX))
        return true;
    wchar_t length[32] = {};
    size = sizeof length;
    if (!WinHttpQueryHeaders(handle, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length,
                             &size, WINHTTP_NO_HEADER_INDEX))
        return true;
    // With 1000 announced and 600 bytes read the result is false; replies without the header, or
    // with a Transfer-Encoding, have already passed above.
    return std::wcstoull(length, nullptr, 10) == reply.body.size();
}

void closeHandles(HINTERNET request, HINTERNET connection) {
    if (request) WinHttpCloseHandle(request);
    if (connection) WinHttpCloseHandle(connection);
}

}  // namespace

bool crackUrl(const std::string& url, std::wstring& host, std::uint16_t& port, bool& https,
              std::wstring& path) {
    std::wstring extra;
    if (!crackWithLimits(app::utf8ToWide(url), kServerHostMax, kServerPathMax, 0, host, port, https, path,
                         extra))
        return false;
    while (!path.empty() && path.back() == L'/') path.pop_back();
    return true;
}

bool fallbackIsSticky() {
    return gSticky.load();
}

// Can be repeated: parts that exist are kept, so a call after a partial failure makes only what is
// lacking. The last step splits the stored URL again and fails when that is not possible.
bool init() {
    if (sessionHandle() && gWindow.load()) return true;
    if (!createWindow()) return false;
    if (!openSession()) return false;
    return setServer(currentServer().url);
}

bool setServer(const std::string& url) {
    ServerConfig next;
    next.url = url;
    // Split before the lock is taken, so a bad URL leaves the current server in place. Requests
    // already started keep the host copied into them.
    if (!crackUrl(url, next.host, next.port, next.https, next.basePath)) return false;
    std::lock_guard<std::mutex> lock(gServerMutex);
    gServer = next;
    return true;
}

std::string serverUrl() {
    return currentServer().url;
}

std::string serverHost() {
    return app::wideToUtf8(currentServer().host);
}

bool isReady() {
    return sessionHandle() && gWindow.load() && !currentServer().host.empty();
}

void get(const std::string& path, ReplyHandler handler, AliveToken alive) {
    request("GET", path, std::string(), std::move(handler), std::move(alive));
}

void post(const std::string& path, const std::string& body, ReplyHandler handler, AliveToken alive) {
    request("POST", path, body, std::move(handler), std::move(alive));
}

void request(const std::string& method, const std::string& path, const std::string& body,
             ReplyHandler handler, AliveToken alive) {
    startRequest(method, path, body, RequestOptions(), std::move(handler), std::move(alive));
}

// Copies all it needs into a heap Request, so the caller's strings may go away, then starts one
// thread for it. A relative path goes to the configured server; an absolute URL replaces host,
// port, scheme and base path.
void startRequest(const std::string& method, const std::string& pathOrUrl, const std::string& body,
                  const RequestOptions& options, ReplyHandler handler, AliveToken alive) {
    ServerConfig server = currentServer();
    Request* r = new Request;
    r->method = method;
    r->path = pathOrUrl;
    r->body = body;
    r->options = options;
    r->handler = std::move(handler);
    r->alive = std::move(alive);
    r->host = server.host;
    r->port = server.port;
    r->https = server.https;
    r->basePath = server.basePath;

    if (isAbsoluteUrl(pathOrUrl)) {
        std::wstring host, path, extra;
        std::uint16_t port = 0;
        bool https = false;
        if (crackWithLimits(app::utf8ToWide(pathOrUrl), kServerHostMax, kUrlPathMax, kUrlExtraMax, host, port,
                            https, path, extra)) {
            r->host = host;
            r->port = port;
            r->https = https;
            r->basePath.clear();
            r->path = app::wideToUtf8(path + extra);
        } else {
            // Host and base path are still those of the configured server, so this fixed path is
            // requested there.
            r->path = kInvalidUrlPath;
        }
        Endpoint target{app::wideToUtf8(r->host), r->port, r->https};
        Endpoint own{app::wideToUtf8(server.host), server.port, server.https};
        // Even the same host counts as foreign on another scheme or port, for example https on 443
        // against http on 80. Header lines and query are cut down, but a body is not edited: if it
        // mentions the id, performRequest sends nothing.
        if (!sameOrigin(target, own)) {
            r->options.extraHeaders = withoutSessionHeader(r->options.extraHeaders);
            r->path = withoutSessionQuery(r->path);
            r->withheld = mentionsSessionId(r->body);
        }
    }

    // Raised before the thread exists; otherwise a quick worker could count down first and
    // waitForRequests could miss it.
    ++gInFlight;
    HANDLE thread = CreateThread(nullptr, 0, workerThread, r, 0, nullptr);
    if (thread) {
        CloseHandle(thread);
        return;
    }
    --gInFlight;
    // No thread could be started: the handler runs at once on the calling thread, before
    // startRequest returns, with the reply still as constructed.
    if (r->handler && tokenAllows(r->alive)) r->handler(r->reply);
    delete r;
}

// The task runs later from the window's message loop, even when posted from the UI thread itself.
// Without a window it is deleted without running.
void postToUi(app::Task task) {
    TaskHolder* holder = new TaskHolder{std::move(task)};
    HWND window = gWindow.load();
    if (!window || !PostMessageW(window, kTaskMessage, 0, reinterpret_cast<LPARAM>(holder))) delete holder;
}

void log(const std::string& text) {
    wchar_t path[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"ZUNA_NET_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    std::FILE* f = app::openFile(path, L"ab");
    if (!f) return;
    std::fprintf(f, "[%lu] %s\n", static_cast<unsigned long>(GetTickCount()), text.c_str());
    std::fclose(f);
}

// Polls without handling messages. Workers post their replies and do not wait for the window, so
// the UI thread can wait here without blocking them.
bool waitForRequests(int limitMs) {
    const ULONGLONG start = GetTickCount64();
    while (gInFlight.load() > 0) {
        if (GetTickCount64() - start >= static_cast<ULONGLONG>(limitMs)) return false;
        Sleep(kWaitStepMs);
    }
    return true;
}

// Gives the workers a limited time, then takes the session and the window out of their globals
// before closing them, so that later requests and posts find null and end early. It must run on
// the window's thread, as PeekMessageW and DestroyWindow need that.
void shutdown() {
    waitForRequests(kShutdownWaitMs);
    closeTlsConnections();
    HINTERNET session = sessionHandle();
    setSessionHandle(nullptr);
    if (session) WinHttpCloseHandle(session);
    HWND window = gWindow.exchange(nullptr);
    if (!window) return;
    MSG msg;
    // Destroying the window would drop queued messages without freeing the objects their lParam
    // points to. They are deleted here, and their handlers and tasks do not run.
    while (PeekMessageW(&msg, window, kReplyMessage, kReplyMessage, PM_REMOVE))
        delete reinterpret_cast<Request*>(msg.lParam);
    while (PeekMessageW(&msg, window, kTaskMessage, kTaskMessage, PM_REMOVE))
        delete reinterpret_cast<TaskHolder*>(msg.lParam);
    DestroyWindow(window);
}

std::size_t bodyLimitOf(const RequestOptions& options) {
    return options.maxBodyBytes > 0 && options.maxBodyBytes < kMaxBodyBytes ? options.maxBodyBytes
                                                                            : kMaxBodyBytes;
}

Reply performWinHttp(const Request& request, WinHttpStep& step, unsigned long& lastError) {
    Reply reply;
    step = WinHttpStep::BeforeSend;
    lastError = 0;
    HINTERNET session = sessionHandle();
    if (!session) return reply;
    HINTERNET connection = WinHttpConnect(session, request.host.c_str(), request.port, 0);
    if (!connection) return reply;
    // "/api" and "/rooms" become "/api/rooms": crackUrl has removed the trailing slash of the base
    // path. For an absolute URL the base path is empty and the path holds the query too.
    std::wstring object = request.basePath + app::utf8ToWide(request.path);
    HINTERNET handle = WinHttpOpenRequest(connection, app::utf8ToWide(request.method).c_str(), object.c_str(),
                                          nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          request.https ? WINHTTP_FLAG_SECURE : 0);
    if (!handle) {
        closeHandles(nullptr, connection);
        return reply;
    }
    const int timeoutMs = request.options.timeoutMs;
    if (timeoutMs > 0) {
        WinHttpSetTimeouts(handle, timeoutMs, timeoutMs, timeoutMs, timeoutMs);
        DWORD wait = static_cast<DWORD>(timeoutMs);
        WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait, sizeof wait);
    }
    // WinHTTP follows redirects by itself and could carry the id on to another host, so a request
    // with a session id gets the redirect reply itself.
    if (carriesSessionId(request.options.extraHeaders, request.path, request.body)) {
        DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
    }

    std::string lines = requestHeaderLines(request.options.raw, request.options.extraHeaders);
    std::string type = contentTypeFor(request.body, request.options.contentType);
    if (!type.empty()) lines += "Content-Type: " + type + "\r\n";
    std::wstring headers = app::utf8ToWide(lines);
    const DWORD bodyLength = static_cast<DWORD>(request.body.size());
    LPVOID bodyData = request.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request.body.data());
    step = WinHttpStep::Send;
    if (!WinHttpSendRequest(handle, headers.c_str(), static_cast<DWORD>(-1), bodyData, bodyLength, bodyLength,
                            0)) {
        // Read before closeHandles, whose calls may overwrite the thread's last error.
        lastError = GetLastError();
        closeHandles(handle, connection);
        return reply;
    }
    step = WinHttpStep::Receive;
    if (!WinHttpReceiveResponse(handle, nullptr)) {
        lastError = GetLastError();
        closeHandles(handle, connection);
        return reply;
    }
    // The server has answered, so a failure while reading the body must not look like a failed
    // send: lastError stays 0 and the request is not repeated.
    step = WinHttpStep::BeforeSend;

    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    reply.status = static_cast<int>(status);
    reply.transportOk = true;

    std::string buffer;
    const std::size_t limit = bodyLimitOf(request.options);
    // The timeouts of single calls start anew with each piece, so a slow sender could stretch the
    // reply without end; this deadline covers the whole body, counted from the arrival of the
    // headers.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(handle, &available)) {
            reply.transportOk = false;
            break;
        }
        if (available == 0) break;
        if (timeoutMs > 0 && GetTickCount64() > deadline) {
            log("reply took too long from " + app::wideToUtf8(request.host));
            reply.transportOk = false;
            break;
        }
        // Compares with the room left, so no sum can overflow: with a limit of 100 and 90 bytes
        // read, 10 more pass and 11 fail. The body stays within the limit, so the subtraction
        // cannot wrap.
        if (available > limit - reply.body.size()) {
            log("reply body over the limit from " + app::wideToUtf8(request.host));
            reply.transportOk = false;
            break;
        }
        buffer.resize(available);
        DWORD read = 0;
        if (!WinHttpReadData(handle, &buffer[0], available, &read)) {
            reply.transportOk = false;
            break;
        }
        reply.body.append(buffer.data(), read);
    }
    // The loop above can end normally on a connection that closed early, hence the check against
    // the announced length.
    if (reply.transportOk && !bodyIsWhole(handle, request.method, reply)) {
        log("reply body cut short from " + app::wideToUtf8(request.host));
        reply.transportOk = false;
    }
    if (!reply.transportOk) reply.body.clear();
    closeHandles(handle, connection);
    return reply;
}

}  // namespace net
