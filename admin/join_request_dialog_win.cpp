/*
 * Runs the modal loop in which a keeper of the room answers waiting requests. The form timer calls
 * poll, whose reply goes through applyGateState into requests_ and the list; a click goes through
 * respond to the server, and onRespondReply polls again to refresh the list. polling_ and
 * responding_ limit what is in flight, and generation_ marks polls that a decision has overtaken.
 * Reply handlers test a shared token first, so they do nothing once run has left the loop. An
 * expired session ends the loop and is handled after it.
 */
#include "admin/join_request_dialog.h"

#include <windows.h>

#include <cstdio>
#include <utility>

#include "admin/test_hooks.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "forms/controls/list_view.h"
#include "forms/menus/dialog_frame.h"
#include "forms/menus/menu.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr char kFormName[] = "TFRMJOINREQUESTS";
constexpr char kAvatarList[] = "OriginalAvatars";
constexpr char kTestVar[] = "ZUNA_GATE_TEST";
constexpr char kSnapshotVar[] = "ZUNA_GATE_TEST_SNAPSHOT";
constexpr char kReportVar[] = "ZUNA_GATE_TEST_REPORT";
constexpr int kLocationColumn = 2;
constexpr int kIpColumn = 3;
constexpr int kIdColumn = 4;

}  // namespace

JoinRequestDialog::JoinRequestDialog(RoomHost& host) : RoomDialog(host), roomAlive_(room_.aliveToken()) {}

// Dropping the token comes first: reply handlers still waiting capture this and test the token
// before they use it.
JoinRequestDialog::~JoinRequestDialog() {
    *alive_ = false;
    // run can return before the form is loaded, so there may be no window that holds a timer.
    if (form_.hwnd) form_.killTimer(kJoinPollTimer);
    // form_ is the first member and so is destroyed last, after requests_ and the tokens. Its
    // handlers capture this and are emptied here, so that a message during the form's own teardown
    // cannot reach members already gone.
    form_.onMessage = nullptr;
    form_.onShow = nullptr;
    requests_.clear();
    roomAlive_.reset();
}

void JoinRequestDialog::run() {
    // The open flag is kept in the room, not here, so a second dialog object sees that the first
    // is running.
    if (room_.closed() || room_.ended() || room_.joinRequestsOpen() || !canRespond()) return;
    if (!form_.load(kFormName, host_.window().hwnd)) return;
    list_ = form_.findChildAs<vcl::ListView>("UL");
    if (list_) {
        vcl::ImageList* avatars = host_.window().findImageList(kAvatarList);
        list_->setImageLists(avatars, avatars);
        initDialogTitleBar(&form_, "Image2", "Image3");
        if (vcl::Ctl* close = form_.findChild("btnCancel")) close->onClick = [this](vcl::Ctl*) { endModal(0); };
        if (vcl::Ctl* accept = form_.findChild("btnAccept"))
            accept->onClick = [this](vcl::Ctl*) { respond(kGateAccept, 0); };
        if (vcl::Ctl* reject = form_.findChild("btnReject"))
            reject->onClick = [this](vcl::Ctl*) { respond(kGateReject, 0); };
        list_->onSelectionChanged = [this](vcl::Ctl*) { updateJoinRequestButtons(*this); };
        bindBanMenu(form_.findMenu("mnuBanID"), kGateBanDevice, true);
        bindBanMenu(form_.findMenu("mnuBanIP"), kGateBanIp, false);
        form_.onMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
            if (message != WM_TIMER || wParam != kJoinPollTimer) return false;
            poll();
            result = 0;
            return true;
        };
        // Polls at once, so the list does not have to wait a full second for the first tick.
        form_.onShow = [this] {
            form_.setTimer(kJoinPollTimer, kJoinPollMs);
            poll();
        };
    }
    // loaded_ is still false here, so this disables the decision buttons until the first state has
    // been applied.
    updateJoinRequestButtons(*this);
    // Set after the early returns and undone behind the modal loop, so a run that never opens
    // leaves the room's flag alone.
    room_.setJoinRequestsOpen(true);
    room_.updateJoinRequestIndicator();
    armDialogSnapshot(&form_, true);
    // Returns when endModal is called. The token is dropped right after it, because this object
    // can outlive the loop and late replies must not act on a finished dialog.
    host_.runModalDialog(form_, nullptr);
    *alive_ = false;
    room_.setJoinRequestsOpen(false);
    room_.updateJoinRequestIndicator();
    // A 401 is just noted while the loop runs; the resync waits until the dialog is finished and
    // is skipped if the room closed meanwhile.
    if (!room_.closed() && sessionExpired_) room_.resync();
}

