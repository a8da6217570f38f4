// The Room Manage window (form TFRMMANAGE): the room's facts, accounts,
// settings and look, bans, the login and admin logs and backups, all filled
// from one manage reply of the service. One window at most per room window;
// its controller RoomManage holds the last reply, the own rights and each
// page's state, and sends every request through the room's API under its own
// alive token. UI thread only.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/capabilities.h"
#include "admin/manage_accounts.h"
#include "admin/manage_bans.h"
#include "admin/manage_logs.h"
#include "admin/manage_settings.h"
#include "core/json.h"
#include "core/net.h"
#include "forms/base/form.h"

namespace vcl {
struct ListView;
struct Panel;
}  // namespace vcl

namespace app {

class RoomHost;
class RoomSession;

constexpr int kManagePages = 7;
constexpr int kManageWidth = 912;
constexpr int kManageHeight = 424;
// Page indices.
constexpr int kPageGeneral = 0;
constexpr int kPageAccounts = 1;
constexpr int kPageSettings = 2;
constexpr int kPageBans = 3;
constexpr int kPageLoginLog = 4;
constexpr int kPageAdminLog = 5;
constexpr int kPageBackups = 6;

class RoomManage {
public:
    // Sends one request of the window with the handler and the token given.
    using Send = std::function<void(net::ReplyHandler handler, net::AliveToken alive)>;

    // Not owned: the room window and the TFRMMANAGE form.
    RoomManage(RoomHost& host, vcl::Form& form);
    // Drops the alive token: replies still on their way are not looked at.
    ~RoomManage();
    RoomManage(const RoomManage&) = delete;
    RoomManage& operator=(const RoomManage&) = delete;

    // The reply every page refills from.
    void setReply(JsonValue reply) { reply_ = std::move(reply); }
    // Rights, accounts, bans and page counts from the reply.
    void parseReply();
    // Size, title, page buttons and every page's wiring; shows the start page
    // (ZUNA_DLG_PAGE when that page is allowed, else General).
    void build();
    // Fetches the reply again with the current log pages and refills.
    void reload();
    // Reloads, and the Settings page loads afresh from that reply; until it
    // has come the page neither loads nor saves.
    void reloadSettings();
    // Runs a modal step over the window (a question, a dialog, a picker);
    // false when the window closed while it ran (a leave or an expired
    // session closes it meanwhile, and may have destroyed this object): the
    // caller then touches nothing of it.
    bool runModalStep(const std::function<void()>& step);
    // Asks over the window: true for Yes with the window still open.
    bool confirm(const std::wstring& question);
    void selectPanel(int index);
    // Refills the shown page from the reply.
    void refreshPanel();
    // The request of a page: nothing while one is in flight; an ok reply runs
    // onSuccess, 401 closes the window (the room resyncs), any other failure
    // shows its text.
    void postManage(const Send& send, std::function<void()> onSuccess);
    // A backups request: 401 closes the window; every other reply goes to
    // the handler.
    void postBackups(const Send& send, net::ReplyHandler handler);
    // The own account is the room's protected one, or the session is root's.
    bool isPrimaryMaster() const;
    // Acts as the room's primary master (the design checks have no accounts).
    void setPrimaryMaster(bool on) { primaryMaster_ = on; }
    // Set false and dropped by the close path.
    void dropAliveToken();

    const Capabilities& caps() const { return caps_; }
    const JsonValue& reply() const { return reply_; }
    int panel() const { return panel_; }
    bool allowed(int page) const { return allowed_[page]; }
    bool sessionExpired() const { return sessionExpired_; }
    int loginPage() const { return loginPage_; }
    int loginPages() const { return loginPages_; }
    int adminPage() const { return adminPage_; }
    int adminPages() const { return adminPages_; }
    const std::vector<ManageAccount>& accounts() const { return accounts_; }
    const BanLists& bans() const { return bans_; }
    const std::vector<std::string>& backupIds() const { return backupIds_; }
    vcl::Form& form() { return form_; }

