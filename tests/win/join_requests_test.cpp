// The join-request dialog over the offline room window, driven from inside
// its modal loop: the poll, the list, the decisions and their gating, the
// generation guard, the room's indicator and the test hook's server check.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "admin/admin_services.h"
#include "admin/join_request_dialog.h"
#include "core/endpoints.h"
#include "core/json.h"
#include "core/net.h"
#include "core/text.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/list_view.h"
#include "forms/menus/menu.h"
#include "forms/pack/form_texts.h"
#include "room/open_room_records.h"
#include "room/room_rules.h"
#include "room/room_window.h"
#include "tests/win/modal_driver.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::ModalDriver;

constexpr char kOwnId[] = "own-session";
// The start of the expected poll path; answerPoll appends the event cursor.
constexpr char kStatePrefix[] = "/api/v1/room/state?sessionId=own-session&after=";
// The first request has everything. The second has neither a device id nor an address, so both
// bans must be unavailable for it although the server allows them in general.
constexpr char kTwoRequests[] = R"({"ok":true,"gateCapabilities":{"canBanDevice":true,"canBanIp":true},
    "gateRequests":[
      {"id":"r1","username":"Hala","country":"SA","location":"Riyadh","ip":"10.0.0.7","ipDisplay":"10.0.x.x",
       "displayId":"HALA01","avatar":4,"hasDeviceId":true},
      {"id":"r2","username":"Omar","country":"Somewhere far","location":"","ip":"","ipDisplay":"",
       "displayId":"","avatar":60,"hasDeviceId":false}]})";

// Also false if there is no such control, and the effective state is asked for, not just the
// control's own flag.
bool enabled(vcl::Form& form, const char* name) {
    vcl::Ctl* control = form.findChild(name);
    return control && control->isEffectivelyEnabled();
}

class JoinRequestsTest : public wintest::RoomFixture {
protected:
    struct Get {
        std::string path;
        net::ReplyHandler handler;
    };

    void open(const std::string& role) {
        app::Session session;
        session.sessionId = kOwnId;
        session.username = "Sami";
        session.role = role;
        session.roomKey = "us1002";
        buildRoom(session);
        app::OpenRoomRecords(*room).services().get = [this](const std::string& path,
                                                            net::ReplyHandler handler, net::AliveToken) {
            gets.push_back({path, std::move(handler)});
        };
        // A variable that isn't in the map reads as an empty string, so the test hook is off
        // unless a test fills `env`.
        app::OpenRoomRecords(*room).services().environment = [this](const char* name) {
            const auto found = env.find(name);
            return found == env.end() ? std::wstring() : found->second;
        };
        app::JsonValue state;
        // Puts the room into gate mode with its cursor at 17, the number that every poll answered
        // through answerPoll must carry.
        ASSERT_TRUE(app::parseJson(R"({"cursor":17,"room":{"settings":{"roomLockMode":"gate"}}})", state));
        room->applyState(state, false);
        ASSERT_EQ(room->eventCursor(), 17);
        // Drops what building the room may have queued, so that later counts cover only what the
        // test causes.
        sent.clear();
        tasks.clear();
        savedServer_ = net::serverUrl();
    }
    void TearDown() override {
        if (!savedServer_.empty()) net::setServer(savedServer_);
        RoomFixture::TearDown();
    }
    // Answers the one poll in flight.
    void answerPoll(int status, const std::string& body) {
        ASSERT_EQ(gets.size(), 1u);
        // The poll is copied and removed before its handler runs, because the handler may start
        // another one that must find the list empty.
        const Get get = gets.back();
        gets.clear();
        EXPECT_EQ(get.path, std::string(kStatePrefix) + "17");
        get.handler(app::makeTestReply(status, body));
    }
    // The body of the one decision sent, which is taken out of the list.
    std::string takeDecision(net::ReplyHandler* handler = nullptr) {
        EXPECT_EQ(sent.size(), 1u);
        // A gtest ASSERT can't be used in a function that returns a value, so the count is tested
        // again before sent[0] is touched.
        if (sent.size() != 1) return std::string();
        EXPECT_EQ(sent[0].path, app::kRoomGateRespondPath);
        const std::string body = sent[0].body;
        if (handler) *handler = sent[0].handler;
        sent.clear();
        return body;
    }

