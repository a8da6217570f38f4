// The management rights of the own user, the room's role codes with their
// names and colours, and the fifteen permission letters of an account.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace app {

struct JsonValue;

// The sixteen management rights of the own user in a room; all false unless
// the manage reply grants them.
struct Capabilities {
    bool canAccounts = false;
    bool canDeviceBan = false;
    bool canMute = false;
    bool canUnban = false;
    bool canLoginLog = false;
    bool canAdminLog = false;
    bool canKick = false;
    bool canVoice = false;
    bool canClearText = false;
    bool canPublic = false;
    bool canEditSettings = false;
    bool canClearLoginHistory = false;
    // "canManageRoles": which accounts the user may add, edit and delete.
    bool manageMember = false;
    bool manageAdmin = false;
    bool manageSuperadmin = false;
    bool manageMaster = false;
};

// The "capabilities" object of a manage reply (a missing member reads false).
Capabilities parseCapabilities(const JsonValue& reply);

// Role codes of room accounts.
constexpr int kRoleGuest = 0;
constexpr int kRoleMember = 1;
constexpr int kRoleAdmin = 2;
constexpr int kRoleSuperadmin = 3;
constexpr int kRoleMaster = 4;
constexpr int kRoleMasterGirl = 5;

// The name of role codes 1 to 5 (the resource text, else the translated
// English); empty for any other code.
std::wstring roleName(int roleCode);
// COLORREF of a role code 0 to 5 (the account lists); 0 off the table.
std::uint32_t roleColor(int roleCode);
// The login log's table, codes 0 to 6; -1 off the table.
std::int64_t loginRoleColor(int roleCode);
// Roles drawn in bold: admin and above.
inline bool roleIsBold(int roleCode) {
    return roleCode >= kRoleAdmin;
}
// Whether the user may add, edit or delete an account of that role (below 1
// counts as a member; 4 and 5 are masters).
bool canManageRole(const Capabilities& caps, int roleCode);

constexpr int kPermissionCount = 15;

// One permission letter: its editor check box and the manager's right that
// bounds it.
struct PermissionLetter {
    char letter;
    const char* box;
    bool Capabilities::*right;
};
extern const std::array<PermissionLetter, kPermissionCount> kPermissionLetters;

// The letters an account of that role may hold: admin "abcdef", superadmin
// "abcdefgh", masters "a" to "o", any other role none.
std::string defaultPermissionLetters(int roleCode);

// The permission boxes of the account editor for a role and the letters
// switched off: a box is enabled when its letter belongs to the role and the
// manager holds its right, checked when enabled and not switched off.
struct PermissionBoxes {
    std::array<bool, kPermissionCount> enabled{};
    std::array<bool, kPermissionCount> checked{};
};
PermissionBoxes permissionBoxes(int roleCode, const std::string& flags, const Capabilities& caps);
// The letters of the role that are switched off: those whose box is
// unchecked (or missing: `checked` false).
std::string flagsFromBoxes(int roleCode, const std::array<bool, kPermissionCount>& checked);

}  // namespace app
