/*
 * Holds the lobby's room list and works out what the window shows from it: the category rows with
 * their totals, and the rooms visible under a search, the favourites or a category. A server reply
 * replaces the rooms, then the categories are rebuilt and the rows filtered, in that order, since
 * each step reads what the previous one left. Visible rows are stored as indexes into the room
 * list. Names are compared through a folded key, so spelling variants in Arabic and letter case in
 * English do not matter.
 */
#include "lobby/lobby_model.h"

#include <algorithm>
#include <climits>

#include "core/text.h"

namespace app {
namespace {

// The position of a row is its identity: categoryIndex returns it, it becomes a category's
// imageIndex, and kAliases refers to it by number. Inserting or reordering rows therefore means
// updating those numbers too.
const CategoryName kCategories[kCategoryTableSize] = {
    {L"Featured Rooms", L"الغرف المميزة"},
    {L"Algeria", L"الجزائر"},
    {L"Argentina", L"الأرجنتين"},
    {L"Armenia", L"أرمينيا"},
    {L"Australia", L"أستراليا"},
    {L"Austria", L"النمسا"},
    {L"Azerbaijan", L"أذربيجان"},
    {L"Bahrain", L"البحرين"},
    {L"Bangladesh", L"بنغلاديش"},
    {L"Belgium", L"بلجيكا"},
    {L"Brazil", L"البرازيل"},
    {L"Bulgaria", L"بلغاريا"},
    {L"Canada", L"كندا"},
    {L"China", L"الصين"},
    {L"Cyprus", L"قبرص"},
    {L"Czech Republic", L"التشيك"},
    {L"Denmark", L"الدنمارك"},
    {L"Egypt", L"مصر"},
    {L"Finland", L"فنلندا"},
    {L"France", L"فرنسا"},
    {L"Germany", L"ألمانيا"},
    {L"Greece", L"اليونان"},
    {L"Hungary", L"المجر"},
    {L"India", L"الهند"},
    {L"Indonesia", L"إندونيسيا"},
    {L"Iran", L"إيران"},
    {L"Iraq", L"العراق"},
    {L"Italy", L"إيطاليا"},
    {L"Japan", L"اليابان"},
    {L"Jordan", L"الأردن"},
    {L"South Korea", L"كوريا الجنوبية"},
    {L"Kuwait", L"الكويت"},
    {L"Lebanon", L"لبنان"},
    {L"Libya", L"ليبيا"},
    {L"Luxembourg", L"لوكسمبورغ"},
    {L"Malaysia", L"ماليزيا"},
    {L"Mauritania", L"موريتانيا"},
    {L"Mexico", L"المكسيك"},
    {L"Morocco", L"المغرب"},
    {L"Netherlands", L"هولندا"},
    {L"New Zealand", L"نيوزيلندا"},
    {L"Norway", L"النرويج"},
    {L"Oman", L"عمان"},
    {L"Pakistan", L"باكستان"},
    {L"Education Rooms", L"الغرف الدينية والتعليمية"},
    {L"Palestine", L"فلسطين"},
    {L"Philippines", L"الفلبين"},
    {L"Qatar", L"قطر"},
    {L"Romania", L"رومانيا"},
    {L"Russia", L"روسيا"},
    {L"Saudi Arabia", L"السعودية"},
    {L"Singapore", L"سنغافورة"},
    {L"South Africa", L"جنوب أفريقيا"},
    {L"South Sudan", L"جنوب السودان"},
    {L"Spain", L"إسبانيا"},
    {L"Sudan", L"السودان"},
    {L"Sweden", L"السويد"},
    {L"Switzerland", L"سويسرا"},
    {L"Syria", L"سورية"},
    {L"Taiwan", L"تايوان"},
    {L"Thailand", L"تايلاند"},
    {L"Tunisia", L"تونس"},
    {L"Turkey", L"تركيا"},
    {L"Ukraine", L"أوكرانيا"},
    {L"United Arab Emirates", L"الامارات"},
    {L"United Kingdom", L"المملكة المتحدة"},
    {L"USA", L"الولايات المتحدة"},
    {L"Uzbekistan", L"أوزبكستان"},
    {L"Venezuela", L"فنزويلا"},
    {L"Yemen", L"اليمن"},
};

// Another spelling of a category and the row of kCategories it stands for.
struct CategoryAlias {
    const wchar_t* name;
    int row;
};

const CategoryAlias kAliases[] = {
    {L"UAE", 64},
    {L"الامارات العربية المتحدة", 64},
    {L"United States", 66},
    {L"United States of America", 66},
    {L"US", 66},
    {L"سوريا", 58},
    {L"أوكرانيا", 63},
    {L"اكرانيا", 63},
    {L"المملكة العربية السعودية", 50},
    {L"Venezuela Republic", 68},
    {L"جمهورية التشيك", 15},
    {L"كوريا الجنوبيه", 30},
    {L"Educational Rooms", 44},
    {L"Religious Rooms", 44},
};

// Indexed by the value of LobbyText, so the order here must match that enum.
const CategoryName kLobbyTexts[] = {
    {L"Loading ...", L"... جاري التحميل"},
    {L"Enter part of room's name or room number", L"ادخل جزء من اسم الغرفة او رقمها"},
    {L"Refresh", L"اعادة تحميل الغرف"},
    {L"Buy Service", L"شراء خدمة"},
    {L"Sales Room", L"غرفة المبيعات"},
    {L"About", L"عن البرنامج"},
    {L" Users", L" مستخدم"},
    {L" Rooms", L" غرفة"},
    {L"Featured Rooms", L"الغرف المميزة"},
    {L"Search Results for : ", L"نتائج بحث : "},
    {L"No results found", L"لاتوجد نتائج لبحثك"},
};

// Both words are compared with the output of nameMatchKey, so they must already be in its folded
// form: lower case, and no alef with hamza or madda.
constexpr wchar_t kSalesWordArabic[] = L"المبيعات";
constexpr wchar_t kSalesWordEnglish[] = L"sales";

// Characters that do not change which name is meant: the Arabic stretching stroke and vowel marks,
// the zero-width space and the invisible direction controls.
bool droppedFromMatchKey(wchar_t c) {
    return c == 0x0640 || (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x200B || c == 0x200E ||
           c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isTrimmed(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

std::wstring decimal(long long value) {
    return utf8ToWide(std::to_string(value));
}

// Identifies a view so that filterRows can tell a refresh from a change of view. A query outranks
// the favourites, and the prefix keeps a search for "favorites" distinct from the favourites view.
std::wstring viewKeyOf(const std::wstring& query, bool favouritesView, int kind, int key) {
    if (!query.empty()) return L"find:" + query;
    if (favouritesView) return L"favorites";
    return L"country:" + decimal(kind) + L":" + decimal(key);
}

// Adds a room's users (never negative) to a count that stops at INT32_MAX.
void addUsers(std::int32_t& count, std::int32_t users) {
    // Comparing with the room left avoids an overflowing sum: at 2147483000 there is room for 647,
    // so adding 1000 gives INT32_MAX.
    count = users > INT32_MAX - count ? INT32_MAX : count + users;
}

}  // namespace

// The row is not checked, so the -1 of categoryIndex must be ruled out first.
const CategoryName& categoryName(int row) {
    return kCategories[row];
}

const wchar_t* lobbyText(LobbyText text, int language) {
    const CategoryName& pair = kLobbyTexts[static_cast<int>(text)];
    return language == 1 ? pair.arabic : pair.english;
}

// Folds a name for comparison, not for display. Both sides of a comparison must pass through it,
// or be written in its form.
std::wstring nameMatchKey(const std::wstring& text) {
    std::wstring key;
    key.reserve(text.size());
    for (wchar_t c : text) {
        if (droppedFromMatchKey(c)) continue;
        // Alef with madda or hamza becomes a plain alef, as these are often typed interchangeably.
        if (c == 0x0622 || c == 0x0623 || c == 0x0625) c = 0x0627;
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        key.push_back(c);
    }
    // Trimming comes after the dropping, so a blank that stood behind an invisible mark is removed
    // as well.
    std::size_t begin = 0;
    std::size_t end = key.size();
    while (begin < end && isTrimmed(key[begin])) ++begin;
    while (end > begin && isTrimmed(key[end - 1])) --end;
    return key.substr(begin, end - begin);
}

// Matches the whole folded name, aliases first, and returns -1 for an unknown or empty one.
int categoryIndex(const std::wstring& name) {
    const std::wstring key = nameMatchKey(name);
    for (const CategoryAlias& alias : kAliases)
        if (nameMatchKey(alias.name) == key) return alias.row;
    for (int row = 0; row < kCategoryTableSize; ++row)
        if (nameMatchKey(kCategories[row].english) == key || nameMatchKey(kCategories[row].arabic) == key)
            return row;
    return -1;
}

int countryCategoryIndex(int code) {
    return categoryIndex(countryLabel(code));
}

// Busiest first, then table order, then code. A country without a table row has index -1 and so
// precedes the others with equal users.
bool categoryBefore(const LobbyCategory& a, const LobbyCategory& b) {
    if (a.users != b.users) return a.users > b.users;
    if (a.imageIndex != b.imageIndex) return a.imageIndex < b.imageIndex;
    return a.key < b.key;
}

// Reads a leading integer and ignores what follows: " -12x" gives -12, and text without digits
// gives 0.
int parseCountryCode(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // Holding the value at INT_MAX + 1 keeps the next multiplication within long long, and is
        // just enough for a negated overflow to reach INT_MIN.
        if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::map<int, std::wstring> parseCountryNames(const JsonValue& countries) {
    std::map<int, std::wstring> names;
    if (countries.kind != JsonKind::Object) return names;
    for (std::size_t i = 0; i < countries.keys.size() && i < countries.items.size(); ++i) {
        const JsonValue& value = countries.items[i];
        // Keys that parse to the same code, such as "1" and "01", share one entry and the later
        // one wins. A value that is not a string leaves an empty name.
        names[parseCountryCode(countries.keys[i])] =
            utf8ToWide(value.kind == JsonKind::String ? value.text : std::string());
    }
    return names;
}

// The width does not grow steadily with the screen: 1100 gives 900, 1280 gives 832 and 1366 gives
// 1000.
LobbySize lobbyClientSize(int screenWidth, int screenHeight) {
    LobbySize size;
    if (screenWidth < 1050) {
        size.width = 800;
    } else if (screenWidth < 1200) {
        size.width = 900;
    } else if (screenWidth <= 1350) {
        size.width = 832;
    } else {
        size.width = 1000;
    }
    if (screenHeight < 700) {
        // A height of exactly 1000 has its own case: 999 gives 650, 1000 gives 621 and 1001 gives
        // 800.
        size.height = 600;
    } else if (screenHeight == 1000) {
        size.height = 621;
    } else if (screenHeight < 1000) {
        size.height = 650;
    } else {
        size.height = 800;
    }
    return size;
}

bool isFavourite(const std::vector<std::string>& favourites, const std::string& roomKey) {
    return std::find(favourites.begin(), favourites.end(), roomKey) != favourites.end();
}

// Returns the new state: true when the key was added at the end, false when it was removed.
bool toggleFavouriteKey(std::vector<std::string>& favourites, const std::string& roomKey) {
    auto it = std::find(favourites.begin(), favourites.end(), roomKey);
    if (it != favourites.end()) {
        favourites.erase(it);
        return false;
    }
    favourites.push_back(roomKey);
    return true;
}

// A reply without a rooms array is refused before anything changes, so the old list stays. Country
// names are optional, and without them the earlier ones remain in use.
bool LobbyModel::takeRoomsReply(const JsonValue& body) {
    const JsonValue* list = body.kind == JsonKind::Object ? body.find("rooms") : nullptr;
    if (!list || list->kind != JsonKind::Array) return false;
    if (const JsonValue* countries = body.find("countries"); countries && countries->kind == JsonKind::Object)
        setCountryNames(parseCountryNames(*countries));
    // Pointers handed out by roomAtRow and findSalesRoom end here. shownRows still holds indexes
    // into the old list until filterRows runs, so a selection that is to survive the reload has to
    // be passed there as a room key.
    rooms.clear();
    totalUsers = 0;
    for (const JsonValue& element : list->items) {
        RoomInfo room;
        if (!parseRoomInfo(element, room)) continue;
        addUsers(totalUsers, room.users);
        rooms.push_back(std::move(room));
    }
    return true;
}

// Returns the row to select, which is the previously chosen country if it still has rooms and
// otherwise the featured row.
int LobbyModel::buildCategories(int language) {
    std::map<int, LobbyCategory> byCode;
    LobbyCategory featured;
    featured.kind = kCategoryFeatured;
    featured.label = lobbyText(LobbyText::FeaturedRooms, language);
    featured.imageIndex = 0;
    for (const RoomInfo& room : rooms) {
        // A featured room counts both here and in the featured row, so the rows' users can add up
        // to more than totalUsers.
        LobbyCategory& country = byCode[room.nat];
        country.kind = kCategoryCountry;
        country.key = room.nat;
        country.rooms += 1;
        addUsers(country.users, room.users);
        if (room.featured) {
            featured.rooms += 1;
            addUsers(featured.users, room.users);
        }
    }
    categories.clear();
    categories.push_back(featured);
    for (auto& [code, category] : byCode) {
        // Rooms with code 0 or a country labelled "other" get no category row, but they stay in
        // rooms and can be found by search.
        if (code == 0) continue;
        const std::wstring name = countryLabel(code);
        if (asciiLower(name) == L"other") continue;
        category.imageIndex = countryCategoryIndex(code);
        if (category.imageIndex >= 0) {
            const CategoryName& row = kCategories[category.imageIndex];
            category.label = language == 1 ? row.arabic : row.english;
        } else {
            category.label = name;
        }
        categories.push_back(std::move(category));
    }
    // Sorting starts at the second element to keep the featured row on top whatever its user
    // count.
    std::stable_sort(categories.begin() + 1, categories.end(), categoryBefore);
    if (categoryKind == kCategoryCountry) {
        for (std::size_t row = 1; row < categories.size(); ++row)
            if (categories[row].key == categoryKey) return static_cast<int>(row);
    }
    categoryKind = kCategoryFeatured;
    return 0;
}

bool LobbyModel::chooseCategory(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= categories.size()) return false;
    categoryKind = categories[row].kind;
    categoryKey = categories[row].key;
    return true;
}

// Rebuilds shownRows and proposes a row to select. The selection follows the room's key rather
// than its row number, and is restored only while the view stays the same.
FilterOutcome LobbyModel::filterRows(const std::wstring& searchText, std::string keep, int selectedRow,
                                     const std::vector<std::string>& favourites) {
    FilterOutcome outcome;
    const std::wstring query = nameMatchKey(searchText);
    const bool searching = !query.empty();
    const std::wstring viewKey = viewKeyOf(query, favouritesView, categoryKind, categoryKey);
    outcome.sameView = viewKey == lastViewKey;
    // The selected room must be read before shownRows is cleared below, since the row number means
    // nothing afterwards.
    if (outcome.sameView && keep.empty()) {
        if (const RoomInfo* selected = roomAtRow(selectedRow)) keep = selected->rkey;
    }
    lastViewKey = viewKey;
    outcome.view = searching        ? LobbyView::Search
                   : favouritesView ? LobbyView::Favourites
                                    : LobbyView::Category;

    shownRows.clear();
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const RoomInfo& room = rooms[i];
        bool shown;
        // A search covers all rooms, whatever category or favourites view is active. The number
        // matches in part too, so "12" finds rooms 112 and 4120.
        if (searching) {
            shown = nameMatchKey(room.name).find(query) != std::wstring::npos ||
                    decimal(room.rid).find(query) != std::wstring::npos;
        } else if (favouritesView) {
            shown = isFavourite(favourites, room.rkey);
        } else if (categoryKind != kCategoryFeatured) {
            shown = room.nat == categoryKey;
        } else {
            shown = room.featured;
        }
        if (shown) shownRows.push_back(static_cast<std::uint32_t>(i));
    }
    if (outcome.sameView && !keep.empty()) {
        for (std::size_t row = 0; row < shownRows.size(); ++row) {
            if (rooms[shownRows[row]].rkey == keep) {
                outcome.selectRow = static_cast<int>(row);
                break;
            }
        }
    }
    return outcome;
}

const RoomInfo* LobbyModel::roomAtRow(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= shownRows.size()) return nullptr;
    std::uint32_t index = shownRows[row];
    // Checked again because shownRows may date from before the rooms were replaced by a shorter
    // list.
    return index < rooms.size() ? &rooms[index] : nullptr;
}

// Takes the first room in list order whose folded name contains either word, or null if there is
// none.
const RoomInfo* LobbyModel::findSalesRoom() const {
    for (const RoomInfo& room : rooms) {
        const std::wstring key = nameMatchKey(room.name);
        if (key.find(kSalesWordArabic) != std::wstring::npos ||
            key.find(kSalesWordEnglish) != std::wstring::npos)
            return &room;
    }
    return nullptr;
}

}  // namespace app