void JoinRequestDialog::bindBanMenu(vcl::PopupMenu* menu, const std::string& decision, bool deviceMenu) {
    if (!menu) return;
    for (const BanDuration& row : kBanDurations) {
        vcl::MenuItem* item = menu->findItem(deviceMenu ? row.deviceItem : row.ipItem);
        if (!item) continue;
        const std::int32_t minutes = row.minutes;
        // Captures copies, since the decision string belongs to the caller. Clicking "N1Hour1" in
        // the device menu, for example, calls respond("ban-device", 60).
        item->onClick = [this, decision, minutes](vcl::MenuItem*) { respond(decision, minutes); };
    }
}

bool JoinRequestDialog::isAlive() const {
    return *alive_ && !room_.closed() && !room_.ended();
}

bool JoinRequestDialog::canRespond() const {
    return isGateKeeper(room_.session().role);
}

void JoinRequestDialog::endModal(int result) {
    if (form_.hwnd) form_.endModal(result);
}

void JoinRequestDialog::poll() {
    // Checked before the in-flight test, so a closed room or a lost role ends the dialog at the
    // next tick even while a reply is outstanding.
    if (!isAlive() || !canRespond()) {
        endModal(0);
        return;
    }
    // Ticks that come during a slow request are dropped, not queued; a later tick polls again.
    if (polling_ || responding_) return;
    polling_ = true;
    // The handler keeps its own copy of the token, which stays readable after the dialog is gone,
    // and the generation as it was at sending.
    const net::AliveToken alive = alive_;
    room_.api().gateState(
        room_.eventCursor(),
        [this, alive, generation = generation_](const net::Reply& reply) {
            if (*alive) onPollReply(reply, generation);
        },
        alive_);
}

bool JoinRequestDialog::closedByReply(const net::Reply& reply) {
    if (isAlive()) {
        if (reply.status != 401) return false;
        sessionExpired_ = true;
    }
    endModal(0);
    return true;
}

void JoinRequestDialog::onPollReply(const net::Reply& reply, std::int32_t generation) {
    polling_ = false;
    if (closedByReply(reply)) return;
    // A decision sent after this poll makes its state stale: polled at generation 0, decided at 1,
    // the reply is dropped, as it could bring back the request just answered.
    if (generation == generation_ && reply.ok()) applyGateState(reply.json);
}

void JoinRequestDialog::applyGateState(const JsonValue& body) {
    GateState state = readGateState(body);
    canBanDevice_ = state.canBanDevice;
    canBanIp_ = state.canBanIp;
    loaded_ = true;
    if (state.requests != requests_) {
        // Must be read before requests_ is replaced, because the selected row is looked up in the
        // old vector.
        const std::string selected = selectedRequestId();
        requests_ = std::move(state.requests);
        if (list_) {
            list_->clear();
            for (const JoinRequest& request : requests_) {
                // Rows are added in the order of requests_, which lets selectedRequestId use a row
                // number as an index.
                const int row = list_->addItem(repairMojibake(request.username), request.avatar);
                list_->setItemText(row, kLocationColumn, joinRequestLocation(request));
                list_->setItemText(row, kIpColumn, utf8ToWide(request.ipDisplay));
                list_->setItemText(row, kIdColumn, utf8ToWide(request.displayId));
                // Matches by id, not by position: if row 0 leaves while row 2 is selected, the
                // same request is selected again at row 1. A request that is gone is not replaced
                // by another.
                if (!selected.empty() && request.id == selected) list_->selectItem(row);
            }
        }
    }
    updateJoinRequestButtons(*this);
    considerTestHook();
}

