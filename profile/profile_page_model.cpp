/*
 * Translates between the service's JSON replies and the strings, flags and messages that the
 * window and its page exchange. readProfileReply fills the values that buildProfileModel later
 * joins with the window's own into one JSON object. In the other direction parsePageMessage gives
 * a typed message without judging it, and acceptsPageMessage then checks it against the window's
 * state. Nothing but constant tables is kept between calls.
 */
#include "profile/profile_page_model.h"

#include <cstdio>

#include "core/text.h"
#include "profile/own_profile.h"

namespace app {

namespace {

// The page's field keys, in the page's order: one for each of the profile's
// members in kOwnProfileKeys.
constexpr const char* kFieldKeys[kProfileFieldCount] = {"realName", "gender", "birthDate", "nationality",
                                                        "location", "relationship", "work"};
// readProfileReply walks both key lists with one index; this catches a differing count, but not a
// differing order.
static_assert(kProfileFieldCount == kOwnProfileFields, "the page shows the profile's fields");

struct SocialSite {
    const char* base;  // the site's address; a value that is a path goes after it
    std::vector<const char*> hosts;  // host names a value may begin with
};

// An index outside the table gives its last row, so -1 and 5 both yield the TikTok entry and the
// returned reference is valid for any index.
const SocialSite& socialSite(int index) {
    static const SocialSite kSites[kSocialNetworkCount] = {
        {"https://www.facebook.com", {"facebook.com", "www.facebook.com", "m.facebook.com", "fb.watch"}},
        {"https://www.instagram.com/_u", {"instagram.com", "www.instagram.com"}},
        {"https://www.youtube.com", {"youtube.com", "www.youtube.com", "m.youtube.com", "youtu.be"}},
        {"https://x.com", {"x.com", "www.x.com", "twitter.com", "www.twitter.com"}},
        {"https://www.tiktok.com", {"tiktok.com", "www.tiktok.com", "m.tiktok.com"}},
    };
    return kSites[index >= 0 && index < kSocialNetworkCount ? index : kSocialNetworkCount - 1];
}

constexpr char kFacebookVideoBase[] = "https://fb.watch";
constexpr char kFacebookVideoMark[] = "FBWX";

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clips to the text's length, so a text shorter than the prefix compares unequal
    // instead of being read past its end.
    return text.substr(0, prefix.size()) == prefix;
}

// True when the lower-cased value names a known host of any network: the
// host itself, or the host followed by a path, query, fragment or port.
bool beginsWithKnownHost(std::string_view lower) {
    for (int i = 0; i < kSocialNetworkCount; ++i) {
        for (const char* host : socialSite(i).hosts) {
            const std::string_view h(host);
            if (!startsWith(lower, h)) continue;
            if (lower.size() == h.size()) return true;
            // The host name must end here: "x.com/name" is a host with a path, while "x.community"
            // merely starts with the same letters. The length test above makes sure that this
            // character exists.
            const char next = lower[h.size()];
            if (next == '/' || next == '?' || next == '#' || next == ':') return true;
        }
    }
    return false;
}

// A member of another kind, such as a string or a JSON null, counts as absent, so callers have a
// single pointer to test.
const JsonValue* objectMember(const JsonValue* value, std::string_view name) {
    const JsonValue* member = value ? value->find(name) : nullptr;
    return member && member->kind == JsonKind::Object ? member : nullptr;
}

std::string stringOr(const JsonValue* object, std::string_view name, const char* fallback) {
    std::string text = object ? object->getString(name) : std::string();
    // A missing object, a missing member and an empty text all end in the fallback.
    return text.empty() ? std::string(fallback) : text;
}

// {"k1":"v1",...} of string members.
std::string stringObject(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out = "{";
    for (const auto& [key, value] : members) {
        // More than the opening brace means that a member is already written and needs a comma
        // after it.
        if (out.size() > 1) out += ',';
        out += quoteJson(key) + ':' + quoteJson(value);
    }
    return out + '}';
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

}  // namespace

std::string profilePagePrefix(bool arabic, unsigned red, unsigned green, unsigned blue) {
    // Room for seven characters and the terminating zero. The masks keep each channel to two
    // digits, so a red of 300 (0x12C) is written as 2C.
    char accent[8];
    std::snprintf(accent, sizeof accent, "#%02X%02X%02X", red & 0xFFu, green & 0xFFu, blue & 0xFFu);
    return "\"language\":" + quoteJson(arabic ? "ar" : "en") + ",\"accent\":" + quoteJson(accent) + ',';
}

ProfileReplyData readProfileReply(const JsonValue* body) {
    ProfileReplyData data;
    data.own = body && body->getBool("own");
    const JsonValue* profile = objectMember(body, "profile");
    const JsonValue* user = body ? body->find("user") : nullptr;
    data.hasProfile = profile != nullptr;

    std::vector<std::pair<std::string, std::string>> fields;
    for (int i = 0; i < kProfileFieldCount; ++i) {
        const std::string value = profile ? profile->getString(kOwnProfileKeys[i]) : std::string();
        const std::string trimmed = trimWhitespace(value);
        // The native view gets the trimmed value or a dash, while the page gets the value
        // untrimmed in fieldsJson.
        data.labels[i] = trimmed.empty() ? "-" : trimmed;
        fields.emplace_back(kFieldKeys[i], value);
    }
    data.fieldsJson = stringObject(fields);

    const JsonValue* stats = objectMember(profile, "stats");
    data.statLabels = {stringOr(stats, "views", "0"), stringOr(stats, "presence", "0%"), stringOr(stats, "talk", "0"),
                       stringOr(stats, "bans", "0")};
    if (!stats) {
        // Zeros stand in only when the whole object is missing. With the object present, a missing
        // member goes to the page without the fallback that the labels above have.
        data.statsJson = stringObject(
            {{"views", "0"}, {"active", "0"}, {"talking", "0"}, {"bans", "0"}, {"presenceLevel", "0"}});
    } else {
        // The page prefers "talkMinutes" to "talk" when the reply has it.
        const char* talk = stats->find("talkMinutes") ? "talkMinutes" : "talk";
        data.statsJson = stringObject({{"views", stats->getString("views")},
                                       {"active", stats->getString("presence")},
                                       {"talking", stats->getString(talk)},
                                       {"bans", stats->getString("bans")},
                                       {"presenceLevel", stats->getString("presenceLevel")}});
    }

    data.statusLine = trimWhitespace(profile ? profile->getString("mood") : std::string());
    // The user record's mood is the second choice, taken when the profile's is missing or blank.
    if (data.statusLine.empty() && user) data.statusLine = trimWhitespace(user->getString("profileMood"));
    data.message = wideToUtf8(aboutTextToWide(profile ? profile->getString("aboutMe") : std::string()));

    const JsonValue* social = profile ? profile->find("social") : nullptr;
    if (social && social->kind != JsonKind::Array) social = nullptr;
    std::string socialJson = "[";
    for (int i = 0; i < kSocialNetworkCount; ++i) {
        // An entry belongs to the network at its position, so entry 2 is YouTube. A short array
        // leaves the remaining networks without a link.
        const JsonValue* entry =
            social && static_cast<std::size_t>(i) < social->items.size() ? &social->items[i] : nullptr;
        const std::string value = entry ? entry->getString("value") : std::string();
        data.socialLinks[i] = entry && entry->getBool("enabled") ? normalizeSocialLink(i, value) : std::string();
        if (i > 0) socialJson += ',';
        // "enabled" follows the finished link, not the reply's flag: an entry that is switched on
        // but gives no valid link is shown as off. Its value still goes to the page as the reply
        // holds it.
        socialJson += std::string("{\"enabled\":") + boolText(!data.socialLinks[i].empty()) +
                      ",\"value\":" + quoteJson(value) + '}';
    }
    data.socialJson = socialJson + ']';

    const std::string portrait = trimWhitespace(user ? user->getString("profilePhotoUrl") : std::string());
    // Some replies may hold the word null as text; it must not be requested as an address.
    data.portraitUrl = portrait == "null" ? std::string() : portrait;
    return data;
}

std::string buildProfileModel(const std::string& prefix, const ProfileModel& model, const ProfileReplyData& data) {
    std::string album = "[";
    // An empty address still gets its entry, so positions in the array match those in model.album.
    for (const std::string& url : model.album) {
        if (album.size() > 1) album += ',';
        album += "{\"dataUrl\":" + quoteJson(url) + '}';
    }
    album += ']';
    // The prefix ends in a comma and so needs a member after it. The members of data whose names
    // end in Json are finished JSON and go in unquoted; plain text must pass quoteJson, or a quote
    // in a name would break the object. The portrait doubles as the cover.
    return '{' + prefix + "\"name\":" + quoteJson(model.name) + ",\"portrait\":" + quoteJson(model.portrait) +
           ",\"cover\":" + quoteJson(model.portrait) + ",\"message\":" + quoteJson(data.message) +
           ",\"statusLine\":" + quoteJson(data.statusLine) + ",\"fields\":" + data.fieldsJson +
           ",\"stats\":" + data.statsJson + ",\"social\":" + data.socialJson + ",\"album\":" + album +
           ",\"own\":" + boolText(model.own) + ",\"page\":" + std::to_string(model.page) + '}';
}

std::string buildPhotoModel(const std::string& prefix, const PhotoModel& model) {
    // deletePhoto and legacyFlag are opposites, so the page offers one or the other depending on
    // the owner. Permission to comment travels in commentsAllowed; the submitComment capability is
    // constant. commentsJson must already be valid JSON, as it is inserted unquoted.
    return '{' + prefix + "\"dataUrl\":" + quoteJson(model.dataUrl) + ",\"caption\":" + quoteJson(model.caption) +
           ",\"date\":" + quoteJson(model.date) + ",\"own\":" + boolText(model.own) +
           ",\"commentsAllowed\":" + boolText(model.commentsAllowed) + ",\"comments\":" + model.commentsJson +
           ",\"busy\":" + boolText(model.busy) + ",\"capabilities\":{\"deletePhoto\":" + boolText(model.own) +
           ",\"submitComment\":false,\"legacyFlag\":" + boolText(!model.own) +
           "},\"draftKey\":" + quoteJson(model.draftKey) + '}';
}

std::string buildCommentsJson(const JsonValue& reply, bool ownAlbum) {
    const bool all = ownAlbum && reply.getBool("own");
    const JsonValue* comments = reply.find("comments");
    std::string out = "[";
    // A reply without an array of comments gives "[]", which the page model can take as it is.
    if (comments && comments->kind == JsonKind::Array) {
        for (const JsonValue& comment : comments->items) {
            if (out.size() > 1) out += ',';
            out += "{\"id\":" + quoteJson(comment.getString("id")) +
                   ",\"username\":" + quoteJson(comment.getString("username")) +
                   ",\"text\":" + quoteJson(comment.getString("text")) +
                   ",\"createdAt\":" + quoteJson(comment.getString("createdAt")) +
                   ",\"canDelete\":" + boolText(all || (ownAlbum && comment.getBool("canDelete"))) + '}';
        }
    }
    return out + ']';
}

PageMessage parsePageMessage(std::string_view json) {
    static const std::pair<const char*, PageAction> kActions[] = {
        {"viewerDocumentReady", PageAction::DocumentReady}, {"viewerSnapshotReady", PageAction::SnapshotReady},
        {"page", PageAction::Page}, {"photoOpen", PageAction::PhotoOpen}, {"socialOpen", PageAction::SocialOpen},
        {"reportProfile", PageAction::ReportProfile}, {"uploadPhoto", PageAction::UploadPhoto},
        {"back", PageAction::Back}, {"deletePhoto", PageAction::DeletePhoto},
        {"legacyFlag", PageAction::LegacyFlag}, {"submitComment", PageAction::SubmitComment},
        {"deleteComment", PageAction::DeleteComment},
    };
    PageMessage message;
    JsonValue value;
    // Unreadable text returns the default message, whose action None is refused by
    // acceptsPageMessage.
    if (!parseJson(json, value) || value.kind != JsonKind::Object) return message;
    const std::string action = value.getString("action");
    // The names are distinct, so at most one entry matches; an unknown name leaves None.
    for (const auto& [name, kind] : kActions) {
        if (action == name) message.action = kind;
    }
    // Only the member that the action uses is filled, the others keep their defaults. Ranges are
    // not checked here, so a number must pass acceptsPageMessage before it serves as an index.
    switch (message.action) {
        case PageAction::DocumentReady:
            message.detail = value.getBool("detail");
            break;
        case PageAction::SnapshotReady:
            message.number = value.getInt("token");
            break;
        case PageAction::Page:
            message.number = value.getInt("page");
            break;
        case PageAction::PhotoOpen:
        case PageAction::SocialOpen:
            message.number = value.getInt("index");
            break;
        case PageAction::SubmitComment:
            message.text = value.getString("text");
            break;
        case PageAction::DeleteComment:
            message.text = value.getString("commentId");
            break;
        default:
            break;
    }
    return message;
}

bool acceptsPageMessage(const ViewerState& state, const PageMessage& message) {
    const bool profileMode = !state.detail;
    const int n = message.number;
    // The switch has no default, so a compiler can point out an action that was added without a
    // rule.
    switch (message.action) {
        case PageAction::DocumentReady:
            // A ready message from the other page is refused, for instance the profile page's when
            // the photo page is already loaded.
            return message.detail == state.detail;
        case PageAction::SnapshotReady:
            // Only the current token counts, so an answer to an earlier snapshot is ignored.
            return state.pageReady && n == state.snapshotToken;
        case PageAction::Page:
            return profileMode && n >= 0 && n <= 2;
        case PageAction::PhotoOpen:
            return profileMode && n >= 0 && n < state.albumCount;
        case PageAction::SocialOpen:
            // The range test has to come before the array is read, because n comes from the page.
            return profileMode && n >= 0 && n < kSocialNetworkCount && state.socialLinked[n];
        case PageAction::ReportProfile:
            return profileMode;
        case PageAction::UploadPhoto:
            return profileMode && state.own;
        case PageAction::Back:
        case PageAction::DeletePhoto:
            return state.detail;
        case PageAction::LegacyFlag:
            return state.detail && !state.own;
        case PageAction::SubmitComment:
            // While a change is under way busy refuses a second one. Posting depends on
            // commentsAllowed, deleting on owning the album.
            return state.detail && !state.busy && state.photoSelected && state.commentsAllowed;
        case PageAction::DeleteComment:
            return state.detail && !state.busy && state.photoSelected && state.own;
        case PageAction::None:
            return false;
    }
    return false;
}

std::string normalizeSocialLink(int index, std::string_view value) {
    const std::string t = trimWhitespace(value);
    if (t.empty()) return std::string();
    const std::string lower = asciiLower(t);
    const std::size_t mark = t.find(kFacebookVideoMark);
    std::string link;
    // Whatever starts with "http" is left alone here and judged by the scheme test below, so
    // "httpfoo" ends as an empty result rather than as a path.
    if (startsWith(lower, "http")) {
        link = t;
    } else if (index == 0 && mark != std::string::npos) {
        link = t;
        link.replace(mark, sizeof kFacebookVideoMark - 1, kFacebookVideoBase);
    } else if (beginsWithKnownHost(lower)) {
        // The hosts of all networks count, so a YouTube address in the Instagram entry keeps its
        // own site.
        link = "https://" + t;
    } else {
        link = socialSite(index).base + (t[0] == '/' ? t : "/" + t);
    }
    const std::string linkLower = asciiLower(link);
    if (!startsWith(linkLower, "http://") && !startsWith(linkLower, "https://")) return std::string();
    for (const char c : link) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 letters
        // would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == ' ') return std::string();
    }
    return link;
}

std::wstring aboutTextToWide(std::string_view text) {
    const std::wstring repaired = repairMojibake(text);
    std::wstring out;
    out.reserve(repaired.size() + 8);
    for (std::size_t i = 0; i < repaired.size(); ++i) {
        // The mark is three characters long: two are skipped here and the third by the loop's own
        // step.
        if (repaired.compare(i, 3, L"_Cf") == 0) {
            out += L"\r\n";
            i += 2;
        } else if (repaired[i] == L'\n') {
            // CR is dropped and LF written as CR LF, so "a\r\nb" keeps a single break. A CR
            // without an LF disappears.
            out += L"\r\n";
        } else if (repaired[i] != L'\r') {
            out += repaired[i];
        }
    }
    return out;
}

}  // namespace app
