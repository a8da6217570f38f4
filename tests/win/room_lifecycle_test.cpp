// The room window's file, language, information and favourites commands and
// its end: the leave, the deleting task with the room switch, and what may
// still reach a window that has been left. Offline, on the program's room
// form.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/automation.h"
#include "core/cmdline.h"
#include "core/json.h"
#include "core/net.h"
#include "core/program_win.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "lobby/lobby_window.h"
#include "lobby/login.h"
#include "room/chat_msg.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "tests/win/form_test_util.h"
#include "tests/win/modal_driver.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

constexpr char kLeavePath[] = "/api/v1/room/leave";
// These texts are compared with the English ones; the fixture sets that language before it builds
// the room.
constexpr wchar_t kNotSaved[] = L"The chat could not be saved.";
constexpr wchar_t kAdded[] = L"The room was added to your favorites.";

// The time is fixed, so the saved text of a line is the same on every run.
app::ChatMsg line(const std::wstring& sender, const std::wstring& text) {
    app::ChatMsg m;
    m.senderName = sender;
    m.text = text;
    m.time = L"10:00";
    return m;
}

// The bytes of a saved chat of these lines.
std::string savedBytes(const std::vector<app::ChatMsg>& lines) {
    // Each line is formatted by the program's own chatSummaryLine, so the comparison is about
    // which lines are saved, their order, the line ends and the UTF-8 mark in front, not about the
    // format of a line. No lines at all still give the three bytes of the mark.
    std::wstring text;
    for (const app::ChatMsg& m : lines) text += app::chatSummaryLine(m) + L"\r\n";
    return "\xEF\xBB\xBF" + app::wideToUtf8(text);
}

// Searches depth first and returns the first button with exactly this caption, or null. A button
// with another caption is searched inside as well, since any control can have children.
vcl::GlossyBtn* buttonCaptioned(vcl::Ctl& parent, const std::wstring& caption) {
    for (const auto& child : parent.children) {
        auto* button = dynamic_cast<vcl::GlossyBtn*>(child.get());
        if (button && button->caption == caption) return button;
        if (vcl::GlossyBtn* inner = buttonCaptioned(*child, caption)) return inner;
    }
    return nullptr;
}

// Answers the next question of the alert form with the button of that
// caption, from inside its modal loop; a watchdog ends the loop after 10 s.
class Answer {
public:
    // A timer callback gets no pointer to an object, so the caption and the answer flag are static
    // and only one Answer can be in use at a time. The timers belong to the thread and not to a
    // window, so the alert form's own modal loop dispatches them.
    explicit Answer(const wchar_t* button) {
        button_ = button;
        answered_ = false;
        poll_ = SetTimer(nullptr, 0, 50, &Answer::poll);
        dog_ = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            if (vcl::Form* form = vcl::findModalForm("TFRMALERT")) form->endModal(0);
        });
    }
    ~Answer() {
        // Ends both timers even when no question came; otherwise they would go on firing into
        // later tests, on the shared static state.
        KillTimer(nullptr, poll_);
        KillTimer(nullptr, dog_);
    }
    static bool answered() { return answered_; }

private:
    static void CALLBACK poll(HWND, UINT, UINT_PTR id, DWORD) {
        vcl::Form* form = vcl::findModalForm("TFRMALERT");
        // Before the form is up, or while it has no such button, the timer simply tries again 50
        // ms later.
        if (!form || answered_) return;
        vcl::GlossyBtn* button = buttonCaptioned(*form, button_);
        if (!button) return;
        // The timer is ended and the flag set before the click, because the click can run further
        // messages, and another call of this function must not answer a second question.
        KillTimer(nullptr, id);
        answered_ = true;
        button->click();
    }
    static inline const wchar_t* button_ = nullptr;
    static inline bool answered_ = false;
    UINT_PTR poll_ = 0;
    UINT_PTR dog_ = 0;
};

// Counts what the end of a room sets off. The closed task and the restart are replaced by
// counters, so no lobby is opened and no process started. Some tests call SetUp again for a new
// room, but the counters carry on and have to be reset by those tests.
class RoomLifecycle : public wintest::RoomFixture {
protected:
    // The folder is built before the variable that points to it, which follows from the order of
    // the two members below.
    RoomLifecycle() : data_(L"zuna-room-life"), dataDir_(L"ZUNA_DATA_DIR", data_.path()) {}
    void SetUp() override {
        app::Session session;
        session.sessionId = "own-1";
        session.username = "Tester";
        session.role = "member";
        session.roomKey = "us1002";
        session.roomDisplayName = L"us1002";
        buildRoom(session);
        room->setClosedTask([this] { ++closedCalls; });
        room->setRestart([this] { restartedAfter.push_back(requestsTo(kLeavePath)); });
    }
    wintest::ScratchDir data_;
    wintest::EnvVar dataDir_;
    int closedCalls = 0;
    std::vector<std::size_t> restartedAfter;  // the leave requests sent by each restart
};

