// The Room Manage window against the local chat service through the
// program's own REST client, as Sami, the room's primary master: its life
// (open, re-show, 401s, the pages the rights open, the busy guard), history
// pages, bans, the account editor, backups and the settings save, and the
// window closing under its own dialogs. tests/program/manage_live.sh starts
// the service and runs these.
#include <windows.h>

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "admin/admin_windows.h"
#include "admin/manage_window.h"
#include "core/endpoints.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/controls/list_view.h"
#include "forms/controls/tab_set.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "forms/menus/menu.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "tests/win/live_client.h"
#include "tests/win/modal_driver.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

// While scribbling is on, memory given back through operator delete is
// overwritten and held back from the heap for a while (the heap would write
// its own links into it), so that a read of a destroyed object's members
// finds garbage instead of the values it had and faults at once. The
// LiveManage tests turn it on: the manage window can go while one of its
// handlers is still running. Any thread frees; the lock keeps the ring.
class FreedBlocks {
public:
    void setScribbling(bool on) {
        AcquireSRWLockExclusive(&lock_);
        on_ = on;
        if (!on) drain(0, 0);
        ReleaseSRWLockExclusive(&lock_);
    }
    void release(void* block) {
        if (!block) return;
        AcquireSRWLockExclusive(&lock_);
        if (on_) {
            const std::size_t size = _msize(block);
            std::memset(block, 0xDD, size);
            const std::size_t end = (first_ + count_) % kBlocks;
            blocks_[end] = block;
            sizes_[end] = size;
            ++count_;
            bytes_ += size;
            drain(kBlocks - 1, kHeldBytes);
            block = nullptr;
        }
        ReleaseSRWLockExclusive(&lock_);
        std::free(block);
    }

private:
    static constexpr std::size_t kBlocks = 1 << 16;
    static constexpr std::size_t kHeldBytes = 64u << 20;
    // Frees the oldest blocks until at most `blocks` and `bytes` are held.
    void drain(std::size_t blocks, std::size_t bytes) {
        while (count_ > 0 && (count_ > blocks || bytes_ > bytes)) {
            std::free(blocks_[first_]);
            bytes_ -= sizes_[first_];
            first_ = (first_ + 1) % kBlocks;
            --count_;
        }
    }
    SRWLOCK lock_ = SRWLOCK_INIT;
    bool on_ = false;
    void* blocks_[kBlocks] = {};
    std::size_t sizes_[kBlocks] = {};
    std::size_t first_ = 0, count_ = 0, bytes_ = 0;
};

FreedBlocks g_freed;

}  // namespace

// The test program's allocation, so that the frees can be scribbled on.
void* operator new(std::size_t size) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* block) noexcept {
    g_freed.release(block);
}
void operator delete[](void* block) noexcept {
    g_freed.release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    g_freed.release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    g_freed.release(block);
}

