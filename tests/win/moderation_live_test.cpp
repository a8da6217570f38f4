// The moderator's actions against the local chat service through the
// program's own REST client: Sami, a master, acts on a guest from the user
// list's menu (kick, ban, mute, unmute, warning, user information) and
// broadcasts, and the guest's room window (or Sami's, for the information)
// shows each; Sami answers a join request of a gate-locked room from the
// join-request dialog.
// tests/program/moderation_live.sh starts the services and runs these.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/endpoints.h"
#include "core/json.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "forms/controls/combo.h"
#include "forms/controls/edit.h"
#include "forms/controls/list_view.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "forms/pack/form_texts.h"
#include "room/open_room_records.h"
#include "room/room_api.h"
#include "room/room_window.h"
#include "tests/win/live_client.h"
#include "tests/win/modal_driver.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::AlertStep;
using wintest::ModalDriver;

// Two room windows, Sami's and a guest's, log in to the same room of a running service, and meet()
// waits until they know each other. A test then calls the handler of an item in Sami's user-list
// menu, lets a driver fill in the dialog where there is one, and waits until the service has seen
// the request. The result is read from the other end, by polling the guest's window until its
// state, chat or closing message shows it. Some steps skip the windows and talk to the service
// directly, to set up a state or to read what it stored.
constexpr char kRoomKey[] = "us1002";
constexpr std::uint64_t kHourMs = 3600000;
// Allowance for the time between the mute and its reading: with one hour chosen, the time left
// must be above 3,540,000 ms and at most 3,600,000 ms.
constexpr std::uint64_t kSlackMs = 60000;

class LiveModeration : public ::testing::Test {
protected:
    // A skip or a failed assertion here leaves both windows null. The test body is then not run,
    // but TearDown still is.
    void SetUp() override {
        url = wintest::env("ZUNA_TEST_ROOM_URL");
        if (url.empty()) GTEST_SKIP() << "the local chat service is not running (tests/program/moderation_live.sh)";
        ASSERT_TRUE(wintest::startLiveClient(url, app::kLanguageEnglish));
        sami = openRoom(app::buildLoginBody(kRoomKey, "Sami", 1, 3, "sami-device", "sami123", "", "SA"));
        guest = openRoom(app::buildLoginBody(kRoomKey, "Hala", 0, 4, "hala-device", "", "", "SA"));
    }
    // The order matters: a session is closed while the network client still runs, its window is
    // destroyed next, and the client is shut down after both. The settings copied when the fixture
    // was constructed come back last.
    void TearDown() override {
        for (auto* room : {&sami, &guest}) {
            // `room` points to the owning pointer, so `*room` asks whether a window was ever made,
            // and the reset below destroys the window.
            if (*room) (*room)->closeSession();
            room->reset();
        }
        net::shutdown();
        app::g_settings = saved_;
    }
    // A room window whose end-of-session messages are recorded, not shown.
    class Window : public app::RoomWindow {
    public:
        std::vector<std::wstring> alerts;

    private:
        // Recording keeps a message box from holding up the test, and endedWith() reads the text
        // from here.
        void alertUser(const std::wstring& text, const std::wstring&) override { alerts.push_back(text); }
    };

    // The session is handed over and opened before the window is built. A failed login is recorded
    // without stopping, since a function returning a value cannot use a fatal assertion.
    static std::unique_ptr<Window> openRoom(const std::string& loginBody) {
        app::Session session = wintest::loginThroughClient(loginBody);
        EXPECT_FALSE(session.sessionId.empty()) << loginBody;
        auto room = std::make_unique<Window>();
        room->setSession(session);
        room->openSession();
        EXPECT_TRUE(room->build());
        return room;
    }
    // Polls the room as its timer would until `done` holds.
    static bool pollUntil(app::RoomWindow& room, const std::function<bool()>& done) {
        // At most 30 rounds of 300 ms, about nine seconds of pumping. The condition is tested
        // before a poll, so one that already holds costs no request; it is also called again at
        // the end, so it must bear repeated calls.
        for (int i = 0; i < 30 && !done(); ++i) {
            room.pollState();
            wintest::pumpFor(300);
        }
        return done();
    }

