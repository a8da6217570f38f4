/*
 * Builds the account editor, runs it modally and sends what was entered to the room's API. The
 * control handlers share one Editor by raw pointer: choosing a type rewrites its role and its
 * switched-off letters, and save reads the controls back into an AccountSave. The reply goes to
 * onSaved, which ends the modal loop on success or on an expired session and otherwise leaves the
 * editor open for another try. reloadManageAccounts reaches the same editor from a fresh manage
 * reply.
 */
#include "admin/account_editor.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "admin/admin_windows.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/label.h"
#include "forms/controls/list_view.h"
#include "forms/controls/panel.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "forms/menus/dialogs.h"
#include "room/room_host.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr int kMaxNameChars = 30;
constexpr int kMaxPasswordChars = 64;
// A COLORREF is 0x00BBGGRR, so this is red 0x37, green 0x9B, blue 0xFF.
constexpr COLORREF kFrameHot = 0xFF9B37;
constexpr COLORREF kFrameIdle = 0xE2E2E2;
constexpr COLORREF kRoleListSelection = 0xE4E4E4;
constexpr int kTypeButtonWidth = 24;

// A resource text, or the translated English when the resource is empty.
std::wstring resourceOr(const char* key, const wchar_t* english) {
    const std::wstring text = resourceString(key);
    return text.empty() ? translateText(english) : text;
}

// What the editor's handlers share; lives while the editor runs.
struct Editor {
    RoomSession& room;
    Capabilities caps;
    bool edit = false;
    int role = kRoleMember;
    // The permission letters switched off, not those granted; an empty string leaves each box of
    // the role checked that the manager may grant.
    std::string flags;
    // Row i of the type list shows roles[i], so the order must not change once the list is filled.
    std::vector<int> roles;
    // True from sending a save until its reply; save returns at once meanwhile.
    bool saving = false;
    bool expired = false;
    net::AliveToken alive = net::makeAliveToken();
    // Last, so that it goes first: its controls' handlers read the members above.
    vcl::Form form;

    explicit Editor(RoomSession& r) : room(r) {}
};

// The roles the manager may give, in order; an edited account's own role is
// always among them.
std::vector<int> roleChoices(const Capabilities& caps, const ManageAccount* account) {
    std::vector<int> roles;
    if (caps.manageMember) roles.push_back(kRoleMember);
    if (caps.manageAdmin) roles.push_back(kRoleAdmin);
    if (caps.manageSuperadmin) roles.push_back(kRoleSuperadmin);
    if (caps.manageMaster) {
        roles.push_back(kRoleMaster);
        roles.push_back(kRoleMasterGirl);
    }
    // A manager with only the member right who edits an admin gets {1, 2}: the account's present
    // role stays selectable although it could not be given anew.
    if (account && std::find(roles.begin(), roles.end(), account->roleCode) == roles.end())
        roles.push_back(account->roleCode);
    // Never returns an empty list, because showAccountEditor takes front() for a new account.
    if (roles.empty()) roles.push_back(kRoleMember);
    return roles;
}

// For display only: 0 shows as member and 7 as code 5, while Editor::role keeps the code as it
// came and save sends that one.
int clampRole(int role) {
    return role < kRoleMember ? kRoleMember : role > kRoleMasterGirl ? kRoleMasterGirl : role;
}

void showRole(Editor& e) {
    auto* type = e.form.findChildAs<vcl::Edit>("txtTPE");
    if (!type) return;
    type->setText(roleName(clampRole(e.role)));
    type->font.color = roleColor(clampRole(e.role));
    type->font.bold = true;
    type->ownFont = true;
    type->realize();
}

// The first sibling panel of the edit's frame turns hot while the pointer is
// over the edit.
void bindFrameHighlight(vcl::Form& form, const char* editName) {
    vcl::Ctl* edit = form.findChild(editName);
    if (!edit || !edit->parent) return;
    vcl::Ctl* frame = nullptr;
    // Only the first panel in child order counts, so the order of the controls in the form decides
    // which one is the frame.
    for (auto& sibling : edit->parent->children)
        if (sibling.get() != edit && dynamic_cast<vcl::Panel*>(sibling.get())) {
            frame = sibling.get();
            break;
        }
    if (!frame) return;
    edit->onMouseEnter = [frame](vcl::Ctl*) {
        frame->color = kFrameHot;
        frame->invalidate();
    };
    edit->onMouseLeave = [frame](vcl::Ctl*) {
        frame->color = kFrameIdle;
        frame->invalidate();
    };
}

