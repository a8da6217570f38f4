// The Accounts page of the Room Manage window: the list with its role
// filters and find mode, and the add, edit and delete of accounts.
#include "admin/account_editor.h"
#include "admin/manage_window.h"
#include "core/text.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/controls/list_view.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "forms/menus/dialogs.h"
#include "forms/menus/menu.h"
#include "room/room_host.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr COLORREF kAccountSelection = 0xE4E4E4;
constexpr int kFirstLetterColumn = 4;
constexpr int kMachineLockImage = 2;
constexpr int kNoMachineLockImage = 1;
constexpr int kLetterOffImageBase = 3;
// The image of a letter switched off for the account, by letter.
constexpr int kLetterOnImages[kPermissionCount] = {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 27, 27, 27, 28, 29};
constexpr const char* kFilterBoxes[] = {"chkF1", "chkF2", "chkF3", "chkF4"};
constexpr const char* kCountLabels[] = {"lblT1C", "lblT2C", "lblT3C", "lblT4C"};

// Both sides of a name comparison have to go through this function, since the room's own
// lower-casing may differ from the ASCII fallback.
std::wstring lowerOf(const RoomSession& room, const std::wstring& text) {
    return room.services().lowerCase ? room.services().lowerCase(text) : asciiLower(text);
}

}  // namespace

// The two lists share rows_, which describes the one filled last; setFindMode therefore refills
// after switching.
vcl::ListView* RoomManage::shownAccountList() const {
    return find<vcl::ListView>(findMode_ ? "lvFind" : "lvMembers");
}

// Goes from the list row through rows_ to accounts_: if the filter leaves accounts 0, 3 and 5, row
// 1 gives accounts_[3]. The pointer refers into that vector, so copy what is needed before
// anything that could replace the accounts.
const ManageAccount* RoomManage::selectedAccount() const {
    vcl::ListView* list = shownAccountList();
    const int row = list ? list->selectedIndex() : -1;
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &accounts_[rows_[row]];
}

void RoomManage::buildAccounts() {
    vcl::ImageList* images = form_.findImageList("ImgMembers");
    if (images) {
        images->append(vcl::getPackImage("MEMBER_ROW"));
        // The picture just appended is the last one: with 30 images before, the count is 31 and
        // the index 30. fillAccounts gives it to the rows it adds.
        rowImage_ = images->count() - 1;
    }
    for (const char* name : {"lvMembers", "lvFind"}) {
        auto* list = find<vcl::ListView>(name);
        if (!list) continue;
        if (!list->popupMenu) list->popupMenu = form_.findMenu("PPMembers");
        if (images) list->setImageLists(nullptr, images);
        list->selectionColor = kAccountSelection;
        // The row is checked against rows_ because the list may ask for a style while the two are
        // being refilled. Returning false leaves the passed colours and weight untouched, also for
        // a role outside the known range.
        list->rowStyle = [this](int row, int, COLORREF& text, COLORREF&, bool& bold) {
            if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
            const int role = accounts_[rows_[row]].roleCode;
            if (role < kRoleMember || role > kRoleMasterGirl) return false;
            text = roleColor(role);
            bold = roleIsBold(role);
            return true;
        };
        list->onSelectionChanged = [this](vcl::Ctl*) { updateAccountButtons(); };
        list->onItemActivate = [this](vcl::Ctl*, int) {
            const ManageAccount* account = selectedAccount();
            vcl::Ctl* edit = form_.findChild("btnEdit");
            // The button's state carries the whole rule of updateAccountButtons, including the
            // role and own-account checks, so activating a row cannot open what the button would
            // refuse.
            if (account && !account->isProtected && edit && edit->enabled) editAccount(account);
        };
    }
    // Shared by the buttons and the popup menu. The handlers store copies, as these locals end
    // with buildAccounts.
    auto addNew = [this] { editAccount(nullptr); };
    auto editSelected = [this] {
        if (const ManageAccount* account = selectedAccount()) editAccount(account);
    };
    if (vcl::Ctl* add = form_.findChild("btnAdd")) add->onClick = [addNew](vcl::Ctl*) { addNew(); };
    if (vcl::Ctl* edit = form_.findChild("btnEdit")) edit->onClick = [editSelected](vcl::Ctl*) { editSelected(); };
    if (vcl::Ctl* del = form_.findChild("btnDelete")) del->onClick = [this](vcl::Ctl*) { deleteAccount(); };
    if (vcl::Ctl* findButton = form_.findChild("btnFind")) findButton->onClick = [this](vcl::Ctl*) { setFindMode(true); };
    if (vcl::Ctl* cancel = form_.findChild("btnCancelFind"))
        cancel->onClick = [this](vcl::Ctl*) { setFindMode(false); };
    if (auto* edit = find<vcl::Edit>("edtFind")) {
        edit->onChange = [this](vcl::Ctl*) { fillAccounts(); };
        bindDialogKeys(edit, {}, [this] { setFindMode(false); });
    }
    for (const char* name : kFilterBoxes)
        if (vcl::Ctl* box = form_.findChild(name)) box->onClick = [this](vcl::Ctl*) { fillAccounts(); };
    if (vcl::PopupMenu* menu = form_.findMenu("PPMembers")) {
        if (vcl::MenuItem* item = menu->findItem("Addaccount1")) item->onClick = [addNew](vcl::MenuItem*) { addNew(); };
        if (vcl::MenuItem* item = menu->findItem("EDTAccount"))
            item->onClick = [editSelected](vcl::MenuItem*) { editSelected(); };
        if (vcl::MenuItem* item = menu->findItem("DelAccount"))
            item->onClick = [this](vcl::MenuItem*) { deleteAccount(); };
        // Runs at each opening, so the menu follows the current selection. Adding is greyed out
        // when not permitted, while the entries for an existing account are hidden.
        menu->onPopup = [this, menu] {
            vcl::Ctl* edit = form_.findChild("btnEdit");
            const bool editable = edit && edit->enabled;
            if (vcl::MenuItem* item = menu->findItem("Addaccount1")) item->enabled = caps_.canAccounts;
            for (const char* name : {"DelAccount", "N1", "EDTAccount"})
                if (vcl::MenuItem* item = menu->findItem(name)) item->visible = editable;
        };
    }
    for (const char* name : {"pnlFind", "lvFind"})
        if (vcl::Ctl* control = form_.findChild(name)) control->setVisible(false);
}

