/*
 * Exercises the lobby's data side without a window: name normalising, the category table, country
 * names, reply parsing and row filtering. Rooms enter the model through a reply or straight into
 * its rooms vector; buildCategories then groups them, chooseCategory picks a group and filterRows
 * fills shownRows with indexes into rooms. Country names are shared outside the model, so the
 * fixture sets them before each test and clears them afterwards. Filtering also remembers the last
 * view, which makes the order of calls matter in the selection tests.
 */
#include "lobby/lobby_model.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/text.h"

namespace {

using app::LobbyModel;
using app::RoomInfo;

// The key is derived from the number, so room 30 can be addressed as "RK30" in favourites and
// selections.
RoomInfo room(int rid, const std::wstring& name, int users, int nat, bool featured = false) {
    RoomInfo r;
    r.rid = rid;
    r.rkey = "RK" + std::to_string(rid);
    r.name = name;
    r.users = users;
    r.nat = nat;
    r.featured = featured;
    return r;
}

// Holds the shared country names for one test; without the reset in TearDown they would leak into
// tests that expect the fallback labels.
class LobbyModelTest : public ::testing::Test {
protected:
    void SetUp() override { app::setCountryNames({{1, L"UAE"}, {2, L"سوريا"}, {3, L"United States"}}); }
    void TearDown() override { app::setCountryNames({}); }
};

// The key trims the ends, lowers ASCII letters only (Ä stays as it is), folds alef variants into
// the bare letter and drops vowel marks, tatweel and invisible direction marks. Spaces inside are
// not merged: removing the tatweel from "a ـ b" leaves two spaces.
TEST(NameMatchKey, Normalises) {
    struct Case {
        const wchar_t* text;
        const wchar_t* key;
    } cases[] = {
        {L"", L""},
        {L" \t\r\n", L""},
        {L"  Test ROOM 12 \n", L"test room 12"},
        {L"أحمد", L"احمد"},
        {L"إسلام آمنة", L"اسلام امنة"},
        {L"مـــرحـبـا", L"مرحبا"},
        {L"مَرْحَبًا", L"مرحبا"},
        {L"\x200Fسلام\x200E", L"سلام"},
        {L"\x202B\x2067"
         L"abc\x2069\x202C",
         L"abc"},
        {L"\x200B\x0670x", L"x"},
        {L"ÄÖ A&B", L"ÄÖ a&b"},
        {L"a \x0640 b", L"a  b"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::nameMatchKey(c.text), c.key) << app::wideToUtf8(c.text);
}

// Several spellings share a row, for example both education and religious rooms give 44. Case and
// outer spaces do not matter, and an unknown or empty name gives -1.
TEST_F(LobbyModelTest, CategoryIndexFromTableAndAliases) {
    struct Case {
        const wchar_t* name;
        int row;
    } cases[] = {
        {L"Featured Rooms", 0},
        {L"featured rooms", 0},
        {L"الغرف المميزة", 0},
        {L"Algeria", 1},
        {L"Education Rooms", 44},
        {L"Religious Rooms", 44},
        {L"الغرف الدينية والتعليمية", 44},
        {L"UAE", 64},
        {L"الإمارات العربية المتحدة", 64},
        {L"United States", 66},
        {L"us", 66},
        {L"USA", 66},
        {L"سوريا", 58},
        {L"Syria", 58},
        {L"اكرانيا", 63},
        {L"  Yemen ", 69},
        {L"Atlantis", -1},
        {L"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(app::categoryIndex(c.name), c.row) << app::wideToUtf8(c.name);
    // A code is resolved through its name in the shared table: 2 is named in Arabic here and still
    // reaches row 58, the same as "Syria". Code 77 has no name, so it gives -1.
    EXPECT_EQ(app::countryCategoryIndex(1), 64);
    EXPECT_EQ(app::countryCategoryIndex(2), 58);
    EXPECT_EQ(app::countryCategoryIndex(3), 66);
    EXPECT_EQ(app::countryCategoryIndex(77), -1);
}

// Parsing accepts leading white space and a sign, stops at the first character that is not a
// digit, gives 0 when no digit was found and stops at the largest int on overflow.
TEST(CountryNames, CodesOfMemberNames) {
    struct Case {
        const char* text;
        int code;
    } cases[] = {{"966", 966}, {"  20", 20}, {"-5", -5},
                 {"+7", 7},    {"12ab", 12}, {"abc", 0},
                 {"", 0},      {"\t3", 3},   {"99999999999", 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(app::parseCountryCode(c.text), c.code) << c.text;

    app::JsonValue countries;
    // The keys go through the same lenient parsing: "x" becomes 0, and "1" and "01" both become 1,
    // where the later "Again" wins.
    ASSERT_TRUE(app::parseJson(R"({"1":"USA","x":"Nowhere","01":"Again","20":"مصر","9":5})", countries));
    auto names = app::parseCountryNames(countries);
    // Codes 0, 1, 9 and 20 make four, so code 9 keeps an entry although its value is a number. The
    // size is checked before the lookups by index, which could add entries.
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(names[1], L"Again");
    EXPECT_EQ(names[0], L"Nowhere");
    EXPECT_EQ(names[20], L"مصر");
    EXPECT_TRUE(app::parseCountryNames(app::JsonValue()).empty());
}

// The rows sit on both sides of the limits: 1049x699 gives 800x600 while one pixel more each way
// gives 900x650, and width 1350 gives 832 while 1351 gives 1000. Height does not simply grow with
// the screen: 1920x1000 gets 621, less than the 650 of 1366x768.
TEST(LobbySize, FollowsTheScreen) {
    struct Case {
        int screenW, screenH, width, height;
    } cases[] = {
        {1280, 1024, 832, 800}, {1366, 768, 1000, 650},  {1920, 1000, 1000, 621}, {1024, 600, 800, 600},
        {1049, 699, 800, 600},  {1050, 700, 900, 650},   {1199, 999, 900, 650},   {1200, 1001, 832, 800},
        {1350, 1080, 832, 800}, {1351, 1080, 1000, 800},
    };
    for (const Case& c : cases) {
        app::LobbySize size = app::lobbyClientSize(c.screenW, c.screenH);
        EXPECT_EQ(size.width, c.width) << c.screenW << "x" << c.screenH;
        EXPECT_EQ(size.height, c.height) << c.screenW << "x" << c.screenH;
    }
}

// The result tells whether the key is in the list afterwards: true when it was appended, false
// when it was removed. Comparison is exact, so "rk1" is a new entry beside "RK1", and a mere
// prefix such as "RK" does not match.
TEST(Favourites, ToggleAddsAndRemovesExactKeys) {
    std::vector<std::string> fav = {"RK1", "RK2"};
    EXPECT_TRUE(app::toggleFavouriteKey(fav, "rk1"));
    EXPECT_EQ(fav, (std::vector<std::string>{"RK1", "RK2", "rk1"}));
    EXPECT_FALSE(app::toggleFavouriteKey(fav, "RK1"));
    EXPECT_EQ(fav, (std::vector<std::string>{"RK2", "rk1"}));
    EXPECT_TRUE(app::isFavourite(fav, "RK2"));
    EXPECT_FALSE(app::isFavourite(fav, "RK"));
}

TEST_F(LobbyModelTest, RoomsReplyKeepsValidRooms) {
    app::JsonValue body;
    ASSERT_TRUE(app::parseJson(
        R"({"rooms":[{"rkey":"a1","rid":1,"users":5},{"rid":2,"users":50},{"rkey":"b2","users":7}],
            "countries":{"4":"Chad"}})",
        body));
    LobbyModel model;
    // The second room has no key and is dropped along with its 50 users, which leaves 5 + 7 = 12.
    ASSERT_TRUE(model.takeRoomsReply(body));
    ASSERT_EQ(model.rooms.size(), 2u);
    EXPECT_EQ(model.totalUsers, 12);
    EXPECT_EQ(app::countryLabel(4), L"Chad");

    app::JsonValue noRooms;
    // Here rooms is an object instead of an array. The reply must be refused before anything is
    // stored, so both the old rooms and the old country name survive.
    ASSERT_TRUE(app::parseJson(R"({"rooms":{},"countries":{"4":"Mali"}})", noRooms));
    EXPECT_FALSE(model.takeRoomsReply(noRooms));
    EXPECT_EQ(model.rooms.size(), 2u);
    EXPECT_EQ(app::countryLabel(4), L"Chad");
}

// 1e19 is cut to the int limit while reading, and the sums over rooms must stop there too instead
// of wrapping to a negative count. The same holds for the overall total, the featured group and
// the country group.
TEST_F(LobbyModelTest, UserCountsStopAtTheIntRange) {
    app::JsonValue body;
    ASSERT_TRUE(app::parseJson(
        R"({"rooms":[{"rkey":"a1","users":2147483647,"nat":5,"featured":true},
                     {"rkey":"a2","users":1e19,"nat":5,"featured":true},{"rkey":"a3","users":3,"nat":5}]})",
        body));
    LobbyModel model;
    ASSERT_TRUE(model.takeRoomsReply(body));
    EXPECT_EQ(model.totalUsers, INT32_MAX);
    model.buildCategories(0);
    ASSERT_EQ(model.categories.size(), 2u);
    EXPECT_EQ(model.categories[0].users, INT32_MAX);
    EXPECT_EQ(model.categories[1].users, INT32_MAX);
    EXPECT_EQ(model.categories[1].rooms, 3);
}

// Countries labelled "Other", in whatever case, get no row, so rooms 4 and 5 are missing from the
// country list. Room 4 is featured and still counts there: 10 + 5 + 3 = 18 users.
TEST_F(LobbyModelTest, CategoriesCountAndSort) {
    app::setCountryNames({{0, L"Other"},
                          {5, L"OTHER"},
                          {20, L"Egypt"},
                          {29, L"Jordan"},
                          {50, L"Atlantis"},
                          {51, L"Lemuria"},
                          {966, L"Saudi Arabia"}});
    LobbyModel model;
    model.rooms = {room(1, L"a", 10, 966, true), room(2, L"b", 5, 20), room(3, L"c", 5, 29, true),
                   room(4, L"d", 3, 0, true),    room(5, L"e", 9, 5),  room(6, L"f", 2, 51),
                   room(7, L"g", 2, 50),         room(8, L"h", 1, 966)};
    EXPECT_EQ(model.buildCategories(0), 0);
    ASSERT_EQ(model.categories.size(), 6u);
    const app::LobbyCategory& featured = model.categories[0];
    EXPECT_EQ(featured.kind, app::kCategoryFeatured);
    EXPECT_EQ(featured.label, L"Featured Rooms");
    EXPECT_EQ(featured.rooms, 3);
    EXPECT_EQ(featured.users, 18);
    EXPECT_EQ(featured.imageIndex, 0);
    // Rows run from most to fewest users; Saudi Arabia leads with 10 + 1 = 11. Ties do not follow
    // room order: country 51 appears first in the rooms, yet 50 is listed before it. Names absent
    // from the category table get image -1.
    struct Row {
        int key, rooms, users, image;
        const wchar_t* label;
    } expected[] = {{966, 2, 11, 50, L"Saudi Arabia"},
                    {20, 1, 5, 17, L"Egypt"},
                    {29, 1, 5, 29, L"Jordan"},
                    {50, 1, 2, -1, L"Atlantis"},
                    {51, 1, 2, -1, L"Lemuria"}};
    for (int i = 0; i < 5; ++i) {
        const app::LobbyCategory& c = model.categories[i + 1];
        EXPECT_EQ(c.kind, app::kCategoryCountry) << i;
        EXPECT_EQ(c.key, expected[i].key) << i;
        EXPECT_EQ(c.rooms, expected[i].rooms) << i;
        EXPECT_EQ(c.users, expected[i].users) << i;
        EXPECT_EQ(c.imageIndex, expected[i].image) << i;
        EXPECT_EQ(c.label, expected[i].label) << i;
    }
    // With language 1 the labels come from the table in Arabic; a country the table lacks keeps
    // the name it was given.
    model.buildCategories(1);
    EXPECT_EQ(model.categories[0].label, L"الغرف المميزة");
    EXPECT_EQ(model.categories[1].label, L"السعودية");
    EXPECT_EQ(model.categories[4].label, L"Atlantis");
}

TEST_F(LobbyModelTest, ChosenCountryStaysOrFallsBackToFeatured) {
    LobbyModel model;
    model.rooms = {room(1, L"a", 1, 1, true), room(2, L"b", 9, 3)};
    model.buildCategories(0);
    // Sorted by users the rows are featured, country 3, country 1, so row 2 is country 1. Rows
    // outside the list are refused.
    ASSERT_TRUE(model.chooseCategory(2));
    EXPECT_EQ(model.categoryKind, app::kCategoryCountry);
    EXPECT_EQ(model.categoryKey, 1);
    EXPECT_FALSE(model.chooseCategory(3));
    EXPECT_FALSE(model.chooseCategory(-1));

    // Country 2 enters at the top with 20 users and pushes country 1 from row 2 to row 3. The
    // choice is kept by country code, not by row, and the new row is returned.
    model.rooms.push_back(room(3, L"c", 20, 2));
    EXPECT_EQ(model.buildCategories(0), 3);
    EXPECT_EQ(model.categoryKind, app::kCategoryCountry);

    // The chosen country has no rooms left, so the choice falls back to the featured row.
    model.rooms = {room(2, L"b", 9, 3)};
    EXPECT_EQ(model.buildCategories(0), 0);
    EXPECT_EQ(model.categoryKind, app::kCategoryFeatured);
}

// Supplies 46 rooms whose user counts fall as the ids rise, so rows sorted by users are also in id
// order. Room i sits at index i - 1, and room 112 at index 45. Rooms 45 and 112 are not featured,
// which leaves 44 in the featured group.
class LobbyFilterTest : public LobbyModelTest {
protected:
    void SetUp() override {
        LobbyModelTest::SetUp();
        for (int i = 1; i <= 45; ++i) {
            // Room 1 carries a direction mark, vowel marks and stretched letters, so it can only
            // be found by plain typing if both sides are normalised.
            std::wstring name = i == 1   ? L"\x200Fغُرفـــةُ الأصدقاء"
                                : i == 2 ? L"A & B"
                                         : L"Test Room " + app::utf8ToWide(std::to_string(i));
            model.rooms.push_back(room(i, name, 101 - i, 1 + (i - 1) % 3, true));
        }
        model.rooms[44].featured = false;
        model.rooms.push_back(room(112, L"Corner", 1, 2));
        model.buildCategories(0);
    }

