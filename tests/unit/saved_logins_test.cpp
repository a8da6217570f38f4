/*
 * Pins down how remembered logins are stored and edited: conversion to and from JSON, user name
 * comparison, the list operations, and wiping of secrets. The list is ordered newest first, and
 * both the limits and the replacement rule lean on that order. A login is identified by its room
 * key, compared exactly, together with its user name, compared without regard to case. Reading is
 * lenient towards single bad entries but gives an empty list for text that is not valid JSON.
 */
#include "core/saved_logins.h"

#include <gtest/gtest.h>

namespace {

// Avatar, mode and the name's own secret keep their defaults, which the JSON test shows to be 0, 0
// and empty.
app::SavedLogin login(const wchar_t* user, const char* room, const wchar_t* secret = L"") {
    app::SavedLogin l;
    l.username = user;
    l.roomKey = room;
    l.roomSecret = secret;
    return l;
}

std::vector<std::wstring> users(const std::vector<app::SavedLogin>& list) {
    std::vector<std::wstring> out;
    for (const app::SavedLogin& l : list) out.push_back(l.username);
    return out;
}

TEST(SavedLoginsJson, WritesCompactArray) {
    app::SavedLogin a = login(L"bob", "r1", L"p\"w");
    a.nameSecret = L"n";
    a.avatar = 3;
    a.mode = 2;
    EXPECT_EQ(app::savedLoginsToJson({a, login(L"\x0639\x0644\x064A", "r2")}),
              "[{\"username\":\"bob\",\"roomKey\":\"r1\",\"roomSecret\":\"p\\\"w\",\"nameSecret\":\"n\","
              "\"avatar\":3,\"mode\":2},"
              "{\"username\":\"\xD8\xB9\xD9\x84\xD9\x8A\",\"roomKey\":\"r2\",\"roomSecret\":\"\","
              "\"nameSecret\":\"\","
              "\"avatar\":0,\"mode\":0}]");
    EXPECT_EQ(app::savedLoginsToJson({}), "[]");
}

TEST(SavedLoginsJson, RoundTrips) {
    // The secret is split into two literals because a hex escape takes as many hex digits as
    // follow: written in one piece, the 'c' of "cret" would become part of the character.
    app::SavedLogin a = login(L"\x00C9mile", "room-\xC3\xA9",
                              L"s\x00E9"
                              L"cret");
    a.nameSecret = L"\x2603";
    a.avatar = 44;
    a.mode = 1;
    std::vector<app::SavedLogin> back = app::savedLoginsFromJson(app::savedLoginsToJson({a}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].username, a.username);
    EXPECT_EQ(back[0].roomKey, a.roomKey);
    EXPECT_EQ(back[0].roomSecret, a.roomSecret);
    EXPECT_EQ(back[0].nameSecret, a.nameSecret);
    EXPECT_EQ(back[0].avatar, 44);
    EXPECT_EQ(back[0].mode, 1);
}

TEST(SavedLoginsJson, ReadsClampsAndSkips) {
    // Avatar and mode are compared when an entry is expected; in rows with a count of 0 they are
    // fillers.
    struct Case {
        const char* name;
        const char* json;
        size_t count;
        int avatar;
        int mode;
    } cases[] = {
        {"mode above", R"([{"username":"a","roomKey":"r","mode":5,"avatar":99}])", 1, 44, 2},
        {"mode below", R"([{"username":"a","roomKey":"r","mode":-1,"avatar":-3}])", 1, 0, 0},
        {"huge numbers", R"([{"username":"a","roomKey":"r","mode":1e300,"avatar":-1e300}])", 1, 0, 2},
        {"fractions truncate", R"([{"username":"a","roomKey":"r","mode":1.9,"avatar":7.5}])", 1, 7, 1},
        {"no user name", R"([{"roomKey":"r"},{"username":"","roomKey":"r"}])", 0, 0, 0},
        {"no room key", R"([{"username":"a"},{"username":"a","roomKey":7}])", 0, 0, 0},
        {"not an array", R"({"username":"a","roomKey":"r"})", 0, 0, 0},
        {"cut off", R"([{"username":"a","roomKey":"r"},{"username":"b","ro)", 0, 0, 0},
        {"empty", "", 0, 0, 0},
        {"garbage", "\x8a\x01zz", 0, 0, 0},
        {"elements of other kinds", R"([1,"x",null,{"username":"a","roomKey":"r"}])", 1, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<app::SavedLogin> list = app::savedLoginsFromJson(c.json);
        // Must stop on a mismatch, as list[0] is read next.
        ASSERT_EQ(list.size(), c.count) << c.name;
        if (c.count > 0) {
            EXPECT_EQ(list[0].avatar, c.avatar) << c.name;
            EXPECT_EQ(list[0].mode, c.mode) << c.name;
        }
    }
}

TEST(SavedLoginsJson, LoadsAtMost100) {
    std::vector<app::SavedLogin> many;
    for (int i = 0; i < 150; ++i) many.push_back(login(L"u", ("r" + std::to_string(i)).c_str()));
    std::vector<app::SavedLogin> back = app::savedLoginsFromJson(app::savedLoginsToJson(many));
    ASSERT_EQ(back.size(), 100u);
    // The first hundred are kept, r0 to r99. With the newest first, the ones left out are the
    // oldest.
    EXPECT_EQ(back.back().roomKey, "r99");
}

TEST(SavedLoginsNames, CompareIgnoringCase) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    } cases[] = {
        {L"Bob", L"bOB", true},
        {L"\x00C9MILE", L"\x00E9mile", true},
        {L"\x0416\x0401", L"\x0436\x0451", true},
        {L"\x0394\x03A9", L"\x03B4\x03C9", true},
        {L"\x0141\x017B", L"\x0142\x017C", true},
        {L"\x0639\x0644\x064A", L"\x0639\x0644\x064A", true},
        {L"bob", L"bob ", false},
        {L"bob", L"rob", false},
        {L"\x00D7", L"\x00F7", false},
        {L"", L"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(app::sameUserName(c.a, c.b), c.same);
}

TEST(SavedLoginsStore, SameNameOtherCaseReplacesAndGoesFirst) {
    std::vector<app::SavedLogin> list = {login(L"ann", "r1"), login(L"Bob", "r1", L"old"),
                                         login(L"bob", "r2")};
    // Matches the second entry by room and name, which is removed while the new one goes to the
    // front with its own spelling. The "bob" of r2 is another login and stays.
    ASSERT_TRUE(app::addSavedLogin(list, login(L"BOB", "r1", L"new")));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].username, L"BOB");
    EXPECT_EQ(list[0].roomSecret, L"new");
    EXPECT_EQ(users(list), (std::vector<std::wstring>{L"BOB", L"ann", L"bob"}));
}