namespace {

using wintest::control;
using wintest::ModalDriver;

constexpr char kRoomKey[] = "us1002";
const std::string kDevice = "0123456789abcdef0123456789abcdef";
constexpr char kManageGet[] = "/api/v1/room/manage";
// Sami's account as a backup or a scripted reply carries it.
constexpr char kSamiAccount[] =
    R"({"username":"Sami","password":"sami123","roleCode":4,"flags":"","protected":true})";

// Ends every modal loop of the thread after kWatchdogMs, even one whose
// window has gone (a quit message ends them all), and says so.
class LoopWatchdog {
public:
    LoopWatchdog() {
        barked_ = false;
        timer_ = SetTimer(nullptr, 0, wintest::kWatchdogMs, &LoopWatchdog::bark);
    }
    ~LoopWatchdog() {
        KillTimer(nullptr, timer_);
        MSG quit;
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        EXPECT_FALSE(barked_) << "a modal loop did not end";
    }

private:
    static void CALLBACK bark(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        barked_ = true;
        PostQuitMessage(0);
    }
    static inline bool barked_ = false;
    UINT_PTR timer_ = 0;
};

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
        g_freed.setScribbling(true);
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
        g_freed.setScribbling(false);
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
    std::size_t statePolls() {
        std::size_t n = 0;
        for (const app::JsonValue& entry : wintest::serviceLog(url))
            n += entry.getString("path").rfind("/api/v1/room/state", 0) == 0;
        return n;
    }
    // The service answers the next request of the method to the path so.
    void scriptOnce(const std::string& method, const std::string& path, int status, const std::string& json,
                    int delayMs = 0) {
        wintest::script(url, R"({"method":")" + method + R"(","path":")" + path + R"(","status":)" +
                                 std::to_string(status) + R"(,"times":1,"delayMs":)" + std::to_string(delayMs) +
                                 R"(,"json":)" + json + "}");
    }
    bool windowGone() {
        return wintest::pumpUntil([&] { return app::manageWindows().count(room.get()) == 0; });
    }
    // The text of the toast shown now; empty without one.
    static std::wstring toastText() {
        vcl::Form* toast = app::currentToast();
        vcl::Ctl* label = toast ? toast->findChild("lblN") : nullptr;
        return label ? label->caption : std::wstring();
    }
    // The shown list's row of that first column; -1 when none.
    int rowOf(const char* list, const std::wstring& text) {
        auto* view = form().findChildAs<vcl::ListView>(list);
        for (int row = 0; view && row < view->itemCount(); ++row)
            if (view->itemText(row, 0) == text) return row;
        return -1;
    }
    void clickMenuItem(const char* menu, const char* item) {
        vcl::MenuItem* entry = form().findMenu(menu)->findItem(item);
        ASSERT_TRUE(entry && entry->onClick) << item;
        entry->onClick(entry);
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
// lock mode it has no choice for, and keys it never sends; it says so and
// the page loads afresh (a talking time typed "0420" comes back as 420).
// Once clicked, the choice the page shows for such a value is sent as
// itself: "password" shows as the members' lock and "registered" as all
// users.
TEST_F(LiveManage, ANewTitleKeepsTheSettingsThePageCannotShow) {
    seed(R"({"settings":{"whoCanTalk":"registered","whoCanStartPrivate":"registered","roomLockMode":"password",)"
         R"("videoQuality":"hd"}})");
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageSettings);
    form().findChildAs<vcl::Edit>("txtRoomTitle")->setText(L"Quiet corner");
    auto* memberTime = form().findChildAs<vcl::Edit>("TM2");
    memberTime->setText(L"0420");
    form().findChild("btnApplyS")->click();
    ASSERT_TRUE(wintest::pumpUntil([&] { return bodiesTo(app::kRoomSettingsPath).size() == 1; }));
    ASSERT_TRUE(wintest::pumpUntil([&] { return storedRoom().find("settings")->getString("title") == "Quiet corner"; }));
    app::JsonValue settings = *storedRoom().find("settings");
    EXPECT_EQ(settings.getString("whoCanTalk"), "registered");
    EXPECT_EQ(settings.getString("roomLockMode"), "password");
    EXPECT_EQ(settings.getString("videoQuality"), "hd");

    ASSERT_TRUE(wintest::pumpUntil([&] { return memberTime->getText() == L"420"; })) << "the page reloaded";
    EXPECT_EQ(toastText(), app::resourceString("UnitMain_rsRSUpdated"));
    form().findChild("VQ2")->click();
    form().findChild("MF1")->click();
    form().findChild("btnApplyS")->click();
    ASSERT_TRUE(wintest::pumpUntil([&] { return storedRoom().find("settings")->getString("whoCanTalk") == "all"; }));
    settings = *storedRoom().find("settings");
    EXPECT_EQ(settings.getString("roomLockMode"), "locked");
    EXPECT_EQ(settings.getString("whoCanStartPrivate"), "registered") << "a group not clicked";
}

// The window's life.

// A 401 on the open, on a POST and on a reload: no window (or the window
// closed) and the room resyncs, which polls the room state at once.
TEST_F(LiveManage, A401ClosesTheWindowAndResyncsTheRoom) {
    const std::size_t polls = statePolls();
    scriptOnce("GET", kManageGet, 401, R"({"ok":false,"error":"session-expired"})");
    app::openRoomManage(*room);
    ASSERT_TRUE(wintest::pumpUntil([&] { return statePolls() > polls; })) << "open";
    EXPECT_EQ(app::manageWindows().count(room.get()), 0u);

    const struct {
        const char* name;
        const char* method;
        const char* path;
    } cases[] = {{"a POST", "POST", app::kRoomManageLogsPath}, {"a reload", "GET", kManageGet}};
    for (const auto& c : cases) {
        app::RoomManage& manage = open();
        const std::size_t before = statePolls();
        scriptOnce(c.method, c.path, 401, R"({"ok":false,"error":"session-expired"})");
        if (std::string(c.method) == "POST") {
            AlertAnswers yes({1});
            manage.clearLoginLog();
        } else {
            manage.reload();
        }
        ASSERT_TRUE(windowGone()) << c.name;
        EXPECT_TRUE(wintest::pumpUntil([&] { return statePolls() > before; })) << c.name;
    }
}

// Opening again while the window is hidden by its close image shows the same
// window and reloads it.
TEST_F(LiveManage, ASecondOpenShowsTheHiddenWindowAndReloads) {
    app::RoomManage& manage = open();
    form().findChild("Image5")->click();
    ASSERT_FALSE(IsWindowVisible(form().hwnd));
    ASSERT_EQ(app::manageWindows().count(room.get()), 1u) << "the close image only hides";
    const std::size_t gets = manageGets("loginPage=1&adminPage=1");
    app::openRoomManage(*room);
    EXPECT_TRUE(IsWindowVisible(form().hwnd));
    EXPECT_EQ(&*app::manageWindows().at(room.get())->manage, &manage);
    EXPECT_TRUE(wintest::pumpUntil([&] { return manageGets("loginPage=1&adminPage=1") == gets + 1; }));
}

// Minimizing the room window hides its owned windows with SW_PARENTCLOSING
// and its restoring shows them with SW_PARENTOPENING: the manage window goes
// and comes back, still open. Wine without a window manager sends neither,
// so the test sends them as Windows does.
TEST_F(LiveManage, TheOwnersMinimizingIsNoClose) {
    open();
    SendMessageW(form().hwnd, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
    wintest::pumpFor(200);
    ASSERT_EQ(app::manageWindows().count(room.get()), 1u);
    EXPECT_FALSE(app::manageWindows().at(room.get())->closing);
    EXPECT_FALSE(IsWindowVisible(form().hwnd));
    SendMessageW(form().hwnd, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
    EXPECT_TRUE(IsWindowVisible(form().hwnd));
    form().hide();
    EXPECT_TRUE(windowGone()) << "its own hide still closes it";
}

// The side buttons the rights open, top down; the Backup page is always
// there, enabled only for the primary master.
TEST_F(LiveManage, TheRightsChooseThePages) {
    const struct {
        const char* capabilities;
        std::vector<std::string> buttons;
    } cases[] = {
        {"", {"btnGeneral", "btnBackup"}},
        {R"(,"capabilities":{"canMute":true})", {"btnGeneral", "btnBackup"}},
        {R"(,"capabilities":{"canUnban":true})", {"btnGeneral", "btnBackup", "btnBanned"}},
        {R"(,"capabilities":{"canAccounts":true,"canLoginLog":true})",
         {"btnGeneral", "btnBackup", "btnAccounts", "btnBanned", "btnlog"}},
    };
    const char* all[] = {"btnGeneral", "btnBackup", "btnAccounts", "btnSettings", "btnBanned", "btnlog", "btnALog"};
    for (const auto& c : cases) {
        scriptOnce("GET", kManageGet, 200, std::string(R"({"ok":true,"room":{"name":"Hall"})") + c.capabilities + "}");
        open();
        std::vector<std::string> shown;
        for (const char* name : all)
            if (form().findChild(name)->visible) shown.push_back(name);
        std::sort(shown.begin(), shown.end(), [&](const std::string& a, const std::string& b) {
            return form().findChild(a)->top < form().findChild(b)->top;
        });
        EXPECT_EQ(shown, c.buttons) << c.capabilities;
        EXPECT_FALSE(form().findChild("btnBackup")->enabled) << "no own protected account in the reply";
        app::closeManageWindow(*room);
    }
}

// A second click while a request is on its way is dropped; after the reply
// the button works again.
TEST_F(LiveManage, TheBusyGuardDropsASecondClick) {
    seed(R"({"bannedClients":[")" + kDevice + R"("]})");
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageBans);
    form().findChildAs<vcl::ListView>("lvBanIDList")->selectItem(0);
    manage.updateUnbanButton();
    scriptOnce("POST", app::kRoomManageBanPath, 400, R"({"ok":false,"error":"ban-not-found"})", 800);
    vcl::Ctl* unban = form().findChild("btnUnban");
    {
        AlertAnswers refusal({0});
        unban->click();
        unban->click();
        ASSERT_TRUE(wintest::pumpUntil([&] { return AlertAnswers::texts().size() == 1; }));
    }
    EXPECT_EQ(bodiesTo(app::kRoomManageBanPath).size(), 1u);
    unban->click();
    ASSERT_TRUE(wintest::pumpUntil([&] { return bodiesTo(app::kRoomManageBanPath).size() == 2; }));
}

// The window going under its own dialogs.

// Closing the room window while the account editor runs ends the editor; the
// leave then destroys the manage window, and the editor's caller touches
// nothing of it afterwards (its freed memory is scribbled on).
TEST_F(LiveManage, LeavingTheRoomWhileTheAccountEditorRunsEndsBoth) {
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageAccounts);
    {
        ModalDriver driver("TFRMADDUSER", [&](vcl::Form&) { room->close(); });
        form().findChild("btnAdd")->click();
    }
    EXPECT_TRUE(room->closed());
    EXPECT_EQ(app::manageWindows().count(room.get()), 0u);
    EXPECT_TRUE(bodiesTo(app::kRoomManageAccountsPath).empty());
    wintest::pumpFor(200);
}

// A 401 that closes the window while its question is open ends the question
// with it: nothing is sent and the room resyncs.
TEST_F(LiveManage, AnExpiredSessionUnderAQuestionEndsTheQuestion) {
    app::RoomManage& manage = open();
    const std::size_t polls = statePolls();
    scriptOnce("GET", kManageGet, 401, R"({"ok":false,"error":"session-expired"})");
    {
        LoopWatchdog watchdog;
        wintest::AlertStep reloadUnder([&](vcl::Form&) { manage.reload(); });
        manage.clearLoginLog();
    }
    EXPECT_TRUE(windowGone());
    EXPECT_TRUE(bodiesTo(app::kRoomManageLogsPath).empty());
    EXPECT_TRUE(wintest::pumpUntil([&] { return statePolls() > polls; }));
}

// Accounts.

// An add needs a password: an empty one is refused before anything is sent,
// then the account goes with it, the toast says so and the list reloads.
TEST_F(LiveManage, AnAddNeedsAPasswordAndReloadsTheList) {
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageAccounts);
    {
        ModalDriver driver("TFRMADDUSER", [&](vcl::Form& editor) {
            editor.findChildAs<vcl::Edit>("txtName")->setText(L"Nadia");
            editor.findChild("btnOK")->click();
            EXPECT_EQ(ModalDriver::alerts(), 1);
            EXPECT_EQ(ModalDriver::lastAlert(), app::resourceString("UnitAddUser_rsp4cgr"));
            EXPECT_TRUE(bodiesTo(app::kRoomManageAccountsPath).empty());
            editor.findChildAs<vcl::Edit>("txtPass")->setText(L"nadia123");
            editor.findChild("btnOK")->click();
        });
        form().findChild("btnAdd")->click();
    }
    EXPECT_EQ(toastText(), app::resourceString("UnitMain_rsMaddOK"));
    const std::vector<std::string> saves = bodiesTo(app::kRoomManageAccountsPath);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_NE(saves[0].find(R"("action":"add","username":"Nadia","password":"nadia123","roleCode":1)"),
              std::string::npos)
        << saves[0];
    EXPECT_TRUE(wintest::pumpUntil([&] { return rowOf("lvMembers", L"Nadia") >= 0; }));
}

