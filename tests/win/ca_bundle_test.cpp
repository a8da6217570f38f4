/*
 * Checks app::ensureCaBundle, which returns the path of a PEM file holding the Windows store's
 * roots followed by the caller's extra roots. The fixture points TMP and TEMP at a scratch folder,
 * so the tests know the bundle's full path and can plant, date or lock a file there before the
 * call. What the call did is then read from the returned path and from the files left on disk. The
 * last test builds its own folder, because its name must not fit the ANSI code page in which paths
 * are returned.
 */
#include "core/ca_bundle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/win/win_test_util.h"

namespace {

constexpr char kExtraRoot[] =
    "-----BEGIN CERTIFICATE-----\nZXh0cmEgcm9vdCBvZiB0aGUgdGVzdA==\n-----END CERTIFICATE-----\n";
// FILETIME counts in steps of 100 ns, so a day is 86400 x 10,000,000 = 864,000,000,000 of them.
constexpr std::int64_t kDay100ns = 24LL * 3600 * 10000000LL;

void writeFile(const std::wstring& path, const std::string& text, std::int64_t ageDays) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // An age of -1 makes the product negative; the unsigned subtraction then wraps around and adds
    // a day, which dates the file in the future.
    t.QuadPart -= ageDays * kDay100ns;
    FILETIME stamp = {t.LowPart, t.HighPart};
    // Stamped after the write, since writing would set the time to now again.
    SetFileTime(f, nullptr, nullptr, &stamp);
    CloseHandle(f);
}

// The length of -1 converts the terminating null too, so buf is a complete C string; a failed
// conversion gives an empty one.
std::string ansi(const std::wstring& w) {
    char buf[1024];
    int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, buf, sizeof buf, nullptr, nullptr);
    return n > 0 ? std::string(buf) : std::string();
}

class CaBundle : public ::testing::Test {
protected:
    // Must stay the first member: the ones below use its path in their initialisers, and members
    // are built in the order of declaration.
    wintest::ScratchDir dir{L"zuna-ca"};
    wintest::EnvVar tmp{L"TMP", dir.path()};
    wintest::EnvVar temp{L"TEMP", dir.path()};
    wintest::EnvVar noTestFile{L"ZUNA_TEST_CA_FILE", L""};
    std::wstring bundle = dir.path() + L"zuna_ca_bundle2.pem";
};

TEST_F(CaBundle, TestFileIsReturnedUnchanged) {
    wintest::EnvVar testFile(L"ZUNA_TEST_CA_FILE", L"C:\\no\\such\\ca.pem");
    EXPECT_EQ(app::ensureCaBundle(kExtraRoot), "C:\\no\\such\\ca.pem");
    EXPECT_EQ(GetFileAttributesW(bundle.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(CaBundle, WritesStoreRootsThenExtraRoots) {
    std::string path = app::ensureCaBundle(kExtraRoot);
    ASSERT_EQ(path, ansi(bundle));
    std::string text = wintest::readFile(bundle);
    // The extra root alone is 87 bytes, so this size needs roots from the store as well.
    EXPECT_GT(text.size(), 1000u);
    EXPECT_EQ(text.rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u) << "the store's roots come first";
    // sizeof counts the terminating null, hence the + 1 to compare exactly the last 87 bytes.
    EXPECT_EQ(text.substr(text.size() - sizeof kExtraRoot + 1), kExtraRoot);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::wstring leftover = bundle + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    EXPECT_EQ(GetFileAttributesW(leftover.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(CaBundle, ReusesOnlyARecentLargeBundle) {
    // No certificate text looks like this, so finding it again after the call means the file was
    // kept.
    const std::string marker(2000, 'x');
    struct Case {
        std::int64_t ageDays;
        std::size_t size;
        bool reused;
    } cases[] = {
        {6, 2000, true},
        {7, 2000, false},
        {-1, 2000, false},  // dated in the future
        {1, 1000, false},   // too small
    };
    for (const Case& c : cases) {
        writeFile(bundle, marker.substr(0, c.size), c.ageDays);
        EXPECT_EQ(app::ensureCaBundle(kExtraRoot), ansi(bundle));
        std::string text = wintest::readFile(bundle);
        EXPECT_EQ(text == marker.substr(0, c.size), c.reused) << "age " << c.ageDays << " days, " << c.size << " bytes";
    }
}

TEST_F(CaBundle, BlockedMoveLeavesTheTemporaryBundle) {
    writeFile(bundle, "old", 30);
    // Share mode 0 keeps others from opening, replacing or deleting the file until the handle is
    // closed, so it must stay open across the call.
    HANDLE held = CreateFileW(bundle.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string path = app::ensureCaBundle(kExtraRoot);
    CloseHandle(held);
    std::wstring tmpName = bundle + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    EXPECT_EQ(path, ansi(tmpName));
    EXPECT_NE(wintest::readFile(tmpName).find(kExtraRoot), std::string::npos);
}

TEST(CaBundlePath, FolderTheAnsiCodePageCannotSpellGivesNoBundle) {
    if (GetACP() == CP_UTF8) GTEST_SKIP() << "every path is representable in a UTF-8 code page";
    // Arabic and Chinese letters together, so a code page that has one script still lacks the
    // other.
    wintest::ScratchDir dir{L"zuna-\u0645\u062c\u0644\u062f-\u6d4b\u8bd5"};
    wintest::EnvVar tmp{L"TMP", dir.path()};
    wintest::EnvVar temp{L"TEMP", dir.path()};
    wintest::EnvVar noTestFile{L"ZUNA_TEST_CA_FILE", L""};
    EXPECT_EQ(app::ensureCaBundle(kExtraRoot), "");
    EXPECT_EQ(GetFileAttributesW((dir.path() + L"zuna_ca_bundle2.pem").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
