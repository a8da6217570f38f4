// The user-profile window's page without a window: the profile reply read
// into the page's models, the JSON models given to window.zunaRender and
// window.zunaImageRender, the social links, and which page messages the
// window acts on.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace app {

inline constexpr int kSocialNetworkCount = 5;
inline constexpr int kProfileFieldCount = 7;

// The members "language" ("en" or "ar") and "accent" ("#RRGGBB"), each a
// quoted key, a colon and a quoted value followed by a comma.
std::string profilePagePrefix(bool arabic, unsigned red, unsigned green, unsigned blue);

// What the window takes from a profile reply.
struct ProfileReplyData {
    bool own = false;                                  // the reply said "own": true
    bool hasProfile = false;                           // the body had a "profile" object
    std::array<std::string, kProfileFieldCount> labels;  // the native view's fields, "-" when empty
    std::array<std::string, 4> statLabels;             // views, presence, talk, bans
    std::string fieldsJson = "{}";
    std::string statsJson = "{}";
    std::string socialJson = "[]";
    std::array<std::string, kSocialNetworkCount> socialLinks;  // empty when off or invalid
    std::string statusLine;                            // the mood line
    std::string message;                               // the about text, lines ending in CR LF
    std::string portraitUrl;                           // "" for none (also for "null")
};

// Reads a profile reply's body; null (a reply without data, such as
// "registered-account-required") gives empty fields and zero statistics.
ProfileReplyData readProfileReply(const JsonValue* body);

// The profile model of window.zunaRender.
struct ProfileModel {
    std::string name;      // the viewed user's display name
    std::string portrait;  // data URL, empty when none
    std::vector<std::string> album;  // each picture's data URL, empty while not downloaded
    bool own = false;
    int page = 0;
};
std::string buildProfileModel(const std::string& prefix, const ProfileModel& model, const ProfileReplyData& data);

// The photo model of window.zunaImageRender; the picture's members are empty
// when no album item is selected.
struct PhotoModel {
    std::string dataUrl;
    std::string caption;
    std::string date;
    bool own = false;
    bool commentsAllowed = false;
    std::string commentsJson = "[]";
    bool busy = false;
    // The page keeps the comment being typed while this stays the same.
    std::string draftKey;
};
std::string buildPhotoModel(const std::string& prefix, const PhotoModel& model);

// The comments of a comments reply as the photo model's array: "id",
// "username", "text", "createdAt" and "canDelete". Only the viewer of the
// own album deletes comments (the window acts on no other delete): there
// every comment is deletable when the reply says "own", else as the reply's
// "canDelete" says; in another user's album none is.
std::string buildCommentsJson(const JsonValue& reply, bool ownAlbum);

// The actions the page posts that the viewer acts on.
enum class PageAction {
    None, DocumentReady, SnapshotReady, Page, PhotoOpen, SocialOpen, ReportProfile, UploadPhoto,
    Back, DeletePhoto, LegacyFlag, SubmitComment, DeleteComment,
};

struct PageMessage {
    PageAction action = PageAction::None;
    bool detail = false;  // DocumentReady
    int number = 0;       // SnapshotReady's token, Page's page, PhotoOpen's and SocialOpen's index
    std::string text;     // SubmitComment's text, DeleteComment's comment id
};

// A page message's JSON text; action None for text that is not JSON or an
// action the viewer does not know. Numbers are truncated to integers.
PageMessage parsePageMessage(std::string_view json);

// What the window's state says about the message guards.
struct ViewerState {
    bool detail = false;     // the photo page is loaded
    bool pageReady = false;
    int snapshotToken = 0;
    int albumCount = 0;
    bool own = false;
    bool busy = false;
    bool photoSelected = false;  // a selected photo id
    bool commentsAllowed = false;
    std::array<bool, kSocialNetworkCount> socialLinked{};  // a link is known for the network
};

// True when the window acts on the message in that state.
bool acceptsPageMessage(const ViewerState& state, const PageMessage& message);

// The link to open for a social entry of network `index` (0 Facebook,
// 1 Instagram, 2 YouTube, 3 X, 4 TikTok): an address as it is, a known host
// name with "https://" before it, anything else as a path of the network's
// site; "" when the value is empty or the result is no http or https address
// or holds a control character, a blank or a double quote.
std::string normalizeSocialLink(int index, std::string_view value);

// The about text for display: mojibake repaired, "_Cf" as a line break, every
// line break as CR LF.
std::wstring aboutTextToWide(std::string_view text);

}  // namespace app