// A refused save leaves the editor open with the refusal under its title; a
// 401 closes the editor, then the window, and the room resyncs.
TEST_F(LiveManage, AnEditorSaveRefusedOrExpired) {
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageAccounts);
    const std::size_t polls = statePolls();
    {
        ModalDriver driver("TFRMADDUSER", [&](vcl::Form& editor) {
            editor.findChildAs<vcl::Edit>("txtName")->setText(L"Layla");
            editor.findChildAs<vcl::Edit>("txtPass")->setText(L"layla999");
            editor.findChild("btnOK")->click();
            ASSERT_TRUE(wintest::pumpUntil([] { return ModalDriver::alerts() == 1; }));
            EXPECT_EQ(ModalDriver::lastAlert(), app::errorText("account-exists"));
            EXPECT_EQ(ModalDriver::lastAlertTitle(), app::resourceString("UnitAddUser_rsErrAU"));
            EXPECT_EQ(vcl::findModalForm("TFRMADDUSER"), &editor) << "the editor stays open";
            EXPECT_TRUE(editor.findChild("btnOK")->enabled);
            scriptOnce("POST", app::kRoomManageAccountsPath, 401, R"({"ok":false,"error":"session-expired"})");
            editor.findChildAs<vcl::Edit>("txtName")->setText(L"Nadia");
            editor.findChild("btnOK")->click();
        });
        form().findChild("btnAdd")->click();
    }
    EXPECT_TRUE(windowGone());
    EXPECT_TRUE(wintest::pumpUntil([&] { return statePolls() > polls; }));
    EXPECT_TRUE(toastText().empty());
    EXPECT_EQ(bodiesTo(app::kRoomManageAccountsPath).size(), 2u);
}