// The active conversation decides what is saved: null means the public chat. The private case
// keeps the public lines in place, to show that they stay out of the file.
TEST_F(RoomLifecycle, SavingWritesTheShownConversationOnly) {
    wintest::ScratchDir folder(L"zuna-chat-save");
    const std::vector<app::ChatMsg> publicLines = {line(L"Sara", L"hello"),
                                                   line(L"Omar", L"\x0645\x0631\x062D\x0628\x0627")};
    const std::vector<app::ChatMsg> privateLines = {line(L"Sara", L"just us")};
    struct Case {
        const char* what;
        std::vector<app::ChatMsg> publicChat;
        bool privateShown;
        std::string bytes;
    } cases[] = {
        {"an empty public chat", {}, false, "\xEF\xBB\xBF"},
        {"the public chat", publicLines, false, savedBytes(publicLines)},
        {"a private chat", publicLines, true, savedBytes(privateLines)},
    };
    int n = 0;
    for (const Case& c : cases) {
        app::OpenRoomRecords(*room).publicLines() = c.publicChat;
        app::OpenRoomRecords(*room).activeConversation() = nullptr;
        if (c.privateShown) {
            app::OpenRoomRecords(*room).activeConversation() =
                room->openConversation(user("u-1", L"Sara"), true);
            // Replaces whatever opening the conversation may have put there, so the expected bytes
            // come from these lines alone.
            app::OpenRoomRecords(*room).activeConversation()->lines = privateLines;
        }
        const std::wstring path = folder.path() + L"chat" + std::to_wstring(++n) + L".txt";
        EXPECT_TRUE(room->saveChatTo(path)) << c.what;
        EXPECT_EQ(wintest::readFile(path), c.bytes) << c.what;
    }
    app::OpenRoomRecords(*room).activeConversation() = nullptr;
}

// Any path the save dialog can return (up to 259 characters) saves, and a
// file of the user's named like the chosen one plus ".tmp" stays as it was.
TEST_F(RoomLifecycle, SavingFitsWhereverTheChosenPathFitsAndSparesTheUsersFiles) {
    wintest::ScratchDir top(L"zuna-chat-long");
    // Pads the folder's path to exactly 230 characters. That only works while the scratch path
    // itself is shorter than this, since the subtraction is unsigned.
    const std::wstring folder = top.path() + std::wstring(230 - top.path().size(), L'd');
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const auto pathOf = [&](std::size_t length) {
        // The 5 stands for the backslash and ".txt". For a length of 259 that leaves 24 letters:
        // 230 + 1 + 24 + 4.
        return folder + L"\\" + std::wstring(length - folder.size() - 5, L'c') + L".txt";
    };
    const struct Case {
        std::wstring path;
        // Only the short path gets a file of the user's own: adding ".tmp" to a path of 256 or
        // more characters would pass the usual Windows limit of 259.
        bool ownTemporary;
    } cases[] = {{top.path() + L"chat.txt", true}, {pathOf(256), false}, {pathOf(257), false},
                 {pathOf(258), false},             {pathOf(259), false}};
    app::OpenRoomRecords(*room).publicLines() = {line(L"Sara", L"hello")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.size());
        const std::wstring own = c.path + L".tmp";
        if (c.ownTemporary) wintest::writeFile(own, "mine");
        EXPECT_TRUE(room->saveChatTo(c.path));
        EXPECT_EQ(wintest::readFile(c.path), savedBytes(room->publicLines()));
        if (c.ownTemporary) {
            EXPECT_EQ(wintest::readFile(own), "mine");
        }
        // Each saved chat is deleted again, so a name still found in the folder after the loop is
        // a temporary file that saving left behind.
        DeleteFileW(c.path.c_str());
    }
    EXPECT_TRUE(wintest::fileNames(folder).empty());
    RemoveDirectoryW(folder.c_str());
    EXPECT_TRUE(sounds.empty());
}