    std::vector<Get> gets;
    std::map<std::string, std::wstring> env;

private:
    std::string savedServer_;
};

TEST_F(JoinRequestsTest, PollsListsAndSendsTheWeekLongAddressBan) {
    open("master");
    app::OpenRoomRecords(*room).pendingGateCount() = 2;
    room->updateJoinRequestIndicator();
    ASSERT_TRUE(room->joinBlinkOn());
    // One tick turns the button to its lit image, so the idle image checked inside the dialog must
    // have been put back on opening.
    SendMessageW(room->hwnd, WM_TIMER, app::kJoinBlinkTimer, 0);
    int result = -1;
    {
        // The driver is set up before the dialog because run() returns only when the dialog
        // closes; everything in this callback happens inside its modal loop.
        ModalDriver driver("TFRMJOINREQUESTS", [&](vcl::Form& form) {
            EXPECT_TRUE(room->joinRequestsOpen());
            EXPECT_FALSE(room->joinBlinkOn());
            EXPECT_EQ(room->controls().btnQ[app::kQuickButtons - 1]->imageIdx, app::kJoinImageIdle);
            auto* list = form.findChildAs<vcl::ListView>("UL");
            ASSERT_NE(list, nullptr);
            for (const char* name : {"btnAccept", "btnReject", "btnBanID", "btnBanIP"})
                EXPECT_FALSE(enabled(form, name)) << name << " before the first reply";
            answerPoll(200, kTwoRequests);
            ASSERT_EQ(list->itemCount(), 2);
            EXPECT_EQ(list->itemText(0, 0), L"Hala");
            // A country code is shown as a name, while text that is no code, as in the second row,
            // is shown unchanged.
            EXPECT_EQ(list->itemText(0, 2), app::countryName("SA"));
            // The list shows the masked ipDisplay, not the full address.
            EXPECT_EQ(list->itemText(0, 3), L"10.0.x.x");
            EXPECT_EQ(list->itemText(0, 4), L"HALA01");
            EXPECT_EQ(list->itemText(1, 2), L"Somewhere far");
            EXPECT_FALSE(enabled(form, "btnAccept")) << "no row is selected";

            list->selectItem(1);
            EXPECT_TRUE(enabled(form, "btnAccept"));
            EXPECT_TRUE(enabled(form, "btnReject"));
            EXPECT_FALSE(enabled(form, "btnBanID")) << "Omar has no device id";
            EXPECT_FALSE(enabled(form, "btnBanIP")) << "Omar has no address";
            vcl::MenuItem* week = form.findMenu("mnuBanIP")->findItem("MenuItem5");
            ASSERT_TRUE(week && week->onClick);
            // Calling the menu handler directly goes around the disabled button, so the handler
            // has to refuse by itself.
            week->onClick(week);
            EXPECT_TRUE(sent.empty()) << "an address ban of a request without an address";

            list->selectItem(0);
            EXPECT_TRUE(enabled(form, "btnBanID"));
            EXPECT_TRUE(enabled(form, "btnBanIP"));
            // The timer message is sent by hand, so the test doesn't have to wait for a real tick.
            SendMessageW(form.hwnd, WM_TIMER, app::kJoinPollTimer, 0);
            ASSERT_EQ(gets.size(), 1u) << "the timer polls";
            // Held back unanswered, so that its reply can arrive after a decision has been made.
            const Get stale = gets.back();
            gets.clear();
            week->onClick(week);
            net::ReplyHandler decided;
            // A week is 7 * 24 * 60 = 10080 minutes.
            EXPECT_EQ(takeDecision(&decided),
                      R"({"sessionId":"own-session","requestId":"r1","decision":"ban-ip","accept":false,)"
                      R"("durationMinutes":10080})");
            for (const char* name : {"btnAccept", "btnReject", "btnBanID", "btnBanIP"})
                EXPECT_FALSE(enabled(form, name)) << name << " while the decision is in flight";
            SendMessageW(form.hwnd, WM_TIMER, app::kJoinPollTimer, 0);
            EXPECT_TRUE(gets.empty()) << "no poll while a decision is in flight";
            // This late reply claims that the list is empty. Had it been applied, both rows would
            // vanish, so two rows show that it was dropped.
            stale.handler(app::makeTestReply(200, R"({"ok":true,"gateRequests":[]})"));
            EXPECT_EQ(list->itemCount(), 2) << "a poll sent before the decision is ignored";

            decided(app::makeTestReply(200, R"({"ok":true})"));
            // answerPoll insists on exactly one poll in flight, so this also shows that a finished
            // decision polls at once without a tick.
            answerPoll(200, R"({"ok":true,"gateCapabilities":{"canBanDevice":true,"canBanIp":true},"gateRequests":[
                {"id":"r2","username":"Omar","country":"Somewhere far","avatar":60}]})");
            ASSERT_EQ(list->itemCount(), 1);
            EXPECT_EQ(list->itemText(0, 0), L"Omar");
            form.findChild("btnCancel")->click();
        });
        app::JoinRequestDialog dialog(*room);
        dialog.run();
        result = dialog.form().modalResult;
    }
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(room->joinRequestsOpen());
    EXPECT_TRUE(room->joinBlinkOn()) << "the requests still wait once the dialog has closed";
}

