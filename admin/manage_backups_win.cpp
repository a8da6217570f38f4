// The Backups page of the Room Manage window: the list, a new backup with
// its description, and a restore, which asks first.
#include "admin/manage_backups.h"
#include "admin/manage_window.h"
#include "core/errors.h"
#include "core/text.h"
#include "forms/controls/edit.h"
#include "forms/controls/list_view.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "forms/menus/dialogs.h"
#include "room/room_host.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr int kMaxDescriptionChars = 50;
constexpr COLORREF kEvenRow = 0xF6F6F6;
constexpr COLORREF kOddRow = 0xFFFFFF;
// The id column is filled but kept at zero width, so the id stays out of sight. Columns 0 and 1
// take the description and the master.
constexpr int kIdColumn = 2;
constexpr int kDateColumn = 3;

}  // namespace

// Wires the page's controls to the methods below. A control the form lacks is skipped, so the rest
// of the page still works.
void RoomManage::buildBackups() {
    auto* list = find<vcl::ListView>("lvBackup");
    if (list) {
        list->onSelectionChanged = [this, list](vcl::Ctl*) {
            // Restore needs both a selected row and the primary master, and the right is asked for
            // again at each selection change instead of being remembered from the build.
            if (vcl::Ctl* restore = form_.findChild("btnRestoreBackup"))
                restore->setEnabled(isPrimaryMaster() && list->selectedIndex() >= 0);
        };
        list->rowStyle = [](int row, int, COLORREF&, COLORREF& back, bool&) {
            back = row % 2 == 0 ? kEvenRow : kOddRow;
            return true;
        };
        list->setColumnWidth(kIdColumn, 0);
    }
    if (vcl::Ctl* box = form_.findChild("pnlBK")) box->setVisible(false);
    if (vcl::Ctl* create = form_.findChild("btnNewBackup")) {
        create->setEnabled(isPrimaryMaster());
        create->onClick = [this](vcl::Ctl*) { showBackupBox(); };
    }
    // The Cancel handler takes its own copy of this lambda, because the local one ends with this
    // function.
    auto hideBox = [this] {
        if (vcl::Ctl* box = form_.findChild("pnlBK")) box->setVisible(false);
    };
    if (vcl::Ctl* ok = form_.findChild("btnOKBK")) ok->onClick = [this](vcl::Ctl*) { createBackup(); };
    if (vcl::Ctl* cancel = form_.findChild("btnCancel2")) cancel->onClick = [hideBox](vcl::Ctl*) { hideBox(); };
    if (vcl::Ctl* name = form_.findChild("txtbkname")) bindDialogKeys(name, [this] { createBackup(); }, hideBox);
    if (vcl::Ctl* restore = form_.findChild("btnRestoreBackup")) {
        restore->setEnabled(false);
        restore->onClick = [this](vcl::Ctl*) { restoreBackup(); };
    }
}

void RoomManage::showBackupBox() {
    // Repeats the rule that enables the New Backup button, so the box stays shut even if the right
    // has gone since the button was enabled.
    if (!isPrimaryMaster()) return;
    vcl::Ctl* box = form_.findChild("pnlBK");
    if (!box) return;
    box->setVisible(true);
    box->bringToFront();
    if (auto* name = find<vcl::Edit>("txtbkname")) {
        name->setMaxLength(kMaxDescriptionChars);
        name->setFocus();
    }
}

