/*
 * Drives the lobby's room list and lobby window on real window handles, calling their handlers
 * directly and then reading back models, captions, selections and visibility. Service replies are
 * built in memory and handed to the reply handler, so the outcome doesn't depend on a running
 * service; a request that a step starts itself is dropped before its answer could interfere. Login
 * and room opening are replaced by lambdas that record their calls. Modal dialogs block the
 * calling test, so a thread timer has to be set before the call that opens one; its callback reads
 * the dialog and closes it from inside the modal message loop.
 */
#include "lobby/lobby_window.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/controls/label.h"
#include "forms/lang/translate.h"
#include "forms/pack/pack.h"
#include "tests/win/program_pack.h"
#include "tests/win/win_test_util.h"

namespace {

// Row height in pixels, set on the list, so a y of n * kRow + 5 lies just inside row n while the
// list isn't scrolled.
constexpr int kRow = 40;

// A room list in a blank form, with the star and activation counted.
class RoomListTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.initBlank(L"rooms", 400, 300, vcl::bsNone, 0);
        ASSERT_TRUE(form.createWindow(nullptr));
        list = app::createRoomList(&form, 0, 0, 300, 200);
        list->rowHeight = kRow;
        list->onStar = [this](int row) { stars.push_back(row); };
        list->onActivate = [this](vcl::VList*, int row) { opened.push_back(row); };
    }

    // Press and release at one point, in that order, since the list selects on the press and opens
    // on the release.
    void click(int x, int y, int button) {
        list->mouseDown(x, y, button);
        list->mouseUp(x, y, button);
    }

    vcl::Form form;
    app::RoomList* list = nullptr;
    std::vector<int> stars;
    std::vector<int> opened;
};

// The star area is measured from the right edge of the inner width: offsets -80 to -49 toggle the
// star, while -81 and -48, one pixel outside on either side, open the room. With a scroll bar the
// whole area moves left by the bar's width.
TEST_F(RoomListTest, StarAreaFollowsTheInnerWidth) {
    struct Case {
        int rows;
        int x;       // from the inner width
        bool star;   // toggles the star of row 1
        bool opens;  // opens row 1
    } cases[] = {
        {20, -80, true, false}, {20, -49, true, false}, {20, -48, false, true},
        {20, -81, false, true}, {3, -80, true, false},  {3, -48, false, true},
    };
    for (const Case& c : cases) {
        // 20 rows need 800 pixels and overflow the 200 pixel list, so the scroll bar takes part of
        // the 300 pixels; 3 rows need 120 and leave the full width.
        list->setCount(c.rows, false);
        list->selected = -1;
        stars.clear();
        opened.clear();
        const int inner = list->innerWidth();
        EXPECT_EQ(inner, c.rows * kRow > list->height ? 300 - list->scrollBarWidth : 300);
        click(inner + c.x, kRow + 5, 0);
        EXPECT_EQ(stars, c.star ? std::vector<int>{1} : std::vector<int>{}) << c.rows << " " << c.x;
        EXPECT_EQ(opened, c.opens ? std::vector<int>{1} : std::vector<int>{}) << c.rows << " " << c.x;
        // A click on the star must leave the selection alone, so it stays at the -1 set above; a
        // click elsewhere selects row 1.
        EXPECT_EQ(list->selected, c.star ? -1 : 1) << c.rows << " " << c.x;
    }
}

