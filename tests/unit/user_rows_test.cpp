// The user list's window-free rules: row pictures, heights, who may be acted
// on, who may start a private chat, reserved names and tab cycling.
#include <gtest/gtest.h>

#include <string>

#include "room/user_rows.h"

namespace {

using app::UserRecord;
using app::UserRowLook;
using app::UserRowState;

// Members not set here keep the defaults of UserRecord; tests change only what their case needs.
UserRecord person(const std::string& flags = {}, int status = 0) {
    UserRecord u;
    u.id = "u-1";
    u.displayName = L"Sam";
    u.sourceFlags = flags;
    u.status = status;
    return u;
}

// Premium rows, by kind or by the two-byte flag, are 48 high, carry the ribbon and show no avatar
// picture even though one is set. Their background exists only for styles 1 to 100, so 0 and 101
// give none. Other rows are 40 high and ignore the style, and protected or "r" users get the REG
// badge.
TEST(UserRows, PremiumRowsAreTallerAndBackedByTheirStyleOnlyInRange) {
    struct Case {
        std::string kind, flags;
        int nameStyle;
        int height;
        std::string background, badgeImage, picture;
    };
    const Case cases[] = {
        {"premium", "", 0, 48, "", "ROYAL_RIBBON", ""},
        {"premium", "", 7, 48, "ANDROID_R7", "ROYAL_RIBBON", ""},
        {"premium", "", 100, 48, "ANDROID_R100", "ROYAL_RIBBON", ""},
        {"premium", "", 101, 48, "", "ROYAL_RIBBON", ""},
        {"", "\xCB\xAB", 3, 48, "ANDROID_R3", "ROYAL_RIBBON", ""},
        {"protected", "", 3, 40, "", "REG", "U5"},
        {"", "r", 3, 40, "", "REG", "U5"},
        {"", "", 3, 40, "", "", "U5"},
    };
    for (const Case& c : cases) {
        UserRecord u = person(c.flags);
        u.identityKind = c.kind;
        u.nameStyle = c.nameStyle;
        u.avatar = 5;
        const UserRowLook look = app::userRowLook(u, {});
        EXPECT_EQ(app::userRowHeight(u), c.height) << c.kind << c.nameStyle;
        EXPECT_EQ(look.background, c.background) << c.kind << c.nameStyle;
        EXPECT_EQ(look.badgeImage, c.badgeImage) << c.kind << c.nameStyle;
        EXPECT_EQ(look.picture, c.picture) << c.kind << c.nameStyle;
    }
}

// Avatar numbers are held within 0 to 54 before the picture name is built: 60 gives U54. The
// ignore picture replaces the avatar, except on the user's own row.
TEST(UserRows, AvatarsAreClampedAndTheOwnRowIsNeverIgnored) {
    struct Case {
        int avatar;
        bool own, ignored;
        std::string picture;
    };
    for (const Case& c : {Case{60, false, false, "U54"}, Case{-3, false, false, "U0"},
                          Case{12, false, true, "IGNORE"}, Case{12, true, true, "U12"}}) {
        UserRecord u = person();
        u.avatar = c.avatar;
        UserRowState s;
        s.own = c.own;
        s.ignored = c.ignored;
        EXPECT_EQ(app::userRowLook(u, s).picture, c.picture) << c.avatar;
    }
}

TEST(UserRows, GlyphsFollowTheFirstMatchingRule) {
    struct Case {
        std::string flags;
        int status;
        bool sendVoice, sendText, cameraOn, typing, holdsVoice, queued, own, ownMuted;
        std::string voice, camera, status_, text;
    };
    // Each row isolates one precedence. With empty flags the send permissions decide, but any flag
    // text switches them off, so "x" hides both crossed glyphs. V beats holding the voice, which
    // beats queueing. W beats a running camera. "~" adds X to the status, draws S0X for status 0
    // and turns 9 into S6X, while without it 0 and 8 draw nothing. T with P beats typing, and P
    // with typing beats P alone.
    const Case cases[] = {
        // flags win over the permission flags when present
        {"", 0, false, false, false, false, false, false, false, false, "XMIC", "", "", "XTEXT"},
        {"x", 0, false, false, false, false, false, false, false, false, "", "", "", ""},
        {"VT", 0, true, true, false, false, true, false, false, false, "XMIC", "", "", "XTEXT"},
        {"", 0, true, true, false, false, true, true, false, false, "MIC", "", "", ""},
        {"", 0, true, true, false, false, false, true, false, false, "HAND", "", "", ""},
        // camera
        {"W", 0, true, true, true, false, false, false, false, false, "", "XCAM", "", ""},
        {"", 0, true, true, true, false, false, false, false, false, "", "CAM", "", ""},
        {"x1", 0, true, true, false, false, false, false, false, false, "", "CAM", "", ""},
        {"x2", 0, true, true, false, false, false, false, false, false, "", "CAMP", "", ""},
        // status and muted sound
        {"~", 0, true, true, false, false, false, false, false, false, "", "", "S0X", ""},
        {"~", 9, true, true, false, false, false, false, false, false, "", "", "S6X", ""},
        {"~", 7, true, true, false, false, false, false, false, false, "", "", "S7X", ""},
        {"", 7, true, true, false, false, false, false, false, false, "", "", "S7", ""},
        {"", 3, true, true, false, false, false, false, false, false, "", "", "S3", ""},
        {"", 8, true, true, false, false, false, false, false, false, "", "", "", ""},
        {"", 2, true, true, false, false, false, false, true, true, "", "", "S2X", ""},
        {"", 2, true, true, false, false, false, false, false, true, "", "", "S2", ""},
        // text
        {"TP", 0, true, true, false, true, false, false, false, false, "", "", "", "XTXPV"},
        {"P", 0, true, true, false, true, false, false, false, false, "", "", "", "TPXPV"},
        {"P", 0, true, true, false, false, false, false, false, false, "", "", "", "XPVT"},
        {"", 0, true, true, false, true, false, false, false, false, "", "", "", "TYPING"},
    };
    for (const Case& c : cases) {
        UserRecord u = person(c.flags, c.status);
        u.sendVoice = c.sendVoice;
        u.sendText = c.sendText;
        u.cameraPublishing = c.cameraOn;
        // The record is built by hand without the JSON parser, so the flag is derived here from
        // the second character. The length test comes first because many cases have shorter flags.
        u.sourceFlag2 = c.flags.size() >= 2 && c.flags[1] == '2';
        UserRowState s;
        s.typing = c.typing;
        s.holdsVoice = c.holdsVoice;
        s.queued = c.queued;
        s.own = c.own;
        // Muted playback marks only the user's own row: with status 2 it gives S2X there and plain
        // S2 on another row.
        s.ownPlaybackMuted = c.ownMuted;
        const UserRowLook look = app::userRowLook(u, s);
        const std::string label = "flags '" + c.flags + "' status " + std::to_string(c.status);
        EXPECT_EQ(look.voice, c.voice) << label;
        EXPECT_EQ(look.camera, c.camera) << label;
        EXPECT_EQ(look.status, c.status_) << label;
        EXPECT_EQ(look.text, c.text) << label;
    }
}

// The acting role must rank strictly above the target, so equal ranks are refused, as is an empty
// role against rank 0. Acting on one's own id is refused too. Targets with role "root" or the name
// "master" in any case are protected even at rank 0; "Masters" is a different name and is allowed.
TEST(UserRows, WhoMayBeActedOn) {
    struct Case {
        std::string id, role;
        std::wstring name;
        int rank;
        std::string ownRole;
        bool allowed;
    };
    const Case cases[] = {
        {"u-2", "member", L"Sam", 1, "admin", true},
        {"u-2", "admin", L"Sam", 2, "moderator", false},  // equal rank
        {"u-2", "admin", L"Sam", 2, "admin", false},
        {"own", "guest", L"Me", 0, "master", false},  // oneself
        {"u-2", "root", L"Sam", 0, "root", false},
        {"u-2", "guest", L"MASTER", 0, "root", false},
        {"u-2", "guest", L"Master", 0, "superadmin", false},
        {"u-2", "guest", L"Masters", 0, "admin", true},
        {"u-2", "guest", L"Sam", 0, "", false},
    };
    for (const Case& c : cases) {
        UserRecord u;
        u.id = c.id;
        u.role = c.role;
        u.displayName = c.name;
        u.roleRank = c.rank;
        EXPECT_EQ(app::canModerateUser(&u, "own", c.ownRole), c.allowed) << c.role << " by " << c.ownRole;
    }
    // A null user, such as when no row is selected, is refused whatever the role.
    EXPECT_FALSE(app::canModerateUser(nullptr, "own", "root"));
}

// A null result means the chat may start; otherwise the result is the resource key of the refusal
// message. "members" needs rank 1, "admins" rank 2, and "none" refuses even rank 6. An unknown
// setting such as "nobody" allows it.
TEST(UserRows, WhoCanStartPrivate) {
    struct Case {
        std::string setting;
        int rank;
        const char* key;
    };
    const Case cases[] = {
        {"all", 0, nullptr},     {"members", 0, "UnitMain_rsPVTNA"},
        {"members", 1, nullptr}, {"admins", 1, "UnitMain_rsPVTNA2"},
        {"admins", 2, nullptr},  {"none", 6, "UnitMain_rsPVTNA3"},
        {"nobody", 0, nullptr},
    };
    for (const Case& c : cases) {
        const char* key = app::privateRefusalKey(c.setting, c.rank);
        // Null is turned into an empty string on both sides, because building a std::string from a
        // null pointer is undefined and comparing raw pointers would not compare the text.
        EXPECT_EQ(std::string(key ? key : ""), std::string(c.key ? c.key : "")) << c.setting << c.rank;
    }
}

// Any one sign is enough: a rank of 1, the protected kind, the "r" flag or the two-byte flag.
// Other flag text such as "x1~" does not reserve a name.
TEST(UserRows, ReservedNamesAreMembersOrRegistered) {
    struct Case {
        int rank;
        std::string kind, flags;
        bool reserved;
    };
    for (const Case& c :
         {Case{0, "", "", false}, Case{0, "", "x1~", false}, Case{1, "", "", true},
          Case{0, "protected", "", true}, Case{0, "", "r", true}, Case{0, "", "\xCB\xAB", true}}) {
        UserRecord u = person(c.flags);
        u.roleRank = c.rank;
        u.identityKind = c.kind;
        EXPECT_EQ(app::holdsReservedName(u), c.reserved) << c.rank << c.kind << c.flags;
    }
}

// Stepping past either end wraps: 2 + 1 of 3 gives 0, and 0 - 1 gives 2. With nothing selected
// (-1), a step back must land on the last tab, 2, where plain modular arithmetic would give 1. A
// single tab stays on itself.
TEST(UserRows, TabsCycleBothWays) {
    struct Case {
        int current, count, step, next;
    };
    for (const Case& c : {Case{0, 3, 1, 1}, Case{2, 3, 1, 0}, Case{0, 3, -1, 2}, Case{-1, 3, -1, 2},
                          Case{1, 3, -1, 0}, Case{0, 1, 1, 0}, Case{0, 2, 1, 1}})
        EXPECT_EQ(app::cycleTabIndex(c.current, c.count, c.step), c.next)
            << c.current << " of " << c.count << " by " << c.step;
}

}  // namespace
