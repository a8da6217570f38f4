// The own profile editor: TFRMPROFILE run modally over the room window with
// the pages 0 General, 1 Edit Profile, 2 Change Password and 3 My
// Permissions. For a registered name pages 1 and 2 show the editor page in
// an HTML view; the native pages hold the values behind it and take over
// when the view cannot start. UI thread only; replies come on it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/net.h"
#include "forms/base/form.h"
#include "profile/general_page.h"
#include "profile/own_profile.h"

namespace vcl {
struct CheckBox;
struct Edit;
struct GlossyBtn;
struct Label;
struct TabSet;
}  // namespace vcl

namespace app {

class RoomHost;
class RoomSession;
struct HtmlView;

inline constexpr int kProfileEditorWidth = 322;
inline constexpr char kProfileTestFile[] = "tmp/profile_test.out";

// One open editor; it lives while openProfileEditor runs its modal loop.
struct ProfileEditor {
    explicit ProfileEditor(RoomHost& owner);

    RoomHost& host;     // not owned
    RoomSession& room;  // not owned: the host's session
    vcl::Form form;
    HtmlView* view = nullptr;  // owned by the form; null without the HTML page
    net::AliveToken alive = net::makeAliveToken();
    int requestedPage = 0;
    int page = 0;
    bool registered = false;
    bool premium = false;
    std::wstring registeredOnly;
    bool busy = false;
    bool profileLoading = false;
    bool profileLoaded = false;
    bool pageReady = false;
    bool viewFailed = false;  // the HTML view could not show the page
    bool resync = false;
    int savedKind = 0;  // 1 the profile was saved, 2 the password changed
    int style = 0;
    std::string expiry = "-";
    std::string testCode;     // ZUNA_PROFILE_TEST
    bool testServer = false;  // the configured server is a local test server
    bool permissionsLoaded = false;
    bool permissionsInFlight = false;
    int rights = 0;  // boxes shown once loaded
    std::unique_ptr<GeneralPage> general;
    // The controls the HTML page hid that were visible, shown again when it
    // fails.
    std::vector<vcl::Ctl*> hiddenForView;

    vcl::Ctl* pages[4] = {};
    vcl::Ctl* mood = nullptr;  // pnlMod
    vcl::TabSet* tabs = nullptr;
    vcl::Ctl* tabLine = nullptr;
    vcl::Ctl* permissionsButton = nullptr;
    vcl::GlossyBtn* okButton = nullptr;
    vcl::Ctl* cancelButton = nullptr;
    std::array<vcl::Edit*, kOwnProfileFields> fields{};
    vcl::Edit* about = nullptr;
    vcl::Edit* moodEdit = nullptr;
    std::array<vcl::Edit*, kSocialLinks> links{};
    std::array<vcl::CheckBox*, kSocialLinks> linkBoxes{};
    vcl::Label* expiryLabel = nullptr;
    vcl::Edit* currentPassword = nullptr;
    vcl::Edit* accountCode = nullptr;
    vcl::Edit* newPassword = nullptr;
    vcl::Edit* confirmation = nullptr;
};

// Shows the native page (1 and 2 need a registered name), lays it out and
// sizes the window; page 1 asks for the profile, page 3 for the rights.
void setProfileEditorPage(ProfileEditor& editor, int page);
// Hides every child of the form but the HTML view, remembering the visible
// ones.
void hideProfileEditorNatives(ProfileEditor& editor);
// A field edit in its frame: widened to the frame, its side strip lit while
// it has the focus.
void decorateProfileField(vcl::Edit* edit);
// The view's start: rendered when it loaded, else the native page with all
// that the view hid. Nothing once the native pages have taken over.
void onProfileEditorPageReady(ProfileEditor& editor, bool ok);
// The native page with its buttons and all that the view hid, in place of
// the HTML page for the rest of the window's life: the view failed, or the
// profile that the page draws did not load.
void fallBackToNativePages(ProfileEditor& editor);
// window.zunaEditorRender with the model of the native values, once the page
// is ready and the profile loaded.
void renderProfileEditor(ProfileEditor& editor);
// One JSON message of the page.
void onProfileEditorMessage(ProfileEditor& editor, const std::string& message);
// Appends the line to tmp/profile_test.out when a test code is set.
void writeProfileTestLine(const ProfileEditor& editor, const std::string& line);
// The "pw:" hook's values in the password edits, then the change.
void runProfileTestPassword(ProfileEditor& editor, const std::string& current, const std::string& fresh);

// The own profile (see own_profile.h for the record's rules).
void loadOwnProfile(ProfileEditor& editor);
void onOwnProfileReply(ProfileEditor& editor, const net::Reply& reply);
// The native values checked against the service's measure and sent.
void saveOwnProfile(ProfileEditor& editor);
void onOwnProfileSaved(ProfileEditor& editor, const net::Reply& reply);

// The password page's four values checked and sent.
void submitPasswordChange(ProfileEditor& editor);
void onPasswordChanged(ProfileEditor& editor, const std::string& secret, const net::Reply& reply);

// The rights of page 3, asked for once per editor.
void loadMyPermissions(ProfileEditor& editor);
void onMyPermissionsReply(ProfileEditor& editor, const net::Reply& reply);

}  // namespace app
