// The Room Manage window against the local chat service through the
// program's own REST client, as Sami, the room's primary master: history
// pages, bans, the account editor, backups and the settings save.
// tests/program/manage_live.sh starts the service and runs these.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "admin/admin_windows.h"
#include "admin/manage_window.h"
#include "core/endpoints.h"
#include "core/json.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/controls/list_view.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "tests/win/live_client.h"
#include "tests/win/modal_driver.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::control;

constexpr char kRoomKey[] = "us1002";
const std::string kDevice = "0123456789abcdef0123456789abcdef";

// Answers the alerts shown meanwhile in order (1 Yes, 0 No or OK) and keeps
// their texts; a watchdog ends any alert left after kWatchdogMs.
class AlertAnswers {
public:
    explicit AlertAnswers(std::deque<int> answers) {
        answers_ = std::move(answers);
        texts_.clear();
        timer_ = SetTimer(nullptr, 0, 40, &AlertAnswers::poll);
    }
    ~AlertAnswers() { KillTimer(nullptr, timer_); }
    static const std::vector<std::wstring>& texts() { return texts_; }

private:
    static void CALLBACK poll(HWND, UINT, UINT_PTR, DWORD) {
        vcl::Form* alert = vcl::findModalForm("TFRMALERT");
        if (!alert) return;
        auto* message = alert->findChildAs<vcl::Edit>("mmoMsg");
        texts_.push_back(message ? message->getText() : std::wstring());
        const int answer = answers_.empty() ? 0 : answers_.front();
        if (!answers_.empty()) answers_.pop_front();
        alert->endModal(answer);
    }
    static inline std::deque<int> answers_;
    static inline std::vector<std::wstring> texts_;
    UINT_PTR timer_ = 0;
};

class LiveManage : public ::testing::Test {
protected:
    void SetUp() override {
        url = wintest::env("ZUNA_TEST_ROOM_URL");
        if (url.empty()) GTEST_SKIP() << "the local chat service is not running (tests/program/manage_live.sh)";
        ASSERT_TRUE(wintest::startLiveClient(url, app::kLanguageEnglish));
        control(url, "POST", "/__test/reset");
        app::Session session = wintest::loginThroughClient(
            app::buildLoginBody(kRoomKey, "Sami", 1, 3, app::g_settings, "sami123", ""));
        ASSERT_FALSE(session.sessionId.empty());
        session.roomSecret = "sami123";
        session.loginMode = 1;
        room = std::make_unique<app::RoomWindow>();
        room->setSession(session);
        room->openSession();
        ASSERT_TRUE(room->build());
    }
    void TearDown() override {
        if (room) app::closeManageWindow(*room);
        app::closeToast();
        if (room) room->closeSession();
        room.reset();
        net::shutdown();
        app::g_settings = saved_;
    }

    void seed(const std::string& roomJson) {
        ASSERT_EQ(control(url, "POST", "/__test/seed", std::string(R"({"rooms":{"us1002":)") + roomJson + "}}"),
                  R"({"ok":true})");
    }
    // Opens the manage window and waits for it.
    app::RoomManage& open() {
        app::openRoomManage(*room);
        EXPECT_TRUE(wintest::pumpUntil([&] { return app::manageWindows().count(room.get()) != 0; }));
        return *app::manageWindows().at(room.get())->manage;
    }
    vcl::Form& form() { return *app::manageWindows().at(room.get())->form; }
    // The service's logged POSTs to the path.
    std::vector<std::string> bodiesTo(const std::string& path) {
        std::vector<std::string> bodies;
        for (const app::JsonValue& entry : wintest::seen(url, "POST", path)) bodies.push_back(entry.getString("body"));
        return bodies;
    }
    std::size_t manageGets(const std::string& query) {
        std::size_t n = 0;
        for (const app::JsonValue& entry : wintest::serviceLog(url))
            if (entry.getString("method") == "GET" && entry.getString("path").find(query) != std::string::npos) ++n;
        return n;
    }
    app::JsonValue storedRoom() {
        app::JsonValue store;
        EXPECT_TRUE(app::parseJson(control(url, "GET", "/__test/store"), store));
        const app::JsonValue* rooms = store.find("rooms");
        const app::JsonValue* mine = rooms ? rooms->find(kRoomKey) : nullptr;
        return mine ? *mine : app::JsonValue();
    }

    std::string url;
    std::unique_ptr<app::RoomWindow> room;
    wintest::ScratchDir dir_{L"zuna-live-manage"};
    wintest::EnvVar data_{L"ZUNA_DATA_DIR", dir_.path()};

private:
    app::Settings saved_ = app::g_settings;
};

