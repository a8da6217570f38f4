// The Bans page of the Room Manage window and the bans placed from the
// device list and the login log.
#include "admin/manage_window.h"
#include "core/text.h"
#include "forms/controls/list_view.h"
#include "forms/controls/tab_set.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "forms/menus/menu.h"
#include "room/room_host.h"
#include "room/room_session.h"

namespace app {
namespace {

// buildBans cuts the tab set to this number, one tab for each of the two ban lists.
constexpr std::size_t kMaxBanTabs = 2;

// Shows the rows in vector order. The selected row number is later used as an index into the same
// vector in bans_, so the list must be refilled whenever bans_ changes.
void fillBanList(vcl::ListView* list, const std::vector<BanRow>& rows) {
    if (!list) return;
    list->clear();
    for (const BanRow& ban : rows) {
        const int row = list->addItem(utf8ToWide(ban.value), -1);
        if (row < 0) continue;
        const std::wstring cells[] = {ban.names, ban.ip, ban.location, ban.by, ban.at, ban.until};
        // Column 0 already holds the ban's value from addItem, so cell 0 goes to column 1 and cell
        // 5 to column 6.
        for (int column = 1; column <= 6; ++column) list->setItemText(row, column, cells[column - 1]);
    }
}

// Does nothing when the menu or the item is missing, which lets buildBans pass on the results of
// findMenu unchecked.
void setMenuItem(vcl::PopupMenu* menu, const char* name, std::function<void()> action) {
    if (!menu) return;
    if (vcl::MenuItem* item = menu->findItem(name))
        item->onClick = [action = std::move(action)](vcl::MenuItem*) { action(); };
}

void enableMenuItem(vcl::PopupMenu* menu, const char* name, bool enabled) {
    if (!menu) return;
    if (vcl::MenuItem* item = menu->findItem(name)) item->enabled = enabled;
}

}  // namespace

void RoomManage::buildBans() {
    if (auto* tabs = find<vcl::TabSet>("BanTab")) {
        if (tabs->tabs.size() > kMaxBanTabs) {
            tabs->tabs.resize(kMaxBanTabs);
            tabs->layoutTabs();
        }
        // The second tab counts as the address tab unless a caption contains "IP". With the
        // captions "IP" and "Device" ipTab_ becomes 0 and the device tab at 1 is the one selected.
        ipTab_ = 1;
        for (std::size_t i = 0; i < tabs->tabs.size(); ++i)
            if (tabs->tabs[i].caption.find(L"IP") != std::wstring::npos) ipTab_ = static_cast<int>(i);
        tabs->tabIndex = ipTab_ == 0 ? 1 : 0;
        tabs->invalidate();
        // The handler is attached after tabIndex was set, so the initial choice does not run it.
        // On a later change showIpList_ must be set first, because updateUnbanButton reads it to
        // choose the list.
        tabs->onTabSelected = [this](vcl::Ctl*, int index) {
            showIpList_ = index == ipTab_;
            if (vcl::Ctl* ip = form_.findChild("lvBanIPList")) ip->setVisible(showIpList_);
            if (vcl::Ctl* device = form_.findChild("lvBanIDList")) device->setVisible(!showIpList_);
            updateUnbanButton();
        };
    }
    if (vcl::Ctl* hidden = form_.findChild("pnlBanLC")) hidden->setVisible(false);
    vcl::PopupMenu* deviceMenu = form_.findMenu("BanIDMenu");
    vcl::PopupMenu* ipMenu = form_.findMenu("BanIPMenu");
    if (auto* list = find<vcl::ListView>("lvBanIDList")) {
        list->popupMenu = deviceMenu;
        list->onSelectionChanged = [this](vcl::Ctl*) { updateUnbanButton(); };
    }
    if (auto* list = find<vcl::ListView>("lvBanIPList")) {
        list->popupMenu = ipMenu;
        list->onSelectionChanged = [this](vcl::Ctl*) { updateUnbanButton(); };
    }
    if (vcl::Ctl* unban = form_.findChild("btnUnban")) unban->onClick = [this](vcl::Ctl*) { unbanSelected(); };
    setMenuItem(deviceMenu, "mnuUbnanID", [this] { unbanSelected(); });
    setMenuItem(ipMenu, "UnbanIP", [this] { unbanSelected(); });
    // Blocks the address of the selected device row. Rows made from a bare device id or user name
    // have no address, and banValue ignores the empty value.
    setMenuItem(deviceMenu, "mnuBlockIP", [this] {
        auto* list = find<vcl::ListView>("lvBanIDList");
        const int row = list ? list->selectedIndex() : -1;
        if (row >= 0 && row < static_cast<int>(bans_.deviceBans.size()))
            banValue("ip", wideToUtf8(bans_.deviceBans[row].ip), std::wstring());
    });
    for (const char* hidden : {"MenuItem4", "MenuItem2"})
        if (ipMenu)
            if (vcl::MenuItem* item = ipMenu->findItem(hidden)) item->visible = false;
}

// Both lists are filled, the hidden one too, so switching tabs only changes visibility. The button
// is updated last because refilling replaces the rows it depends on.
void RoomManage::fillBans() {
    fillBanList(find<vcl::ListView>("lvBanIDList"), bans_.deviceBans);
    fillBanList(find<vcl::ListView>("lvBanIPList"), bans_.ipBans);
    updateUnbanButton();
}

// Works out what the selection in the visible list allows. It runs after a tab change, a selection
// change and a refill, the three events here that can alter the answer.
void RoomManage::updateUnbanButton() {
    auto* list = find<vcl::ListView>(showIpList_ ? "lvBanIPList" : "lvBanIDList");
    const int row = list ? list->selectedIndex() : -1;
    const bool selected = row >= 0;
    // Either capability is enough to lift a ban. unbanSelected tests the same pair, so the two
    // places must change together.
    const bool may = selected && (caps_.canUnban || caps_.canAccounts);
    if (vcl::Ctl* unban = form_.findChild("btnUnban")) unban->setEnabled(may);
    enableMenuItem(form_.findMenu("BanIDMenu"), "mnuUbnanID", may);
    enableMenuItem(form_.findMenu("BanIPMenu"), "UnbanIP", may);
    // The bounds test comes before bans_.deviceBans[row] is read below, and the && there keeps an
    // invalid row from being used as an index.
    const bool deviceRow = !showIpList_ && selected && row < static_cast<int>(bans_.deviceBans.size());
    enableMenuItem(form_.findMenu("BanIDMenu"), "mnuBlockIP",
                   deviceRow && !bans_.deviceBans[row].ip.empty() && caps_.canDeviceBan);
}

// Serves the button and both menus, acting on whichever list is shown. The right and the row are
// tested again here, so the method does not rely on its callers being disabled.
void RoomManage::unbanSelected() {
    const std::vector<BanRow>& rows = showIpList_ ? bans_.ipBans : bans_.deviceBans;
    auto* list = find<vcl::ListView>(showIpList_ ? "lvBanIPList" : "lvBanIDList");
    const int row = list ? list->selectedIndex() : -1;
    if (row < 0 || row >= static_cast<int>(rows.size()) || !(caps_.canUnban || caps_.canAccounts)) return;
    // A copy, because the request lambdas carry the ban with them and must not refer to a vector
    // that a reload may replace.
    const BanRow ban = rows[row];
    auto done = [this] {
        showToast(resourceString("UnitMain_rsUunb"));
        reload();
    };
    // The device list mixes two kinds of ban. A user name is lifted through unbanUser, while
    // devices and addresses share manageBan and differ only in the kind "pc" or "ip".
    if (ban.kind == kBanUserName) {
        postManage([this, ban](net::ReplyHandler handler,
                               net::AliveToken alive) { room_.api().unbanUser(ban.value, std::move(handler), alive); },
                   done);
        return;
    }
    const std::string kind = ban.kind == kBanIp ? "ip" : "pc";
    postManage(
        [this, ban, kind](net::ReplyHandler handler, net::AliveToken alive) {
            room_.api().manageBan("unban", kind, ban.value, std::move(handler), alive);
        },
        done);
}

// Asks first and then sends the ban. An empty value ends it before the question, and a refusal
// ends it before the request. An empty shownName makes the question show the value itself.
void RoomManage::banValue(const std::string& kind, const std::string& value, const std::wstring& shownName) {
    if (value.empty()) return;
    if (!confirm(banQuestion(kind, value, shownName))) return;
    postManage(
        [this, kind, value](net::ReplyHandler handler, net::AliveToken alive) {
            room_.api().manageBan("ban", kind, value, std::move(handler), alive);
        },
        [this] { reload(); });
}

}  // namespace app