    // Both rooms know each other: Sami lists the guest and the guest has
    // its first state.
    void meet() {
        ASSERT_TRUE(sami && guest);
        // The guest's session id is also the user id under which Sami's list knows the guest.
        guestId = guest->session().sessionId;
        ASSERT_TRUE(pollUntil(*sami, [&] { return sami->findUser(guestId) != nullptr; }));
        ASSERT_TRUE(pollUntil(*guest, [&] { return !guest->users().empty(); }));
    }
    // The item of Sami's user-list menu on the guest, shown and bound.
    vcl::MenuItem* menuOnGuest(const char* name) {
        // The selection comes first, then the popup handler as if the menu were opening, and only
        // then is the item's state read.
        sami->setSelectedUserId(guestId);
        sami->controls().ULMenu->onPopup();
        vcl::MenuItem* item = sami->findMenuItem(sami->controls().ULMenu, name);
        EXPECT_TRUE(item && item->visible && item->enabled && item->onClick) << name;
        // A hidden or disabled item has already failed the test above but is still returned; null
        // means that there is no item or no handler to call.
        return item && item->onClick ? item : nullptr;
    }
    // Pumps until Sami has sent `count` requests to the path.
    bool sent(const char* path, std::size_t count = 1) {
        // Counts what the service received on this path, whoever sent it, so a test that posts
        // there itself must ask for a higher count.
        return wintest::pumpUntil([&] { return wintest::seen(url, "POST", path).size() >= count; }, 15000);
    }
    // A negative kind matches lines of any kind; the text need only occur somewhere in the line.
    static bool saw(const app::RoomWindow& room, const std::wstring& part, int kind = -1) {
        for (const app::ChatMsg& line : room.publicLines())
            if (line.text.find(part) != std::wstring::npos && (kind < 0 || line.kind == kind)) return true;
        return false;
    }
    // The guest's session ended with a message naming `part`.
    bool endedWith(const std::wstring& part) {
        // The session's end and its message are waited for separately, the message for up to five
        // seconds more, and the last message recorded is the one compared.
        if (!pollUntil(*guest, [&] { return guest->ended(); })) return false;
        wintest::pumpUntil([&] { return !guest->alerts.empty(); }, 5000);
        return !guest->alerts.empty() && guest->alerts.back().find(part) != std::wstring::npos;
    }

    std::string url;
    std::string guestId;
    std::unique_ptr<Window> sami;
    std::unique_ptr<Window> guest;

private:
    app::Settings saved_ = app::g_settings;
};

TEST_F(LiveModeration, SamiMutesAGuestFromTheUserMenuAndTheGuestSeesIt) {
    meet();
    // Shows that the guest could write before, so the later loss of the permission comes from the
    // mute.
    ASSERT_TRUE(guest->session().permissions.sendText);
    vcl::MenuItem* mute = menuOnGuest("Silent1");
    ASSERT_TRUE(mute);
    {
        ModalDriver driver("TFRMMUTEUSER", [](vcl::Form& dialog) {
            dialog.findChildAs<vcl::Combo>("cmbTime")->setItemIndex(1);  // 1 hour
            dialog.findChild("btnBan")->click();
        });
        mute->onClick(mute);
        ASSERT_TRUE(sent(app::kRoomUserActionPath));
    }

    ASSERT_TRUE(pollUntil(*guest, [&] { return guest->ownMute().muted; }));
    // The difference is unsigned: an end already past would wrap to a huge number and fail the
    // upper limit below.
    const std::uint64_t left = guest->ownMute().endTick - guest->services().tickCount();
    EXPECT_FALSE(guest->ownMute().forever);
    EXPECT_GT(left, kHourMs - kSlackMs);
    EXPECT_LE(left, kHourMs);
    EXPECT_EQ(guest->ownMute().flags & app::kMutePrivate, static_cast<std::uint32_t>(app::kMutePrivate));
    // The permission has its own wait, so the test does not depend on one poll bringing both it
    // and the mute.
    ASSERT_TRUE(pollUntil(*guest, [&] { return !guest->session().permissions.sendText; }));
    EXPECT_FALSE(guest->session().permissions.sendVoice);
    EXPECT_TRUE(saw(*guest, L"Muted by Sami"));
}

