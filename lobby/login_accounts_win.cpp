// The login window's saved accounts and recent names: the account list UA,
// its toggle, and the save and delete buttons.
#include "lobby/login.h"

#include <algorithm>

#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/edit.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/list_view.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"

namespace app {
namespace {

// Fills, shows and hides the account list, puts a picked account into the input rows, and stores
// or removes the typed account for the current room. Save and delete work on the saved logins and
// on the recent names in g_settings, and on success rebuild accounts_ together with the control's
// rows. That keeps a row index from the list valid as an index into accounts_. Both return their
// message as text; the button handlers hand it to reportAccountMessage().
bool hasSavedLogin(const std::string& roomKey, const std::wstring& name) {
    const std::vector<SavedLogin> existing = savedLoginsForRoom(roomKey);
    return std::any_of(existing.begin(), existing.end(),
                       [&](const SavedLogin& saved) { return sameUserName(saved.username, name); });
}

}  // namespace

// UA's rows, the names button that toggles it, save and delete.
void LoginWindow::bindAccountButtons() {
    if (accountList_) accountList_->onSelectItem = [this](vcl::Ctl*, int index) { onAccountPicked(index); };
    if (auto* names = findChildAs<vcl::Image>("btnNames")) {
        // Pins the button to the right edge at full height: in a parent 200 wide it spans 176 to
        // 200.
        if (names->parent) names->setBounds(names->parent->width - 24, 0, 24, names->parent->height);
        names->center = true;
        names->onClick = [this](vcl::Ctl*) { toggleAccountList(); };
    }
    if (vcl::Ctl* save = findChild("aVqxaecWQd4415"))
        save->onClick = [this](vcl::Ctl*) {
            // The lock is read at each click, because the handler is bound once while requests and
            // gate waits come and go.
            if (!inputsLocked()) reportAccountMessage(saveAccount());
        };
    if (vcl::Ctl* remove = findChild("aVqxaecWQd4412"))
        remove->onClick = [this](vcl::Ctl*) {
            if (!inputsLocked()) reportAccountMessage(deleteSavedAccount());
        };
}

void LoginWindow::toggleAccountList() {
    if (inputsLocked() || !accountList_) return;
    if (accountList_->visible) {
        accountList_->setVisible(false);
        return;
    }
    // Refilled at each opening, before it shows, so the rows match the current saved logins and
    // recent names.
    fillAccountList();
    accountList_->setVisible(true);
    accountList_->bringToFront();
    syncNatives();
    if (accountList_->hwnd)
        SetWindowPos(accountList_->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void LoginWindow::reportAccountMessage(const std::wstring& message) {
    // With a test hook installed the text is only recorded, an empty one too, and no dialog opens.
    if (g_loginTestHook) {
        g_loginTestHook->message = message;
        return;
    }
    if (!message.empty()) showTaskDialog(hwnd, message);
}

void LoginWindow::onAccountPicked(int index) {
    // While the list is being refilled, an index may not match accounts_ yet; -1 or an index past
    // the end is ignored as well.
    if (fillingAccounts_ || index < 0 || index >= static_cast<int>(accounts_.size())) return;
    applySavedLogin(accounts_[index]);
    // applySavedLogin() has only set avatar_ and mode_, so the picture and the mode bar are
    // brought in line here.
    showLoginAvatar();
    selectLoginMode(mode_);
}

void LoginWindow::fillAccountList() {
    // Covers clear() and every addItem(), so a selection callback raised by them does not
    // overwrite what the user typed.
    fillingAccounts_ = true;
    if (accountList_) accountList_->clear();
    accounts_ = accountRows(savedLoginsForRoom(room_.rkey), g_settings.name, room_.rkey);
    if (accountList_)
        for (const SavedLogin& account : accounts_) accountList_->addItem(account.username, -1);
    fillingAccounts_ = false;
}

void LoginWindow::applySavedLogin(const SavedLogin& login) {
    setInputText(LoginInput::Name, login.username);
    setInputText(LoginInput::RoomPassword, login.roomSecret);
    setInputText(LoginInput::NamePassword, login.nameSecret);
    // An avatar out of range is pulled to the nearest valid index, so a stored -1 becomes 0.
    avatar_ = std::clamp(login.avatar, 0, kLoginAvatarCount - 1);
    mode_ = modeOfAccount(login);
    showAvatarList(false);
    if (accountList_) accountList_->setVisible(false);
    layoutLoginMode();
}

std::wstring LoginWindow::saveAccount() {
    if (!row(LoginInput::Name).edit) return {};
    SavedLogin login;
    login.username = inputText(LoginInput::Name);
    login.roomKey = room_.rkey;
    if (login.username.empty()) return {};
    // Must be asked before storing; afterwards the name would be found even for a new account and
    // the wrong message chosen.
    const bool existed = hasSavedLogin(room_.rkey, login.username);
    // A password is stored only if the current mode uses it; otherwise its field stays empty, even
    // when the row holds text.
    if (mode_ >= kLoginModeMember) login.roomSecret = inputText(LoginInput::RoomPassword);
    if (mode_ == kLoginModeRegistered) login.nameSecret = inputText(LoginInput::NamePassword);
    login.mode = mode_;
    login.avatar = avatar_;
    const bool stored = storeSavedLogin(login);
    // Wiped before the result is tested, so the failure return leaves no password in the local
    // copy either.
    wipeText(login.roomSecret);
    wipeText(login.nameSecret);
    if (!stored) return resourceString("UnitLogin_rsLError");
    frontRecentName(g_settings.name, login.username, kRecentNamesOnSave);
    saveSettings();
    fillAccountList();
    return resourceString(existed ? "UnitLogin_rsLAEDTD" : "UnitLogin_rsASVD");
}

std::wstring LoginWindow::deleteSavedAccount() {
    if (!row(LoginInput::Name).edit) return {};
    const std::wstring name = inputText(LoginInput::Name);
    if (name.empty()) return {};
    // Either source is enough: a name found only among the recent names can still be deleted. If
    // neither has it, nothing is written and no message results.
    const bool saved = hasSavedLogin(room_.rkey, name);
    const bool dropped = dropRecentName(g_settings.name, name);
    if (!saved && !dropped) return {};
    if (!removeSavedLogin(room_.rkey, name)) return resourceString("UnitLogin_rsLError");
    saveSettings();
    for (LoginInput input : {LoginInput::Name, LoginInput::RoomPassword, LoginInput::NamePassword})
        setInputText(input, L"");
    if (accountList_) accountList_->setVisible(false);
    fillAccountList();
    return resourceString("UnitLogin_rsLADeld");
}

}  // namespace app