void RoomManage::setFindMode(bool on) {
    // Set first, because shownAccountList and the filter read it during the refill below.
    findMode_ = on;
    for (const char* name : {"pnlFind", "lvFind"})
        if (vcl::Ctl* control = form_.findChild(name)) control->setVisible(on);
    if (vcl::Ctl* members = form_.findChild("lvMembers")) members->setVisible(!on);
    if (auto* edit = find<vcl::Edit>("edtFind")) {
        // Empties the text in both directions, so a search starts with all names and leaves
        // nothing behind when it ends.
        edit->setText(L"");
        if (on) edit->setFocus();
    }
    fillAccounts();
}

// The ticked role boxes are alternatives, and the search text narrows them further. With no box
// ticked, all roles pass; with boxes 1 and 3 ticked, an account of role 2 is dropped whatever its
// name. An empty search text matches each name.
bool RoomManage::accountMatchesFilter(const ManageAccount& account) const {
    bool anyChecked = false, roleMatches = false;
    for (int n = 1; n <= 4; ++n) {
        auto* box = find<vcl::CheckBox>(kFilterBoxes[n - 1]);
        if (!box || !box->checked) continue;
        anyChecked = true;
        // The fourth box stands for both master roles, in line with the counts in fillAccounts.
        if (account.roleCode == n || (n == kRoleMaster && account.roleCode == kRoleMasterGirl)) roleMatches = true;
    }
    if (anyChecked && !roleMatches) return false;
    if (!findMode_) return true;
    auto* edit = find<vcl::Edit>("edtFind");
    const std::wstring wanted = edit ? lowerOf(room_, edit->getText()) : std::wstring();
    return wanted.empty() || lowerOf(room_, utf8ToWide(account.username)).find(wanted) != std::wstring::npos;
}

