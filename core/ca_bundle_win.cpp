/*
 * Gathers the Windows root certificates and the pack's own roots into one PEM file and hands out
 * its path. A test override is answered first, then a recent bundle on disk, and only then is a
 * new one built in memory, written to a temporary file and moved into place. Reuse is judged by
 * age and size alone, so a change in the extra roots shows only once a new bundle is built.
 */
#include "core/ca_bundle.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <mutex>

#include "core/endpoints.h"
#include "forms/pack/pack.h"

namespace app {
namespace {

// FILETIME counts in steps of 100 ns, 10,000,000 to the second.
constexpr std::uint64_t kReuseAge100ns = 7ull * 24 * 3600 * 10000000ull;
constexpr std::size_t kMinimumBundleBytes = 1000;
constexpr int kMaxAnsiPathBytes = 780;

std::uint64_t fileTimeValue(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The ANSI spelling of a path, or empty when a character has no exact
// counterpart in the ANSI code page (a "?" would name another file).
std::string toAnsiPath(const std::wstring& path) {
    char buffer[kMaxAnsiPathBytes];
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), static_cast<int>(path.size()),
                                buffer, sizeof buffer, nullptr, &usedDefault);
    // The length passed in leaves out the terminating NUL, so an empty path, a path too long for
    // the buffer and a failed conversion all give n = 0.
    if (n <= 0 || usedDefault) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool isReusable(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    std::uint64_t now = fileTimeValue(nowTime);
    std::uint64_t written = fileTimeValue(data.ftLastWriteTime);
    std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // The first test turns down a file dated in the future and keeps the unsigned subtraction from
    // wrapping round to a huge age.
    return written < now && now - written < kReuseAge100ns && size > kMinimumBundleBytes;
}

void appendLine(std::string& text, const char* data, std::size_t size) {
    text.append(data, size);
    // Ends the text with a newline, so that the next BEGIN line can't run on from the previous END
    // line.
    if (text.empty() || text.back() != '\n') text.push_back('\n');
}

void appendRootStore(std::string& text) {
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (!store) return;
    PCCERT_CONTEXT cert = nullptr;
    std::string pem;
    // Each call frees the context passed to it, so `continue` leaks nothing, and after the last
    // one no context is left to free before the store closes.
    while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
        DWORD flags = CRYPT_STRING_BASE64HEADER | CRYPT_STRING_NOCR;
        DWORD length = 0;
        // The null buffer asks for the size needed, with the NUL. A certificate that fails either
        // call is skipped and the others still go in.
        if (!CryptBinaryToStringA(cert->pbCertEncoded, cert->cbCertEncoded, flags, nullptr, &length) ||
            length == 0)
            continue;
        pem.resize(length);
        if (!CryptBinaryToStringA(cert->pbCertEncoded, cert->cbCertEncoded, flags, pem.data(), &length))
            continue;
        // The returned length excludes the terminating NUL.
        appendLine(text, pem.data(), length);
    }
    CertCloseStore(store, 0);
}

bool writeWhole(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    // A short write counts as a failure too, and the partial file is deleted.
    if (!ok || written != text.size()) {
        DeleteFileW(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string ensureCaBundle(const std::string& extraPem) {
    char testFile[MAX_PATH * 3];
    DWORD testLength = GetEnvironmentVariableA("ZUNA_TEST_CA_FILE", testFile, sizeof testFile);
    // When the value doesn't fit, the call returns the size it needs, so such a value is passed
    // over as if it were not set.
    if (testLength > 0 && testLength < sizeof testFile) return std::string(testFile, testLength);

    wchar_t tempFolder[MAX_PATH];
    DWORD tempLength = GetTempPathW(MAX_PATH, tempFolder);
    if (tempLength == 0 || tempLength >= MAX_PATH) return {};

    // Shared by all calls in this process: a caller that waited here can reuse the bundle that the
    // one before it wrote.
    static std::mutex bundleMutex;
    std::lock_guard<std::mutex> lock(bundleMutex);

    std::wstring path = std::wstring(tempFolder, tempLength) + L"zuna_ca_bundle2.pem";
    std::string ansiPath = toAnsiPath(path);
    if (ansiPath.empty()) return {};
    if (isReusable(path)) return ansiPath;

    std::string text;
    appendRootStore(text);
    if (!extraPem.empty()) appendLine(text, extraPem.data(), extraPem.size());
    if (text.size() < kMinimumBundleBytes) return {};

    // The process id keeps two processes from writing the same temporary file, and the shared name
    // receives only a fully written one.
    std::wstring tmp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    if (!writeWhole(tmp, text)) return {};
    // If the old bundle can't be replaced, the finished temporary file is used in its place.
    if (!MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return toAnsiPath(tmp);
    return ansiPath;
}

std::string packCaRoots() {
    std::uint32_t size = 0;
    const std::uint8_t* roots = findPackEntry(kPackRootsEntry, &size);
    return roots ? std::string(reinterpret_cast<const char*>(roots), size) : std::string();
}

std::string programCaBundle() {
    return ensureCaBundle(packCaRoots());
}

}  // namespace app