TEST_F(LiveModeration, SamiUnmutesTheGuestFromTheUserMenu) {
    meet();
    // Mutes straight through the service, so the test needs no dialog. In the pieces, the quote
    // before the closing bracket belongs to the JSON and the one after it ends the raw string.
    // Option 2 is the dialog's index 1, one hour.
    wintest::control(url, "POST", app::kRoomUserActionPath,
            R"({"sessionId":")" + sami->session().sessionId + R"(","userId":")" + guestId +
                R"(","action":"originalCommand","sourceMenu":"PPMenu","commandPrefix":"SILENTT---","commandOptionId":2})");
    ASSERT_TRUE(pollUntil(*guest, [&] { return guest->ownMute().muted && !guest->session().permissions.sendText; }));
    ASSERT_TRUE(pollUntil(*sami, [&] { return sami->findUser(guestId) != nullptr; }));
    vcl::MenuItem* unmute = menuOnGuest("UnMuteUser1");
    ASSERT_TRUE(unmute);
    unmute->onClick(unmute);
    // Two, because the mute posted directly above counts as the first.
    ASSERT_TRUE(sent(app::kRoomUserActionPath, 2));
    ASSERT_TRUE(pollUntil(*guest, [&] { return !guest->ownMute().muted && guest->session().permissions.sendText; }));
    EXPECT_TRUE(saw(*guest, L"Hala has been UnMuted by Sami"));
}

TEST_F(LiveModeration, SamiKicksTheGuestWhoseRoomEndsWithHisName) {
    meet();
    vcl::MenuItem* kick = menuOnGuest("mnuKick");
    ASSERT_TRUE(kick);
    // A kick opens no dialog: the handler leads straight to the request.
    kick->onClick(kick);
    ASSERT_TRUE(sent(app::kRoomUserActionPath));
    // The guest's closing message has to name who did it.
    EXPECT_TRUE(endedWith(L"Sami"));
    ASSERT_TRUE(pollUntil(*sami, [&] { return sami->findUser(guestId) == nullptr; }));
}

TEST_F(LiveModeration, SamiBansTheGuestWhoCannotComeBack) {
    meet();
    vcl::MenuItem* ban = menuOnGuest("BanMachine1");
    ASSERT_TRUE(ban);
    {
        ModalDriver driver("TFRMBANUSER", [](vcl::Form& dialog) {
            dialog.findChildAs<vcl::Combo>("cmbTime")->setItemIndex(1);  // 1 hour
            dialog.findChild("btnBan")->click();
        });
        ban->onClick(ban);
        ASSERT_TRUE(sent(app::kRoomUserActionPath));
    }
    // The expected text is taken from the program's own resources, so it follows the language in
    // use.
    EXPECT_TRUE(endedWith(app::resourceString("UnitMain_rsURB")));
    app::JsonValue again;
    // The same name and device log in again by a direct post, since the guest's window has ended.
    // The service must answer with the ban's error code.
    ASSERT_TRUE(app::parseJson(wintest::control(url, "POST", app::kRoomLoginPath,
                                       app::buildLoginBody(kRoomKey, "Hala", 0, 4, "hala-device", "", "", "SA")),
                               again));
    EXPECT_EQ(again.getString("error"), "user-banned-from-room");
}

TEST_F(LiveModeration, SamiWarnsTheGuestWhoSeesTheWarning) {
    meet();
    vcl::MenuItem* warn = menuOnGuest("SendWarning1");
    ASSERT_TRUE(warn);
    {
        AlertStep answer([](vcl::Form& prompt) { wintest::answerPrompt(prompt, L"Please keep it friendly"); });
        warn->onClick(warn);
        ASSERT_TRUE(sent(app::kRoomUserActionPath));
    }
    // The kind is compared as well, so the same words in an ordinary chat line would not pass.
    ASSERT_TRUE(pollUntil(*guest, [&] { return saw(*guest, L"Please keep it friendly", app::kChatWarning); }));
    EXPECT_TRUE(pollUntil(*sami, [&] { return saw(*sami, L"Warning sent to Hala", app::kChatWarning); }));
}

TEST_F(LiveModeration, SamiBroadcastsAndTheGuestSeesIt) {
    meet();
    // The broadcast goes to the room, but its item sits in the user menu and so is reached with
    // the guest selected.
    vcl::MenuItem* broadcast = menuOnGuest("BroadcastMessage1");
    ASSERT_TRUE(broadcast);
    {
        ModalDriver driver("TFRMBROADCAST", [](vcl::Form& dialog) {
            dialog.findChildAs<vcl::Edit>("txtMessage")->setText(L"The room closes at ten");
            dialog.findChild("btnOK")->click();
        });
        broadcast->onClick(broadcast);
        ASSERT_TRUE(sent(app::kRoomBroadcastPath));
    }
    EXPECT_TRUE(pollUntil(*guest, [&] { return saw(*guest, L"The room closes at ten", app::kChatBroadcast); }));
}