// The Arabic editor: the rows mirrored inside their parents, labels and
// boxes right to left.
void mirrorForArabic(vcl::Form& form) {
    // Keeps the distance to the opposite edge: in a parent 200 wide, a control at left 10 with
    // width 50 moves to 200 - 10 - 50 = 140. Doing it twice puts the control back.
    auto mirror = [](vcl::Ctl* control) {
        if (control && control->parent)
            control->setBounds(control->parent->width - control->left - control->width, control->top,
                               control->width, control->height);
    };
    for (const char* name : {"Label1", "Label2", "Label3", "Label8", "btnTypes", "lstTPE", "chkLK", "Panel3",
                             "pnl1", "pnlPass", "Panel1"})
        mirror(form.findChild(name));
    for (const char* name : {"pnl1", "pnlPass", "Panel1", "Panel3"})
        if (vcl::Ctl* parent = form.findChild(name))
            for (auto& child : parent->children) mirror(child.get());
    for (const char* name : {"Label1", "Label2", "Label3", "Label8"})
        if (auto* label = form.findChildAs<vcl::Label>(name)) {
            label->alignment = 1;
            label->autoSize = true;
        }
    if (vcl::Ctl* boxes = form.findChild("Panel3"))
        for (auto& child : boxes->children)
            if (auto* check = dynamic_cast<vcl::CheckBox*>(child.get())) {
                check->rightToLeft = true;
                check->boxOnRight = true;
            }
    for (const char* name : {"txtName", "txtPass", "txtTPE"})
        if (auto* edit = form.findChildAs<vcl::Edit>(name)) edit->alignment = 1;
}

// Sets fixed places instead of mirroring, so it must run after mirrorForArabic, which moves
// btnTypes too. With a parent 150 wide the button takes 126 to 150 and the text 7 to 122; in
// Arabic the button takes 0 to 24 and the text 28 to 143. Either way 4 pixels stay between them.
void placeTypeControls(vcl::Form& form, bool arabic) {
    vcl::Ctl* button = form.findChild("btnTypes");
    vcl::Ctl* type = form.findChild("txtTPE");
    if (!button || !button->parent || !type) return;
    const int width = button->parent->width, height = button->parent->height;
    button->setBounds(arabic ? 0 : width - kTypeButtonWidth, 0, kTypeButtonWidth, height);
    type->setBounds(arabic ? 28 : 7, 3, width - 35, 18);
}

void save(Editor& e);

// Unlocks saving before it looks at the result, so that after an error the user can correct the
// input and send again. Result 1 is what showAccountEditor reports as saved; a 401 ends with 0 and
// leaves the mark that makes the caller learn of the expired session.
void onSaved(Editor& e, const net::Reply& reply) {
    e.saving = false;
    if (vcl::Ctl* ok = e.form.findChild("btnOK")) ok->setEnabled(true);
    if (reply.ok()) {
        showToast(resourceString(e.edit ? "UnitMain_rsMedtOK" : "UnitMain_rsMaddOK"));
        e.form.endModal(1);
    } else if (reply.status == 401) {
        e.expired = true;
        e.form.endModal(0);
    } else {
        showMessageDialog(e.form.hwnd, errorText(reply.errorCode()), resourceString("UnitAddUser_rsErrAU"));
    }
}

void save(Editor& e) {
    // The key bindings of the name and password edits call save as well, so disabling btnOK alone
    // would not stop a second request.
    if (e.saving) return;
    AccountSave account;
    account.edit = e.edit;
    if (auto* name = e.form.findChildAs<vcl::Edit>("txtName")) account.username = name->getText();
    if (auto* password = e.form.findChildAs<vcl::Edit>("txtPass")) account.password = password->getText();
    // The check sees the edit mark, the name and the password; the role, flags and lock are filled
    // in only after it. Each of the three problems below shows its message and leaves the editor
    // open with nothing sent.
    const std::string problem = checkAccountSave(account);
    if (problem == "short-username") {
        showMessageDialog(e.form.hwnd, resourceOr("UnitAddUser_rs2chr", L"Username must be 2 characters or more"),
                          L"");
        return;
    }
    if (problem == "invalid-username") {
        showMessageDialog(e.form.hwnd, errorText(problem), L"");
        return;
    }
    if (problem == "short-password") {
        showMessageDialog(e.form.hwnd, resourceOr("UnitAddUser_rsp4cgr", L"Password must be 4 characters or more"),
                          L"");
        return;
    }
    // Starts all false, so a box missing from the form counts as unchecked. A box disabled for
    // lack of the manager's right is unchecked too, so its letter is sent as switched off when it
    // belongs to the role.
    std::array<bool, kPermissionCount> checked{};
    for (int k = 0; k < kPermissionCount; ++k)
        if (auto* box = e.form.findChildAs<vcl::CheckBox>(kPermissionLetters[k].box)) checked[k] = box->checked;
    account.roleCode = e.role;
    account.flags = flagsFromBoxes(e.role, checked);
    auto* lock = e.form.findChildAs<vcl::CheckBox>("chkLK");
    account.machineLock = lock && lock->checked;
    e.saving = true;
    if (vcl::Ctl* ok = e.form.findChild("btnOK")) ok->setEnabled(false);
    Editor* editor = &e;
    // The reply arrives later and holds a raw Editor pointer; the token passed along is the one
    // showAccountEditor sets false before the Editor goes.
    e.room.api().saveAccount(account, [editor](const net::Reply& reply) { onSaved(*editor, reply); }, e.alive);
}