TEST_F(RoomLifecycle, AChatThatCannotBeSavedSaysSoWithTheErrorSound) {
    wintest::ScratchDir folder(L"zuna-chat-unsaved");
    // The parent folder does not exist, so the file cannot be created there. The failure has to
    // show as a false result, one alert line in the chat and the sound, without a half-made file.
    const std::wstring path = folder.path() + L"no-such-folder\\chat.txt";
    EXPECT_FALSE(room->saveChatTo(path));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(room->publicLines().size(), 1u);
    EXPECT_EQ(room->publicLines()[0].text, kNotSaved);
    EXPECT_EQ(room->publicLines()[0].noticeKind, app::kNoticeAlert);
    EXPECT_EQ(sounds, std::vector<std::string>{"ERROR"});
}

// The three cases run on one room, so their order matters: the first two leave it open, and the
// last one ends it.
TEST_F(RoomLifecycle, TheLanguageSwitchAsksSavesLeavesAndRestarts) {
    struct Case {
        const char* what;
        int language;
        const wchar_t* answer;  // null: no question
        int languageAfter;
        std::vector<std::size_t> restarts;
    } cases[] = {
        {"the current language", app::kLanguageEnglish, nullptr, app::kLanguageEnglish, {}},
        {"Arabic, then no", app::kLanguageArabic, L"No", app::kLanguageEnglish, {}},
        {"Arabic, then yes", app::kLanguageArabic, L"Yes", app::kLanguageArabic, {1}},
    };
    for (const Case& c : cases) {
        room->requestLanguage(c.language);
        // The question is asked by a posted task and not inside the request; for the current
        // language nothing is posted at all.
        EXPECT_EQ(tasks.size(), c.answer ? 1u : 0u) << c.what;
        {
            // Set up before the tasks run, because the question blocks in its own modal loop until
            // it is answered. Where none is expected, it only confirms that nothing was answered.
            Answer answer(c.answer ? c.answer : L"");
            runTasks();
            EXPECT_EQ(Answer::answered(), c.answer != nullptr) << c.what;
        }
        EXPECT_EQ(app::g_settings.language, c.languageAfter) << c.what;
        // Each entry is the number of leave requests sent when the restart was called: {1} means
        // one restart, after one leave. A restart ahead of the leave would have recorded 0.
        EXPECT_EQ(restartedAfter, c.restarts) << c.what << ": the restart follows the one leave";
    }
    EXPECT_TRUE(room->closed());
    // The settings in memory are set back to the defaults first, so Arabic can only come from the
    // file.
    app::g_settings = app::Settings();
    app::loadSettings();
    EXPECT_EQ(app::g_settings.language, app::kLanguageArabic) << "saved before the restart";
}

// The server the settings file holds.
std::string storedServer() {
    // Reads the file into a separate object, so looking at it does not change the settings in use.
    app::Settings stored;
    app::readSettingsText(app::readFileBytes(app::settingsFilePath()), stored);
    return stored.server;
}