int JoinRequestDialog::selectedIndex() const {
    return list_ ? list_->selectedIndex() : -1;
}

std::string JoinRequestDialog::selectedRequestId() const {
    const int index = selectedIndex();
    if (index < 0 || index >= static_cast<int>(requests_.size())) return std::string();
    return requests_[static_cast<std::size_t>(index)].id;
}

void JoinRequestDialog::respond(const std::string& decision, std::int32_t minutes) {
    if (!isAlive() || !canRespond() || responding_ || !loaded_) return;
    const std::string id = selectedRequestId();
    if (id.empty()) return;
    const JoinRequest& request = requests_[static_cast<std::size_t>(selectedIndex())];
    // The ban menu items call respond directly, so the capabilities are tested here as well as for
    // the buttons.
    if (!gateDecisionAllowed(decision, request, canBanDevice_, canBanIp_)) return;
    // Raised before sending, so that a poll already in flight is recognised as older than this
    // decision.
    ++generation_;
    responding_ = true;
    updateJoinRequestButtons(*this);
    const net::AliveToken alive = alive_;
    room_.api().gateRespond(
        id, decision, minutes,
        [this, alive](const net::Reply& reply) {
            if (*alive) onRespondReply(reply);
        },
        alive_);
}

void JoinRequestDialog::onRespondReply(const net::Reply& reply) {
    // In a test run the first answer ends the dialog, with result 1 for success and 0 otherwise.
    if (testStarted_) {
        writeTestReport(reply);
        endModal(reply.ok() ? 1 : 0);
        return;
    }
    responding_ = false;
    if (closedByReply(reply)) return;
    // A request that no longer exists needs no message; the poll below takes it off the list.
    if (!reply.ok() && reply.errorCode() != kGateRequestNotFound)
        host_.showMessageBox(errorText(reply.errorCode()), L"", form_.hwnd);
    // The message box pumps messages while it is up, so the room may have closed since the check
    // above.
    if (!isAlive()) {
        endModal(0);
        return;
    }
    updateJoinRequestButtons(*this);
    // Does nothing if an older poll is still out; the timer then fetches the new state.
    poll();
}

void JoinRequestDialog::considerTestHook() {
    if (testStarted_ || requests_.empty() || !localTestServer()) return;
    const std::wstring decision = hookValue(room_, kTestVar);
    if (decision.empty()) return;
    // Set before anything else happens, since each applied state comes through here and the hook
    // must run once.
    testStarted_ = true;
    if (list_) list_->selectItem(0);
    const std::wstring snapshot = hookValue(room_, kSnapshotVar);
    if (!snapshot.empty()) form_.saveSnapshot(snapshot);
    const net::AliveToken alive = alive_;
    // The decision is sent from a deferred call, not from within the state handling, so the token
    // and the room are tested again when it runs.
    room_.api().later([this, alive, decision = wideToUtf8(decision)] {
        if (*alive && isAlive()) respond(decision, kGateTestMinutes);
    });
}

void JoinRequestDialog::writeTestReport(const net::Reply& reply) {
    const std::wstring path = hookValue(room_, kReportVar);
    if (path.empty()) return;
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return;
    std::fprintf(file, "status=%d ok=%d\n", reply.status, reply.ok() ? 1 : 0);
    std::fclose(file);
}

void updateJoinRequestButtons(JoinRequestDialog& dialog) {
    const int index = dialog.selectedIndex();
    const bool enabled = dialog.isAlive() && dialog.canRespond() && dialog.loaded_ && !dialog.responding_ &&
                         !dialog.selectedRequestId().empty();
    const JoinRequestButtons buttons =
        joinRequestButtons(enabled, index, dialog.requests_, dialog.canBanDevice_, dialog.canBanIp_);
    const std::pair<const char*, bool> states[] = {{"btnAccept", buttons.accept},
                                                   {"btnReject", buttons.reject},
                                                   {"btnBanID", buttons.banDevice},
                                                   {"btnBanIP", buttons.banIp}};
    for (const auto& [name, on] : states)
        if (vcl::Ctl* button = dialog.form_.findChild(name)) button->setEnabled(on);
}

}  // namespace app