// Counts first, then fills the visible list. The counts cover all accounts, not just those the
// filter lets through, so they stay the same while the user types or ticks boxes.
void RoomManage::fillAccounts() {
    int counts[4] = {};
    for (const ManageAccount& account : accounts_) {
        // Roles above kRoleMaster are counted with it. A role below 1 falls in none of the four
        // counts but is still part of the total.
        const int role = account.roleCode > kRoleMaster ? kRoleMaster : account.roleCode;
        if (role >= 1 && role <= 4) ++counts[role - 1];
    }
    for (int i = 0; i < 4; ++i)
        if (vcl::Ctl* label = form_.findChild(kCountLabels[i]))
            label->setCaption(L"[" + std::to_wstring(counts[i]) + L"]");
    if (vcl::Ctl* total = form_.findChild("lblTotal"))
        total->setCaption(L"[" + std::to_wstring(accounts_.size()) + L"]");
    vcl::ListView* list = shownAccountList();
    // Emptied before the list, so that a callback raised by clearing finds no row and
    // selectedAccount returns null.
    rows_.clear();
    if (list) list->clear();
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
        const ManageAccount& account = accounts_[i];
        if (!accountMatchesFilter(account) || !list) continue;
        const int row = list->addItem(utf8ToWide(account.username), rowImage_);
        if (row < 0) continue;
        // Appended only after the row was added, which keeps positions in rows_ equal to list
        // rows; skipping a failed row without this would shift the later ones.
        rows_.push_back(static_cast<int>(i));
        list->setItemText(row, 1, roleName(account.roleCode));
        list->setItemImage(row, 2, account.machineLock ? kMachineLockImage : kNoMachineLockImage);
        const std::string letters = defaultPermissionLetters(account.roleCode);
        for (int k = 0; k < kPermissionCount; ++k) {
            const char letter = static_cast<char>('a' + k);
            // A letter the role does not have by default leaves its cell without an image.
            if (letters.find(letter) == std::string::npos) continue;
            const bool off = account.flags.find(letter) != std::string::npos;
            // A letter found in flags is switched off for the account. For 'c', k is 2 and the
            // column 6; the image is 20 when the letter is in flags and 5 when it is not.
            list->setItemImage(row, k + kFirstLetterColumn, off ? kLetterOnImages[k] : kLetterOffImageBase + k);
        }
    }
    updateAccountButtons();
}

void RoomManage::updateAccountButtons() {
    if (vcl::Ctl* add = form_.findChild("btnAdd")) add->setEnabled(caps_.canAccounts);
    const ManageAccount* account = selectedAccount();
    bool editable = false;
    if (account && caps_.canAccounts && !account->isProtected) {
        const std::wstring name = lowerOf(room_, utf8ToWide(account->username));
        // Neither the account named "master" nor the user's own can be edited or deleted from this
        // page, whatever the role. The row activation and the popup menu read the result back from
        // btnEdit, so a new condition belongs here.
        editable = name != L"master" && name != lowerOf(room_, utf8ToWide(room_.session().username)) &&
                   canManageRole(caps_, account->roleCode);
    }
    for (const char* name : {"btnEdit", "btnDelete"})
        if (vcl::Ctl* button = form_.findChild(name)) button->setEnabled(editable);
}

void RoomManage::editAccount(const ManageAccount* account) {
    if (!caps_.canAccounts) return;
    // The editor gets a copy because the pointer refers into accounts_, which may be replaced
    // while the editor is open. Null stands for a new account.
    std::unique_ptr<ManageAccount> copy = account ? std::make_unique<ManageAccount>(*account) : nullptr;
    bool expired = false, saved = false;
    const bool open = runModalStep(
        [&] { saved = showAccountEditor(host_, form_.hwnd, caps_, copy.get(), std::wstring(), expired); });
    // When the step reports that the window is no longer open, the method leaves without touching
    // another member.
    if (!open) return;
    // Expiry goes before a save: reloading would need the session that has just ended.
    if (expired)
        endForExpiry();
    else if (saved)
        reload();
}

void RoomManage::deleteAccount() {
    const ManageAccount* account = selectedAccount();
    if (!account || account->isProtected || !caps_.canAccounts) return;
    // Copied before the question is asked, since the account pointer may not stay valid while the
    // confirmation is open. The request below captures this copy.
    const std::string username = account->username;
    std::wstring title = resourceString("UnitManage_rsDlUSR");
    // Falls back to the translated English text when the resource string is empty, as does the
    // question below.
    if (title.empty()) title = translateText(L"Delete Account");
    std::wstring sure = resourceString("UnitManage_rsAUSR");
    if (sure.empty()) sure = translateText(L"Are you sure?");
    if (!confirm(title + L" : " + utf8ToWide(username) + L"\r\n" + sure)) return;
    postManage([this, username](net::ReplyHandler handler,
                                net::AliveToken alive) { room_.api().deleteAccount(username, std::move(handler), alive); },
               [this] {
                   // On success the accounts are fetched again instead of removing the row here,
                   // so rows_ and the counts are rebuilt from the server's list.
                   showToast(resourceString("UnitMain_rsADel"));
                   reload();
               });
}

}  // namespace app