TEST(SavedLoginsStore, ThirtyFirstOfARoomDropsItsOldest) {
    std::vector<app::SavedLogin> list;
    list.push_back(login(L"other", "r2"));
    // Additions go to the front, so r1 now runs from "29" down to "0", with "other" behind it.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(app::addSavedLogin(list, login(std::to_wstring(i).c_str(), "r1")));
    // Put at the very end by hand. It must outlive the next addition, which shows that the room's
    // own oldest entry is dropped and not simply the end of the list.
    list.push_back(login(L"last", "r3"));
    ASSERT_EQ(list.size(), 32u);
    ASSERT_TRUE(app::addSavedLogin(list, login(L"30", "r1")));
    ASSERT_EQ(list.size(), 32u);
    std::vector<app::SavedLogin> room = app::filterSavedLogins(list, "r1");
    ASSERT_EQ(room.size(), 30u);
    EXPECT_EQ(room.front().username, L"30");
    // "0" made way for "30", so the total stays at 32.
    EXPECT_EQ(room.back().username, L"1");
    EXPECT_EQ(app::filterSavedLogins(list, "r2").size(), 1u);
    EXPECT_EQ(list.back().username, L"last");
}

TEST(SavedLoginsStore, KeepsAHundredInAll) {
    std::vector<app::SavedLogin> list;
    // A room of its own for each entry keeps the limit of 30 per room out of play.
    for (int i = 0; i < 100; ++i) list.push_back(login(L"u", ("r" + std::to_string(i)).c_str()));
    ASSERT_TRUE(app::addSavedLogin(list, login(L"new", "rx")));
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front().roomKey, "rx");
    // The new entry would be the 101st, so the last one, r99, falls off.
    EXPECT_EQ(list.back().roomKey, "r98");
}