TEST_F(JoinRequestsTest, AnUnchangedListKeepsItsRowsAndSelection) {
    open("root");
    {
        ModalDriver driver("TFRMJOINREQUESTS", [&](vcl::Form& form) {
            auto* list = form.findChildAs<vcl::ListView>("UL");
            answerPoll(200, kTwoRequests);
            list->selectItem(1);
            // A mark that no reply contains: it survives only as long as the row isn't written
            // again.
            list->setItemText(0, 0, L"marked");
            std::string changedIp = kTwoRequests;
            // Old and new address are both 8 characters long. The list doesn't show this field, so
            // the change must not rebuild the rows.
            changedIp.replace(changedIp.find("10.0.0.7"), 8, "10.9.9.9");
            SendMessageW(form.hwnd, WM_TIMER, app::kJoinPollTimer, 0);
            answerPoll(200, changedIp);
            EXPECT_EQ(list->itemText(0, 0), L"marked") << "only the address changed: the view is untouched";
            EXPECT_EQ(list->selectedIndex(), 1);
            std::string renamed = kTwoRequests;
            renamed.replace(renamed.find("Hala"), 4, "Huda");
            SendMessageW(form.hwnd, WM_TIMER, app::kJoinPollTimer, 0);
            answerPoll(200, renamed);
            EXPECT_EQ(list->itemText(0, 0), L"Huda");
            EXPECT_EQ(list->selectedIndex(), 1) << "the selected request is selected again";
            form.findChild("btnAccept")->click();
            // The request id is that of the reselected row, r2, and accepting by hand sends a
            // duration of 0.
            EXPECT_EQ(takeDecision(), R"({"sessionId":"own-session","requestId":"r2","decision":"accept",)"
                                      R"("accept":true,"durationMinutes":0})");
            form.findChild("btnCancel")->click();
        });
        app::JoinRequestDialog(*room).run();
    }
}