// After a start with --server every save keeps the settings' own server: the
// command-line server serves the run (and a restart of it) only.
TEST_F(RoomLifecycle, NoSaveMakesTheCommandLineServerPermanent) {
    const std::string runServer = "http://127.0.0.1:1/";
    const std::string kept = net::serverUrl();
    // The stored server is written to the file before the command-line one takes over, so the two
    // differ and a save that mixed them up would show.
    app::g_settings.server = "https://stored.example/";
    app::saveSettings();
    app::loadSettings();
    app::StartOptions options;
    options.server = app::utf8ToWide(runServer);
    EXPECT_EQ(app::startRestClient(options), runServer);
    EXPECT_EQ(net::serverUrl(), runServer);
    // A restart has to carry the option along, because the file does not hold this server.
    EXPECT_EQ(app::restartArguments(), (std::vector<std::wstring>{L"--server", options.server}));

    app::LobbyWindow lobby;
    lobby.restart = [] {};
    ASSERT_TRUE(lobby.build());
    // Several of the saves below run message loops, and the refresh timer could fire in them.
    lobby.killTimer(app::kLobbyRefreshTimer);
    app::RoomInfo info;
    info.rkey = "us1002";
    info.name = L"Coffee Corner";
    app::Session loggedIn;
    app::LoginWindow login(info, loggedIn);
    login.restart = [] {};
    ASSERT_TRUE(login.build(nullptr));
    // Built by hand as a finished reply, with the parsed JSON next to the body, because the
    // login's reply function is called directly and no request is made.
    net::Reply success;
    success.transportOk = true;
    success.status = 200;
    success.body = R"({"ok":true,"sessionId":"s1","roomKey":"us1002","username":"Layla","loginMode":0})";
    success.parsed = app::parseJson(success.body, success.json);

    // Each entry takes one way through the program that saves settings or a login, and the file is
    // read after each of them, so a failure names the save that wrote the wrong server.
    struct Save {
        const char* what;
        std::function<void()> run;
    } saves[] = {
        {"the settings dialog",
         [&] {
             wintest::ModalDriver driver("TFRMSETTINGS", [](vcl::Form& dialog) { dialog.endModal(1); });
             room->openSettingsDialog();
         }},
        {"a favourite in the room", [&] { room->addRoomToFavourites(); }},
        {"a favourite in the lobby", [&] { lobby.toggleFavourite("us2001"); }},
        {"a saved login",
         [&] {
             login.findChildAs<vcl::Edit>("edtName")->setText(L"Layla");
             EXPECT_EQ(login.saveAccount(), L"Account saved");
         }},
        {"a login's name and avatar",
         [&] {
             app::onLoginReply(login, {"Layla", "", "", 0, 12}, success);
         }},
        {"the first-run language choice", [&] { login.findChild("btnEnglish")->click(); }},
        {"the language in the lobby",
         [&] {
             vcl::MenuItem* arabic = lobby.findMenu("PopupMenu1")->findItem("N1");
             arabic->onClick(arabic);
         }},
        {"the language in the room",
         [&] {
             // Comes last because it leaves the room: a closed room shows no settings dialog, so
             // the first entry could not run after it.
             room->requestLanguage(app::kLanguageArabic);
             Answer answer(L"Yes");
             runTasks();
         }},
    };
    for (const Save& save : saves) {
        save.run();
        EXPECT_EQ(storedServer(), "https://stored.example/") << save.what;
    }
    EXPECT_EQ(restartedAfter.size(), 1u) << "the room's language change restarts";
    // The lobby is destroyed at the end of this test, and its handler must not run then.
    lobby.onDestroy = nullptr;
    // The restart arguments and the server belong to the whole process, so they are put back for
    // the tests that follow.
    app::setRestartArguments({});
    net::setServer(kept);
}

// Adding the same room again stores nothing new, but the user still gets the notice, so there is
// one key and two lines.
TEST_F(RoomLifecycle, AFavouriteIsStoredOnceWithTheNoticeEachTime) {
    room->addRoomToFavourites();
    room->addRoomToFavourites();
    EXPECT_EQ(app::g_settings.fav, std::vector<std::string>{"us1002"});
    EXPECT_EQ(publicTexts(), (std::vector<std::wstring>{kAdded, kAdded}));
    for (const app::ChatMsg& m : room->publicLines()) {
        EXPECT_EQ(m.noticeKind, app::kNoticeAlert);
        EXPECT_EQ(m.kind, app::kChatNotice);
    }
}

// The fixture records the box instead of showing it, so no driver is needed. Without a welcome the
// text is the name alone; with one, a blank line separates the two.
TEST_F(RoomLifecycle, AboutTheRoomShowsTheNameAndAnyWelcome) {
    app::OpenRoomRecords(*room).roomName() = L"Coffee Corner";
    room->showAboutRoom();
    app::OpenRoomRecords(*room).welcomeText() = L"Welcome!";
    room->showAboutRoom();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, L"Coffee Corner");
    EXPECT_EQ(boxes[1].first, L"Coffee Corner\n\nWelcome!");
    EXPECT_EQ(boxes[0].second, L"About The Room");
}

// However often it is closed, a room sends at most one leave, and none when its session has
// already ended. In each case the window is hidden at once, while the closed task waits until the
// close has returned.
TEST_F(RoomLifecycle, TheLeaveByItsCloseAndItsEnds) {
    struct Case {
        const char* what;
        bool ended;
        int closes;
        std::size_t leaves;
    } cases[] = {{"one close", false, 1, 1}, {"two closes", false, 2, 1}, {"an ended session", true, 1, 0}};
    for (const Case& c : cases) {
        SetUp();
        // The recorded requests and tasks belong to the fixture and not to the window, so those of
        // the case before have to be cleared.
        sent.clear();
        tasks.clear();
        app::OpenRoomRecords(*room).ended() = c.ended;
        room->show(SW_SHOWNOACTIVATE);
        // SendMessageW handles the close before it returns, so the checks that follow see its
        // effect without pumping messages.
        for (int i = 0; i < c.closes; ++i) SendMessageW(room->hwnd, WM_CLOSE, 0, 0);
        EXPECT_EQ(requestsTo(kLeavePath), c.leaves) << c.what;
        EXPECT_FALSE(IsWindowVisible(room->hwnd)) << c.what;
        EXPECT_EQ(closedCalls, 0) << c.what << ": not inside the close";
        runTasks();
        EXPECT_EQ(closedCalls, 1) << c.what;
        closedCalls = 0;
    }
}