    // General page.
    void fillGeneral();
    // Accounts page.
    void fillAccounts();
    bool accountMatchesFilter(const ManageAccount& account) const;
    void updateAccountButtons();
    // The editor for the account (null: a new one); a save reloads.
    void editAccount(const ManageAccount* account);
    void deleteAccount();
    void setFindMode(bool on);
    // The account of the selected row of the shown list; null when none.
    const ManageAccount* selectedAccount() const;
    // Bans page.
    void fillBans();
    void updateUnbanButton();
    void unbanSelected();
    // Asks, then bans the value ("pc" or "ip") and reloads.
    void banValue(const std::string& kind, const std::string& value, const std::wstring& shownName);
    // Logs pages.
    void fillLoginLog();
    void fillAdminLog();
    void clearLoginLog();
    // Settings page.
    void fillSettings();
    // What a save sends; none (after saying why) when it may not be sent.
    bool settingsSave(SettingsSave& save);
    // The POST body of a save; empty (after saying why) when it may not be sent.
    std::string buildSettingsBody();
    void saveSettings();
    void updateThemePreview();
    void applyPreset(int index);
    void changePhoneTheme();
    const DesktopColors& desktopColors() const { return desktopColors_; }
    // Backups page.
    void listBackups();
    void createBackup();
    // Asks first, naming the backup's description and date; No sends nothing.
    void restoreBackup();
    void showBackupBox();

private:
    template <typename T>
    T* find(const char* name) const {
        return form_.findChildAs<T>(name);
    }
    void buildAccounts();
    void buildBans();
    void buildLogs();
    void buildSettings();
    void buildBackups();
    void endForExpiry();
    void showError(const std::string& code);
    vcl::ListView* shownAccountList() const;
    void copyLogRow(bool adminLog);
    void banFromLog(bool address);
    void updateLogMenu();
    void pickDesktopColor(int slot);
    void pickPhoneColor();
    // The phone theme's picture (the first for an index off the table).
    void showPhoneTheme(int index);
    void paintSwatches();

    RoomHost& host_;     // not owned
    RoomSession& room_;  // not owned: the host's session
    vcl::Form& form_;    // not owned
    net::AliveToken alive_;
    Capabilities caps_;
    JsonValue reply_;
    bool sessionExpired_ = false;
    bool busy_ = false;
    bool primaryMaster_ = false;
    bool findMode_ = false;
    bool snapshotTaken_ = false;
    int panel_ = 0;
    int loginPage_ = 1;
    int adminPage_ = 1;
    int loginPages_ = 1;
    int adminPages_ = 1;
    int reloads_ = 0;  // manage GETs sent by reload
    std::array<bool, kManagePages> allowed_{};

    std::vector<ManageAccount> accounts_;
    std::vector<int> rows_;  // account index of each list row
    int rowImage_ = -1;      // the "MEMBER_ROW" picture in ImgMembers
    BanLists bans_;
    bool showIpList_ = false;
    int ipTab_ = 1;
    std::vector<LoginLogRow> loginRows_;
    std::vector<std::string> backupIds_;

    DesktopColors desktopColors_{};
    bool desktopDirty_ = false;
    bool settingsLoaded_ = false;
    int settingsAwaited_ = 0;  // the reload whose reply brings the settings afresh; 0: none
    std::uint32_t phoneColor_ = 0xB0B0B0;
    bool phoneColorChanged_ = false;
    int designIndex_ = -1;
    int phoneIndex_ = -1;
    int textStyleIndex_ = 0;
    bool flat_ = false;
    SettingsValues loaded_;
    vcl::Panel* phoneSwatch_ = nullptr;  // not owned: a child of the form
};

// One open manage window: its form and controller. The form goes first:
// its lists still call the controller's handlers while their windows go.
struct ManageWindow {
    std::unique_ptr<vcl::Form> form;
    std::unique_ptr<RoomManage> manage;
    bool hiding = false;   // the window hides itself through its close image
    bool closing = false;  // the close path has run
    ~ManageWindow();
};

using ManageWindowMap = std::map<RoomHost*, std::unique_ptr<ManageWindow>>;
// The open manage windows by room window; erasing an entry destroys it.
ManageWindowMap& manageWindows();

// The close path: the token dropped, the entry erased by a posted task, and
// the room resynchronised when a request found the session expired.
void onManageWindowClosed(RoomHost& host);

}  // namespace app