TEST_F(LiveManage, ADeleteAsksThenReloadsTheList) {
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageAccounts);
    const int layla = rowOf("lvMembers", L"Layla");
    ASSERT_GE(layla, 0);
    form().findChildAs<vcl::ListView>("lvMembers")->selectItem(layla);
    manage.updateAccountButtons();
    AlertAnswers yes({1});
    form().findChild("btnDelete")->click();
    ASSERT_EQ(AlertAnswers::texts().size(), 1u);
    EXPECT_EQ(AlertAnswers::texts()[0], app::resourceString("UnitManage_rsDlUSR") + L" : Layla\r\n" +
                                            app::resourceString("UnitManage_rsAUSR"));
    ASSERT_TRUE(wintest::pumpUntil([&] { return rowOf("lvMembers", L"Layla") < 0; }));
    const std::vector<std::string> deletes = bodiesTo(app::kRoomManageAccountsPath);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_NE(deletes[0].find(R"("action":"delete","username":"Layla")"), std::string::npos) << deletes[0];
    EXPECT_EQ(toastText(), app::resourceString("UnitMain_rsADel"));
}

// Backups.

// A blank description goes as "Untitled backup"; a second backup the same
// day is refused with the daily-limit message.
TEST_F(LiveManage, ABackupWithABlankDescriptionAndTheDailyLimit) {
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageBackups);
    auto create = [&](const wchar_t* description) {
        form().findChild("btnNewBackup")->click();
        form().findChildAs<vcl::Edit>("txtbkname")->setText(description);
        form().findChild("btnOKBK")->click();
    };
    create(L"   ");
    ASSERT_TRUE(wintest::pumpUntil([&] { return manage.backupIds().size() == 1; }));
    EXPECT_EQ(toastText(), app::resourceString("UnitMain_rsBKUOK"));
    std::size_t untitled = 0;
    for (const std::string& body : bodiesTo(app::kRoomManageBackupsPath))
        untitled += body.find(R"("action":"create","description":"Untitled backup")") != std::string::npos;
    EXPECT_EQ(untitled, 1u);
    {
        AlertAnswers refusal({0});
        create(L"Second");
        ASSERT_TRUE(wintest::pumpUntil([] { return AlertAnswers::texts().size() == 1; }));
        EXPECT_EQ(AlertAnswers::texts()[0], app::resourceString("UnitMain_rsBKUErr"));
    }
    EXPECT_EQ(manage.backupIds().size(), 1u);
}