TEST_F(LiveModeration, SamiAsksForTheGuestsInformation) {
    meet();
    vcl::MenuItem* info = menuOnGuest("GetUsersInfo1");
    ASSERT_TRUE(info);
    // Declared outside the block because the step writes to it by reference and the checks read it
    // after the driver is gone.
    std::wstring shown;
    {
        AlertStep read([&shown](vcl::Form& box) {
            shown = box.findChildAs<vcl::Edit>("mmoMsg")->getText();
            box.endModal(1);
        });
        info->onClick(info);
        // This wait must stay inside the block: the box opens when the reply arrives, and the
        // AlertStep has to be there to close it.
        ASSERT_TRUE(wintest::pumpUntil([&] { return !shown.empty(); }, 15000));
    }
    EXPECT_NE(shown.find(L"Name : Hala\r\n"), std::wstring::npos) << shown;
    EXPECT_NE(shown.find(app::countryName("SA")), std::wstring::npos) << shown;
}

TEST_F(LiveModeration, SamiBlocksAWaitingAddressForAWeek) {
    meet();
    // Both windows entered before the gate is set, so the lock meets just the login that follows,
    // which is told to wait.
    wintest::control(url, "POST", "/__test/room", R"({"roomKey":"us1002","settings":{"roomLockMode":"gate"}})");
    const std::string waiting = app::buildLoginBody(kRoomKey, "Knocker", 0, 6, "knock-device", "", "", "EG");
    app::JsonValue first;
    ASSERT_TRUE(app::parseJson(wintest::control(url, "POST", app::kRoomLoginPath, waiting), first));
    ASSERT_EQ(first.getString("error"), "gate-pending");
    const std::string requestId = first.getString("gateRequestId");
    // Set by the step once it has got through its assertions; it is what ends the polling below.
    bool answered = false;
    {
        ModalDriver driver("TFRMJOINREQUESTS", [&](vcl::Form& dialog) {
            auto* list = dialog.findChildAs<vcl::ListView>("UL");
            // The list fills after the dialog opens, so the step pumps messages itself. The driver
            // marks the step as run before calling it, so its timer, firing during this pump, does
            // not start it a second time.
            ASSERT_TRUE(list && wintest::pumpUntil([&] { return list->itemCount() == 1; }, 10000));
            EXPECT_EQ(list->itemText(0, 0), L"Knocker");
            list->selectItem(0);
            ASSERT_TRUE(dialog.findChild("btnBanIP")->isEffectivelyEnabled());
            // The item's handler is called directly, without opening the menu; MenuItem5 is the
            // choice of one week.
            vcl::MenuItem* week = dialog.findMenu("mnuBanIP")->findItem("MenuItem5");
            week->onClick(week);
            ASSERT_TRUE(sent(app::kRoomGateRespondPath));
            // The answered request must leave the list before the dialog is closed.
            EXPECT_TRUE(wintest::pumpUntil([&] { return list->itemCount() == 0; }, 10000));
            answered = true;
            dialog.findChild("btnCancel")->click();
        });
        // The first state that lists the request opens the dialog by itself.
        ASSERT_TRUE(pollUntil(*sami, [&] { return answered; }));
    }
    app::JsonValue store;
    ASSERT_TRUE(app::parseJson(wintest::control(url, "GET", "/__test/store"), store));
    const app::JsonValue* bans = store.find("rooms")->find("us1002")->find("bannedRecords");
    // Guards the back() below, which needs at least one record; the newest ban is expected at the
    // end.
    ASSERT_TRUE(bans && !bans->items.empty());
    const app::JsonValue& ban = bans->items.back();
    EXPECT_EQ(ban.getString("kind"), "ip");
    // One week in minutes: 7 × 24 × 60 = 10,080.
    EXPECT_EQ(ban.getInt("minutes"), 10080);
    EXPECT_EQ(ban.getString("username"), "Knocker");
    app::JsonValue resubmit;
    // The same login comes back with the id of its waiting request and must now meet the ban, not
    // the gate.
    ASSERT_TRUE(app::parseJson(wintest::control(url, "POST", app::kRoomLoginPath,
                                       app::withGateRequestId(waiting, requestId)),
                               resubmit));
    EXPECT_EQ(resubmit.getString("error"), "ip-banned-from-room");
}

}  // namespace