void fillRoleList(Editor& e) {
    auto* list = e.form.findChildAs<vcl::ListView>("lstTPE");
    if (!list) return;
    list->clear();
    for (int role : e.roles) list->addItem(roleName(clampRole(role)), -1);
    list->selectionColor = kRoleListSelection;
    Editor* editor = &e;
    // Looks the role up by row at drawing time; a row outside the list returns false and leaves
    // the colours and weight untouched.
    list->rowStyle = [editor](int row, int, COLORREF& text, COLORREF&, bool& bold) {
        if (row < 0 || row >= static_cast<int>(editor->roles.size())) return false;
        const int role = clampRole(editor->roles[row]);
        text = roleColor(role);
        bold = roleIsBold(role);
        return true;
    };
    list->onSelectItem = [editor, list](vcl::Ctl*, int row) {
        if (row < 0 || row >= static_cast<int>(editor->roles.size())) return;
        editor->role = editor->roles[row];
        // The old letters belonged to the former choice. Clearing them gives the chosen role its
        // full set within the manager's rights, even when the same role is picked again.
        editor->flags.clear();
        showRole(*editor);
        list->setVisible(false);
        updatePermissionBoxes(editor->form, editor->role, editor->flags, editor->caps);
    };
}

}  // namespace

// Called once when the editor opens and again after each choice of a type, since the role decides
// which letters apply. Boxes the form lacks are skipped.
void updatePermissionBoxes(vcl::Form& editor, int roleCode, const std::string& flags, const Capabilities& caps) {
    const PermissionBoxes boxes = permissionBoxes(roleCode, flags, caps);
    for (int k = 0; k < kPermissionCount; ++k)
        if (auto* box = editor.findChildAs<vcl::CheckBox>(kPermissionLetters[k].box)) {
            box->setEnabled(boxes.enabled[k]);
            box->setChecked(boxes.checked[k], false);
        }
}

// Returns false without showing anything when the room is closed, the form does not load or a
// required control is missing. It only ever sets sessionExpired to true, so the caller must start
// it at false.
bool showAccountEditor(RoomHost& host, HWND owner, const Capabilities& caps, const ManageAccount* account,
                       const std::wstring& prefill, bool& sessionExpired) {
    RoomSession& room = host.roomSession();
    if (room.closed()) return false;
    // The handlers below keep pointers to this object, so it must stay in place until the modal
    // loop has ended.
    auto editor = std::make_unique<Editor>(room);
    Editor& e = *editor;
    if (!e.form.load("TFRMADDUSER", owner)) return false;
    // These controls are used further down without a null check, so a form lacking one is turned
    // away here.
    for (const char* required : {"txtName", "txtPass", "txtTPE", "btnTypes", "lstTPE", "btnOK", "btnCancel"})
        if (!e.form.findChild(required)) return false;
    e.caps = caps;
    e.edit = account != nullptr;
    initDialogTitleBar(&e.form, "Image2", "Image3");
    if (vcl::Ctl* title = e.form.findChild("lblTitle"))
        title->setCaption(e.edit ? resourceOr("UnitManage_rsEdUSR", L"Edit Account")
                                 : resourceOr("UnitManage_rsAdUSR", L"Add New Account"));
    if (vcl::Ctl* hidden = e.form.findChild("Label4")) hidden->setVisible(false);
    e.roles = roleChoices(caps, account);
    // A new account starts with the lowest role the manager may give, as roleChoices lists them in
    // rising order.
    e.role = account ? account->roleCode : e.roles.front();
    e.flags = account ? account->flags : std::string();

    auto* name = e.form.findChildAs<vcl::Edit>("txtName");
    auto* password = e.form.findChildAs<vcl::Edit>("txtPass");
    name->setMaxLength(kMaxNameChars);
    password->setMaxLength(kMaxPasswordChars);
    name->setText(account ? utf8ToWide(account->username) : prefill);
    name->setReadOnly(e.edit);
    password->setText(L"");
    if (auto* type = e.form.findChildAs<vcl::Edit>("txtTPE")) type->setReadOnly(true);
    showRole(e);
    fillRoleList(e);
    vcl::Ctl* list = e.form.findChild("lstTPE");
    list->setVisible(false);
    e.form.findChild("btnTypes")->onClick = [list](vcl::Ctl*) {
        list->setVisible(!list->visible);
        if (list->visible) list->bringToFront();
    };
    vcl::Ctl* types = e.form.findChild("btnTypes");
    // The type button is left out on purpose: hiding the list on its mouse press would let the
    // click that follows open it again, and the button could never close it.
    e.form.onMouseDown = [list, types](vcl::Ctl* control) {
        if (control != list && control != types && !(control && list->contains(control))) list->setVisible(false);
    };
    if (auto* lock = e.form.findChildAs<vcl::CheckBox>("chkLK")) lock->setChecked(account && account->machineLock, false);
    if (e.edit) e.form.findChild("btnOK")->setCaption(resourceOr("UnitManage_rsEdt", L"Edit"));
    updatePermissionBoxes(e.form, e.role, e.flags, caps);
    bindFrameHighlight(e.form, "txtName");
    bindFrameHighlight(e.form, "txtPass");
    // The list and boxes are set up by now; only the layout depends on the language, with the
    // mirroring first and the fixed places second.
    const bool arabic = languageId() == kLanguageArabic;
    if (arabic) mirrorForArabic(e.form);
    placeTypeControls(e.form, arabic);

    Editor* ed = &e;
    bindDialogKeys(name, [ed] { save(*ed); }, [ed] { ed->form.endModal(0); });
    bindDialogKeys(password, [ed] { save(*ed); }, [ed] { ed->form.endModal(0); });
    e.form.findChild("btnOK")->onClick = [ed](vcl::Ctl*) { save(*ed); };
    e.form.findChild("btnCancel")->onClick = [ed](vcl::Ctl*) { ed->form.endModal(0); };
    // The name is read-only when editing, so the focus goes to the password then.
    e.form.onShow = [ed, name, password] { (ed->edit ? password : name)->setFocus(); };
    armDialogSnapshot(&e.form, true);
    // Cancel can end the loop while a save is still out. The token therefore goes false right
    // after it, before the Editor that the reply would touch is destroyed.
    const int result = host.runModalDialog(e.form, owner);
    *e.alive = false;
    e.alive.reset();
    if (e.expired) sessionExpired = true;
    return result == 1;
}