// Refills the list from the service. Without the primary master's right no request is sent, and
// the rows and ids of an earlier listing are removed.
void RoomManage::listBackups() {
    if (vcl::Ctl* restore = form_.findChild("btnRestoreBackup")) restore->setEnabled(false);
    auto* list = find<vcl::ListView>("lvBackup");
    if (!isPrimaryMaster()) {
        if (list) list->clear();
        backupIds_.clear();
        takeDialogSnapshot(&form_, false);
        return;
    }
    // The first lambda sends the request with the handler it is given, and the second receives the
    // reply. Create and restore follow the same pattern.
    postBackups(
        [this](net::ReplyHandler handler, net::AliveToken alive) {
            room_.api().backups("list", "", "", std::move(handler), alive);
        },
        [this, list](const net::Reply& reply) {
            // A failed listing leaves the old rows and ids in place, still matching each other.
            if (!reply.ok()) {
                showError(reply.errorCode());
                return;
            }
            if (list) list->clear();
            // backupIds_ runs parallel to the list: element n is the id of row n. Both are emptied
            // and filled together, because restoreBackup turns the selected row into an id through
            // it.
            backupIds_.clear();
            for (const BackupRow& backup : readBackups(reply.json)) {
                backupIds_.push_back(backup.id);
                if (!list) continue;
                const int row = list->addItem(backup.description, -1);
                list->setItemText(row, 1, backup.master);
                list->setItemText(row, kIdColumn, utf8ToWide(backup.id));
                list->setItemText(row, kDateColumn, backup.createdAt);
            }
            // Disabled a second time because a row may have been selected, and the button enabled,
            // while the request was under way.
            if (vcl::Ctl* restore = form_.findChild("btnRestoreBackup")) restore->setEnabled(false);
            takeDialogSnapshot(&form_, false);
        });
}

// Sends the typed description and closes the box at once, before the outcome is known.
void RoomManage::createBackup() {
    auto* name = find<vcl::Edit>("txtbkname");
    std::string description = name ? wideToUtf8(name->getText()) : std::string();
    // Trimming serves only the test for blank input: "   " becomes the default text, while " May "
    // is sent with its spaces.
    if (trimWhitespace(description).empty()) description = wideToUtf8(resourceString("UnitManage_rsBKT"));
    if (vcl::Ctl* box = form_.findChild("pnlBK")) box->setVisible(false);
    if (name) name->setText(L"");
    // The description is captured by value, since the edit has just been cleared and the local may
    // be gone when the request is made.
    postBackups(
        [this, description](net::ReplyHandler handler, net::AliveToken alive) {
            room_.api().backups("create", "description", description, std::move(handler), alive);
        },
        [this](const net::Reply& reply) {
            if (reply.ok()) {
                showToast(resourceString("UnitMain_rsBKUOK"));
                listBackups();
            } else if (reply.errorCode() == "backup-daily-limit") {
                // The daily limit has a message of its own, and other codes go through showError.
                showMessageDialog(form_.hwnd, resourceString("UnitMain_rsBKUErr"), std::wstring());
            } else {
                showError(reply.errorCode());
            }
        });
}

void RoomManage::restoreBackup() {
    auto* list = find<vcl::ListView>("lvBackup");
    const int row = list ? list->selectedIndex() : -1;
    // Without a list the row is -1 and the method ends here, so the list pointer can be used
    // below.
    if (row < 0 || row >= static_cast<int>(backupIds_.size())) return;
    // Copied before the question, so the restore goes to the backup the user was asked about even
    // if backupIds_ is refilled while the question is open.
    const std::string id = backupIds_[row];
    if (!confirm(restoreQuestion(list->itemText(row, 0), list->itemText(row, kDateColumn)))) return;
    postBackups(
        [this, id](net::ReplyHandler handler, net::AliveToken alive) {
            room_.api().backups("restore", "id", id, std::move(handler), alive);
        },
        [this](const net::Reply& reply) {
            if (reply.ok()) {
                showToast(resourceString("UnitMain_rsRBLUOK"));
                reloadSettings();
                return;
            }
            const std::string code = reply.errorCode();
            if (code == "backup-role-limit" && reply.parsed) {
                // A role limit reply whose index lies outside 1 to 4 gives no text. It then falls
                // through to the general failure message below.
                if (const std::optional<std::wstring> text = roleLimitMessage(reply.json, languageId())) {
                    showMessageDialog(form_.hwnd, *text, resourceString("UnitMain_rsErrBKUT"));
                    return;
                }
            }
            if (code == "primary-master-only")
                showError(code);
            else
                showMessageDialog(form_.hwnd, resourceString("UnitMain_rsRBKUErr"), std::wstring());
        });
}

}  // namespace app
