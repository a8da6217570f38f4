// The own profile without a window: the social networks' address forms, the
// stored and edited forms of a social link, the record read from the
// service and checked and written for a save, the editor's rights boxes and
// the rules of its pages.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace app {

struct Capabilities;

inline constexpr int kOwnProfileFields = 7;
// The members of the fields in the service's "profile" object, in its order.
inline constexpr const char* kOwnProfileKeys[kOwnProfileFields] = {
    "realName", "gender", "birthdate", "birthPlace", "livesIn", "relationship", "work"};
inline constexpr int kSocialLinks = 5;
// The longest profile the service takes, in UTF-16 units of its measure.
inline constexpr int kMaxProfileMeasure = 700;
inline constexpr int kProfileRights = 15;

// One network's address forms (index 0 Facebook, 1 Instagram, 2 YouTube,
// 3 X, 4 TikTok).
struct SocialNetwork {
    const char* canonical;  // the secure address with "www." that a stored value follows
    std::vector<std::pair<const char*, const char*>> replacements;  // in order; "" deletes
    std::vector<const char*> prefixes;  // the address forms a typed value may begin with
};

// The row of the network; the index is clamped to 0..4.
const SocialNetwork& socialNetwork(int index);

// The stored form of a typed link: trimmed; a value that begins with none of
// the network's address forms gets a "/" in front; otherwise the matched
// address in lower case with the rest as typed, then the network's
// replacements. "" for an empty value.
std::string normalizeSocialValue(const std::string& value, int index);

// The edit text of a stored link: "" for "", Facebook's "FBWX" as its short
// video address, else the canonical address, "/" unless the value begins
// with one, and the value.
std::string socialValueForEdit(const std::string& stored, int index);

// The about text for an edit: "_Cf", CR LF and LF each one CR LF.
std::wstring aboutTextForEdit(const std::string& text);

// "YYYY-MM-DD..." as "DD/MM/YYYY"; "-" for anything else.
std::wstring formatExpiry(const std::string& text);

// The record as the editor holds it (UTF-16 texts, UTF-8 links).
struct OwnProfile {
    std::array<std::wstring, kOwnProfileFields> fields;
    std::wstring about;
    std::wstring mood;
    int style = 0;
    std::array<bool, kSocialLinks> enabled{};
    std::array<std::string, kSocialLinks> links;
};

// The "profile" object of the service's reply in edit form: the about text
// through aboutTextForEdit, the links through socialValueForEdit, the style
// truncated (0 unless a number).
OwnProfile readOwnProfile(const JsonValue& profile);

// The record to send from the edits as typed: texts trimmed, the about text
// with LF line breaks, the mood and the style only for a premium name, the
// links in stored form.
OwnProfile profileToSave(const OwnProfile& typed, bool premium);

// The length in UTF-16 units of the service's measure text of a record to
// send (38 + every text, an about line break counting 3, + the style's
// digits); above kMaxProfileMeasure the service refuses it.
int profileMeasure(const OwnProfile& record);

// The record that the test code "profile" saves.
OwnProfile profileTestFixture(int style);

// "pw:" CURRENT ":" NEW split at the first ":" after the prefix; false for
// any other text.
bool parsePasswordHook(const std::string& code, std::string& current, std::string& fresh);

// The rights of the boxes c1..c15 in order ("Log" is either log right).
std::array<bool, kProfileRights> profileRights(const Capabilities& caps);

// How many of the boxes the "Me" dialog shows for a role rank, and the
// height of their panel.
int permissionBoxCount(int roleRank);
int permissionPanelHeight(int boxCount);

// The editor's first page: pages 1 and 2 need a registered name, page 3 a
// role rank of 2, anything else outside 0..3 is 0.
int profileStartPage(int requested, bool registered, int roleRank);

// The editor's client height while it shows the HTML page.
int profileHtmlHeight(int screenHeight);

}  // namespace app
