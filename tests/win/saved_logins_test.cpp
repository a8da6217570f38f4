/*
 * Runs the saved login list through a real protected file and checks both the lists that come back
 * and the raw bytes on disk. The fixture points ZUNA_DATA_DIR at a scratch folder, so the path the
 * application works out lands there. Some tests store first and then load, filter by room or
 * remove; others put bytes of their own in the file before loading, to see how damaged or locked
 * input is taken.
 */
#include "core/saved_logins.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "tests/win/win_test_util.h"

#include <wincrypt.h>

namespace {

// The UTF-16 little-endian bytes of a text.
std::string utf16Bytes(const std::wstring& text) {
    // Low byte first, then high byte: U+0633 becomes 33 06.
    std::string bytes;
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::string utf8Bytes(const std::wstring& text) {
    char buf[256];
    // A failed conversion gives an empty string, which find() locates at 0, so a search that
    // expects npos fails instead of passing unnoticed.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), buf, sizeof buf,
                                nullptr, nullptr);
    return std::string(buf, n > 0 ? n : 0);
}

app::SavedLogin login(const wchar_t* user, const char* room, const wchar_t* roomSecret = L"",
                      const wchar_t* nameSecret = L"") {
    app::SavedLogin l;
    l.username = user;
    l.roomKey = room;
    l.roomSecret = roomSecret;
    l.nameSecret = nameSecret;
    return l;
}

class SavedLoginsFile : public ::testing::Test {
protected:
    SavedLoginsFile() : dir_(L"zuna-logins"), env_(L"ZUNA_DATA_DIR", folder()) {}
    // Drops the separator at the end of the scratch path, so the variable holds a bare folder
    // name.
    std::wstring folder() const { return dir_.path().substr(0, dir_.path().size() - 1); }
    std::wstring file() const { return app::savedLoginsFilePath(); }

    // Must stay declared before env_: members are built in declaration order, and folder() reads
    // dir_ while env_ is being initialised.
    wintest::ScratchDir dir_;
    wintest::EnvVar env_;
};

TEST_F(SavedLoginsFile, PathIsInTheDataDirectory) {
    EXPECT_EQ(file(), dir_.path() + L"saved-logins.dat");
}

TEST_F(SavedLoginsFile, RoundTripsThroughTheProtectedFile) {
    app::SavedLogin a = login(L"\x0639\x0644\x064A", "room-1", L"rs\x00E9", L"ns");
    a.avatar = 12;
    a.mode = 2;
    // bob is stored first and must come back second, because the latest store goes to the front of
    // the list.
    ASSERT_TRUE(app::storeSavedLogin(login(L"bob", "room-2")));
    ASSERT_TRUE(app::storeSavedLogin(a));
    std::vector<app::SavedLogin> all = app::loadSavedLogins();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].username, a.username);
    EXPECT_EQ(all[0].roomKey, "room-1");
    EXPECT_EQ(all[0].roomSecret, a.roomSecret);
    EXPECT_EQ(all[0].nameSecret, L"ns");
    EXPECT_EQ(all[0].avatar, 12);
    EXPECT_EQ(all[0].mode, 2);
    EXPECT_EQ(all[1].username, L"bob");
    EXPECT_EQ(app::savedLoginsForRoom("room-2").size(), 1u);
    EXPECT_TRUE(app::savedLoginsForRoom("ROOM-2").empty());
    EXPECT_FALSE(app::storeSavedLogin(login(L"", "room-1")));
    EXPECT_EQ(app::loadSavedLogins().size(), 2u);
}