TEST_F(RoomListTest, OpensOnlyWhenPressAndReleaseShareTheRow) {
    list->setCount(3, false);
    // The press alone moves the selection to row 1; the release over row 2 neither opens a room
    // nor moves the selection on.
    list->mouseDown(40, 1 * kRow + 5, 0);
    list->mouseUp(40, 2 * kRow + 5, 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(list->selected, 1);

    // Button 1 selects the row, but it neither opens the room nor toggles the star, even at 70
    // pixels from the inner edge, which is inside the star area.
    click(40, 0 * kRow + 5, 1);
    EXPECT_EQ(list->selected, 0);
    click(list->innerWidth() - 70, 2 * kRow + 5, 1);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(stars.empty());

    // With three rows, row 3 would start at y 120, so this click at 125 lands in the blank part of
    // the list and must not report a row that doesn't exist.
    click(list->innerWidth() - 70, 3 * kRow + 5, 0);
    EXPECT_TRUE(stars.empty());
    EXPECT_TRUE(opened.empty());
}

// An unshown lobby of the program's form, fed with replies directly.
class LobbyTest : public ::testing::Test {
protected:
    // The members are initialised in declaration order, so the scratch directory exists before the
    // variable is pointed at it, and on destruction the variable goes first.
    LobbyTest() : dir_(L"zuna-lobby"), env_(L"ZUNA_DATA_DIR", dir_.path()) {}

    void SetUp() override {
        ASSERT_TRUE(wintest::indexProgramPack());
        app::setLanguage(app::kLanguageEnglish);
        app::g_settings.fav.clear();
        lobby = std::make_unique<app::LobbyWindow>();
        ASSERT_TRUE(lobby->build());
        // The tests pass WM_TIMER to the lobby themselves; a live refresh timer could start a
        // request while a modal dialog pumps messages and change the request state being checked.
        lobby->killTimer(app::kLobbyRefreshTimer);
    }
    void TearDown() override {
        // The destroy handler is detached first so that it doesn't run when the reset destroys the
        // window. The null check covers a SetUp that stopped before the lobby was created.
        if (lobby) lobby->onDestroy = nullptr;
        lobby.reset();
        // Country names from a reply are kept outside the lobby, so they are emptied here and
        // don't carry over into the next test.
        app::setCountryNames({});
        app::g_settings = saved_;
    }

    // Makes a reply that did reach the client, whatever its status. A body that isn't JSON leaves
    // `parsed` false, which is how the unreadable reply is produced; a default net::Reply stands
    // for a failed transport instead.
    static net::Reply reply(int status, const std::string& body) {
        net::Reply r;
        r.transportOk = true;
        r.status = status;
        r.body = body;
        r.parsed = app::parseJson(body, r.json);
        return r;
    }

    vcl::Edit* search() { return lobby->findChildAs<vcl::Edit>("edtSearch"); }
    // The name must belong to a control of the lobby form, as the result of the lookup is used
    // without a null check; the same holds for visible().
    std::wstring caption(const char* name) { return lobby->findChild(name)->caption; }
    bool visible(const char* name) { return lobby->findChild(name)->visible; }
    app::RoomList* list(app::LobbyView view) { return lobby->roomList(view); }

    wintest::ScratchDir dir_;
    wintest::EnvVar env_;
    // Copied when the fixture is constructed, which is before SetUp clears the favourites, so
    // TearDown can put back the settings as they were.
    app::Settings saved_ = app::g_settings;
    std::unique_ptr<app::LobbyWindow> lobby;
};

constexpr app::LobbyView kCategoryView = app::LobbyView::Category;
constexpr app::LobbyView kFavouritesView = app::LobbyView::Favourites;
constexpr app::LobbyView kSearchView = app::LobbyView::Search;

// Four rooms, of which the second has no rkey and is left out of the model. That leaves 3 rooms
// and 7 + 9 + 1 = 17 users; its 100 users would show at once in the total. "Lost" has country 0
// and gets no category of its own.
constexpr char kRooms[] = R"({"ok":true,"countries":{"20":"Egypt","x":"Other","966":"Saudi Arabia"},"rooms":[
    {"rkey":"eg1","rid":1,"name":"Nile","users":7,"nat":20,"featured":true},
    {"rid":2,"name":"no key","users":100,"nat":20},
    {"rkey":"sa3","rid":3,"name":"Najd","users":9,"nat":966},
    {"rkey":"xx4","rid":4,"name":"Lost","users":1,"nat":0}]})";

