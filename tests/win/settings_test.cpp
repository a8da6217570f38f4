/*
 * Checks how settings travel between the global g_settings and zuna.cfg, and the file reading and
 * writing underneath. The settings tests share a fixture that redirects the data directory to a
 * scratch folder and puts g_settings back afterwards. They usually reset g_settings to defaults
 * before loading, so that what they find there came from the file or the defaults and not from an
 * earlier step. The remaining tests call the atomic write and the limited read directly, with open
 * handles forcing the failures.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"

#include "tests/win/win_test_util.h"

namespace {

// 32 lower-case hex digits, a form that loading accepts and keeps.
constexpr char kId[] = "0123456789abcdef0123456789abcdef";
// Every key but the five lists, which write no line when empty.
constexpr size_t kScalarKeys = 25;

// True for folders as well as files; a path whose attributes cannot be read counts as absent.
bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Takes the text before the first '=' of each line, or the whole line if it has none. Being a set,
// it counts a repeated key once.
std::set<std::string> keysOf(const std::string& text) {
    std::set<std::string> keys;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) keys.insert(line.substr(0, line.find('=')));
    return keys;
}

// Copies g_settings on construction and restores it on destruction, so changes to the global do
// not reach the next test. dir_ must stay declared before env_, whose initial value is built from
// its path.
class SettingsFiles : public ::testing::Test {
protected:
    SettingsFiles() : dir_(L"zuna-settings"), env_(L"ZUNA_DATA_DIR", dir_.path() + L"data") {
        // Made up front because tests write zuna.cfg themselves before the application has had a
        // reason to create the folder.
        CreateDirectoryW(dataDir().c_str(), nullptr);
    }
    ~SettingsFiles() override {
        // The file goes first, since RemoveDirectoryW only removes an empty folder.
        DeleteFileW((dataDir() + L"\\zuna.cfg").c_str());
        RemoveDirectoryW(dataDir().c_str());
        app::g_settings = saved_;
    }
    std::wstring dataDir() const { return dir_.path() + L"data"; }
    std::wstring cfg() const { return dataDir() + L"\\zuna.cfg"; }

    wintest::ScratchDir dir_;
    wintest::EnvVar env_;
    app::Settings saved_ = app::g_settings;
};

TEST_F(SettingsFiles, DataDirectoryFollowsTheVariableAndIsCreated) {
    // Undoes the constructor's work, so that the folder seen below can only come from
    // dataDirectory().
    RemoveDirectoryW(dataDir().c_str());
    ASSERT_FALSE(exists(dataDir()));
    EXPECT_EQ(app::dataDirectory(), dataDir());
    EXPECT_TRUE(exists(dataDir()));
    EXPECT_EQ(app::settingsFilePath(), cfg());
}

TEST_F(SettingsFiles, DataDirectoryFallsBackToAppData) {
    wintest::EnvVar empty(L"ZUNA_DATA_DIR", L"");
    std::wstring dir = app::dataDirectory();
    // Without this length check, size() - 5 could wrap around and make substr throw.
    ASSERT_GE(dir.size(), 5u);
    EXPECT_EQ(dir.substr(dir.size() - 5), L"\\Zuna");
    EXPECT_NE(dir.substr(0, 2), L".\\");
    EXPECT_TRUE(exists(dir));
}

// Each file is loaded into default settings and saved back with every key.
TEST_F(SettingsFiles, LoadTable) {
    // keepsClientId says whether the file already holds a valid id. An upper-case id is not valid
    // and gets replaced, while the other keys of that file still count. Out-of-range values are
    // limited: avatar=99 loads as 44. The garbage text passes its length, 7, because it starts
    // with a zero byte.
    struct Case {
        const char* name;
        std::string file;
        bool keepsClientId;
        std::function<void(const app::Settings&)> check;
    } cases[] = {
        {"only an avatar", "avatar=99\n", false, [](const app::Settings& s) { EXPECT_EQ(s.avatar, 44); }},
        {"full file with CR LF",
         std::string("clientId=") + kId + "\r\nlanguage=1\r\nchatFont=\xE5\xAE\x8B\r\n", true,
         [](const app::Settings& s) {
             EXPECT_EQ(s.language, 1);
             EXPECT_TRUE(s.languageChosen);
             // The file is read as UTF-8: the bytes E5 AE 8B are the single character U+5B8B.
             EXPECT_EQ(s.chatFont, L"\x5B8B");
         }},
        {"empty", "", false, [](const app::Settings& s) { EXPECT_EQ(s.chatFont, L"Tahoma"); }},
        {"garbage", std::string("\0\x9f\xff\n\x01=\x02", 7), false,
         [](const app::Settings& s) { EXPECT_EQ(s.avatar, 0); }},
        {"upper-case client id", "clientId=0123456789ABCDEF0123456789ABCDEF\nmsgBold=1\n", false,
         [](const app::Settings& s) { EXPECT_TRUE(s.msgBold); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::g_settings = app::Settings();
        wintest::writeFile(cfg(), c.file);
        app::loadSettings();
        c.check(app::g_settings);
        EXPECT_TRUE(app::isValidClientId(app::g_settings.clientId));
        EXPECT_EQ(app::g_settings.clientId == kId, c.keepsClientId);
        const std::string written = wintest::readFile(cfg());
        // A file with a valid id is left byte for byte as it was, missing keys included. Otherwise
        // a new id is made and the file is rewritten in full; the lists are empty then, so just
        // the scalar keys appear.
        if (c.keepsClientId) {
            EXPECT_EQ(written, c.file);
        } else {
            EXPECT_EQ(written, app::writeSettingsText(app::g_settings));
            EXPECT_EQ(keysOf(written).size(), kScalarKeys);
        }
        // No temporary file may stay behind.
        EXPECT_EQ(wintest::fileNames(dataDir()), std::vector<std::wstring>{L"zuna.cfg"});
    }
}

TEST_F(SettingsFiles, FirstRunCreatesTheFile) {
    app::g_settings = app::Settings();
    ASSERT_FALSE(exists(cfg()));
    app::loadSettings();
    ASSERT_TRUE(exists(cfg()));
    const std::string id = app::g_settings.clientId;
    // Forgetting the settings in memory proves that the second load takes the id from the file and
    // does not make a new one.
    app::g_settings = app::Settings();
    app::loadSettings();
    EXPECT_EQ(app::g_settings.clientId, id);
}

TEST_F(SettingsFiles, SaveWritesEveryKeyAndLoadsBack) {
    app::g_settings = app::Settings();
    app::g_settings.clientId = kId;
    app::g_settings.username = L"\x0633\x0627\x0645\x064A";
    app::g_settings.fav = {"r1"};
    app::g_settings.msgColor = 0x123456;
    app::saveSettings();
    const std::string text = wintest::readFile(cfg());
    EXPECT_EQ(text, app::writeSettingsText(app::g_settings));
    // The one extra key is fav, the only list with an entry here.
    EXPECT_EQ(keysOf(text).size(), kScalarKeys + 1);
    app::g_settings = app::Settings();
    app::loadSettings();
    EXPECT_EQ(app::g_settings.username, L"\x0633\x0627\x0645\x064A");
    EXPECT_EQ(app::g_settings.fav, std::vector<std::string>{"r1"});
    EXPECT_EQ(app::g_settings.msgColor, 0x123456);
    EXPECT_EQ(wintest::readFile(cfg()), text);
}

// A file held open by another program cannot be read now: loading keeps it.
TEST_F(SettingsFiles, UnreadableFileIsNotReplacedByLoading) {
    // There is no clientId in this text, so a load that could read it would rewrite the file. With
    // the lock, the new id stays in memory only.
    const std::string old = "avatar=5\n";
    wintest::writeFile(cfg(), old);
    HANDLE lock =
        CreateFileW(cfg().c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    app::g_settings = app::Settings();
    app::loadSettings();
    EXPECT_TRUE(app::isValidClientId(app::g_settings.clientId));
    CloseHandle(lock);
    EXPECT_EQ(wintest::readFile(cfg()), old);
    EXPECT_EQ(wintest::fileNames(dataDir()), std::vector<std::wstring>{L"zuna.cfg"});
}

TEST_F(SettingsFiles, ClientIdsAreFreshHex) {
    std::string a = app::newClientId();
    std::string b = app::newClientId();
    EXPECT_TRUE(app::isValidClientId(a));
    EXPECT_TRUE(app::isValidClientId(b));
    EXPECT_NE(a, b);
}

class AtomicWrite : public ::testing::Test {
protected:
    AtomicWrite() : dir_(L"zuna-atomic") {}
    std::wstring file() const { return dir_.path() + L"target.dat"; }
    wintest::ScratchDir dir_;
};

TEST_F(AtomicWrite, ReplacesTheFile) {
    wintest::writeFile(file(), "old content that is longer");
    // The new text is shorter than the old, so any leftover tail would show up in the comparison.
    ASSERT_TRUE(app::writeFileAtomic(file(), "new"));
    EXPECT_EQ(wintest::readFile(file()), "new");
    EXPECT_EQ(wintest::fileNames(dir_.path()), std::vector<std::wstring>{L"target.dat"});
    ASSERT_TRUE(app::writeFileAtomic(file(), ""));
    EXPECT_EQ(wintest::readFile(file()), "");
}

TEST_F(AtomicWrite, FailedMoveKeepsTheOldFile) {
    wintest::writeFile(file(), "old");
    // Readers are allowed but FILE_SHARE_DELETE is missing, so the target cannot be replaced while
    // this handle is open. The failed write must also clear away its temporary file.
    HANDLE held =
        CreateFileW(file().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(app::writeFileAtomic(file(), "new"));
    CloseHandle(held);
    EXPECT_EQ(wintest::readFile(file()), "old");
    EXPECT_EQ(wintest::fileNames(dir_.path()), std::vector<std::wstring>{L"target.dat"});
}

// A file of the user's own named like the target's temporary file is neither
// overwritten nor moved, held open or not: the write goes on beside it.
TEST_F(AtomicWrite, NeighboursAreLeftAlone) {
    struct Case {
        const wchar_t* name;
        bool heldOpen;
    } cases[] = {{L"target.dat.tmp", false}, {L"target.dat.tmp", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(app::wideToUtf8(c.name) + (c.heldOpen ? " held open" : ""));
        const std::wstring own = dir_.path() + c.name;
        wintest::writeFile(own, "mine");
        HANDLE held = c.heldOpen ? CreateFileW(own.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                 : INVALID_HANDLE_VALUE;
        EXPECT_TRUE(app::writeFileAtomic(file(), "new"));
        // The handle shares nothing, so it has to be closed before the file can be read back.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(wintest::readFile(file()), "new");
        EXPECT_EQ(wintest::readFile(own), "mine");
        EXPECT_EQ(wintest::fileNames(dir_.path()).size(), 2u);
        // Removed so that the next round can create it afresh and again count exactly two files.
        DeleteFileW(own.c_str());
    }
}

TEST_F(AtomicWrite, MissingFolderFails) {
    // The write does not create missing parent folders.
    EXPECT_FALSE(app::writeFileAtomic(dir_.path() + L"no\\such.dat", "x"));
}

TEST_F(AtomicWrite, ReadLimitedReportsEachCase) {
    std::string out;
    EXPECT_EQ(app::readFileLimited(file(), 10, out), app::FileRead::Missing);
    wintest::writeFile(file(), std::string(5000, 'a'));
    EXPECT_EQ(app::readFileLimited(file(), 5000, out), app::FileRead::Ok);
    EXPECT_EQ(out.size(), 5000u);
    // The limit is inclusive: 5000 bytes pass with a limit of 5000 and fail with 4999. On failure
    // the 5000 bytes left in out by the call before are cleared.
    EXPECT_EQ(app::readFileLimited(file(), 4999, out), app::FileRead::TooLarge);
    EXPECT_TRUE(out.empty());
    HANDLE held = CreateFileW(file().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // A file that exists but cannot be opened is told apart from a missing one. readFileBytes()
    // has no such result and returns an empty string, just as for an empty file.
    EXPECT_EQ(app::readFileLimited(file(), 5000, out), app::FileRead::Unreadable);
    EXPECT_EQ(app::readFileBytes(file()), "");
    CloseHandle(held);
    EXPECT_EQ(app::readFileBytes(file()).size(), 5000u);
}

}  // namespace
