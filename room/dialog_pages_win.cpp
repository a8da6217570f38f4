// The dialog-page automation: one room dialog opened by its page name with
// fixture data, so that --auto-dlg can photograph it without a person.
#include <algorithm>
#include <cwchar>
#include <string>

#include "admin/admin_windows.h"
#include "core/automation.h"
#include "core/text.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "profile/profile_windows.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr unsigned kMinLeaveTestMs = 200;
constexpr char kFixtureUserName[] = "TestUser";
constexpr char kFixtureRole[] = "guest";
constexpr int kFixtureAvatar = 3;
constexpr int kFixtureNameStyle = 37;

// The user whom the administration pages act on.
UserRecord fixtureUser() {
    UserRecord user;
    user.id = kAutomationFixtureId;
    user.username = kFixtureUserName;
    user.displayName = utf8ToWide(kFixtureUserName);
    user.role = kFixtureRole;
    user.avatar = kFixtureAvatar;
    return user;
}

// A decimal environment value; `fallback` when unset or not a number.
int environmentNumber(const RoomSession& room, const char* name, int fallback) {
    const std::wstring text = room.environment(name);
    if (text.empty()) return fallback;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    return end == text.c_str() ? fallback : static_cast<int>(value);
}

// The user whose profile "userprofile" and "photo" show: the one named by
// ZUNA_DLG_USER (the last of that name), else the first other user with an
// identity, else the first other user, else the first; null without users.
const UserRecord* dialogTargetUser(RoomWindow& room) {
    const RoomServices& services = room.services();
    const std::wstring wanted = room.environment("ZUNA_DLG_USER");
    const UserRecord* found = nullptr;
    if (!wanted.empty() && services.lowerCase) {
        const std::wstring lowered = services.lowerCase(wanted);
        for (const UserRecord& user : room.users())
            if (services.lowerCase(user.displayName) == lowered) found = &user;
        if (found) return found;
    }
    for (const UserRecord& user : room.users())
        if (!room.api().isOwn(user.id) && !user.identityKind.empty()) return &user;
    for (const UserRecord& user : room.users())
        if (!room.api().isOwn(user.id)) return &user;
    return room.users().empty() ? nullptr : &room.users().front();
}

// The own user's record, or one made of the session.
UserRecord ownUserRecord(RoomWindow& room) {
    if (const UserRecord* own = room.findUser(room.api().ownId())) return *own;
    UserRecord user;
    user.id = room.api().ownId();
    user.username = room.session().username;
    user.displayName = utf8ToWide(room.session().username);
    return user;
}

}  // namespace

void RoomWindow::openDialogPage(const std::string& page) {
    if (closed_) return;
    const std::wstring leaveMs = environment("ZUNA_TEST_LEAVE_MS");
    if (!leaveMs.empty()) {
        const int ms = environmentNumber(*this, "ZUNA_TEST_LEAVE_MS", 0);
        setTimer(kLeaveTestTimer, std::max(static_cast<unsigned>(std::max(ms, 0)), kMinLeaveTestMs));
    }
    if (page == "toast") {
        showToast(resourceString("UnitMain_rsRSUpdated"));
    } else if (page == "settings") {
        openSettingsDialog();
    } else if (page == "pw") {
        openChangePasswordDialog();
    } else if (page == "emo") {
        openEmoticonPicker(*this);
    } else if (page == "fav") {
        openFavouritesDialog();
    } else if (page == "about") {
        openAboutDialog();
    } else if (page == "saved") {
        openSavedTextsDialog();
    } else if (page == "manage") {
        openRoomManage(*this);
    } else if (page == "account" || page == "accedit") {
        const UserRecord* selected = selectedUser();
        reloadManageAccounts(*this, page == "accedit", selected ? selected->displayName : std::wstring());
    } else if (page == "ban") {
        showBanUser(*this, fixtureUser());
    } else if (page == "mute") {
        showMuteUser(*this, fixtureUser());
    } else if (page == "userinfo") {
        if (!users_.empty()) requestUserInfo(*this, users_.front());
    } else if (page == "bcast") {
        showBroadcast(*this);
    } else if (page == "vote") {
        runVoteSelfTest(*this, "compose");
    } else if (page == "gotvote") {
        runVoteSelfTest(*this, "got");
    } else if (page == "voteresult") {
        runVoteSelfTest(*this, "result");
    } else if (page == "photos") {
        openUserProfile(*this, ownUserRecord(*this), 1, nullptr);
    } else if (page == "userprofile" || page == "photo") {
        if (const UserRecord* target = dialogTargetUser(*this))
            openUserProfile(*this, *target, page == "photo" ? 2 : environmentNumber(*this, "ZUNA_DLG_PAGE", 0),
                            nullptr);
    } else if (page == "profile") {
        openProfileEditor(*this, environmentNumber(*this, "ZUNA_DLG_PAGE", 0));
    } else if (page == "upload") {
        openMyAlbum(*this);
    } else if (page == "namebg") {
        int style = environmentNumber(*this, "ZUNA_NAMEBG_STYLE", kFixtureNameStyle);
        showNameStylePicker(*this, hwnd, style);
    }
}

}  // namespace app
