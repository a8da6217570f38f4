/*
 * Decides without a window what a user row shows and what may be done with its user. The row look
 * is worked out from the user record and the row state; the pictures come back as names, with an
 * empty name where nothing is drawn. The functions keep no state, and the equality operators let a
 * caller tell whether a row has changed since it was last shown.
 */
#include "room/user_rows.h"

#include <algorithm>
#include <tuple>

#include "core/text.h"
#include "profile/name_style.h"

namespace app {
namespace {

constexpr char kPremiumMark[] = "\xCB\xAB";  // U+02EB in UTF-8
constexpr int kRoundStatus = 7;
constexpr int kMaxPlainStatus = 6;

bool has(const std::string& flags, const char* mark) {
    return flags.find(mark) != std::string::npos;
}

// Status 7 is tested first because the clamp below would turn it into 6. With the sound muted a
// glyph always results: status 0 gives "S0X" and 9 gives "S6X". Unmuted, 0 and 9 give an empty
// name.
std::string statusGlyph(int status, bool soundMuted) {
    if (status == kRoundStatus) return soundMuted ? "S7X" : "S7";
    if (soundMuted) return "S" + std::to_string(std::clamp(status, 0, kMaxPlainStatus)) + "X";
    if (status >= 1 && status <= kMaxPlainStatus) return "S" + std::to_string(status);
    return std::string();
}

}  // namespace

// A new field that affects a row must be added to this tuple, or two records that differ just in
// it compare as equal.
bool operator==(const UserRecord& a, const UserRecord& b) {
    auto members = [](const UserRecord& u) {
        return std::tie(u.id, u.username, u.role, u.displayName, u.avatar, u.status, u.roleRank, u.color,
                        u.sendText, u.sendVoice, u.sendPrivate, u.cameraPublishing, u.sourceFlag2,
                        u.identityKind, u.sourceFlags, u.profilePhotoUrl, u.nameStyle, u.profileMood);
    };
    return members(a) == members(b);
}

bool operator==(const UserRowState& a, const UserRowState& b) {
    auto members = [](const UserRowState& s) {
        return std::tie(s.own, s.ignored, s.typing, s.holdsVoice, s.queued, s.ownPlaybackMuted);
    };
    return members(a) == members(b);
}

bool operator==(const ShownUserRow& a, const ShownUserRow& b) {
    return a.state == b.state && a.user == b.user;
}

bool isPremiumUser(const UserRecord& user) {
    return user.identityKind == "premium" || has(user.sourceFlags, kPremiumMark);
}

int userRowHeight(const UserRecord& user) {
    return isPremiumUser(user) ? kPremiumRowHeight : kUserRowHeight;
}

UserRowLook userRowLook(const UserRecord& user, const UserRowState& state) {
    UserRowLook look;
    const std::string& flags = user.sourceFlags;
    look.premium = isPremiumUser(user);
    look.badge = look.premium || user.identityKind == "protected" || has(flags, "r");
    if (look.premium && user.nameStyle >= 1 && user.nameStyle <= kMaxNameStyle)
        look.background = "ANDROID_R" + std::to_string(user.nameStyle);

    // The ignore picture wins over the avatar, also for a premium user, but is not used on the own
    // row.
    if (!state.own && state.ignored) {
        look.picture = "IGNORE";
    } else if (!look.premium) {
        look.picture = "U" + std::to_string(std::clamp(user.avatar, 0, kMaxRoomAvatar));
    }

    const bool flagged = !flags.empty();
    // A non-empty flag string replaces the send fields altogether. With flags "r" and sendVoice
    // false, voice is not forbidden, because "V" is missing; with empty flags the same record
    // shows "XMIC".
    const bool voiceForbidden = flagged ? has(flags, "V") : !user.sendVoice;
    const bool textForbidden = flagged ? has(flags, "T") : !user.sendText;
    const bool privateForbidden = flagged && has(flags, "P");
    const bool soundMuted = (flagged && has(flags, "~")) || (state.own && state.ownPlaybackMuted);
    // The second flag character is read by position, not searched for: flags "r2" show "CAMP" even
    // when cameraPublishing is false.
    const char second = flags.size() >= 2 ? flags[1] : '\0';

    if (voiceForbidden) {
        look.voice = "XMIC";
    } else if (state.holdsVoice) {
        look.voice = "MIC";
    } else if (state.queued) {
        look.voice = "HAND";
    }

    if (flagged && has(flags, "W")) {
        look.camera = "XCAM";
    } else if (user.cameraPublishing || second == '1' || second == '2') {
        look.camera = user.sourceFlag2 || second == '2' ? "CAMP" : "CAM";
    }

    look.status = statusGlyph(user.status, soundMuted);

    if (textForbidden && privateForbidden) {
        look.text = "XTXPV";
    } else if (textForbidden) {
        look.text = "XTEXT";
    } else if (privateForbidden) {
        // Typing stays visible beside a private-chat ban, but a text ban above hides it.
        look.text = state.typing ? "TPXPV" : "XPVT";
    } else if (state.typing) {
        look.text = "TYPING";
    }

    if (look.premium) {
        look.badgeImage = "ROYAL_RIBBON";
    } else if (look.badge) {
        look.badgeImage = "REG";
    }
    return look;
}

bool canModerateUser(const UserRecord* user, const std::string& ownId, const std::string& ownRole) {
    if (!user || user->id == ownId) return false;
    if (user->role == "root" || asciiLower(wideToUtf8(user->displayName)) == "master") return false;
    // Strictly lower, so users of equal rank cannot act on each other.
    return user->roleRank < roleRank(ownRole);
}

const char* privateRefusalKey(const std::string& whoCanStartPrivate, int roleRank) {
    if (whoCanStartPrivate == "members" && roleRank == 0) return "UnitMain_rsPVTNA";
    if (whoCanStartPrivate == "admins" && roleRank < 2) return "UnitMain_rsPVTNA2";
    if (whoCanStartPrivate == "none") return "UnitMain_rsPVTNA3";
    return nullptr;
}

bool holdsReservedName(const UserRecord& user) {
    return user.roleRank >= 1 || !user.identityKind.empty() || has(user.sourceFlags, "r") ||
           has(user.sourceFlags, kPremiumMark);
}

int cycleTabIndex(int current, int count, int step) {
    // Adding count first keeps the sum from going negative for a step back: tab 0 of 3 with step
    // -1 gives (0 + 3 - 1) % 3 = 2. The step must not be below -count. A negative current counts
    // as tab 0, so step 1 from it gives tab 1.
    if (count < 2) return current;
    return (std::max(current, 0) + count + step) % count;
}

}  // namespace app
