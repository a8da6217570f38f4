/*
 * Turns the manage reply into the user's rights and derives from them, together with a role code,
 * what the account windows show and allow. The tables tie JSON keys, letters and check boxes to
 * fields of Capabilities through member pointers, so the functions loop over rows instead of
 * naming each right. An account stores the letters switched off: permissionBoxes turns them into
 * box states and flagsFromBoxes turns the boxes back into letters.
 */
#include "admin/capabilities.h"

#include "core/json.h"
#include "forms/lang/translate.h"

namespace app {
namespace {

struct RoleText {
    const char* resource;
    const wchar_t* english;
};

// Ordered by role code from 1, so role r is at index r - 1; guests have no entry.
constexpr RoleText kRoleTexts[] = {
    {"UnitManage_rsMMember", L"Member"},      {"UnitManage_rsMAdmin", L"Administrator"},
    {"UnitManage_rsMSuper", L"Super Admin"},  {"UnitManage_rsMMaster", L"Master"},
    {"UnitManage_rsMMasterG", L"Master (Girl)"},
};

// Indexed by the role code itself, 0 to 5, unlike the names above.
constexpr std::uint32_t kRoleColors[] = {0x000000, 0x9E4992, 0xBE0E1B, 0x029027, 0x0404CA, 0xEB33FF};
constexpr std::uint32_t kLoginLogExtraColor = 0x0080FF;

struct BoolKey {
    const char* key;
    bool Capabilities::*right;
};

// A right without a row here or in the next table is never read and stays false.
constexpr BoolKey kCapabilityKeys[] = {
    {"canAccounts", &Capabilities::canAccounts},
    {"canDeviceBan", &Capabilities::canDeviceBan},
    {"canMute", &Capabilities::canMute},
    {"canUnban", &Capabilities::canUnban},
    {"canLoginLog", &Capabilities::canLoginLog},
    {"canAdminLog", &Capabilities::canAdminLog},
    {"canKick", &Capabilities::canKick},
    {"canVoice", &Capabilities::canVoice},
    {"canClearText", &Capabilities::canClearText},
    {"canPublic", &Capabilities::canPublic},
    {"canEditSettings", &Capabilities::canEditSettings},
    {"canClearLoginHistory", &Capabilities::canClearLoginHistory},
};

constexpr BoolKey kRoleRightKeys[] = {
    {"member", &Capabilities::manageMember},
    {"admin", &Capabilities::manageAdmin},
    {"superadmin", &Capabilities::manageSuperadmin},
    {"master", &Capabilities::manageMaster},
};

}  // namespace

// Row k must hold the letter 'a' + k, because flagsFromBoxes computes the letter from the index
// while permissionBoxes reads it from the row. The box numbers do not follow that order: 'd' is
// CheckBox6 and 'f' is CheckBox4.
const std::array<PermissionLetter, kPermissionCount> kPermissionLetters = {{
    {'a', "CheckBox1", &Capabilities::canDeviceBan},
    {'b', "CheckBox2", &Capabilities::canMute},
    {'c', "CheckBox3", &Capabilities::canKick},
    {'d', "CheckBox6", &Capabilities::canVoice},
    {'e', "CheckBox5", &Capabilities::canClearText},
    {'f', "CheckBox4", &Capabilities::canPublic},
    {'g', "CheckBox9", &Capabilities::canUnban},
    {'h', "CheckBox8", &Capabilities::canLoginLog},
    {'i', "CheckBox7", &Capabilities::canAccounts},
    {'j', "CheckBox10", &Capabilities::manageMember},
    {'k', "CheckBox11", &Capabilities::manageAdmin},
    {'l', "CheckBox12", &Capabilities::manageSuperadmin},
    {'m', "CheckBox13", &Capabilities::manageMaster},
    {'n', "CheckBox14", &Capabilities::canEditSettings},
    {'o', "CheckBox15", &Capabilities::canAdminLog},
}};

Capabilities parseCapabilities(const JsonValue& reply) {
    Capabilities caps;
    const JsonValue* object = reply.find("capabilities");
    // A reply without the object grants nothing.
    if (!object) return caps;
    for (const BoolKey& key : kCapabilityKeys) caps.*key.right = object->getBool(key.key);
    if (const JsonValue* roles = object->find("canManageRoles"))
        for (const BoolKey& key : kRoleRightKeys) caps.*key.right = roles->getBool(key.key);
    return caps;
}

std::wstring roleName(int roleCode) {
    if (roleCode < kRoleMember || roleCode > kRoleMasterGirl) return std::wstring();
    const RoleText& text = kRoleTexts[roleCode - 1];
    const std::wstring resource = resourceString(text.resource);
    return resource.empty() ? translateText(text.english) : resource;
}

std::uint32_t roleColor(int roleCode) {
    if (roleCode < 0 || roleCode > kRoleMasterGirl) return 0;
    return kRoleColors[roleCode];
}

// Signed and wider than a colour, so that -1 can mean no entry while 0 remains a real colour,
// black. Code 6 exists only here.
std::int64_t loginRoleColor(int roleCode) {
    if (roleCode == kRoleMasterGirl + 1) return kLoginLogExtraColor;
    if (roleCode < 0 || roleCode > kRoleMasterGirl) return -1;
    return kRoleColors[roleCode];
}

bool canManageRole(const Capabilities& caps, int roleCode) {
    if (roleCode <= kRoleMember) return caps.manageMember;
    if (roleCode == kRoleAdmin) return caps.manageAdmin;
    if (roleCode == kRoleSuperadmin) return caps.manageSuperadmin;
    return caps.manageMaster;
}

std::string defaultPermissionLetters(int roleCode) {
    switch (roleCode) {
    case kRoleAdmin:
        return "abcdef";
    case kRoleSuperadmin:
        return "abcdefgh";
    case kRoleMaster:
    case kRoleMasterGirl:
        return "abcdefghijklmno";
    default:
        return std::string();
    }
}

// For an admin with flags "b" and a manager who lacks only canKick, box 'b' is enabled but
// unchecked, 'c' is disabled and unchecked, 'a', 'd', 'e' and 'f' are enabled and checked, and 'g'
// to 'o' are disabled.
PermissionBoxes permissionBoxes(int roleCode, const std::string& flags, const Capabilities& caps) {
    const std::string letters = defaultPermissionLetters(roleCode);
    PermissionBoxes boxes;
    for (int k = 0; k < kPermissionCount; ++k) {
        const PermissionLetter& p = kPermissionLetters[k];
        boxes.enabled[k] = letters.find(p.letter) != std::string::npos && caps.*p.right;
        boxes.checked[k] = boxes.enabled[k] && flags.find(p.letter) == std::string::npos;
    }
    return boxes;
}

// An admin with only 'b' unchecked among "abcdef" gives "b". Letters outside the role are left out
// although their boxes are unchecked, so a member always gives an empty string.
std::string flagsFromBoxes(int roleCode, const std::array<bool, kPermissionCount>& checked) {
    const std::string letters = defaultPermissionLetters(roleCode);
    std::string flags;
    for (int k = 0; k < kPermissionCount; ++k) {
        const char letter = static_cast<char>('a' + k);
        if (letters.find(letter) != std::string::npos && !checked[k]) flags += letter;
    }
    return flags;
}

}  // namespace app
