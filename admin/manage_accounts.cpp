/*
 * Turns a manage reply into account records and checks an edited account before it is sent.
 * parseAccounts reads the entries, takes their roles through accountRole, notes whether the
 * session's user is the protected account and then sorts. checkAccountSave works independently of
 * the list and returns the first rule that fails.
 */
#include "admin/manage_accounts.h"

#include <algorithm>
#include <cstdlib>

#include "admin/capabilities.h"
#include "core/json.h"
#include "core/text.h"

namespace app {
namespace {

constexpr std::size_t kMinNameUnits = 2;
constexpr std::size_t kMaxNameUnits = 30;
constexpr std::size_t kMinPasswordUnits = 4;

}  // namespace

std::int32_t accountRole(const JsonValue& account) {
    const JsonValue* role = account.find("roleCode");
    if (!role) return kRoleMember;
    if (role->kind == JsonKind::Number) return jsonToInt(role->number);
    // Text without leading digits reads as 0, not as the member default; "3x" reads as 3.
    if (role->kind == JsonKind::String)
        return static_cast<std::int32_t>(
            std::clamp<long>(std::strtol(role->text.c_str(), nullptr, 10), INT32_MIN, INT32_MAX));
    return kRoleMember;
}

AccountList parseAccounts(const JsonValue& reply, const std::string& sessionUser, const LowerCase& lower,
                          bool sorted) {
    AccountList list;
    const JsonValue* items = reply.find("accounts");
    const std::wstring own = lower(utf8ToWide(sessionUser));
    if (items && items->kind == JsonKind::Array) {
        for (const JsonValue& item : items->items) {
            ManageAccount account;
            account.username = item.getString("username");
            account.flags = item.getString("flags");
            account.clientId = item.getString("clientId");
            account.roleCode = accountRole(item);
            account.machineLock = item.getBool("machineLock");
            account.isProtected = item.getBool("protected");
            if (account.isProtected && lower(utf8ToWide(account.username)) == own) list.primaryMaster = true;
            list.accounts.push_back(std::move(account));
        }
    }
    // primaryMaster is already set at this point, so it does not depend on the sorting.
    if (!sorted) return list;
    // Stable, so accounts with equal role and equal lower-cased name keep the reply's order.
    std::stable_sort(list.accounts.begin(), list.accounts.end(),
                     [&lower](const ManageAccount& a, const ManageAccount& b) {
                         const bool aMaster = a.roleCode >= kRoleMaster, bMaster = b.roleCode >= kRoleMaster;
                         if (aMaster != bMaster) return aMaster;
                         if (a.roleCode != b.roleCode) return a.roleCode > b.roleCode;
                         return lower(utf8ToWide(a.username)) < lower(utf8ToWide(b.username));
                     });
    return list;
}

std::string checkAccountSave(const AccountSave& save) {
    // Counts UTF-16 units, not characters: a single emoji outside the basic plane takes two and
    // passes this minimum.
    if (save.username.size() < kMinNameUnits) return "short-username";
    if (save.username.size() > kMaxNameUnits) return "invalid-username";
    // An empty password passes just for an existing account; a new one fails the length check
    // below.
    const bool keepPassword = save.edit && save.password.empty();
    if (!keepPassword && save.password.size() < kMinPasswordUnits) return "short-password";
    return std::string();
}

}  // namespace app
