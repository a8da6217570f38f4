// The room's accounts as the manage reply lists them, and the account
// editor's save and its checks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace app {

struct JsonValue;

struct ManageAccount {
    std::string username;  // UTF-8
    std::string flags;     // the role's letters switched off for the account
    std::string clientId;
    std::int32_t roleCode = 1;
    bool machineLock = false;
    bool isProtected = false;  // the room's primary master: never edited here
};

using LowerCase = std::function<std::wstring(const std::wstring&)>;

struct AccountList {
    std::vector<ManageAccount> accounts;
    // The own account (the session's user name, compared lower-cased) is the
    // protected one.
    bool primaryMaster = false;
};

// The "accounts" array of a manage reply. Sorted: masters (4 and above)
// first, then higher roles, then by the lower-cased name; `sorted` false
// keeps the reply's order.
AccountList parseAccounts(const JsonValue& reply, const std::string& sessionUser, const LowerCase& lower,
                          bool sorted = true);

// An account's role as the reply gives it: a number truncated, a text read
// as a decimal integer, 1 when absent.
std::int32_t accountRole(const JsonValue& account);

// What the editor's save sends.
struct AccountSave {
    bool edit = false;
    std::wstring username;
    std::wstring password;  // empty in edit mode: unchanged
    std::int32_t roleCode = 1;
    std::string flags;
    bool machineLock = false;
};

// The editor's check before a save: "" when it may be sent, else what is
// wrong: "short-username" (under 2 UTF-16 units), "invalid-username" (over
// 30), "short-password" (under 4; empty is allowed when editing).
std::string checkAccountSave(const AccountSave& save);

}  // namespace app