TEST_F(SavedLoginsFile, NoSecretInTheClear) {
    const std::wstring roomSecret = L"RoomPassw0rd-\x0633\x0631";
    const std::wstring nameSecret = L"NameSecret-\x00E9\x00E8";
    const std::wstring user = L"VisibleUserName";
    ASSERT_TRUE(
        app::storeSavedLogin(login(user.c_str(), "secret-room", roomSecret.c_str(), nameSecret.c_str())));
    const std::string raw = wintest::readFile(file());
    ASSERT_FALSE(raw.empty());
    // Each text is searched for in both encodings, since either the file text or a copy of the
    // wide strings could expose it.
    for (const std::wstring& text : {roomSecret, nameSecret, user}) {
        EXPECT_EQ(raw.find(utf8Bytes(text)), std::string::npos);
        EXPECT_EQ(raw.find(utf16Bytes(text)), std::string::npos);
    }
    EXPECT_EQ(raw.find("secret-room"), std::string::npos);
    EXPECT_EQ(raw.find("roomSecret"), std::string::npos);
    EXPECT_EQ(GetFileAttributesW((file() + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SavedLoginsFile, RemoveRewritesAndReportsTheWrite) {
    ASSERT_TRUE(app::storeSavedLogin(login(L"Ann", "r1")));
    ASSERT_TRUE(app::storeSavedLogin(login(L"bob", "r1")));
    // Names match without regard to case, unlike room keys.
    EXPECT_TRUE(app::removeSavedLogin("r1", L"aNN"));
    std::vector<app::SavedLogin> left = app::loadSavedLogins();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].username, L"bob");
    const std::string before = wintest::readFile(file());
    EXPECT_TRUE(app::removeSavedLogin("r1", L"nobody"));
    // Nothing matched, yet the file was written again: protecting the same list twice gives
    // different bytes, so a change proves the write.
    EXPECT_NE(wintest::readFile(file()), before);
    EXPECT_EQ(app::loadSavedLogins().size(), 1u);
}

TEST_F(SavedLoginsFile, BadFilesLoadEmptyAndStayUntilAStore) {
    // The garbage case passes its length, 10, because the zero bytes in it would otherwise end the
    // string after its first byte.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"plain JSON, not protected", R"([{"username":"a","roomKey":"r"}])"},
        {"garbage", std::string("\x01\x00\x00\x00\xd0\x8c\x9d\xdf\x01\x15", 10)},
        {"one byte too large", std::string(app::kMaxSavedLoginsFileBytes + 1, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wintest::writeFile(file(), c.bytes);
        EXPECT_TRUE(app::loadSavedLogins().empty());
        EXPECT_TRUE(app::savedLoginsForRoom("r").empty());
        // Loading leaves the unusable file as it is; the store that follows replaces it with a
        // list of one.
        EXPECT_EQ(wintest::readFile(file()), c.bytes);
        ASSERT_TRUE(app::storeSavedLogin(login(L"new", "r")));
        EXPECT_EQ(app::loadSavedLogins().size(), 1u);
    }
}

TEST_F(SavedLoginsFile, CutOffProtectedFileLoadsEmpty) {
    ASSERT_TRUE(app::storeSavedLogin(login(L"a", "r", L"pw")));
    std::string raw = wintest::readFile(file());
    wintest::writeFile(file(), raw.substr(0, raw.size() / 2));
    EXPECT_TRUE(app::loadSavedLogins().empty());
}

TEST_F(SavedLoginsFile, ProtectedNonArrayLoadsEmpty) {
    // The protection is intact here, but the JSON inside is an object where the list needs an
    // array.
    std::string plain = R"({"username":"a","roomKey":"r"})";
    DATA_BLOB in = {static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(&plain[0])};
    DATA_BLOB out = {};
    ASSERT_TRUE(CryptProtectData(&in, L"x", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    wintest::writeFile(file(), std::string(reinterpret_cast<char*>(out.pbData), out.cbData));
    LocalFree(out.pbData);
    EXPECT_TRUE(app::loadSavedLogins().empty());
}

// A file that another program holds open must survive a store and a remove.
TEST_F(SavedLoginsFile, LockedFileIsNeverReplaced) {
    ASSERT_TRUE(app::storeSavedLogin(login(L"a", "r")));
    ASSERT_TRUE(app::storeSavedLogin(login(L"b", "r")));
    const std::string before = wintest::readFile(file());
    // This share mode refuses other readers and writers but still permits rename and delete. A
    // store that took the unreadable list for an empty one could therefore replace the file and
    // lose both logins, so it has to fail.
    HANDLE lock =
        CreateFileW(file().c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(app::storeSavedLogin(login(L"c", "r")));
    EXPECT_FALSE(app::removeSavedLogin("r", L"a"));
    CloseHandle(lock);
    EXPECT_EQ(wintest::readFile(file()), before);
    EXPECT_EQ(app::loadSavedLogins().size(), 2u);
}

TEST_F(SavedLoginsFile, ThirtyFirstOfARoomThroughTheFile) {
    ASSERT_TRUE(app::storeSavedLogin(login(L"keep", "other")));
    // Names run from 0 to 30. A room keeps 30 logins, so the oldest, 0, drops out, leaving 30 at
    // the front and 1 at the back.
    for (int i = 0; i < 31; ++i) ASSERT_TRUE(app::storeSavedLogin(login(std::to_wstring(i).c_str(), "r")));
    std::vector<app::SavedLogin> room = app::savedLoginsForRoom("r");
    ASSERT_EQ(room.size(), 30u);
    EXPECT_EQ(room.front().username, L"30");
    EXPECT_EQ(room.back().username, L"1");
    EXPECT_EQ(app::savedLoginsForRoom("other").size(), 1u);
}

}  // namespace