TEST_F(LobbyTest, ReplyFillsListsAndCounts) {
    lobby->onRoomsReply(reply(200, kRooms));
    EXPECT_EQ(lobby->listState(), app::kListLoaded);
    EXPECT_EQ(lobby->model().rooms.size(), 3u);
    EXPECT_EQ(lobby->model().totalUsers, 17);
    EXPECT_EQ(caption("lblUCount"), L"17 Users");
    EXPECT_EQ(caption("lblRCount"), L"3 Rooms");
    const std::vector<app::LobbyCategory>& categories = lobby->model().categories;
    // The featured category comes first, then one for each country that has rooms: 966 and then
    // 20. Only "Nile" is featured, so the category view selected at the start holds one room.
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[1].key, 966);
    EXPECT_EQ(categories[2].key, 20);
    EXPECT_EQ(lobby->categoryList()->count, 3);
    EXPECT_EQ(lobby->categoryList()->selected, 0);
    EXPECT_EQ(list(kCategoryView)->count, 1);
    EXPECT_EQ(app::countryLabel(0), L"Other");
    EXPECT_FALSE(visible("pnlLoading"));
    EXPECT_TRUE(search()->visible);
}

// The cases cover a server error, a body that isn't JSON, JSON whose "rooms" isn't an array, and a
// failed transport. A silent refresh that fails must keep the loaded list on screen instead of
// replacing it with a message.
TEST_F(LobbyTest, FailuresShowTheirTextUnlessSilent) {
    struct Case {
        net::Reply reply;
        const wchar_t* message;
    } cases[] = {
        {reply(500, "{}"), L"Server error 500"},
        {reply(200, "not json"), L"The room list is unavailable."},
        {reply(200, R"({"rooms":{}})"), L"The room list is unavailable."},
        {net::Reply(), L"Cannot reach the server. Check your connection."},
    };
    for (const Case& c : cases) {
        lobby->requestRooms(false);
        // Dropping the request keeps its silent or foreground mode, which decides how the reply
        // fed next is treated, while the request itself can no longer deliver an answer.
        lobby->dropRoomsRequest();
        lobby->onRoomsReply(c.reply);
        EXPECT_EQ(lobby->listState(), app::kListFailed);
        EXPECT_EQ(lobby->listMessage(), c.message);
    }

    lobby->onRoomsReply(reply(200, kRooms));
    lobby->requestRooms(true);
    lobby->dropRoomsRequest();
    ASSERT_TRUE(lobby->silentRefresh());
    lobby->onRoomsReply(reply(500, "{}"));
    EXPECT_EQ(lobby->listState(), app::kListLoaded);
    EXPECT_EQ(lobby->model().rooms.size(), 3u);
    // The failed reply still ends the silent refresh, so the flag doesn't carry over to a later
    // request.
    EXPECT_FALSE(lobby->silentRefresh());
}

TEST_F(LobbyTest, ChosenCountryWithoutRoomsFallsBackToFeatured) {
    lobby->onRoomsReply(reply(200, kRooms));
    lobby->categoryList()->setSelected(1, true);
    EXPECT_EQ(lobby->model().categoryKind, app::kCategoryCountry);
    EXPECT_EQ(lobby->model().categoryKey, 966);
    EXPECT_EQ(list(kCategoryView)->count, 1);
    // Row 0 is selected so that the next reply can show that the room selection survives a
    // refresh, together with the chosen country.
    list(kCategoryView)->setSelected(0, false);

    lobby->onRoomsReply(reply(200, kRooms));
    EXPECT_EQ(lobby->categoryList()->selected, 1);
    EXPECT_EQ(list(kCategoryView)->selected, 0);

    // Country 966 has no room in this reply, so its category is gone and the choice returns to the
    // featured category in row 0.
    lobby->onRoomsReply(
        reply(200, R"({"rooms":[{"rkey":"eg1","rid":1,"users":7,"nat":20,"featured":true}]})"));
    EXPECT_EQ(lobby->model().categoryKind, app::kCategoryFeatured);
    EXPECT_EQ(lobby->categoryList()->selected, 0);
}

