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
int environmentNumber(const RoomServices& services, const char* name, int fallback) {
    const std::wstring text = services.environment ? services.environment(name) : std::wstring();
    if (text.empty()) return fallback;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    return end == text.c_str() ? fallback : static_cast<int>(value);
}

}  // namespace

void RoomWindow::openDialogPage(const std::string& page) {
    if (closed_) return;
    const std::wstring leaveMs = services_.environment ? services_.environment("ZUNA_TEST_LEAVE_MS") : L"";
    if (!leaveMs.empty()) {
        const int ms = environmentNumber(services_, "ZUNA_TEST_LEAVE_MS", 0);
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
        reloadManageAccounts(*this, page == "accedit");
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
    } else if (page == "profile") {
        openProfileEditor(*this, environmentNumber(services_, "ZUNA_DLG_PAGE", 0));
    }
}

}  // namespace app
