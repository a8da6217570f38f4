// The user list's rules that need no window: which pictures a row shows and
// where, the row heights, who may be acted on, who may start a private
// chat, and whose name a private tab may follow.
#pragma once

#include <string>

#include "core/session.h"

namespace app {

constexpr int kUserRowHeight = 40;
constexpr int kPremiumRowHeight = 48;

// Right-edge offsets of the four state glyphs (each 24 x 24, top + 1).
constexpr int kVoiceGlyphOffset = 130;
constexpr int kCameraGlyphOffset = 104;
constexpr int kStatusGlyphOffset = 78;
constexpr int kTextGlyphOffset = 52;
constexpr int kGlyphSize = 24;

// What a row's user is doing beside the record: the room's voice state, the
// typing marks, the ignore list, the own playback mute.
struct UserRowState {
    bool own = false;
    bool ignored = false;
    bool typing = false;
    bool holdsVoice = false;  // holds the floor or talks in duplex
    bool queued = false;      // waits for the floor
    bool ownPlaybackMuted = false;
};

// The pack pictures of one row; an empty name draws nothing.
struct UserRowLook {
    bool premium = false;
    bool badge = false;      // registered: "REG", or the premium ribbon
    std::string background;  // "ANDROID_R" + nameStyle, stretched over the row
    std::string picture;     // "IGNORE" or "U0".."U54"; empty: the photo of a premium user
    std::string voice, camera, status, text;
    std::string badgeImage;  // "ROYAL_RIBBON" or "REG"
};

bool isPremiumUser(const UserRecord& user);
int userRowHeight(const UserRecord& user);
UserRowLook userRowLook(const UserRecord& user, const UserRowState& state);

// Whether a user of ownRole (session ownId) may act on the user: never on
// nobody, oneself, "root" or a name "master" in any case; else only on a
// lower role rank.
bool canModerateUser(const UserRecord* user, const std::string& ownId, const std::string& ownRole);

// The named text that refuses to start a private chat under the room's
// whoCanStartPrivate setting for that role rank; null when it is allowed.
const char* privateRefusalKey(const std::string& whoCanStartPrivate, int roleRank);

// A name nobody else can take while its holder is away: a member's (role
// rank 1 or more) or a registered one (an identity kind, "r" or U+02EB).
bool holdsReservedName(const UserRecord& user);

// The tab after `current` (negative: the first) by step, cyclically over
// count tabs; current when there are fewer than two.
int cycleTabIndex(int current, int count, int step);

}  // namespace app