TEST_F(LobbyTest, RefreshTickSkipsHiddenOrBusyLobby) {
    lobby->onRoomsReply(reply(200, kRooms));
    // Each new request gets a new token, so an unchanged token proves that the tick started none.
    // The result going from 1 to 0 shows that the message was still handled.
    const net::AliveToken before = lobby->roomsRequest();
    LRESULT result = 1;
    ASSERT_TRUE(lobby->onMessage(WM_TIMER, app::kLobbyRefreshTimer, 0, result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lobby->roomsRequest(), before);

    // The lobby has to be visible here, or the tick below would be skipped for being hidden and
    // the busy case would go untested. SW_SHOWNOACTIVATE shows it without taking the focus.
    lobby->show(SW_SHOWNOACTIVATE);
    int logins = 0;
    lobby->loginHandler = [&](const app::RoomInfo&, HWND, app::Session&) {
        ++logins;
        EXPECT_TRUE(lobby->busy());
        LRESULT busyResult = 1;
        EXPECT_TRUE(lobby->onMessage(WM_TIMER, app::kLobbyRefreshTimer, 0, busyResult));
        EXPECT_EQ(lobby->roomsRequest(), before);
        // False means that no login took place, so enterRoom ends without opening a room.
        return false;
    };
    lobby->enterRoom(0);
    EXPECT_EQ(logins, 1);
    lobby->hide();
}

TEST_F(LobbyTest, ForegroundRequestReplacesSilentOne) {
    lobby->onRoomsReply(reply(200, kRooms));
    lobby->requestRooms(true);
    // This copy keeps the token alive after the lobby replaces it, so the test can see it turn
    // false, which is what stops the old request's callback from being honoured.
    const net::AliveToken silent = lobby->roomsRequest();
    EXPECT_TRUE(lobby->silentRefresh());
    EXPECT_FALSE(visible("pnlLoading"));
    lobby->requestRooms(false);
    EXPECT_FALSE(*silent);
    EXPECT_FALSE(lobby->silentRefresh());
    EXPECT_EQ(lobby->listState(), app::kListLoading);
    EXPECT_TRUE(visible("pnlLoading"));
    EXPECT_FALSE(search()->visible);
    lobby->dropRoomsRequest();
}

TEST_F(LobbyTest, SearchEditKeys) {
    lobby->onRoomsReply(reply(200, kRooms));
    vcl::Edit* edit = search();
    ASSERT_NE(edit->hwnd, nullptr);
    edit->setText(L"Najd");
    // SendMessage returns only after the window procedure has handled the key, so the results can
    // be checked at once without pumping messages. Return applies the search immediately.
    SendMessageW(edit->hwnd, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(lobby->currentList(), list(kSearchView));
    EXPECT_EQ(list(kSearchView)->count, 1);
    SendMessageW(edit->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(edit->getText().empty());
    EXPECT_EQ(lobby->currentList(), list(kCategoryView));

    const net::AliveToken before = lobby->roomsRequest();
    SendMessageW(edit->hwnd, WM_KEYDOWN, VK_F5, 0);
    // F5 makes a foreground request: the token changes and the state becomes loading, unlike a
    // silent refresh, which leaves the loaded list in place.
    EXPECT_NE(lobby->roomsRequest(), before);
    EXPECT_EQ(lobby->listState(), app::kListLoading);
    lobby->dropRoomsRequest();
}

TEST_F(LobbyTest, StarInTheFavouritesViewRemovesTheRow) {
    lobby->onRoomsReply(reply(200, kRooms));
    app::g_settings.fav = {"sa3", "xx4"};
    lobby->showFavourites();
    app::RoomList* favourites = list(kFavouritesView);
    EXPECT_EQ(lobby->currentList(), favourites);
    EXPECT_EQ(favourites->count, 2);
    // Row 0 is "sa3". Removing its star takes it out of the settings and out of the view shown,
    // leaving only "xx4".
    favourites->onStar(0);
    EXPECT_EQ(app::g_settings.fav, std::vector<std::string>{"xx4"});
    EXPECT_EQ(favourites->count, 1);

    search()->setText(L"Lost");
    lobby->applyFilter("");
    EXPECT_EQ(lobby->currentList(), list(kSearchView));
    EXPECT_TRUE(visible("pnlFind"));
    EXPECT_FALSE(visible("SBZ_FAV"));
    // Escape ends the search, and the lobby returns to the view it was opened from, here the
    // favourites rather than the categories.
    EXPECT_TRUE(lobby->onSearchKey(VK_ESCAPE));
    lobby->applyFilter("");
    EXPECT_EQ(lobby->currentList(), favourites);
    // False leaves the key to the edit control, so ordinary typing isn't swallowed.
    EXPECT_FALSE(lobby->onSearchKey('A'));
}

// Reads and closes the about box from a timer callback. The state is static because a TIMERPROC
// receives no pointer of the caller's.
struct AboutProbe {
    static inline HWND owner = nullptr;
    static inline int ticks = 0;
    static inline std::wstring title, name, version;

    static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
        vcl::Form* about = vcl::findModalForm("TFRMLOBBYABOUT");
        // Waits for the form through 49 ticks of 50 ms. On the 50th, after about 2.5 seconds, it
        // gives up and ends the owner's modal forms, so a missing dialog fails the test rather
        // than hanging it.
        if (!about && ++ticks < 50) return;
        // Stopped before the form is touched, so that no further tick runs while it closes. The
        // timer has no window, so the id passed in is the one the system chose.
        KillTimer(nullptr, id);
        if (!about) {
            vcl::endModalsOwnedBy(owner);
            return;
        }
        // The first pair is spelled out to give the braced list its element type. A label that
        // isn't found leaves its field unchanged.
        for (auto [field, label] :
             {std::pair{&title, "lblTitle"}, {&name, "lblName"}, {&version, "lblVersion"}})
            if (vcl::Ctl* control = about->findChild(label)) *field = control->caption;
        if (vcl::Ctl* ok = about->findChild("btnOk")) ok->click();
    }
};

TEST_F(LobbyTest, AboutShowsNameAndVersion) {
    for (int language : {app::kLanguageEnglish, app::kLanguageArabic}) {
        app::setLanguage(language);
        AboutProbe::owner = lobby->hwnd;
        AboutProbe::ticks = 0;
        AboutProbe::title.clear();
        SetTimer(nullptr, 0, 50, &AboutProbe::tick);
        app::showLobbyAbout(*lobby);
        EXPECT_EQ(AboutProbe::title, language == app::kLanguageArabic ? L"عن البرنامج" : L"About");
        EXPECT_EQ(AboutProbe::name, L"Zuna");
        const std::wstring word = language == app::kLanguageArabic ? L"الإصدار" : L"Version";
        // Only the leading word is compared, so the test doesn't depend on the version number.
        EXPECT_EQ(AboutProbe::version.substr(0, word.size()), word);
    }
    app::setLanguage(app::kLanguageEnglish);
}

// Works as AboutProbe does, but for the alert form: it takes the message from the memo and ends
// the form with result 1. If no alert appears, `text` stays empty and the caller's comparison
// fails.
struct AlertProbe {
    static inline HWND owner = nullptr;
    static inline int ticks = 0;
    static inline std::wstring text;

    static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
        vcl::Form* alert = vcl::findModalForm("TFRMALERT");
        if (!alert && ++ticks < 50) return;
        KillTimer(nullptr, id);
        if (!alert) {
            vcl::endModalsOwnedBy(owner);
            return;
        }
        if (auto* message = alert->findChildAs<vcl::Edit>("mmoMsg")) text = message->getText();
        alert->endModal(1);
    }
};

TEST_F(LobbyTest, RoomThatDoesNotOpenIsReported) {
    lobby->onRoomsReply(reply(200, kRooms));
    int logins = 0;
    lobby->loginHandler = [&](const app::RoomInfo& room, HWND owner, app::Session& out) {
        ++logins;
        EXPECT_TRUE(lobby->busy());
        EXPECT_TRUE(lobby->opening());
        EXPECT_EQ(owner, lobby->hwnd);
        // A second entry while the first is still logging in must be ignored; otherwise the
        // handler would run again and `logins` would pass 1.
        lobby->enterRoom(0);
        out.sessionId = room.rkey;
        return true;
    };
    // The login succeeds but the room can't be opened, which leads to the alert. Once it is closed
    // the lobby is free again and refreshes its list silently.
    lobby->roomOpener = [](const app::Session&, const app::Task&) { return false; };
    AlertProbe::owner = lobby->hwnd;
    AlertProbe::ticks = 0;
    AlertProbe::text.clear();
    SetTimer(nullptr, 0, 50, &AlertProbe::tick);
    lobby->enterRoom(0);
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(lobby->busy());
    EXPECT_EQ(AlertProbe::text, L"The room is unavailable.");
    EXPECT_TRUE(lobby->silentRefresh());
    lobby->dropRoomsRequest();
}

TEST(LobbyStart, MissingFormSaysResourcesMissing) {
    ASSERT_TRUE(wintest::indexProgramPack());
    app::setLanguage(app::kLanguageEnglish);
    std::uint32_t size = 0;
    const std::uint8_t* alert = app::findPackEntry("F:TFRMALERT", &size);
    ASSERT_NE(alert, nullptr);
    // The alert form's bytes are copied out of the full pack before a pack with that single entry
    // is indexed. The lobby form is then missing, while the alert that reports it can still be
    // built.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries = {
        {"F:TFRMALERT", std::vector<std::uint8_t>(alert, alert + size)}};
    std::vector<std::uint8_t> block;
    std::string error;
    ASSERT_TRUE(app::buildPack(entries, &block, &error)) << error;
    ASSERT_TRUE(app::indexPack(block.data(), block.size()));
    // There is no lobby window to name as the owner, since runLobby fails before it has one.
    AlertProbe::owner = nullptr;
    AlertProbe::ticks = 0;
    AlertProbe::text.clear();
    SetTimer(nullptr, 0, 50, &AlertProbe::tick);
    app::runLobby();
    // Drops the one-entry pack so that it isn't left indexed for the tests that follow.
    app::resetPack();
    EXPECT_EQ(AlertProbe::text, L"Resources missing.");
}

