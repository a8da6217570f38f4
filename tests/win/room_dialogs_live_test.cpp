// The room dialogs against the local chat service through the program's own
// REST client: Nour's password change, a change refused for an expired
// session, and a favourite the service no longer lists.
// tests/program/room_dialogs_live.sh starts the services and runs these.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/controls/list_view.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "lobby/login_logic.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "tests/win/live_client.h"
#include "tests/win/modal_driver.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::control;
using wintest::ModalDriver;

constexpr char kRoomKey[] = "us1002";
constexpr char kOldPassword[] = "nour123";
constexpr char kNameCode[] = "NOUR-2468";

// Logs Nour in through the real client and builds a room window on that session. The tests then
// drive its modal dialogs from a ModalDriver callback and check the result in the service's
// request log.
class LiveDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        url = wintest::env("ZUNA_TEST_ROOM_URL");
        if (url.empty())
            GTEST_SKIP() << "the local chat service is not running (tests/program/room_dialogs_live.sh)";
        ASSERT_TRUE(wintest::startLiveClient(url, app::kLanguageEnglish));
        app::Session session = wintest::loginThroughClient(nourLogin(kOldPassword));
        ASSERT_FALSE(session.sessionId.empty());
        // The password and the login mode are added to the session by hand. The password dialog
        // works against nameSecret, and the tests read it afterwards to see whether a change was
        // taken over.
        session.nameSecret = kOldPassword;
        session.loginMode = 2;
        room = std::make_unique<app::RoomWindow>();
        room->setSession(session);
        room->openSession();
        ASSERT_TRUE(room->build());
    }
    void TearDown() override {
        // The toast and the room go before the network client, so the session is closed while the
        // client still runs. The settings come back last, after the code that uses them has
        // stopped.
        app::closeToast();
        if (room) room->closeSession();
        room.reset();
        net::shutdown();
        app::g_settings = saved_;
    }

    static std::string nourLogin(const std::string& password) {
        return app::buildLoginBody(kRoomKey, "Nour", 2, 3, app::g_settings, "", password);
    }
    // The new password goes into both fields, so the dialog's check for a matching repeat is not
    // what these tests meet.
    static void fill(vcl::Form& dialog, const wchar_t* current, const wchar_t* fresh) {
        dialog.findChildAs<vcl::Edit>("txtcPass")->setText(current);
        dialog.findChildAs<vcl::Edit>("txtRcode")->setText(app::utf8ToWide(kNameCode));
        dialog.findChildAs<vcl::Edit>("txtnPass")->setText(fresh);
        dialog.findChildAs<vcl::Edit>("txtnPass2")->setText(fresh);
    }
    std::size_t passwordRequests() const {
        return wintest::seen(url, "POST", app::kRoomProfilePasswordPath).size();
    }
    std::size_t statePolls() const {
        std::size_t n = 0;
        for (const app::JsonValue& entry : wintest::serviceLog(url))
            n += entry.getString("path").rfind(app::kRoomStatePath, 0) == 0;
        return n;
    }
    std::string loginError(const std::string& password) const {
        app::JsonValue reply;
        // This login goes straight to the service and not through the program's client, so the
        // room's session stays as it is. An empty result means that the reply named no error.
        app::parseJson(control(url, "POST", app::kRoomLoginPath, nourLogin(password)), reply);
        return reply.getString("error");
    }

    std::string url;
    std::unique_ptr<app::RoomWindow> room;
    // The order of these two members matters: data_ takes its path from dir_, and on destruction
    // the variable is restored before the directory goes.
    wintest::ScratchDir dir_{L"zuna-live-dialogs"};
    wintest::EnvVar data_{L"ZUNA_DATA_DIR", dir_.path()};

private:
    // Copied when the fixture is constructed, which is before SetUp() starts the client and before
    // a test changes a setting.
    app::Settings saved_ = app::g_settings;
};

TEST_F(LiveDialogs, NourChangesThePasswordAfterALocalRefusal) {
    {
        // The driver has to exist before the dialog opens, since openChangePasswordDialog()
        // returns only when the dialog has closed. The callback does its work in between.
        ModalDriver driver("TFRMCHANGEPW", [this](vcl::Form& dialog) {
            fill(dialog, L"", L"secret9");
            dialog.findChild("btnOK")->click();
            // The empty current password is refused inside the dialog: one alert, no request, and
            // the dialog stays open for the second attempt.
            EXPECT_EQ(ModalDriver::alerts(), 1);
            EXPECT_EQ(passwordRequests(), 0u);
            fill(dialog, app::utf8ToWide(kOldPassword).c_str(), L"secret9");
            dialog.findChild("btnOK")->click();
        });
        room->openChangePasswordDialog();
    }
    EXPECT_EQ(passwordRequests(), 1u);
    EXPECT_EQ(room->session().nameSecret, "secret9");
    vcl::Form* toast = app::currentToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(loginError(kOldPassword), "invalid-name-credentials");
    // Nour leaves the room first, so that the new login does not meet her earlier session.
    control(url, "POST", app::kRoomLeavePath, "{\"sessionId\":\"" + room->session().sessionId + "\"}");
    EXPECT_EQ(loginError("secret9"), "");
}

TEST_F(LiveDialogs, ExpiredSessionResyncsWithoutAToast) {
    control(url, "POST", "/__test/expire", "{\"sessionId\":\"" + room->session().sessionId + "\"}");
    // Counted before the dialog opens, because the refused change itself can start the poll that
    // the last check waits for.
    const std::size_t polls = statePolls();
    {
        ModalDriver driver("TFRMCHANGEPW", [](vcl::Form& dialog) {
            fill(dialog, app::utf8ToWide(kOldPassword).c_str(), L"secret9");
            dialog.findChild("btnOK")->click();
        });
        room->openChangePasswordDialog();
    }
    EXPECT_EQ(app::currentToast(), nullptr);
    EXPECT_EQ(ModalDriver::alerts(), 0);
    // A change the service refused must not reach the session, or it would hold a password that
    // the service does not know.
    EXPECT_EQ(room->session().nameSecret, kOldPassword);
    EXPECT_TRUE(wintest::pumpUntil([&] { return statePolls() > polls; }, 10000));
}

TEST_F(LiveDialogs, AFavouriteTheServiceNoLongerListsIsNotFound) {
    app::g_settings.fav = {"gone9999"};
    {
        ModalDriver driver("TFRMFAVMANAGE", [this](vcl::Form& dialog) {
            auto* list = dialog.findChildAs<vcl::ListView>("LV");
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(
                wintest::pumpUntil([&] { return !wintest::seen(url, "GET", app::kRoomsPath).empty(); }));
            // The log shows that the request has arrived, not that the reply has been handled, so
            // the dialog gets a moment to work through the room list.
            wintest::pumpFor(500);
            list->selectItem(0);
            // The handler is called directly after the selection so that the dialog takes row 0,
            // the one favourite, as the chosen room.
            list->onSelectItem(list, 0);
            dialog.findChild("btnOK")->click();
            // The failed search leaves the dialog open, so the callback ends it; otherwise
            // openFavouritesDialog() would not return.
            dialog.endModal(0);
        });
        room->openFavouritesDialog();
    }
    EXPECT_EQ(ModalDriver::alerts(), 1);
    EXPECT_EQ(ModalDriver::lastAlert(), app::errorText("room-not-found"));
}

}  // namespace
