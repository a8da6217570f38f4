// The program refuses a missing or damaged resource pack: it shows
// "Resources missing." and exits with code 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/win/program_path.h"
#include "tests/win/win_test_util.h"

namespace {

// Resource id of the pack under RT_RCDATA. It must equal the id in the program, otherwise the copy
// would gain a second resource and keep its good pack.
constexpr WORD kPackId = 100;

// Carries the process id into findBox and the window out of it. A null box means none has been
// found yet.
struct Found {
    DWORD pid;
    HWND box = nullptr;
};

// #32770 is the window class of system dialogs, message boxes included. Other programs may have
// such windows open too, so the process id must match as well. Returning FALSE ends the
// enumeration at the first hit.
BOOL CALLBACK findBox(HWND hwnd, LPARAM param) {
    Found* f = reinterpret_cast<Found*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[64];
    GetClassNameW(hwnd, cls, 64);
    if (pid == f->pid && std::wstring(cls) == L"#32770") {
        f->box = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Keeps the first language reported and stops.
BOOL CALLBACK firstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR param) {
    *reinterpret_cast<WORD*>(param) = lang;
    return FALSE;
}

// A copy of the program whose pack is replaced by `pack`.
std::wstring damagedCopy(const wintest::ScratchDir& dir, const std::vector<std::uint8_t>& pack) {
    std::wstring copy = dir.path() + L"zuna.exe";
    if (!CopyFileW(wintest::hostPath(wintest::kProgramPath).c_str(), copy.c_str(), FALSE)) return {};
    // Resources are told apart by type, name and language. Writing under another language would
    // add an entry beside the old pack, so the language in use is read from the copy first.
    WORD lang = 0;
    // Mapped as data, so none of the program's code runs. It has to be released before the update,
    // because a mapped file cannot be rewritten.
    HMODULE image = LoadLibraryExW(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!image) return {};
    EnumResourceLanguagesW(image, RT_RCDATA, MAKEINTRESOURCEW(kPackId), firstLanguage, reinterpret_cast<LONG_PTR>(&lang));
    FreeLibrary(image);
    HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
    if (!update) return {};
    if (!UpdateResourceW(update, RT_RCDATA, MAKEINTRESOURCEW(kPackId), lang, const_cast<std::uint8_t*>(pack.data()),
                         static_cast<DWORD>(pack.size())))
        return {};
    // FALSE means do not discard, so this call is what writes the new pack to the file. Any
    // failing step gives an empty path, which the caller asserts on.
    if (!EndUpdateResourceW(update, FALSE)) return {};
    return copy;
}

// The exit code starts at a value that differs from the expected 1, so a program that never
// started cannot pass.
struct RunResult {
    std::wstring boxText;
    std::wstring boxCaption;
    DWORD exitCode = 0xFFFFFFFF;
};

// Starts the program, answers its message box and waits for it to end.
RunResult runAndAnswer(const std::wstring& exe) {
    RunResult result;
    // The path is quoted because it may contain spaces. It is held in a string of its own because
    // CreateProcessW may write to the command line.
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return result;
    Found found{pi.dwProcessId};
    // Up to 200 rounds of 50 ms, about 10 seconds. The wait doubles as the pause between searches
    // and ends the loop early if the program exits without a box.
    for (int i = 0; i < 200 && !found.box; ++i) {
        if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&found));
    }
    if (found.box) {
        // The box exists before its text is filled in: wait for the text.
        wchar_t text[256] = {};
        // 0xFFFF is the control id of a message box's text. An empty result is retried for up to
        // about 5 seconds.
        for (int i = 0; i < 100 && GetDlgItemTextW(found.box, 0xFFFF, text, 256) == 0; ++i) Sleep(50);
        result.boxText = text;
        GetWindowTextW(found.box, text, 256);
        result.boxCaption = text;
        // Answers as a press on OK would. It is posted so that the test does not block inside the
        // other process.
        PostMessageW(found.box, WM_COMMAND, IDOK, 0);
    }
    // A program that hangs is ended after 10 seconds with 99, which cannot be taken for the
    // expected 1.
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

// Builds the 8 byte header: four magic characters, then the count with its low byte first. A count
// of 1000 becomes E8 03 00 00.
std::vector<std::uint8_t> packHeader(const char* magic, std::uint32_t count) {
    std::vector<std::uint8_t> pack(magic, magic + 4);
    for (int i = 0; i < 4; ++i) pack.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    return pack;
}

TEST(Entry, DamagedPackReportsResourcesMissing) {
    // Each pack breaks one rule. This one has a count of 0, so only the magic is wrong; the next
    // is 3 bytes, too short for the header; the last promises 1000 entries and ends right after
    // the header.
    std::vector<std::uint8_t> badMagic = packHeader("ZPK2", 0);
    std::vector<std::uint8_t> shortBlock = {'Z', 'P', 'K'};
    std::vector<std::uint8_t> directoryPastEnd = packHeader("ZPK1", 1000);
    struct Case {
        const char* label;
        const std::vector<std::uint8_t>& pack;
    } cases[] = {
        {"bad magic", badMagic},
        {"shorter than a header", shortBlock},
        {"directory past the end", directoryPastEnd},
    };
    for (const Case& c : cases) {
        wintest::ScratchDir dir(L"zuna-entry");
        std::wstring exe = damagedCopy(dir, c.pack);
        ASSERT_FALSE(exe.empty()) << c.label;
        RunResult r = runAndAnswer(exe);
        EXPECT_EQ(r.boxText, L"Resources missing.") << c.label;
        EXPECT_EQ(r.boxCaption, L"Zuna") << c.label;
        EXPECT_EQ(r.exitCode, 1u) << c.label;
    }
}

TEST(Entry, ManifestAsksForCommonControls6) {
    HMODULE image = LoadLibraryExW(wintest::hostPath(wintest::kProgramPath).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    // Type 24 is RT_MANIFEST, and id 1 is where Windows looks for the manifest of an executable.
    HRSRC res = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(res, nullptr);
    const char* text = static_cast<const char*>(LockResource(LoadResource(image, res)));
    // Resource data has no terminating zero, so the length comes from SizeofResource. The string
    // is a copy and does not depend on the mapping.
    std::string manifest(text, SizeofResource(image, res));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(1), RT_GROUP_ICON), nullptr);
    FreeLibrary(image);
}

}  // namespace
