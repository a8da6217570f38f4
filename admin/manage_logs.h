// The room's login and admin histories as the manage window shows them, 100
// rows a page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct JsonValue;

constexpr int kHistoryRowsPerPage = 100;

// The pages a history of `count` rows fills: at least 1, at most INT_MAX.
int historyPages(std::int64_t count);

// The translated label of an admin action code; "Update room" for an unknown
// code beginning "update-", any other unknown code as it is.
std::wstring adminActionLabel(const std::string& action);
// The row image of an admin action: 1 add, 2 delete, 3 edit account, 4
// settings, 5 unban, 6 clear login history, 7 ban or kick; -1 none.
int adminActionCategory(const std::string& action);

constexpr std::size_t kLoginLogColumns = 8;
constexpr std::size_t kAdminLogColumns = 4;

struct LoginLogRow {
    std::array<std::wstring, kLoginLogColumns> columns;
    std::int32_t roleCode = 0;
    std::string clientId;
    std::string ip;
};

struct AdminLogRow {
    std::array<std::wstring, kAdminLogColumns> columns;
    int image = -1;
};

// One "loginHistory" item: id, name, the eight-digit upper-case hexadecimal
// address display, country or location, role, entry, exit and duration.
LoginLogRow loginLogRow(const JsonValue& item);
// One "adminHistory" item: actor, action label, target with its role, time.
AdminLogRow adminLogRow(const JsonValue& item);

// A row for the clipboard: the columns joined by tabs, an empty first
// column left out, no leading tab.
std::wstring copyRowText(const std::vector<std::wstring>& columns);

}  // namespace app