TEST_F(LobbyTest, SalesRoomIsFoundByName) {
    std::vector<std::string> entered;
    lobby->loginHandler = [&](const app::RoomInfo& room, HWND, app::Session& out) {
        entered.push_back(room.rkey);
        out.sessionId = room.rkey;
        return true;
    };
    app::Task closed;
    lobby->roomOpener = [&](const app::Session&, const app::Task& onClosed) {
        closed = onClosed;
        return true;
    };
    lobby->onRoomsReply(reply(200, kRooms));
    // None of the rooms in kRooms is a sales room, so the login handler must not be called.
    lobby->enterSalesRoom();
    EXPECT_TRUE(entered.empty());

    // The Arabic name has a tatweel, a stretching character, inside its second word, so a plain
    // comparison with the usual spelling would miss it. Room "b" is entered and not "c", which is
    // called "Sales" and comes later.
    lobby->onRoomsReply(
        reply(200, R"({"rooms":[{"rkey":"a","name":"Chat"},{"rkey":"b","name":"غرفة المبيـعات"},
        {"rkey":"c","name":"Sales"}]})"));
    lobby->enterSalesRoom();
    EXPECT_EQ(entered, std::vector<std::string>{"b"});
    EXPECT_FALSE(lobby->busy());
    ASSERT_TRUE(closed);
    // Running the stored task plays the room being closed: the lobby becomes visible again and
    // starts a silent refresh.
    closed();
    EXPECT_TRUE(IsWindowVisible(lobby->hwnd));
    EXPECT_TRUE(lobby->silentRefresh());
    lobby->dropRoomsRequest();
    lobby->hide();
}

TEST_F(LobbyTest, ArabicLabels) {
    app::setLanguage(app::kLanguageArabic);
    lobby->onRoomsReply(reply(200, kRooms));
    EXPECT_EQ(lobby->model().categories[0].label, L"الغرف المميزة");
    // The reply names country 20 "Egypt", yet the Arabic label is expected, so the reply's name
    // must not win in this language.
    EXPECT_EQ(lobby->model().categories[2].label, L"مصر");
    EXPECT_EQ(caption("lblRCount"), L"3 غرفة");
    app::setLanguage(app::kLanguageEnglish);
}

}  // namespace