TEST_F(LiveManage, A101RowHistoryHasTwoPagesAndTheNextPageIsFetched) {
    std::string rows;
    for (int i = 1; i <= 101; ++i) rows += (i > 1 ? "," : "") + std::string(R"({"infoId":")") + std::to_string(i) + "\"}";
    seed(R"({"loginHistory":[)" + rows + "]}");
    app::RoomManage& manage = open();
    EXPECT_EQ(manage.loginPages(), 2);
    manage.selectPanel(app::kPageLoginLog);
    auto* log = form().findChildAs<vcl::ListView>("lvLog");
    EXPECT_EQ(log->itemCount(), 100);
    ASSERT_TRUE(form().findChild("btnLogNext")->enabled);
    form().findChild("btnLogNext")->click();
    ASSERT_TRUE(wintest::pumpUntil([&] { return manage.loginPage() == 2 && log->itemCount() == 1; }));
    EXPECT_EQ(log->itemText(0, 0), L"101");
    EXPECT_EQ(manageGets("&loginPage=2&adminPage=1"), 1u);
    EXPECT_FALSE(form().findChild("btnLogNext")->enabled) << "no page past the last";
}

TEST_F(LiveManage, ADeviceInTwoBanArraysIsListedOnce) {
    seed(R"({"bannedRecords":[{"kind":"pc","value":")" + kDevice + R"(","username":"Troll"}],"bannedClients":[")" +
         kDevice + R"("]})");
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageBans);
    EXPECT_EQ(manage.bans().deviceBans.size(), 1u);
    EXPECT_EQ(form().findChildAs<vcl::ListView>("lvBanIDList")->itemCount(), 1);
}

TEST_F(LiveManage, AUserNameUnbanGoesToTheUserAction) {
    seed(R"({"bannedUsers":[{"username":"Troll","by":"Layla"}]})");
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageBans);
    auto* list = form().findChildAs<vcl::ListView>("lvBanIDList");
    ASSERT_EQ(list->itemCount(), 1);
    list->selectItem(0);
    manage.updateUnbanButton();
    ASSERT_TRUE(form().findChild("btnUnban")->enabled);
    form().findChild("btnUnban")->click();
    ASSERT_TRUE(wintest::pumpUntil([&] { return list->itemCount() == 0; }));
    const std::vector<std::string> actions = bodiesTo(app::kRoomUserActionPath);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_NE(actions[0].find(R"("action":"unban","username":"Troll")"), std::string::npos) << actions[0];
    EXPECT_TRUE(bodiesTo(app::kRoomManageBanPath).empty());
}

TEST_F(LiveManage, AnEditWithAnEmptyPasswordSendsNoPassword) {
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageAccounts);
    auto* list = form().findChildAs<vcl::ListView>("lvMembers");
    int layla = -1;
    for (int row = 0; row < list->itemCount(); ++row)
        if (list->itemText(row, 0) == L"Layla") layla = row;
    ASSERT_GE(layla, 0);
    list->selectItem(layla);
    manage.updateAccountButtons();
    ASSERT_TRUE(form().findChild("btnEdit")->enabled);
    {
        wintest::ModalDriver driver("TFRMADDUSER", [](vcl::Form& editor) {
            EXPECT_EQ(editor.findChildAs<vcl::Edit>("txtPass")->passwordChar, L'*');
            editor.findChild("btnOK")->click();
        });
        form().findChild("btnEdit")->click();
    }
    const std::vector<std::string> saves = bodiesTo(app::kRoomManageAccountsPath);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_NE(saves[0].find(R"("action":"edit","username":"Layla","roleCode":2)"), std::string::npos) << saves[0];
    EXPECT_EQ(saves[0].find("password"), std::string::npos) << saves[0];
}