TEST(SavedLoginsStore, RefusesMissingNameOrRoom) {
    std::vector<app::SavedLogin> list = {login(L"a", "r")};
    EXPECT_FALSE(app::addSavedLogin(list, login(L"", "r")));
    EXPECT_FALSE(app::addSavedLogin(list, login(L"b", "")));
    EXPECT_EQ(list.size(), 1u);
}

TEST(SavedLoginsStore, RemoveMatchesRoomExactlyAndNameIgnoringCase) {
    std::vector<app::SavedLogin> list = {login(L"Ann", "r1"), login(L"ann", "R1"), login(L"bob", "r1"),
                                         login(L"ANN", "r1")};
    // Takes out every match, both "Ann" and "ANN". The entry under "R1" stays because room keys
    // are case-sensitive. An unknown name, tried below, changes nothing.
    app::dropSavedLogin(list, "r1", L"aNN");
    EXPECT_EQ(users(list), (std::vector<std::wstring>{L"ann", L"bob"}));
    EXPECT_EQ(list[0].roomKey, "R1");
    app::dropSavedLogin(list, "r1", L"nobody");
    EXPECT_EQ(list.size(), 2u);
}

TEST(SavedLoginsStore, NewNamePasswordReachesOnlyThatRoomAndName) {
    std::vector<app::SavedLogin> list = {login(L"Nour", "r1"), login(L"nour", "r2"), login(L"ann", "r1")};
    list[0].nameSecret = L"old";
    list[1].nameSecret = L"other";
    list[2].nameSecret = L"ann's";
    // The result tells whether a login matched. Room and name must both agree: the same name in r2
    // and the other name in r1 keep their secrets, and the room secret is left alone.
    EXPECT_TRUE(app::replaceSavedNameSecret(list, "r1", L"NOUR", L"new"));
    EXPECT_EQ(list[0].nameSecret, L"new");
    EXPECT_EQ(list[0].roomSecret, login(L"Nour", "r1").roomSecret);
    EXPECT_EQ(list[1].nameSecret, L"other");
    EXPECT_EQ(list[2].nameSecret, L"ann's");
    EXPECT_FALSE(app::replaceSavedNameSecret(list, "r3", L"nour", L"x"));
}

TEST(SavedLoginsStore, FilterKeepsStoredOrder) {
    std::vector<app::SavedLogin> list = {login(L"a", "r1"), login(L"b", "r2"), login(L"c", "r1")};
    EXPECT_EQ(users(app::filterSavedLogins(list, "r1")), (std::vector<std::wstring>{L"a", L"c"}));
    // The room key is matched exactly here too, so "R1" finds nothing.
    EXPECT_TRUE(app::filterSavedLogins(list, "R1").empty());
}

TEST(SavedLoginsWipe, ZeroesAndEmpties) {
    // Six characters fit the buffer that common standard libraries keep inside the string object,
    // so the pointer taken next still refers to s after it is emptied. A longer text would live on
    // the heap.
    std::string s = "secret";
    const char* data = s.data();
    app::wipeText(s);
    EXPECT_TRUE(s.empty());
    // Emptying alone would not pass: clear() puts a terminator at the front and leaves the
    // remaining characters in memory.
    EXPECT_EQ(std::string(data, 6), std::string(6, '\0'));
}

}  // namespace
