// What the lobby shows, without its window: the rooms of the last list, the
// categories (featured rooms and one row per country), the name-matching rule
// of search, the rows of the current view and the favourites' list rules.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/login_body.h"

namespace app {

constexpr std::int32_t kCategoryFeatured = 1;
constexpr std::int32_t kCategoryCountry = 4;

// One row of the category list.
struct LobbyCategory {
    std::int32_t kind = kCategoryFeatured;
    std::int32_t key = 0;  // country code; 0 for featured
    std::wstring label;
    std::int32_t rooms = 0;
    std::int32_t users = 0;
    std::int32_t imageIndex = -1;  // row of the category table, -1 when the name is not there
};

struct CategoryName {
    const wchar_t* english;
    const wchar_t* arabic;
};

// The category table: its row index is also the picture index in ILCAT,
// whose picture kGenericCategoryImage stands for names outside the table.
constexpr int kCategoryTableSize = 70;
constexpr int kGenericCategoryImage = 70;
const CategoryName& categoryName(int row);

// Texts that the lobby picks by the UI language itself.
enum class LobbyText {
    Loading,
    SearchCue,
    Refresh,
    BuyService,
    SalesRoom,
    About,
    Users,
    Rooms,
    FeaturedRooms,
    SearchResultsFor,
    NoResults,
};
// Arabic in language 1, else English.
const wchar_t* lobbyText(LobbyText text, int language);

// The form of a name that search and the tables compare: Arabic marks,
// tatweel and direction marks dropped, the hamza forms of alef made bare
// alef, ASCII letters lower-cased, blanks trimmed at both ends.
std::wstring nameMatchKey(const std::wstring& text);

// The table row whose English or Arabic name (or an alias of it) has the
// same match key as the name; -1 when none.
int categoryIndex(const std::wstring& name);
// categoryIndex of the country's display name (countryLabel).
int countryCategoryIndex(int code);
// Order of the country rows: more users first, then the lower table index,
// then the lower code.
bool categoryBefore(const LobbyCategory& a, const LobbyCategory& b);

// A member name of the reply's "countries" object as a code: optional
// leading blanks, an optional sign and decimal digits; 0 without digits.
int parseCountryCode(std::string_view text);
// The "countries" object as a code -> display name map; a later member with
// the same code wins. Empty when the value is not an object.
std::map<int, std::wstring> parseCountryNames(const JsonValue& countries);

// The lobby's client size for a screen of that size.
struct LobbySize {
    int width;
    int height;
};
LobbySize lobbyClientSize(int screenWidth, int screenHeight);

// Favourites are room keys compared exactly.
bool isFavourite(const std::vector<std::string>& favourites, const std::string& roomKey);
// Removes the key when present, else appends it; true when it is now a
// favourite.
bool toggleFavouriteKey(std::vector<std::string>& favourites, const std::string& roomKey);

// Which list a view shows.
enum class LobbyView { Category, Favourites, Search };

// The outcome of choosing the rows of a view: which list shows them, whether
// the view is the one shown before (the list then keeps its scroll position)
// and the row to select (-1 none).
struct FilterOutcome {
    LobbyView view = LobbyView::Category;
    bool sameView = false;
    int selectRow = -1;
};

// The lobby's data: the rooms of the last reply in reply order, the rows of
// the current view as indexes into them, the category rows and the chosen
// view.
struct LobbyModel {
    std::vector<RoomInfo> rooms;
    std::vector<std::uint32_t> shownRows;
    std::vector<LobbyCategory> categories;
    std::int32_t categoryKind = kCategoryFeatured;
    std::int32_t categoryKey = 0;
    std::int32_t totalUsers = 0;
    bool favouritesView = false;
    std::wstring lastViewKey;

    // Takes the rooms of a reply body and its country names (through
    // setCountryNames). False, changing nothing, unless "rooms" is an array;
    // elements that parseRoomInfo rejects are skipped.
    bool takeRoomsReply(const JsonValue& body);
    // Groups the rooms into categories with labels in the language and
    // returns the category row to select; a chosen country that no longer
    // has rooms falls back to featured.
    int buildCategories(int language);
    // Chooses the category of that row; false for a row that is not one.
    bool chooseCategory(int row);
    // Picks the rows for the search text (as typed), the view and the
    // favourites. `keep` names a room to select; when empty and the view is
    // unchanged, `selectedRow` (a row of the shown list, -1 none) is kept.
    FilterOutcome filterRows(const std::wstring& searchText, std::string keep, int selectedRow,
                             const std::vector<std::string>& favourites);
    // The room a row of the shown list names; null for a bad row.
    const RoomInfo* roomAtRow(int row) const;
    // The first room whose name has the sales room's word; null when none.
    const RoomInfo* findSalesRoom() const;
};

}  // namespace app