// Fetches the accounts anew, picks one and opens the editor for it. When no account fits, the
// editor opens for a new one with shownName prefilled.
void reloadManageAccounts(RoomHost& host, bool editFirst, const std::wstring& shownName) {
    RoomSession& room = host.roomSession();
    if (room.closed()) return;
    RoomHost* hostPtr = &host;
    RoomSession* roomPtr = &room;
    room.api().manage(1, 1, [hostPtr, roomPtr, editFirst, shownName](const net::Reply& reply) {
        RoomSession& r = *roomPtr;
        if (r.closed()) return;
        if (!reply.ok()) {
            // An expired session is handled by a resync rather than shown as an error.
            if (reply.status == 401)
                r.resync();
            else
                r.reportError(reply.errorCode());
            return;
        }
        const Capabilities caps = parseCapabilities(reply.json);
        if (!caps.canAccounts) {
            r.reportError("account-management-not-allowed");
            return;
        }
        // Without a lowerCase service the text stays as it is, and names then match only in the
        // same case.
        const LowerCase lower = [roomPtr](const std::wstring& text) {
            return roomPtr->services().lowerCase ? roomPtr->services().lowerCase(text) : text;
        };
        const AccountList list = parseAccounts(reply.json, r.session().username, lower, false);
        const ManageAccount* target = nullptr;
        const std::wstring wanted = lower(shownName);
        for (const ManageAccount& account : list.accounts) {
            // An empty wanted name matches nothing, so it leads to a new account. The search by
            // name can hit a protected account, which is refused below; the search for the first
            // one cannot.
            const bool match = editFirst ? !account.isProtected
                                         : !wanted.empty() && lower(utf8ToWide(account.username)) == wanted;
            if (match) {
                target = &account;
                break;
            }
        }
        if (target && target->isProtected) {
            r.reportError("master-account-protected");
            return;
        }
        // The editor's modal loop runs from a task of its own, not inside the reply.
        std::optional<ManageAccount> account;
        // The target points into the list, which ends with this reply, so the later task gets a
        // copy.
        if (target) account = *target;
        r.api().later([hostPtr, roomPtr, caps, account, shownName] {
            bool expired = false;
            showAccountEditor(*hostPtr, hostPtr->window().hwnd, caps, account ? &*account : nullptr,
                              account ? std::wstring() : shownName, expired);
            // The room may have closed while the editor was open.
            if (expired && !roomPtr->closed()) roomPtr->resync();
        });
    }, room.aliveToken());
}

}  // namespace app