// Checks the ways back into a room that has been left: its two timers, a state reply still under
// way, a status sent by a late call, and a reply handed to it directly.
TEST_F(RoomLifecycle, NothingReachesALeftWindow) {
    int polls = 0;
    int ticks = 0;
    net::AliveToken pollToken;
    app::OpenRoomRecords(*room).services().get = [&](const std::string&, net::ReplyHandler,
                                                     net::AliveToken token) {
        ++polls;
        // The token is the flag shared with the open request. It is true while the reply is
        // wanted, and the leave has to turn it false.
        pollToken = token;
    };
    room->pollState();
    ASSERT_EQ(polls, 1);
    ASSERT_TRUE(pollToken && *pollToken);
    // Both timers are set to 10 ms, so within the 300 ms of pumping below each would fire many
    // times if the leave had not stopped it.
    room->setTimer(app::kStatePollTimer, 10);
    room->setTimer(app::kRoomTickTimer, 10);
    room->leaveRoom();
    // Replaced only after the leave, so readings of the clock during the leave itself are not
    // counted.
    app::OpenRoomRecords(*room).services().tickCount = [&] {
        ++ticks;
        return tick;
    };
    polls = 0;
    wintest::pumpFor(300);
    EXPECT_EQ(polls, 0) << "timer 7002";
    EXPECT_EQ(ticks, 0) << "timer 7003";
    EXPECT_FALSE(*pollToken) << "the late state reply is dropped";
    room->sendStatus(1);
    room->onPollReply(
        app::makeTestReply(200, R"({"ok":true,"users":[{"id":"late","username":"Late"}],"cursor":5})"));
    EXPECT_TRUE(room->users().empty()) << "a reply handed over anyway changes nothing";
    EXPECT_EQ(requestsTo("/api/v1/room/status"), 0u);
}

// The closed task must run once in the end, whichever way the room goes: at once when no other
// room opens, or through the new window, which is handed the task and runs it when it closes.
TEST_F(RoomLifecycle, TheDeletingTaskSwitchesRoomsOrHandsBack) {
    struct Case {
        const char* what;
        bool switching, opens;
        int closedCalls;
    } cases[] = {
        {"no switch", false, false, 1}, {"a switch", true, true, 0}, {"a switch that fails", true, false, 1}};
    for (const Case& c : cases) {
        SetUp();
        tasks.clear();
        // The window is going to delete itself, so the fixture has to give it up; otherwise it
        // would be deleted twice. With the pointer empty, TearDown has no session to close.
        app::RoomWindow* leaving = room.release();
        leaving->setDeletesItself();
        app::Automation::roomWindow = leaving;
        app::Session next;
        next.sessionId = "next-1";
        next.roomKey = "us1003";
        if (c.switching) leaving->switchToRoom(next);
        std::unique_ptr<app::RoomWindow> opened;
        std::string openedFor;
        app::Task openedClosedTask;  // the task handed to the opener for the new window
        leaving->setNextRoomOpener(
            [&](const app::Session& session, const app::Task& done) -> app::RoomWindow* {
                openedFor = session.roomKey;
                EXPECT_EQ(closedCalls, 0) << c.what << ": the new window opens first";
                // Null tells the leaving window that the next room could not be opened, and it
                // then has to run the closed task itself.
                if (!c.opens) return nullptr;
                opened = std::make_unique<app::RoomWindow>();
                openedClosedTask = done;
                return opened.get();
            });
        leaving->leaveRoom();
        // Runs the deleting task, so the leaving pointer must not be used after this line.
        runTasks();
        EXPECT_EQ(openedFor, c.switching ? "us1003" : "") << c.what;
        EXPECT_EQ(closedCalls, c.closedCalls) << c.what;
        // Where nothing was opened both sides are null, so the automation is not left pointing at
        // a deleted window.
        EXPECT_EQ(app::Automation::roomWindow, opened.get()) << c.what << ": the automation follows";
        if (opened) {
            ASSERT_TRUE(openedClosedTask);
            openedClosedTask();
            EXPECT_EQ(closedCalls, 1) << c.what << ": the new window hands back in the end";
        }
        // The opened window ends with this round, so the automation's pointer to it is cleared
        // first.
        app::Automation::roomWindow = nullptr;
        closedCalls = 0;
    }
}

}  // namespace
