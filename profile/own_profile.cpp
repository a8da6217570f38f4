/*
 * Converts the user's profile between its stored, edited and sent forms, and holds the editor's
 * page and size rules as plain functions. A loaded record goes through readOwnProfile into edit
 * text; the edits come back through profileToSave, whose result is what profileMeasure expects to
 * count. Both link conversions draw on the constant table in socialNetwork, the one thing kept
 * between calls.
 */
#include "profile/own_profile.h"

#include <algorithm>

#include "admin/capabilities.h"
#include "core/text.h"

namespace app {
namespace {

constexpr char kFacebookVideo[] = "https://fb.watch";
constexpr char kFacebookVideoMark[] = "FBWX";
constexpr char kYoutubeShort[] = "https://youtu.be";

constexpr int kMinHtmlHeight = 500;
constexpr int kMaxHtmlHeight = 820;
constexpr int kScreenMargin = 100;

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of failing.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

const SocialNetwork& socialNetwork(int index) {
    static const SocialNetwork kNetworks[kSocialLinks] = {
        {"https://www.facebook.com",
         {{"https://www.facebook.com", ""}, {"https://m.facebook.com", ""}, {"https://facebook.com", ""},
          {"www.facebook.com", ""}, {"m.facebook.com", ""}, {"facebook.com", ""}, {kFacebookVideo, kFacebookVideoMark}},
         {"https://www.facebook.com", "https://facebook.com", "facebook.com", "https://m.facebook.com", kFacebookVideo,
          "www.facebook.com", "m.facebook.com"}},
        {"https://www.instagram.com",
         {{"https://www.instagram.com", ""}, {"https://instagram.com", ""}, {"www.instagram.com", ""},
          {"instagram.com", ""}},
         {"https://www.instagram.com", "https://instagram.com", "instagram.com", "www.instagram.com"}},
        {"https://www.youtube.com",
         {{"https://www.youtube.com", ""}, {"https://m.youtube.com", ""}, {"https://youtube.com", ""},
          {"www.youtube.com", ""}, {"m.youtube.com", ""}, {"youtube.com", ""}, {"https://youtu.be/", "watch?v="}},
         {"https://www.youtube.com", "https://youtube.com", "youtube.com", kYoutubeShort, "https://m.youtube.com",
          "www.youtube.com", "m.youtube.com"}},
        {"https://www.x.com",
         {{"https://www.twitter.com", ""}, {"https://mobile.twitter.com", ""}, {"https://twitter.com", ""},
          {"https://www.x.com", ""}, {"https://x.com", ""}, {"www.twitter.com", ""}, {"twitter.com", ""},
          {"www.x.com", ""}, {"x.com", ""}},
         {"https://www.x.com", "https://x.com", "x.com", "https://www.twitter.com", "https://twitter.com", "twitter.com",
          "https://mobile.twitter.com", "www.twitter.com", "www.x.com"}},
        {"https://www.tiktok.com",
         {{"https://www.tiktok.com", ""}, {"https://m.tiktok.com", ""}, {"https://tiktok.com", ""},
          {"www.tiktok.com", ""}, {"tiktok.com", ""}},
         {"https://www.tiktok.com", "https://tiktok.com", "tiktok.com", "https://m.tiktok.com", "www.tiktok.com"}},
    };
    return kNetworks[std::clamp(index, 0, kSocialLinks - 1)];
}

std::string normalizeSocialValue(const std::string& value, int index) {
    std::string out = trimWhitespace(value);
    if (out.empty()) return out;
    const SocialNetwork& row = socialNetwork(index);
    const std::string lower = toLower(out);
    std::size_t best = 0;
    for (const char* prefix : row.prefixes) {
        const std::string_view p(prefix);
        if (startsWith(lower, p)) best = std::max(best, p.size());
    }
    // A bare name is taken as a path on the network: "@proftest" becomes "/@proftest", while
    // "/name" stays as it is.
    if (best == 0) return out[0] == '/' ? out : "/" + out;
    // The address is lowered so that the lower-case replacements find it; the rest keeps its case,
    // which matters in a YouTube video id.
    out = lower.substr(0, best) + out.substr(best);
    for (const auto& [from, to] : row.replacements) replaceAll(out, from, to);
    return out;
}

std::string socialValueForEdit(const std::string& stored, int index) {
    if (stored.empty()) return stored;
    if (index == 0 && stored.find(kFacebookVideoMark) != std::string::npos) {
        std::string out = stored;
        replaceAll(out, kFacebookVideoMark, kFacebookVideo);
        return out;
    }
    return socialNetwork(index).canonical + (stored[0] == '/' ? stored : "/" + stored);
}

std::wstring aboutTextForEdit(const std::string& text) {
    std::wstring out = utf8ToWide(text);
    // All breaks are first reduced to LF and then expanded; expanding at once would turn an
    // existing CR LF into CR CR LF.
    replaceAllWide(out, L"_Cf", L"\n");
    replaceAllWide(out, L"\r\n", L"\n");
    replaceAllWide(out, L"\n", L"\r\n");
    return out;
}

std::wstring formatExpiry(const std::string& text) {
    // What follows the tenth character is ignored: "2031-05-09T00:00" gives "09/05/2031".
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return L"-";
    return utf8ToWide(text.substr(8, 2) + "/" + text.substr(5, 2) + "/" + text.substr(0, 4));
}

OwnProfile readOwnProfile(const JsonValue& profile) {
    OwnProfile out;
    for (int i = 0; i < kOwnProfileFields; ++i) out.fields[i] = utf8ToWide(profile.getString(kOwnProfileKeys[i]));
    out.about = aboutTextForEdit(profile.getString("aboutMe"));
    out.mood = utf8ToWide(profile.getString("mood"));
    out.style = profile.getInt("style");
    const JsonValue* social = profile.find("social");
    for (int i = 0; i < kSocialLinks; ++i) {
        // A missing or short array leaves the remaining links disabled and empty, so the rest of
        // the record can still be used.
        if (!social || social->kind != JsonKind::Array || social->items.size() <= static_cast<std::size_t>(i))
            continue;
        const JsonValue& entry = social->items[i];
        out.enabled[i] = entry.getBool("enabled");
        out.links[i] = socialValueForEdit(entry.getString("value"), i);
    }
    return out;
}

OwnProfile profileToSave(const OwnProfile& typed, bool premium) {
    OwnProfile out;
    for (int i = 0; i < kOwnProfileFields; ++i) out.fields[i] = trimBlanks(typed.fields[i]);
    out.about = trimBlanks(typed.about);
    replaceAllWide(out.about, L"\r\n", L"\n");
    // Without premium the mood is sent empty and the style as 0, whatever the editor holds.
    out.mood = premium ? trimBlanks(typed.mood) : std::wstring();
    out.style = premium ? typed.style : 0;
    for (int i = 0; i < kSocialLinks; ++i) {
        out.enabled[i] = typed.enabled[i];
        out.links[i] = normalizeSocialValue(typed.links[i], i);
    }
    return out;
}

// Builds the whole text in order to count it. The fixed parts make 38: 5 at the start, 7 * 2 after
// the fields, 3 after the about text, 5 link marks, 4 separators, 5 before the mood and 2 around
// the style; an empty record of style 0 measures 39. The record should come from profileToSave, as
// a remaining CR LF would count 4 instead of 3.
int profileMeasure(const OwnProfile& record) {
    std::wstring text = L"CMPFI";
    for (const std::wstring& field : record.fields) text += field + L"^;";
    std::wstring about = record.about;
    replaceAllWide(about, L"\n", L"_Cf");
    text += about + L"\u2013\u00ab:";
    for (int i = 0; i < kSocialLinks; ++i) {
        text += record.enabled[i] ? L"-" : L"+";
        text += utf8ToWide(record.links[i]);
        if (i < kSocialLinks - 1) text += L"~";
    }
    text += L"^;-^;" + record.mood + L"\u00bb" + std::to_wstring(record.style) + L"\u00bb";
    return static_cast<int>(text.size());
}

OwnProfile profileTestFixture(int style) {
    OwnProfile out;
    out.fields = {L"Test Name", L"Male", L"01/01/2000", L"Syria", L"Damascus", L"Single", L"Developer"};
    out.about = L"Line one\r\nLine two";
    out.mood = L"Feeling good";
    out.style = style;
    // Each link takes a different way through normalizeSocialValue: a canonical address, one
    // without a scheme, the short video form, the twitter.com form and a bare handle that matches
    // no prefix.
    out.links = {std::string(socialNetwork(0).canonical) + "/prof.test", "instagram.com/proftest",
                 std::string(kYoutubeShort) + "/abc123", "https://twitter.com/proftest", "@proftest"};
    out.enabled = {true, true, true, false, true};
    return out;
}

bool parsePasswordHook(const std::string& code, std::string& current, std::string& fresh) {
    constexpr std::string_view kPrefix = "pw:";
    if (!startsWith(code, kPrefix)) return false;
    // Later colons belong to the new password: "pw:a:b:c" gives "a" and "b:c". When no second
    // colon is found, both outputs stay untouched.
    const std::size_t colon = code.find(':', kPrefix.size());
    if (colon == std::string::npos) return false;
    current = code.substr(kPrefix.size(), colon - kPrefix.size());
    fresh = code.substr(colon + 1);
    return true;
}

// The position in the array is the box number less one, so the order must not change. canAdminLog
// alone sets two boxes, the eighth and the fifteenth.
std::array<bool, kProfileRights> profileRights(const Capabilities& c) {
    return {c.canDeviceBan, c.canMute,      c.canKick,          c.canVoice,     c.canClearText,
            c.canPublic,    c.canUnban,     c.canLoginLog || c.canAdminLog,     c.canAccounts,
            c.manageMember, c.manageAdmin,  c.manageSuperadmin, c.manageMaster, c.canEditSettings,
            c.canAdminLog};
}

int permissionBoxCount(int roleRank) {
    if (roleRank == 2) return 6;
    if (roleRank == 3) return 8;
    return roleRank >= 4 ? kProfileRights : 0;
}

// Matches the counts of permissionBoxCount: 6 gives 119, 8 gives 151 and 15 gives 271; 0 falls to
// 119 as well.
int permissionPanelHeight(int boxCount) {
    if (boxCount == 8) return 151;
    return boxCount == kProfileRights ? 271 : 119;
}

int profileStartPage(int requested, bool registered, int roleRank) {
    if (requested < 0 || requested > 3) return 0;
    if ((requested == 1 || requested == 2) && !registered) return 0;
    // Page 3 depends on the rank alone; registration is not asked for here.
    if (requested == 3 && roleRank < 2) return 0;
    return requested;
}

int profileHtmlHeight(int screenHeight) {
    // A screen 768 high gives 668, one of 1080 is held at 820 and one of 560 is raised to 500.
    return std::clamp(screenHeight - kScreenMargin, kMinHtmlHeight, kMaxHtmlHeight);
}

}  // namespace app
