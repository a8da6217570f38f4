// The join-request dialog of a gate-locked room (TFRMJOINREQUESTS): the
// pending requests, refreshed by a room-state poll every second while it is
// open, and one decision per click. At most one per room window; it lives on
// the stack of openJoinRequests. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/join_requests.h"
#include "core/net.h"
#include "forms/base/form.h"
#include "room/room_dialog.h"

namespace vcl {
struct ListView;
struct PopupMenu;
}  // namespace vcl

namespace app {

struct JsonValue;

// Form timer of the dialog's poll.
constexpr unsigned kJoinPollTimer = 7421;
constexpr unsigned kJoinPollMs = 1000;
// Minutes of the test hook's decision.
constexpr std::int32_t kGateTestMinutes = 15;

class JoinRequestDialog : public RoomDialog {
public:
    explicit JoinRequestDialog(RoomHost& host);
    // Teardown: the alive token dropped, the timer killed, the form's hooks
    // emptied.
    ~JoinRequestDialog() override;

    // Opens the dialog and runs it modally; nothing when the room is closed
    // or ended, the dialog is already open or the role may not answer.
    void run() override;

    // Sends a state poll unless one or a decision is in flight; closes the
    // dialog when it is no longer alive or the role may not answer.
    void poll();
    void onPollReply(const net::Reply& reply, std::int32_t generation);
    // Takes the capabilities and requests of a state reply; the list view is
    // rebuilt only when the requests changed, keeping the selection.
    void applyGateState(const JsonValue& body);
    // Sends the decision on the selected request (minutes for the bans).
    void respond(const std::string& decision, std::int32_t minutes);
    void onRespondReply(const net::Reply& reply);

    // The id of the selected row; empty without one.
    std::string selectedRequestId() const;
    // The dialog's token is set and the room is neither closed nor ended.
    bool isAlive() const;
    // The session role answers join requests.
    bool canRespond() const;

    vcl::Form& form() { return form_; }
    const std::vector<JoinRequest>& requests() const { return requests_; }
    bool responding() const { return responding_; }
    bool polling() const { return polling_; }
    std::int32_t generation() const { return generation_; }

private:
    friend void updateJoinRequestButtons(JoinRequestDialog& dialog);

    // Binds the eight items of the menu to the decision with their minutes.
    void bindBanMenu(vcl::PopupMenu* menu, const std::string& decision, bool deviceMenu);
    // After an applied state: ZUNA_GATE_TEST selects the first row, takes
    // the picture of ZUNA_GATE_TEST_SNAPSHOT and sends its decision, only
    // against a test server on this machine.
    void considerTestHook();
    void writeTestReport(const net::Reply& reply);
    // A reply that finds the dialog dead, or the session expired (401, which
    // marks it for a resync), ends the modal loop: true then.
    bool closedByReply(const net::Reply& reply);
    int selectedIndex() const;
    void endModal(int result);

    vcl::Form form_;
    vcl::ListView* list_ = nullptr;  // UL; not owned
    net::AliveToken alive_ = net::makeAliveToken();
    net::AliveToken roomAlive_;
    bool testStarted_ = false;
    std::vector<JoinRequest> requests_;
    bool polling_ = false;
    bool responding_ = false;
    bool sessionExpired_ = false;
    bool loaded_ = false;
    bool canBanDevice_ = false;
    bool canBanIp_ = false;
    std::int32_t generation_ = 0;
};

// Enables the dialog's four decision buttons as the selection and the
// capabilities allow; a button the form lacks is skipped.
void updateJoinRequestButtons(JoinRequestDialog& dialog);

}  // namespace app
