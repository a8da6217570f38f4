// Helpers of the tests that talk to the local chat service: its address from
// the environment and plain requests of the test's own (control paths, other
// users) that never pass through the REST client under test.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "core/text.h"
#include "tests/win/win_test_util.h"

namespace wintest {

// An environment variable (ASCII value); empty when unset.
inline std::string env(const char* name) {
    char value[4096];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// A plain request of the test's own, without keep-alive; the TLS service
// answers its control paths over plain HTTP on the same port too. The reply
// body; empty when there is none. `headers` are extra lines ending in CR LF.
inline std::string control(const std::string& base, const std::string& method, const std::string& path,
                           const std::string& body = {}, const std::string& headers = {}) {
    std::string plain = base.rfind("https://", 0) == 0 ? "http://" + base.substr(8) : base;
    std::wstring url = app::utf8ToWide(plain + path);
    wchar_t host[256] = {}, object[2048] = {};
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = object;
    parts.dwUrlPathLength = 2048;
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return {};
    HINTERNET session = WinHttpOpen(L"zuna-test", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
    HINTERNET connection = WinHttpConnect(session, host, parts.nPort, 0);
    HINTERNET request =
        WinHttpOpenRequest(connection, app::utf8ToWide(method).c_str(), object, nullptr, nullptr, nullptr, 0);
    // The client under test must not be handed this test's connections.
    DWORD noKeepAlive = WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &noKeepAlive, sizeof noKeepAlive);
    const std::wstring lines = app::utf8ToWide(
        (headers.find("Content-Type:") == std::string::npos ? "Content-Type: application/json\r\n" : "") +
        headers + "Connection: close\r\n");
    std::string text;
    if (WinHttpSendRequest(request, lines.c_str(), static_cast<DWORD>(-1), const_cast<char*>(body.data()),
                           static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) &&
        WinHttpReceiveResponse(request, nullptr)) {
        DWORD n = 0;
        while (WinHttpQueryDataAvailable(request, &n) && n > 0) {
            std::string piece(n, '\0');
            DWORD read = 0;
            if (!WinHttpReadData(request, &piece[0], n, &read)) break;
            text.append(piece.data(), read);
        }
    }
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connection);
    WinHttpCloseHandle(session);
    return text;
}

inline void script(const std::string& base, const std::string& json) {
    control(base, "POST", "/__test/script", json);
}

// Every request the service logged, in arrival order.
inline std::vector<app::JsonValue> serviceLog(const std::string& base) {
    app::JsonValue log;
    if (!app::parseJson(control(base, "GET", "/__test/log"), log)) return {};
    return log.items;
}

// The requests the service saw for `path` (query included when given).
inline std::vector<app::JsonValue> seen(const std::string& base, const std::string& method,
                                        const std::string& path) {
    std::vector<app::JsonValue> out;
    for (const app::JsonValue& entry : serviceLog(base))
        if (entry.getString("method") == method && entry.getString("path") == path) out.push_back(entry);
    return out;
}

inline std::string header(const app::JsonValue& entry, const char* name) {
    const app::JsonValue* headers = entry.find("headers");
    return headers ? headers->getString(name) : std::string();
}

inline bool hasHeader(const app::JsonValue& entry, const char* name) {
    const app::JsonValue* headers = entry.find("headers");
    return headers && headers->find(name);
}

}  // namespace wintest