// A restore reloads the window, and the Settings page loads the restored
// settings before a save can send the old ones back.
TEST_F(LiveManage, ARestoreReloadsTheSettingsBeforeTheyCanBeSaved) {
    seed(std::string(R"({"settings":{"title":"Before"},"backups":[{"id":"b1","description":"Old look",)"
                     R"("master":"Sami","createdAt":"2026-01-01T00:00:00Z","accounts":[)") +
         kSamiAccount + R"(],"settings":{"title":"Restored"}}]})");
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageSettings);
    auto* title = form().findChildAs<vcl::Edit>("txtRoomTitle");
    ASSERT_EQ(title->getText(), L"Before");
    manage.selectPanel(app::kPageBackups);
    ASSERT_TRUE(wintest::pumpUntil([&] { return manage.backupIds().size() == 1; }));
    form().findChildAs<vcl::ListView>("lvBackup")->selectItem(0);
    const std::size_t gets = manageGets(kManageGet);
    {
        AlertAnswers yes({1});
        manage.restoreBackup();
    }
    manage.selectPanel(app::kPageSettings);
    ASSERT_TRUE(wintest::pumpUntil([&] { return manageGets(kManageGet) > gets; }));
    EXPECT_EQ(toastText(), app::resourceString("UnitMain_rsRBLUOK"));
    ASSERT_TRUE(wintest::pumpUntil([&] { return title->getText() == L"Restored"; }))
        << app::wideToUtf8(title->getText());
    form().findChild("btnApplyS")->click();
    ASSERT_TRUE(wintest::pumpUntil([&] { return bodiesTo(app::kRoomSettingsPath).size() == 1; }));
    EXPECT_NE(bodiesTo(app::kRoomSettingsPath)[0].find(R"("title":"Restored")"), std::string::npos);
}

