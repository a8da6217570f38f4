// The Room Manage window's life (open, re-show, reload, close), its page
// selector, its two request routines and the General page.
#include "admin/manage_window.h"

#include <cwchar>
#include <utility>

#include "admin/admin_windows.h"
#include "admin/manage_logs.h"
#include "admin/room_theme_win.h"
#include "admin/server_time.h"
#include "core/errors.h"
#include "core/task.h"
#include "core/text.h"
#include "forms/base/form.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "forms/menus/dialogs.h"
#include "room/room_host.h"
#include "room/room_session.h"

namespace app {
namespace {

// Opens, shows, reloads and closes the manage window of a room window, and routes its requests.
// openRoomManage fetches the reply first and creates the window only when that reply is ok;
// setReply, parseReply and build must then run in that order. manageWindows() owns each window
// with its controller, and the alive token stops late replies and interrupted dialogs from
// touching a controller that has gone. Requests go through postManage, postBackups or reload,
// which share the handling of 401: it marks the session expired and ends the window, and the close
// path then resynchronises the room.
constexpr char kProductName[] = "Zuna";
constexpr int kPanelLeft = 191;
constexpr int kPanelTop = 57;
constexpr int kSideButtonLeft = -6;
constexpr int kSideButtonTop = 4;
constexpr int kSideButtonStep = 44;
constexpr wchar_t kNotAvailable[] = L"N/A";

// The form's names for a page's panel and for the side button that opens it. kPages is indexed by
// page number, so its entries must keep the order of the kPage constants.
struct PageEntry {
    const char* panel;
    const char* button;
};

// By page index.
constexpr PageEntry kPages[kManagePages] = {
    {"pnlGeneral", "btnGeneral"}, {"PnlAccounts", "btnAccounts"}, {"pnlSettings", "btnSettings"},
    {"pnlBanned", "btnBanned"},   {"pnlLog", "btnlog"},           {"pnlALog", "btnALog"},
    {"pnlBackup", "btnBackup"},
};
// The order of the page buttons down the side.
constexpr int kButtonOrder[kManagePages] = {kPageGeneral, kPageBackups,  kPageAccounts, kPageSettings,
                                            kPageBans,    kPageLoginLog, kPageAdminLog};

// The start page: ZUNA_DLG_PAGE when it names an allowed page, else General.
int startPage(const RoomSession& room, const std::array<bool, kManagePages>& allowed) {
    const std::wstring text = room.environment("ZUNA_DLG_PAGE");
    if (text.empty()) return kPageGeneral;
    wchar_t* end = nullptr;
    const long page = std::wcstol(text.c_str(), &end, 10);
    // The range is tested before allowed[page] is read. Text without a leading number falls back
    // to General, while trailing characters are ignored: "3x" means page 3.
    if (end == text.c_str() || page < 0 || page >= kManagePages || !allowed[page]) return kPageGeneral;
    return static_cast<int>(page);
}

void setLabel(vcl::Form& form, const char* name, const std::wstring& text) {
    if (vcl::Ctl* label = form.findChild(name)) label->setCaption(text);
}

// The room window's manage window, or null.
ManageWindow* entryOf(RoomHost& host) {
    // An entry whose close path has run is still found until the posted task erases it, so callers
    // that need a usable window must also test `closing`.
    auto found = manageWindows().find(&host);
    return found == manageWindows().end() ? nullptr : found->second.get();
}

// A new window for the reply: built, shown and entered in the map.
void createManageWindow(RoomHost& host, const net::Reply& reply) {
    auto window = std::make_unique<ManageWindow>();
    window->form = std::make_unique<vcl::Form>();
    // On a failed load the unique_ptr frees the half-made window, and nothing has been entered in
    // the map yet.
    if (!window->form->load("TFRMMANAGE", host.window().hwnd)) return;
    vcl::Form& form = *window->form;
    window->manage = std::make_unique<RoomManage>(host, form);
    window->manage->setReply(reply.json);
    window->manage->parseReply();
    window->manage->build();
    applyManageTheme(host.palette(), form);
    // The handlers keep this plain pointer. It stays valid after the move into the map, since only
    // the owning pointer moves and not the object.
    ManageWindow* raw = window.get();
    if (auto* close = form.findChild("Image5")) {
        // build() hides this image, so showing it has to come after that call.
        close->setVisible(true);
        close->onClick = [raw](vcl::Ctl*) {
            // The flag tells the WM_SHOWWINDOW handler that this hide is not a close. The window
            // and its controller stay in the map, and openRoomManage shows them again and reloads.
            raw->hiding = true;
            raw->form->hide();
            raw->hiding = false;
        };
    }
    RoomHost* hostPtr = &host;
    // Only a hide of the window itself closes it. When its owner is
    // minimized (SW_PARENTCLOSING), the system's own handling hides it, to
    // show it again with the owner.
    form.onMessage = [raw, hostPtr](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        // A wParam of 0 means the window is being hidden. An lParam of 0 means that a ShowWindow
        // call caused it, not a change of the owner's state.
        if (message != WM_SHOWWINDOW || wParam != 0) return false;
        if (lParam == SW_PARENTCLOSING) {
            raw->hiding = true;
            // The default handling hides the window itself, so it runs with the flag set, lest a
            // hide message sent from within it be taken for a close.
            result = DefWindowProcW(raw->form->hwnd, message, wParam, lParam);
            raw->hiding = false;
            return true;
        }
        if (lParam == 0 && !raw->hiding) onManageWindowClosed(*hostPtr);
        return false;
    };
    form.onClose = [hostPtr] { onManageWindowClosed(*hostPtr); };
    // The backups page is pictured once its list has come.
    if (window->manage->panel() != kPageBackups) armDialogSnapshot(&form, false);
    // The entry must be in place before the window is shown, because the close path finds the
    // window through the map. `window` is empty from here on; `form` still refers to the same
    // object.
    manageWindows()[&host] = std::move(window);
    form.show(SW_SHOW);
    SetForegroundWindow(form.hwnd);
}

}  // namespace

// Left to the default order, the controller would go first, as it is declared after the form. With
// this order its form_ reference is already dead when ~RoomManage runs, so that destructor must
// not use the form.
ManageWindow::~ManageWindow() {
    form.reset();
    manage.reset();
}

ManageWindowMap& manageWindows() {
    static ManageWindowMap windows;
    return windows;
}

// An open window is shown again and reloaded at its current log pages; otherwise the first page of
// both logs is requested. That request runs under the room's token, as there is no controller yet.
void openRoomManage(RoomHost& host) {
    RoomSession& room = host.roomSession();
    if (room.closed()) return;
    if (ManageWindow* open = entryOf(host); open && !open->closing) {
        open->form->show(SW_SHOW);
        SetForegroundWindow(open->form->hwnd);
        if (open->manage) open->manage->reload();
        return;
    }
    RoomHost* hostPtr = &host;
    room.api().manage(1, 1, [hostPtr](const net::Reply& reply) {
        RoomSession& r = hostPtr->roomSession();
        if (r.closed()) return;
        if (reply.ok()) {
            // Two calls before the first reply send two requests. The second reply finds the entry
            // and is dropped, which keeps it to one window per room window.
            if (!entryOf(*hostPtr)) createManageWindow(*hostPtr, reply);
        } else if (reply.status == 401) {
            r.resync();
        } else {
            r.reportError(reply.errorCode());
        }
    }, room.aliveToken());
}

// Destroys the window before returning, unlike onManageWindowClosed, which posts the erase. If
// that close path has already run, the erase is left to its task.
void closeManageWindow(RoomHost& host) {
    auto found = manageWindows().find(&host);
    if (found == manageWindows().end() || found->second->closing) return;
    ManageWindow& open = *found->second;
    // Marks the hide as the program's own; otherwise it would start the close path in the middle
    // of this one.
    open.hiding = true;
    open.form->hide();
    open.hiding = false;
    // The token goes before the modal loops are ended, so a runModalStep that returns afterwards
    // sees false and leaves the controller alone.
    if (open.manage) open.manage->dropAliveToken();
    vcl::endModalsOwnedBy(open.form->hwnd);
    manageWindows().erase(found);
}

void onManageWindowClosed(RoomHost& host) {
    ManageWindow* open = entryOf(host);
    if (!open || open->closing) return;
    // Set before anything else, because a hide message and onClose can both lead here; the second
    // call returns above.
    open->closing = true;
    const bool expired = open->manage && open->manage->sessionExpired();
    if (open->manage) open->manage->dropAliveToken();
    // The dialogs and questions over the window end with it.
    vcl::endModalsOwnedBy(open->form->hwnd);
    RoomHost* hostPtr = &host;
    // The erase is posted because this runs inside the form's own handlers, and erasing at once
    // would destroy the form under them. The task uses hostPtr as a key and `open` for comparison
    // only, so it follows neither pointer and leaves a different window under that key alone.
    net::postToUi([hostPtr, open] {
        auto found = manageWindows().find(hostPtr);
        if (found != manageWindows().end() && found->second.get() == open) manageWindows().erase(found);
    });
    RoomSession& room = host.roomSession();
    if (expired && !room.closed()) room.resync();
}

RoomManage::RoomManage(RoomHost& host, vcl::Form& form)
    : host_(host), room_(host.roomSession()), form_(form), alive_(net::makeAliveToken()) {}

RoomManage::~RoomManage() {
    dropAliveToken();
}

// Copies of the token share one flag, so handlers and running modal steps see the false written
// here. Afterwards alive_ is empty, and postManage, postBackups and reload return without sending.
// A second call does nothing.
void RoomManage::dropAliveToken() {
    if (alive_) *alive_ = false;
    alive_.reset();
}

bool RoomManage::isPrimaryMaster() const {
    return primaryMaster_ || room_.session().role == "root";
}

void RoomManage::parseReply() {
    caps_ = parseCapabilities(reply_);
    const LowerCase lower = [this](const std::wstring& text) {
        // Without a lowerCase service the text is passed on unchanged.
        return room_.services().lowerCase ? room_.services().lowerCase(text) : text;
    };
    AccountList list = parseAccounts(reply_, room_.session().username, lower);
    accounts_ = std::move(list.accounts);
    // Each parsed reply overwrites this, so a value given through setPrimaryMaster lasts only
    // until the next reload.
    primaryMaster_ = list.primaryMaster;
    bans_ = parseBans(reply_, nowSecondsSince1601());
    loginPages_ = historyPages(reply_.getInt("loginHistoryCount"));
    adminPages_ = historyPages(reply_.getInt("adminHistoryCount"));
}

// Needs the rights from parseReply, since allowed_ and the side buttons are worked out here and a
// reload does not come through this method again.
void RoomManage::build() {
    form_.setClientSize(kManageWidth, kManageHeight);
    form_.relayout();
    for (const char* hidden : {"Label44", "Label45", "Image5", "mnuFile"})
        if (vcl::Ctl* control = form_.findChild(hidden)) control->setVisible(false);
    setLabel(form_, "btnTitle", utf8ToWide(kProductName));
    setLabel(form_, "Label29", utf8ToWide(kProductName));
    setLabel(form_, "lblTitle", translateText(L"Room Manage"));
    initDialogTitleBar(&form_, "Image4", "Image3");
    // All the page panels are moved to the same spot, so changing pages is a matter of which one
    // is visible.
    for (const PageEntry& page : kPages)
        if (vcl::Ctl* panel = form_.findChild(page.panel))
            panel->setBounds(kPanelLeft, kPanelTop, panel->width, panel->height);
    // The entries follow the page numbers. General and Backups are open to everyone; Bans needs
    // just one of its three rights.
    allowed_ = {true,
                caps_.canAccounts,
                caps_.canEditSettings,
                caps_.canDeviceBan || caps_.canUnban || caps_.canAccounts,
                caps_.canLoginLog,
                caps_.canAdminLog,
                true};
    int shown = 0;
    for (int page : kButtonOrder) {
        vcl::Ctl* button = form_.findChild(kPages[page].button);
        if (!button) continue;
        button->setVisible(allowed_[page]);
        if (!allowed_[page]) continue;
        // `shown` advances only for buttons that are placed, so a page without rights leaves no
        // gap. If Accounts is not allowed but Settings is, General sits at 4, Backups at 48 and
        // Settings at 92.
        button->setBounds(kSideButtonLeft, kSideButtonTop + kSideButtonStep * shown++, button->width,
                          button->height);
        button->onClick = [this, page](vcl::Ctl*) { selectPanel(page); };
    }
    if (vcl::Ctl* backup = form_.findChild("btnBackup")) backup->setEnabled(isPrimaryMaster());
    buildAccounts();
    buildBans();
    buildLogs();
    buildSettings();
    buildBackups();
    // Comes last because it fills the start page, which needs the wiring done above.
    selectPanel(startPage(room_, allowed_));
}

// Not range-checked: `index` must be a valid page number, as it is used directly on kPages below.
// Rights are not tested here either; build() wires buttons only for allowed pages.
void RoomManage::selectPanel(int index) {
    if (vcl::Ctl* box = form_.findChild("pnlBK")) box->setVisible(false);
    panel_ = index;
    for (int i = 0; i < kManagePages; ++i) {
        if (vcl::Ctl* panel = form_.findChild(kPages[i].panel)) panel->setVisible(i == index);
        if (auto* button = find<vcl::GlossyBtn>(kPages[i].button)) {
            button->down = i == index;
            button->invalidate();
        }
    }
    if (vcl::Ctl* panel = form_.findChild(kPages[index].panel)) panel->bringToFront();
    refreshPanel();
}

void RoomManage::refreshPanel() {
    switch (panel_) {
    case kPageGeneral:
        fillGeneral();
        break;
    case kPageAccounts:
        fillAccounts();
        break;
    case kPageSettings:
        fillSettings();
        break;
    case kPageBans:
        fillBans();
        break;
    case kPageLoginLog:
        fillLoginLog();
        break;
    case kPageAdminLog:
        fillAdminLog();
        break;
    case kPageBackups:
        listBackups();
        break;
    default:
        break;
    }
}

void RoomManage::endForExpiry() {
    // Set before the form is ended, because the close path reads it to decide whether the room
    // must be resynchronised.
    sessionExpired_ = true;
    form_.endModal(0);
}

void RoomManage::showError(const std::string& code) {
    showMessageDialog(form_.hwnd, errorText(code), std::wstring());
}

void RoomManage::postManage(const Send& send, std::function<void()> onSuccess) {
    // A second request made while one is in flight is dropped, not queued.
    if (busy_ || !alive_) return;
    busy_ = true;
    send(
        [this, onSuccess = std::move(onSuccess)](const net::Reply& reply) {
            // Cleared before the outcome is handled, so that onSuccess can send the next request
            // through postManage.
            busy_ = false;
            if (reply.ok()) {
                if (onSuccess) onSuccess();
            } else if (reply.status == 401) {
                endForExpiry();
            } else {
                showError(reply.errorCode());
            }
        },
        alive_);
}

// Does not use busy_, so it can overlap a postManage request. Failures other than 401 reach the
// handler, which has to deal with them.
void RoomManage::postBackups(const Send& send, net::ReplyHandler handler) {
    if (!alive_) return;
    send(
        [this, handler = std::move(handler)](const net::Reply& reply) {
            if (reply.status == 401) {
                endForExpiry();
                return;
            }
            handler(reply);
        },
        alive_);
}

bool RoomManage::runModalStep(const std::function<void()>& step) {
    // The local copy keeps the flag alive even if the step destroys this object. After step() only
    // this copy may be read, no member.
    const net::AliveToken alive = alive_;
    if (!alive || !*alive) return false;
    step();
    return *alive;
}

bool RoomManage::confirm(const std::wstring& question) {
    bool yes = false;
    return runModalStep([&] { yes = host_.askConfirm(question, form_.hwnd); }) && yes;
}

void RoomManage::reload() {
    if (!alive_) return;
    // Reloads are not held back by busy_ and may overlap, so each carries its number for the check
    // against settingsAwaited_.
    const int sent = ++reloads_;
    room_.api().manage(loginPage_, adminPage_, [this, sent](const net::Reply& reply) {
        if (reply.ok()) {
            // Suppose reload 4 is still under way when a save makes reload 5 the awaited one.
            // Reply 4 fails the test, so its older settings are not loaded; reply 5 clears the
            // wait. This must come before refreshPanel, or fillSettings would turn the awaited
            // reply away.
            if (settingsAwaited_ != 0 && sent >= settingsAwaited_) settingsAwaited_ = 0;
            reply_ = reply.json;
            parseReply();
            refreshPanel();
            if (!snapshotTaken_) {
                snapshotTaken_ = true;
                takeDialogSnapshot(&form_, false);
            }
        } else if (reply.status == 401) {
            endForExpiry();
        } else if (reply.transportOk) {
            // If the transport itself failed, nothing is shown and the pages keep the previous
            // reply.
            showError(reply.errorCode());
        }
    }, alive_);
}

void RoomManage::reloadSettings() {
    settingsLoaded_ = false;
    reload();
    // Read after reload() so that it takes the number just given out. This relies on the reply
    // handler running later and not inside that call.
    settingsAwaited_ = reloads_;
}

void RoomManage::fillGeneral() {
    const JsonValue* room = reply_.find("room");
    if (room) {
        auto text = [](const std::wstring& value) { return value.empty() ? std::wstring(kNotAvailable) : value; };
        setLabel(form_, "lblRoomName", text(repairMojibake(room->getString("name"))));
        setLabel(form_, "lblRoomOwner", text(repairMojibake(room->getString("owner"))));
        const int capacity = room->getInt("capacity");
        // A capacity that is zero or negative shows as N/A instead of as a number.
        setLabel(form_, "lblCapacity", capacity > 0 ? std::to_wstring(capacity) : kNotAvailable);
        setLabel(form_, "lblexpiry", text(formatServerTime(room->getString("expiresAt"))));
    }
    const JsonValue* active = reply_.find("activeUsers");
    // A missing list, or one that is not an array, counts as 0 users online.
    setLabel(form_, "lblonline", std::to_wstring(active && active->kind == JsonKind::Array ? active->items.size() : 0));
    if (const JsonValue* counts = reply_.find("roleAccountCounts")) {
        const char* keys[] = {"member", "admin", "superadmin", "master"};
        const char* labels[] = {"lblT1", "lblT2", "lblT3", "lblT4"};
        for (int i = 0; i < 4; ++i) setLabel(form_, labels[i], std::to_wstring(counts->getInt(keys[i])));
    }
}

}  // namespace app