TEST_F(JoinRequestsTest, ARefusedDecisionIsShownButAVanishedRequestIsNot) {
    open("master");
    {
        ModalDriver driver("TFRMJOINREQUESTS", [&](vcl::Form& form) {
            auto* list = form.findChildAs<vcl::ListView>("UL");
            answerPoll(200, kTwoRequests);
            list->selectItem(0);
            form.findChild("btnReject")->click();
            net::ReplyHandler decided;
            takeDecision(&decided);
            // The request was already gone, so no message appears; the list is simply fetched
            // again, as answerPoll confirms.
            decided(app::makeTestReply(404, R"({"ok":false,"error":"gate-request-not-found"})"));
            EXPECT_EQ(ModalDriver::alerts(), 0);
            answerPoll(200, kTwoRequests);
            list->selectItem(0);
            form.findChild("btnReject")->click();
            takeDecision(&decided);
            // This refusal has another cause and is shown, once.
            decided(app::makeTestReply(403, R"({"ok":false,"error":"gate-not-allowed"})"));
            EXPECT_EQ(ModalDriver::alerts(), 1);
            EXPECT_EQ(gets.size(), 1u) << "the list refreshes at once";
            form.findChild("btnCancel")->click();
        });
        app::JoinRequestDialog(*room).run();
    }
}

TEST_F(JoinRequestsTest, AnExpiredSessionClosesTheDialogAndResynchronises) {
    open("master");
    {
        // The callback never clicks Cancel. The 401 reply alone has to close the dialog, or run()
        // would not return.
        ModalDriver driver("TFRMJOINREQUESTS", [&](vcl::Form&) {
            answerPoll(401, R"({"ok":false,"error":"room-session-expired"})");
        });
        app::JoinRequestDialog(*room).run();
    }
    EXPECT_FALSE(room->joinRequestsOpen());
    // The room itself asks for its state after the dialog. Only the start of the path is compared,
    // so the cursor is left open.
    ASSERT_EQ(gets.size(), 1u) << "the room resynchronises after the dialog";
    EXPECT_EQ(gets[0].path.rfind("/api/v1/room/state?sessionId=own-session", 0), 0u) << gets[0].path;
}

TEST_F(JoinRequestsTest, ALostRoleClosesTheDialogAtTheNextTick) {
    open("master");
    {
        ModalDriver driver("TFRMJOINREQUESTS", [&](vcl::Form& form) {
            answerPoll(200, kTwoRequests);
            // The role changes without the dialog being told. It finds out at its next tick,
            // closes instead of polling, and lets run() return.
            app::OpenRoomRecords(*room).session().role = "admin";
            SendMessageW(form.hwnd, WM_TIMER, app::kJoinPollTimer, 0);
            EXPECT_TRUE(gets.empty());
        });
        app::JoinRequestDialog(*room).run();
    }
}

TEST_F(JoinRequestsTest, OnlyMastersAndRootOpenIt) {
    for (const char* role : {"admin", "superadmin", "member"}) {
        open(role);
        // No driver is set here, since a refused role must return without entering a modal loop.
        app::openJoinRequests(*room);
        EXPECT_FALSE(room->joinRequestsOpen()) << role;
        EXPECT_TRUE(gets.empty()) << role;
        room->closeSession();
        room.reset();
    }
}