    // shownRows holds indexes into rooms, so this must be read before rooms changes again.
    std::vector<int> shownIds() const {
        std::vector<int> ids;
        for (std::uint32_t index : model.shownRows) ids.push_back(model.rooms[index].rid);
        return ids;
    }

    LobbyModel model;
    std::vector<std::string> fav;
};

// Search goes through the whole room list, not just the chosen category: 45 and 112 are found
// although Featured is selected. Digits match inside the room number, so "12" finds 112, whose
// name is "Corner". "test room 4" takes 4 and 40 to 45 but not 14.
TEST_F(LobbyFilterTest, SearchByNameOrNumber) {
    struct Case {
        const wchar_t* text;
        std::vector<int> ids;
    } cases[] = {
        {L"غرفة الاصدقاء", {1}}, {L"  غرفة الأصدقاء ", {1}},
        {L"A & B", {2}},         {L"a & b", {2}},
        {L"45", {45}},           {L"12", {12, 112}},
        {L"corner", {112}},      {L"test room 4", {4, 40, 41, 42, 43, 44, 45}},
        {L"nothing here", {}},
    };
    for (const Case& c : cases) {
        app::FilterOutcome outcome = model.filterRows(c.text, "", -1, fav);
        EXPECT_EQ(outcome.view, app::LobbyView::Search) << app::wideToUtf8(c.text);
        EXPECT_EQ(shownIds(), c.ids) << app::wideToUtf8(c.text);
    }
}

TEST_F(LobbyFilterTest, ViewsChooseTheirRooms) {
    app::FilterOutcome outcome = model.filterRows(L"", "", -1, fav);
    EXPECT_EQ(outcome.view, app::LobbyView::Category);
    EXPECT_EQ(model.shownRows.size(), 44u);

    // Row 1 is the country with the most users: country 1 has 1185, against 1171 and 1155 for the
    // others.
    ASSERT_TRUE(model.chooseCategory(1));
    model.filterRows(L"", "", -1, fav);
    for (int id : shownIds()) EXPECT_EQ(model.rooms[id == 112 ? 45 : id - 1].nat, model.categoryKey);

    // "missing" belongs to no room and "rk3" differs in case from "RK3", so two favourites remain.
    fav = {"RK2", "RK112", "missing", "rk3"};
    model.favouritesView = true;
    outcome = model.filterRows(L"", "", -1, fav);
    EXPECT_EQ(outcome.view, app::LobbyView::Favourites);
    EXPECT_EQ(shownIds(), (std::vector<int>{2, 112}));
    // Search text takes precedence over the favourites view, and favourites do not limit its hits.
    outcome = model.filterRows(L"45", "", -1, fav);
    EXPECT_EQ(outcome.view, app::LobbyView::Search);
    EXPECT_EQ(shownIds(), (std::vector<int>{45}));
}

TEST_F(LobbyFilterTest, SameViewKeepsTheSelectedRoom) {
    // No view was shown before, so there is nothing to keep and no row is selected.
    app::FilterOutcome first = model.filterRows(L"", "", -1, fav);
    EXPECT_FALSE(first.sameView);
    EXPECT_EQ(first.selectRow, -1);
    // The key is copied because the erase below moves the rooms that the returned pointer refers
    // to.
    const std::string selected = model.roomAtRow(20)->rkey;

    // With no key given, the row number alone keeps the selection while the view stays the same.
    app::FilterOutcome again = model.filterRows(L"", "", 20, fav);
    EXPECT_TRUE(again.sameView);
    EXPECT_EQ(again.selectRow, 20);

    // Removing the first room moves each later one up a row; the key finds the selected room at 19
    // instead of 20.
    model.rooms.erase(model.rooms.begin());
    again = model.filterRows(L"", selected, -1, fav);
    EXPECT_TRUE(again.sameView);
    ASSERT_EQ(again.selectRow, 19);
    EXPECT_EQ(model.roomAtRow(19)->rkey, selected);

    // When key and row disagree the key wins: row 3 now holds room 5, yet room 30 is selected.
    app::FilterOutcome kept = model.filterRows(L"", "RK30", 3, fav);
    EXPECT_EQ(model.roomAtRow(kept.selectRow)->rkey, "RK30");

    // Changing the view drops the selection even though a valid key and row are passed.
    model.favouritesView = true;
    app::FilterOutcome switched = model.filterRows(L"", "RK30", 3, fav);
    EXPECT_FALSE(switched.sameView);
    EXPECT_EQ(switched.selectRow, -1);

    // Views are compared by normalised search text, so a trailing space typed by the user does not
    // count as a new search and the selection stays.
    model.filterRows(L"Test", "", -1, fav);
    app::FilterOutcome typed = model.filterRows(L"Test ", "", 0, fav);
    EXPECT_TRUE(typed.sameView);
    EXPECT_EQ(typed.selectRow, 0);
    EXPECT_EQ(model.lastViewKey, L"find:test");
}

TEST_F(LobbyFilterTest, SalesRoomAndRows) {
    EXPECT_EQ(model.findSalesRoom(), nullptr);
    // The Arabic name has a tatweel inside the word and must match all the same. Of the two
    // renamed rooms the one earlier in the list is returned, id 8 at index 7.
    model.rooms[7].name = L"غرفة المـبيعات";
    model.rooms[9].name = L"SALES desk";
    ASSERT_NE(model.findSalesRoom(), nullptr);
    EXPECT_EQ(model.findSalesRoom()->rid, 8);
    model.filterRows(L"", "", -1, fav);
    // Row numbers just below and just above the valid range both give null, so callers can pass -1
    // for no selection.
    EXPECT_EQ(model.roomAtRow(-1), nullptr);
    EXPECT_EQ(model.roomAtRow(static_cast<int>(model.shownRows.size())), nullptr);
}

}  // namespace