// Bans and logs.

// The device and the address lists each lift their ban, with the toast and
// a reload.
TEST_F(LiveManage, DeviceAndAddressUnbans) {
    seed(R"({"bannedClients":[")" + kDevice + R"("],"bannedIps":["10.0.0.9"]})");
    const struct {
        bool address;
        const char* list;
        std::string body;
    } cases[] = {
        {false, "lvBanIDList", R"("action":"unban","kind":"pc","value":")" + kDevice + "\""},
        {true, "lvBanIPList", R"("action":"unban","kind":"ip","value":"10.0.0.9")"},
    };
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageBans);
    auto* tabs = form().findChildAs<vcl::TabSet>("BanTab");
    int addressTab = -1;
    for (std::size_t i = 0; i < tabs->tabs.size(); ++i)
        if (tabs->tabs[i].caption.find(L"IP") != std::wstring::npos) addressTab = static_cast<int>(i);
    ASSERT_GE(addressTab, 0);
    for (const auto& c : cases) {
        tabs->setTabIndex(c.address ? addressTab : 1 - addressTab, true);
        auto* list = form().findChildAs<vcl::ListView>(c.list);
        ASSERT_EQ(list->itemCount(), 1) << c.list;
        list->selectItem(0);
        manage.updateUnbanButton();
        const std::size_t sent = bodiesTo(app::kRoomManageBanPath).size();
        form().findChild("btnUnban")->click();
        ASSERT_TRUE(wintest::pumpUntil([&] { return list->itemCount() == 0; })) << c.list;
        const std::vector<std::string> bodies = bodiesTo(app::kRoomManageBanPath);
        ASSERT_EQ(bodies.size(), sent + 1);
        EXPECT_NE(bodies.back().find(c.body), std::string::npos) << bodies.back();
        EXPECT_EQ(toastText(), app::resourceString("UnitMain_rsUunb"));
    }
}

// The login log's menu bans the row's device or address after asking.
TEST_F(LiveManage, ABanFromTheLoginLog) {
    seed(R"({"loginHistory":[{"infoId":"7","username":"Troll","clientId":")" + kDevice +
         R"(","ip":"10.0.0.7","ipDisplay":"0A000007","roleCode":0}]})");
    const struct {
        const char* item;
        std::string body;
    } cases[] = {
        {"BanMachine1", R"("action":"ban","kind":"pc","value":")" + kDevice + "\""},
        {"BlockIPAddress1", R"("action":"ban","kind":"ip","value":"10.0.0.7")"},
    };
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageLoginLog);
    for (const auto& c : cases) {
        form().findChildAs<vcl::ListView>("lvLog")->selectItem(0);
        const std::size_t gets = manageGets(kManageGet);
        {
            AlertAnswers yes({1});
            clickMenuItem("PPLog", c.item);
            ASSERT_EQ(AlertAnswers::texts().size(), 1u) << c.item;
        }
        ASSERT_TRUE(wintest::pumpUntil([&] { return manageGets(kManageGet) > gets; })) << c.item;
        const std::vector<std::string> bodies = bodiesTo(app::kRoomManageBanPath);
        ASSERT_FALSE(bodies.empty());
        EXPECT_NE(bodies.back().find(c.body), std::string::npos) << bodies.back();
    }
    const app::JsonValue stored = storedRoom();
    EXPECT_EQ(stored.find("bannedClients")->items.size(), 1u);
    EXPECT_EQ(stored.find("bannedIps")->items.size(), 1u);
}