TEST_F(LiveManage, ARestoreOverTheRoleLimitsNamesTheCount) {
    std::string supers;
    for (int i = 0; i < 12; ++i)
        supers += (i ? "," : "") + std::string(R"({"username":"s)") + std::to_string(i) + R"(","roleCode":3})";
    seed(R"({"roleLimits":{"3":10},"backups":[{"id":"big","description":"Big","master":"Sami",)"
         R"("createdAt":"2026-01-01T00:00:00Z","accounts":[)" + supers + R"(],"settings":{}}]})");
    struct Case {
        int language;
        const wchar_t* message;
    } cases[] = {
        {app::kLanguageEnglish, L"This backup contain 12 Super Admins thats larger than allowed for this room"},
        // The Arabic alert sets its text between right-to-left marks.
        {app::kLanguageArabic, L"\x200F" L"هذه النسخة تحتوي على 12 سوبر ادمن وهذا أكثر من المسموح لهذه الغرفة" L"\x200F"},
    };
    for (const Case& c : cases) {
        app::setLanguage(c.language);
        app::RoomManage& manage = open();
        manage.selectPanel(app::kPageBackups);
        ASSERT_TRUE(wintest::pumpUntil([&] { return manage.backupIds().size() == 1; })) << c.language;
        form().findChildAs<vcl::ListView>("lvBackup")->selectItem(0);
        AlertAnswers answers({1, 0});
        manage.restoreBackup();
        ASSERT_TRUE(wintest::pumpUntil([&] { return AlertAnswers::texts().size() == 2; })) << c.language;
        EXPECT_EQ(AlertAnswers::texts()[1], c.message) << c.language;
        app::closeManageWindow(*room);
    }
}

// A restore replaces the room's accounts and settings: it asks first, and No
// sends nothing.
TEST_F(LiveManage, ARestoreAsksFirstAndNoSendsNothing) {
    seed(R"({"backups":[{"id":"b1","description":"Before the party","master":"Sami",)"
         R"("createdAt":"2026-01-01T18:00:00Z","accounts":[],"settings":{}}]})");
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageBackups);
    ASSERT_TRUE(wintest::pumpUntil([&] { return manage.backupIds().size() == 1; }));
    auto restores = [&] {
        std::size_t n = 0;
        for (const std::string& body : bodiesTo(app::kRoomManageBackupsPath))
            n += body.find(R"("action":"restore")") != std::string::npos;
        return n;
    };
    form().findChildAs<vcl::ListView>("lvBackup")->selectItem(0);
    {
        AlertAnswers no({0});
        manage.restoreBackup();
        ASSERT_EQ(AlertAnswers::texts().size(), 1u);
        const std::wstring& question = AlertAnswers::texts()[0];
        EXPECT_NE(question.find(L"Before the party"), std::wstring::npos) << app::wideToUtf8(question);
        EXPECT_NE(question.find(L"2026-01-01"), std::wstring::npos);
        EXPECT_EQ(question.substr(question.size() - 14), app::resourceString("UnitManage_rsAUSR"));
    }
    wintest::pumpFor(300);
    EXPECT_EQ(restores(), 0u);
    {
        AlertAnswers yes({1});
        manage.restoreBackup();
        ASSERT_TRUE(wintest::pumpUntil([&] { return restores() == 1; }));
    }
    EXPECT_EQ(restores(), 1u);
}

TEST_F(LiveManage, TheNewBackupBoxTakesFiftyCharactersAndGoesWithThePage) {
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageBackups);
    ASSERT_TRUE(form().findChild("btnNewBackup")->enabled);
    form().findChild("btnNewBackup")->click();
    EXPECT_TRUE(form().findChild("pnlBK")->visible);
    auto* name = form().findChildAs<vcl::Edit>("txtbkname");
    EXPECT_EQ(SendMessageW(name->hwnd, EM_GETLIMITTEXT, 0, 0), 50);
    manage.selectPanel(app::kPageGeneral);
    EXPECT_FALSE(form().findChild("pnlBK")->visible);
}

// A settings save keeps what the page cannot show: a who-can value and a
// lock mode it has no choice for, and keys it never sends.
TEST_F(LiveManage, ANewTitleKeepsTheSettingsThePageCannotShow) {
    seed(R"({"settings":{"whoCanTalk":"registered","roomLockMode":"password","videoQuality":"hd"}})");
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageSettings);
    form().findChildAs<vcl::Edit>("txtRoomTitle")->setText(L"Quiet corner");
    form().findChild("btnApplyS")->click();
    ASSERT_TRUE(wintest::pumpUntil([&] { return bodiesTo(app::kRoomSettingsPath).size() == 1; }));
    ASSERT_TRUE(wintest::pumpUntil([&] { return storedRoom().find("settings")->getString("title") == "Quiet corner"; }));
    const app::JsonValue settings = *storedRoom().find("settings");
    EXPECT_EQ(settings.getString("whoCanTalk"), "registered");
    EXPECT_EQ(settings.getString("roomLockMode"), "password");
    EXPECT_EQ(settings.getString("videoQuality"), "hd");
}

}  // namespace