TEST_F(JoinRequestsTest, TheIndicatorBlinksOnlyForAGateKeeperOfAGatedRoom) {
    open("master");
    vcl::GlossyBtn* button = room->controls().btnQ[app::kQuickButtons - 1];
    ASSERT_NE(button, nullptr);
    app::OpenRoomRecords(*room).pendingGateCount() = 2;
    room->updateJoinRequestIndicator();
    EXPECT_TRUE(button->enabled);
    EXPECT_TRUE(room->joinBlinkOn());
    // Each tick toggles the image: the first lights it, the second returns it to idle.
    SendMessageW(room->hwnd, WM_TIMER, app::kJoinBlinkTimer, 0);
    EXPECT_EQ(button->imageIdx, app::kJoinImageLit);
    SendMessageW(room->hwnd, WM_TIMER, app::kJoinBlinkTimer, 0);
    EXPECT_EQ(button->imageIdx, app::kJoinImageIdle);
    // A third tick leaves the image lit, so the idle image after the room is opened proves that
    // switching off also resets it.
    SendMessageW(room->hwnd, WM_TIMER, app::kJoinBlinkTimer, 0);
    app::OpenRoomRecords(*room).roomLockMode() = "open";
    room->updateJoinRequestIndicator();
    EXPECT_FALSE(button->enabled);
    EXPECT_FALSE(room->joinBlinkOn());
    EXPECT_EQ(button->imageIdx, app::kJoinImageIdle);
    app::OpenRoomRecords(*room).roomLockMode() = "gate";
    // Gated again, but with nobody waiting: the button can be used and doesn't blink.
    app::OpenRoomRecords(*room).pendingGateCount() = 0;
    room->updateJoinRequestIndicator();
    EXPECT_TRUE(button->enabled);
    EXPECT_FALSE(room->joinBlinkOn());
}

TEST_F(JoinRequestsTest, TheTestHookDecidesOnlyAgainstALocalPlainHttpServer) {
    const wintest::ScratchDir scratch(L"gate-hook");
    const std::wstring report = scratch.path() + L"report.txt";
    struct Case {
        // In the first address, what stands before the @ is user information, so the host is
        // example.net despite the local number in front. The second is local but not plain HTTP.
        const char* server;
        bool local;
    } cases[] = {
        {"http://127.0.0.1:1@example.net/", false},
        {"https://127.0.0.1:8443/", false},
        {"http://example.net/", false},
        {"http://127.0.0.1:9/", true},
        {"http://localhost:9/", true},
    };
    for (const Case& c : cases) {
        open("master");
        ASSERT_TRUE(net::setServer(c.server)) << c.server;
        // Removes the report of the case before, so its text can't be taken for this one's.
        DeleteFileW(report.c_str());
        env = {{"ZUNA_GATE_TEST", L"accept"}, {"ZUNA_GATE_TEST_REPORT", report}};
        int result = -1;
        {
            ModalDriver driver("TFRMJOINREQUESTS", [&](vcl::Form& form) {
                answerPoll(200, kTwoRequests);
                auto* list = form.findChildAs<vcl::ListView>("UL");
                if (!c.local) {
                    // For a server that is not accepted the hook does nothing: no task is queued
                    // and no row selected, and the test has to close the dialog itself.
                    EXPECT_TRUE(tasks.empty()) << c.server;
                    EXPECT_EQ(list->selectedIndex(), -1) << c.server;
                    form.findChild("btnCancel")->click();
                    return;
                }
                EXPECT_EQ(list->selectedIndex(), 0) << c.server;
                // The hook has selected the first row but puts its decision off into the task
                // queue, so it is sent only when the tasks run.
                runTasks();
                net::ReplyHandler decided;
                // The hook accepts for 15 minutes, unlike the button, which sends 0.
                EXPECT_EQ(takeDecision(&decided),
                          R"({"sessionId":"own-session","requestId":"r1","decision":"accept","accept":true,)"
                          R"("durationMinutes":15})");
                // A successful reply closes the dialog with result 1, without any click.
                decided(app::makeTestReply(200, R"({"ok":true})"));
            });
            app::JoinRequestDialog dialog(*room);
            dialog.run();
            result = dialog.form().modalResult;
        }
        EXPECT_TRUE(sent.empty()) << c.server;
        EXPECT_EQ(result, c.local ? 1 : 0) << c.server;
        // The report is written only when the hook really decided; in the other cases the file
        // reads as empty.
        EXPECT_EQ(wintest::readFile(report), c.local ? "status=200 ok=1\n" : "") << c.server;
        room->closeSession();
        room.reset();
        sent.clear();
        tasks.clear();
    }
}

}  // namespace