// Clearing the log asks, sends, says so and returns to page 1.
TEST_F(LiveManage, ClearingTheLoginLogReturnsToPageOne) {
    std::string rows;
    for (int i = 1; i <= 101; ++i) rows += (i > 1 ? "," : "") + std::string(R"({"infoId":")") + std::to_string(i) + "\"}";
    seed(R"({"loginHistory":[)" + rows + "]}");
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageLoginLog);
    form().findChild("btnLogNext")->click();
    ASSERT_TRUE(wintest::pumpUntil([&] { return manage.loginPage() == 2; }));
    {
        AlertAnswers yes({1});
        clickMenuItem("PPLog", "Clear1");
        ASSERT_EQ(AlertAnswers::texts().size(), 1u);
        EXPECT_EQ(AlertAnswers::texts()[0], app::resourceString("UnitManage_rsCLRLG"));
    }
    ASSERT_TRUE(wintest::pumpUntil([&] { return form().findChildAs<vcl::ListView>("lvLog")->itemCount() == 0; }));
    EXPECT_EQ(manage.loginPage(), 1);
    EXPECT_EQ(toastText(), app::resourceString("UnitMain_rsLogCleared"));
    const std::vector<std::string> clears = bodiesTo(app::kRoomManageLogsPath);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_NE(clears[0].find(R"("action":"clear")"), std::string::npos);
    EXPECT_GE(manageGets("&loginPage=1&adminPage=1"), 2u);
}

// Settings.

// An empty title is refused with nothing sent; a refusal of the service
// leaves the edits on the page, also across a reload.
TEST_F(LiveManage, RefusedSettingsKeepTheEdits) {
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageSettings);
    auto* title = form().findChildAs<vcl::Edit>("txtRoomTitle");
    auto* welcome = form().findChildAs<vcl::Edit>("txtWelcomeMSG");
    {
        AlertAnswers ok({0});
        title->setText(L"");
        form().findChild("btnApplyS")->click();
        ASSERT_EQ(AlertAnswers::texts().size(), 1u);
        EXPECT_EQ(AlertAnswers::texts()[0], app::errorText("invalid-title"));
    }
    EXPECT_TRUE(bodiesTo(app::kRoomSettingsPath).empty());
    title->setText(L"Edited");
    welcome->setText(L"Edited welcome");
    scriptOnce("POST", app::kRoomSettingsPath, 403, R"({"ok":false,"error":"settings-not-allowed"})");
    {
        AlertAnswers refusal({0});
        form().findChild("btnApplyS")->click();
        ASSERT_TRUE(wintest::pumpUntil([] { return AlertAnswers::texts().size() == 1; }));
        EXPECT_EQ(AlertAnswers::texts()[0], app::errorText("settings-not-allowed"));
    }
    const std::size_t gets = manageGets(kManageGet);
    manage.reload();
    ASSERT_TRUE(wintest::pumpUntil([&] { return manageGets(kManageGet) > gets; }));
    wintest::pumpFor(200);
    EXPECT_EQ(title->getText(), L"Edited");
    EXPECT_EQ(welcome->getText(), L"Edited welcome");
}

// A theme colour that does not read as one keeps the value the page starts
// from instead of black, and so a save sends that value in its slot.
TEST_F(LiveManage, AnUnreadableThemeColourKeepsItsStartValue) {
    app::RoomManage& first = open();
    first.selectPanel(app::kPageSettings);
    const app::DesktopColors start = first.desktopColors();
    ASSERT_NE(start[1], 0u);
    app::closeManageWindow(*room);
    seed(R"({"settings":{"desktopTheme":["#112233","red","#778899","#AABBCC","#DDEEFF"]}})");
    app::RoomManage& manage = open();
    manage.selectPanel(app::kPageSettings);
    EXPECT_EQ(manage.desktopColors()[0], 0x332211u);
    EXPECT_EQ(manage.desktopColors()[1], start[1]);
    EXPECT_EQ(form().findChild("pnlC2")->color, start[1]);
}

}  // namespace
