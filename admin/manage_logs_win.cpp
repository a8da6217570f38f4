// The login and admin log pages of the Room Manage window: 100 rows a page,
// paged by the service; copy, ban from a row and clear.
#include "admin/manage_logs.h"
#include "admin/manage_window.h"
#include "core/clipboard.h"
#include "forms/controls/list_view.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "forms/menus/menu.h"
#include "room/room_host.h"
#include "room/room_session.h"

namespace app {
namespace {

// The exact length a client id needs before the log menu offers the machine ban.
constexpr std::size_t kClientIdChars = 32;

// Looks the control up by name and does nothing when the form has none, so the fill methods need
// no checks of their own.
void setCaption(vcl::Form& form, const char* name, const std::wstring& text) {
    if (vcl::Ctl* control = form.findChild(name)) control->setCaption(text);
}

void setEnabled(vcl::Form& form, const char* name, bool enabled) {
    if (vcl::Ctl* control = form.findChild(name)) control->setEnabled(enabled);
}

// Gives null both for a missing member and for one that is not an array, so callers loop only over
// a real array.
const JsonValue* arrayOf(const JsonValue& reply, const char* name) {
    const JsonValue* array = reply.find(name);
    return array && array->kind == JsonKind::Array ? array : nullptr;
}

}  // namespace

// Connects the paging buttons, the name colouring and the two popup menus to this object. The
// handlers capture this, so the object must still exist whenever one of them runs.
void RoomManage::buildLogs() {
    // One helper serves all four buttons: the member pointers choose the login or the admin page
    // pair, and step is 1 or -1. The handler copies them, because the helper's parameters are gone
    // by the time of a click.
    auto page = [this](const char* button, int RoomManage::*current, int RoomManage::*count, int step) {
        if (vcl::Ctl* control = form_.findChild(button))
            control->onClick = [this, current, count, step](vcl::Ctl*) {
                const int next = this->*current + step;
                // Leaves the page as it is at either end: from page 1 a step of -1 gives 0, which
                // is refused.
                if (next < 1 || next > this->*count) return;
                this->*current = next;
                reload();
            };
    };
    page("btnLogNext", &RoomManage::loginPage_, &RoomManage::loginPages_, 1);
    page("btnLogPerv", &RoomManage::loginPage_, &RoomManage::loginPages_, -1);
    page("btnALogNext", &RoomManage::adminPage_, &RoomManage::adminPages_, 1);
    page("btnALogPerv", &RoomManage::adminPage_, &RoomManage::adminPages_, -1);
    if (auto* log = find<vcl::ListView>("lvLog")) {
        log->popupMenu = form_.findMenu("PPLog");
        // Colours the name column by the role of the row. It returns true only when it has set the
        // text colour; the bounds test covers a list row that has no entry in loginRows_.
        log->rowStyle = [this](int row, int column, COLORREF& text, COLORREF&, bool&) {
            if (column != 1 || row < 0 || row >= static_cast<int>(loginRows_.size())) return false;
            const std::int64_t color = loginRoleColor(loginRows_[row].roleCode);
            if (color < 0) return false;
            text = static_cast<COLORREF>(color);
            return true;
        };
    }
    if (auto* log = find<vcl::ListView>("lvALog")) log->popupMenu = form_.findMenu("PPALog");
    if (vcl::PopupMenu* menu = form_.findMenu("PPLog")) {
        if (vcl::MenuItem* item = menu->findItem("mnuCopyLog"))
            item->onClick = [this](vcl::MenuItem*) { copyLogRow(false); };
        // The flag picks what is banned: false takes the client id of the row, true its IP
        // address.
        if (vcl::MenuItem* item = menu->findItem("BanMachine1"))
            item->onClick = [this](vcl::MenuItem*) { banFromLog(false); };
        if (vcl::MenuItem* item = menu->findItem("BlockIPAddress1"))
            item->onClick = [this](vcl::MenuItem*) { banFromLog(true); };
        if (vcl::MenuItem* item = menu->findItem("Clear1")) item->onClick = [this](vcl::MenuItem*) { clearLoginLog(); };
        // Item states depend on the selected row, which can change between fills, so they are
        // worked out again at each opening.
        menu->onPopup = [this] { updateLogMenu(); };
    }
    if (vcl::PopupMenu* menu = form_.findMenu("PPALog"))
        if (vcl::MenuItem* item = menu->findItem("mnuACopy"))
            item->onClick = [this](vcl::MenuItem*) { copyLogRow(true); };
}

void RoomManage::updateLogMenu() {
    vcl::PopupMenu* menu = form_.findMenu("PPLog");
    if (!menu) return;
    auto* log = find<vcl::ListView>("lvLog");
    const int row = log ? log->selectedIndex() : -1;
    // Null when nothing is selected or the row has no entry; both ban items are then disabled.
    // Clearing needs no selection and depends on its capability alone.
    const LoginLogRow* selected = row >= 0 && row < static_cast<int>(loginRows_.size()) ? &loginRows_[row] : nullptr;
    if (vcl::MenuItem* item = menu->findItem("BanMachine1"))
        item->enabled = selected && caps_.canDeviceBan && selected->clientId.size() == kClientIdChars;
    if (vcl::MenuItem* item = menu->findItem("BlockIPAddress1"))
        item->enabled = selected && caps_.canDeviceBan && !selected->ip.empty();
    if (vcl::MenuItem* item = menu->findItem("Clear1")) item->enabled = caps_.canClearLoginHistory;
}

// Shows the login history held in reply_. List items and loginRows_ are filled in the same order,
// since the colouring, the menu and the bans use a list index to look into loginRows_. If the two
// got out of step, a ban would take its value from another row.
void RoomManage::fillLoginLog() {
    auto* log = find<vcl::ListView>("lvLog");
    loginRows_.clear();
    if (log) log->clear();
    if (const JsonValue* items = arrayOf(reply_, "loginHistory"))
        for (const JsonValue& item : items->items) {
            LoginLogRow row = loginLogRow(item);
            if (log) {
                const int index = log->addItem(row.columns[0], -1);
                for (std::size_t c = 1; c < kLoginLogColumns; ++c) log->setItemText(index, static_cast<int>(c), row.columns[c]);
            }
            // Comes last because the move empties the row, whose columns the list needs first.
            loginRows_.push_back(std::move(row));
        }
    // The total comes from the reply, as the rows added above are only those of one page.
    setCaption(form_, "lblLogsCount", std::to_wstring(reply_.getInt("loginHistoryCount")));
    setCaption(form_, "lbllogPage", std::to_wstring(loginPage_));
    setCaption(form_, "lblTotalPages", std::to_wstring(loginPages_));
    // On page 1 of 3 only the next button is enabled, on page 3 of 3 only the previous one, and
    // with a single page neither.
    setEnabled(form_, "btnLogPerv", loginPage_ >= 2);
    setEnabled(form_, "btnLogNext", loginPage_ < loginPages_);
    // The refill may have removed the selected row, so the ban items are set again.
    updateLogMenu();
}

// Shows the admin history held in reply_. It keeps no rows beside the list, because copying, the
// one action of this list's menu, reads the text back from the list.
void RoomManage::fillAdminLog() {
    auto* log = find<vcl::ListView>("lvALog");
    if (log) log->clear();
    if (const JsonValue* items = arrayOf(reply_, "adminHistory"))
        for (const JsonValue& item : items->items) {
            const AdminLogRow row = adminLogRow(item);
            if (!log) continue;
            const int index = log->addItem(row.columns[0], row.image);
            for (std::size_t c = 1; c < kAdminLogColumns; ++c) log->setItemText(index, static_cast<int>(c), row.columns[c]);
        }
    setCaption(form_, "lblALogsCount", std::to_wstring(reply_.getInt("adminHistoryCount")));
    setCaption(form_, "lblAlogPage", std::to_wstring(adminPage_));
    setCaption(form_, "lblATotalPages", std::to_wstring(adminPages_));
    setEnabled(form_, "btnALogPerv", adminPage_ >= 2);
    setEnabled(form_, "btnALogNext", adminPage_ < adminPages_);
}

// Copies the selected row as displayed, taking the cell texts from the list itself, so one method
// serves both logs.
void RoomManage::copyLogRow(bool adminLog) {
    auto* log = find<vcl::ListView>(adminLog ? "lvALog" : "lvLog");
    const int row = log ? log->selectedIndex() : -1;
    // Also covers a missing list, which gives row -1, so log can be used without a test below.
    if (row < 0) return;
    std::vector<std::wstring> columns;
    const std::size_t count = adminLog ? kAdminLogColumns : kLoginLogColumns;
    for (std::size_t c = 0; c < count; ++c) columns.push_back(log->itemText(row, static_cast<int>(c)));
    setClipboardText(form_.hwnd, copyRowText(columns));
}

void RoomManage::banFromLog(bool address) {
    auto* log = find<vcl::ListView>("lvLog");
    const int row = log ? log->selectedIndex() : -1;
    if (row < 0 || row >= static_cast<int>(loginRows_.size())) return;
    const LoginLogRow& entry = loginRows_[row];
    // Value and shown text are copies, so they stay valid even if loginRows_ is refilled while the
    // ban is under way.
    const std::string value = address ? entry.ip : entry.clientId;
    if (value.empty()) return;
    // An address ban names the address display, a machine ban the user name; when that column is
    // empty, the raw value is shown instead.
    const std::wstring shown = entry.columns[address ? 2 : 1];
    banValue(address ? "ip" : "pc", value, shown.empty() ? utf8ToWide(value) : shown);
}

// Asks for confirmation, then hands postManage two steps: the request itself, and a follow-up that
// shows the message and reloads.
void RoomManage::clearLoginLog() {
    if (!caps_.canClearLoginHistory) return;
    std::wstring question = resourceString("UnitManage_rsCLRLG");
    if (question.empty()) question = translateText(L"Clear Log History");
    if (!confirm(question)) return;
    postManage([this](net::ReplyHandler handler,
                      net::AliveToken alive) { room_.api().clearLoginLog(std::move(handler), alive); },
               [this] {
                   showToast(resourceString("UnitMain_rsLogCleared"));
                   // The page shown before may no longer exist once the history is cleared, so the
                   // reload starts from the first.
                   loginPage_ = 1;
                   reload();
               });
}

}  // namespace app
