// The room window's menus on the program's room form, offline: the items
// each viewer sees, the status items added in code, the tasks that act on
// the selected user, the logo menu's copies, and pictures of the menus in
// both languages.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "forms/base/form.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

// Each test builds a room window from a made-up session and a three-user list, then opens a menu
// by calling its onPopup handler and reads the items by name, so no menu appears on the screen.
// Clicks that close a conversation, ban a user or show the about box only queue a task. Those
// tests click, check that nothing has happened yet, and then call runTasks(). Outgoing requests,
// message boxes and queued tasks are read from lists that the fixture keeps. A test that loops
// over roles or languages calls TearDown() before the next open(). The last test puts real menus
// on the screen, but only when a picture folder is set.
constexpr char kOwnId[] = "own-1";
// The expected caption of the airplane status item in both languages; unlike the car item, it
// stays the same in an English room.
constexpr wchar_t kAirplane[] = L"\x0628\x0637\x064A\x0627\x0631\x0629";

// The names of the shown items of a list, and of the shown items below the
// shown ones.
void collectShown(const std::vector<std::unique_ptr<vcl::MenuItem>>& items, std::set<std::string>& out) {
    for (const auto& item : items) {
        // Skipping the item also skips everything below it, so a visible child of a hidden parent
        // counts as hidden, just as the viewer would find it.
        if (!item->visible) continue;
        // An item without a name is left out of the set, but its children are still walked and
        // reported under their own names.
        if (!item->name.empty()) out.insert(item->name);
        collectShown(item->items, out);
    }
}

std::set<std::string> shownIn(vcl::PopupMenu* menu) {
    std::set<std::string> out;
    if (menu) collectShown(menu->items, out);
    return out;
}

class RoomMenus : public wintest::RoomFixture {
protected:
    // The role goes both into the session and, through app::roleRank, into the viewer's own entry
    // in the user list, so the two agree. The other two users are fixed: a guest of rank 0 and a
    // master of rank 4.
    void open(const std::string& role, int language = app::kLanguageEnglish) {
        app::Session session;
        session.sessionId = kOwnId;
        session.username = "Tester";
        session.role = role;
        session.roomKey = "us1002";
        session.roomDisplayName = L"us1002";
        buildRoom(session, language);
        app::OpenRoomRecords(*room).users() = {user(kOwnId, L"Tester", app::roleRank(role)),
                                               user("u-guest", L"Omar", 0), user("u-master", L"Sara", 4)};
        // Index 2 is u-master by the order of the list just assigned. The role must be in place
        // before refreshUserList() runs.
        app::OpenRoomRecords(*room).users()[2].role = "master";
        room->refreshUserList();
    }
    // The user menu as it opens on that user.
    std::set<std::string> userMenuOn(const std::string& id) {
        // The selection has to come first, because onPopup decides what to show for the user who
        // is selected at that moment.
        room->setSelectedUserId(id);
        room->controls().ULMenu->onPopup();
        return shownIn(room->controls().ULMenu);
    }
    bool shows(const std::set<std::string>& items, const char* name) { return items.count(name) > 0; }
};

// The four cases cover a member on somebody else, a member on himself, a master on a guest and a
// master on another master. In the last one the admin menu stays, with the warning and manage
// items, but ban, silence, unmute and kick disappear because the target is of the same role.
TEST_F(RoomMenus, WhoSeesWhatInTheUserMenu) {
    struct Case {
        const char* role;
        const char* on;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"member",
         "u-guest",
         {"PrivateChat1", "mnuName", "mnuIgnore"},
         {"AdminMenu1", "Status2", "SendWarning1"}},
        {"member",
         kOwnId,
         {"Status2", "Available2", "ZunaStatusCar", "ZunaStatusAirplane"},
         {"PrivateChat1", "mnuViewWebCam", "mnuName", "mnuIgnore", "AdminMenu1"}},
        {"master",
         "u-guest",
         {"AdminMenu1", "BanMachine1", "Silent1", "UnMuteUser1", "mnuKick", "Manage1"},
         {}},
        {"master",
         "u-master",
         {"AdminMenu1", "SendWarning1", "Manage1"},
         {"BanMachine1", "Silent1", "UnMuteUser1", "mnuKick"}},
    };
    for (const Case& c : cases) {
        open(c.role);
        const std::set<std::string> items = userMenuOn(c.on);
        for (const char* name : c.shown)
            EXPECT_TRUE(shows(items, name)) << c.role << " on " << c.on << ": " << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(shows(items, name)) << c.role << " on " << c.on << ": " << name;
        // The caption is the display name and a comma, for example "Omar,". It is filled in even
        // when the viewer selects himself, although the item is hidden in that case.
        EXPECT_EQ(room->findMenuItem(room->controls().ULMenu, "mnuName")->caption,
                  std::string(c.on) == kOwnId ? L"Tester," : room->findUser(c.on)->displayName + L",");
        // The next open() builds another room, so this one is taken down first. The framework
        // calls TearDown() once more after the test body, so the fixture's version has to bear a
        // second call with no room built in between.
        TearDown();
    }
}

TEST_F(RoomMenus, LowerAllHandsButMeNeedsAnotherVoice) {
    open("master");
    // The voice rights are switched on first, so that what is left to decide the item is the queue
    // and the transition.
    app::OpenRoomRecords(*room).voiceAvailable() = app::OpenRoomRecords(*room).voiceCanManage() = true;
    app::OpenRoomRecords(*room).voiceHolderId() = kOwnId;
    EXPECT_FALSE(shows(userMenuOn("u-guest"), "LowerAllHandsButMe1")) << "alone on the floor";
    // The viewer holds the floor in both checks. With an empty queue there is no other hand to
    // lower and the item is hidden; with u-guest waiting it appears.
    app::OpenRoomRecords(*room).voiceQueue() = {"u-guest"};
    const std::set<std::string> items = userMenuOn("u-guest");
    EXPECT_TRUE(shows(items, "LowerAllHandsButMe1"));
    EXPECT_TRUE(shows(items, "GiveMicToSelectedUser1"));
    // The queue still holds u-guest here, so the transition alone hides the item.
    app::OpenRoomRecords(*room).voiceTransition() = true;
    EXPECT_FALSE(shows(userMenuOn("u-guest"), "LowerAllHandsButMe1")) << "during a transition";
}

TEST_F(RoomMenus, ChatMenuInThePublicAndAPrivateChat) {
    open("member");
    // The item that clears the public text is looked for below, so the viewer is given the
    // permission for it.
    app::OpenRoomRecords(*room).session().permissions.clearText = true;
    room->controls().ChatMenu->onPopup();
    std::set<std::string> items = shownIn(room->controls().ChatMenu);
    EXPECT_TRUE(shows(items, "mnuClearTAll"));
    EXPECT_FALSE(shows(items, "CloseConversation1"));
    app::OpenRoomRecords(*room).activeConversation() = room->openConversation(user("u-guest", L"Omar"), true);
    // The items are worked out at each opening, so the handler must run again after the active
    // conversation changes. Without this call the set would still describe the public chat.
    room->controls().ChatMenu->onPopup();
    items = shownIn(room->controls().ChatMenu);
    EXPECT_FALSE(shows(items, "mnuClearTAll"));
    EXPECT_TRUE(shows(items, "CloseConversation1"));
    EXPECT_FALSE(shows(items, "Closeotherconversations1")) << "only one conversation";
    app::OpenRoomRecords(*room).activeConversation() = nullptr;
}

TEST_F(RoomMenus, TheChatAndTabMenusPauseAndCloseConversations) {
    open("member");
    vcl::MenuItem* pause = room->findMenuItem(room->controls().ChatMenu, "MenuItem8");
    ASSERT_TRUE(pause && pause->onClick);
    // Pausing takes effect inside the click itself, without runTasks(), and the same item switches
    // it off again. The closing items below behave differently.
    pause->onClick(pause);
    EXPECT_TRUE(room->chatPaused());
    pause->onClick(pause);
    EXPECT_FALSE(room->chatPaused());
    // The conversation with u-guest is active in each case. MenuItem34 and CloseConversation1
    // close the active one and leave u-master; MenuItem35 and Closeotherconversations1 close the
    // rest and leave u-guest.
    struct Case {
        const char* menu;
        const char* item;
        std::vector<std::string> left;  // the conversations still open
    } cases[] = {
        {"PrivateMenu", "MenuItem34", {"u-master"}},
        {"ChatMenu", "CloseConversation1", {"u-master"}},
        {"PrivateMenu", "MenuItem35", {"u-guest"}},
        {"ChatMenu", "Closeotherconversations1", {"u-guest"}},
    };
    for (const Case& c : cases) {
        // With no active conversation there is nothing to spare, so closing the others empties the
        // list. Each case then starts from exactly two conversations, which the count after the
        // click relies on.
        room->activateConversation(nullptr);
        room->closeOtherConversations();
        room->openConversation(user("u-master", L"Sara"), true);
        room->activateConversation(room->openConversation(user("u-guest", L"Omar"), true));
        vcl::MenuItem* item = room->findMenuItem(room->findMenu(c.menu), c.item);
        ASSERT_TRUE(item && item->onClick) << c.item;
        item->onClick(item);
        EXPECT_EQ(room->conversations().size(), 2u) << c.item << ": nothing before the menu has closed";
        runTasks();
        std::vector<std::string> left;
        for (const auto& conversation : room->conversations()) left.push_back(conversation->id);
        EXPECT_EQ(left, c.left) << c.item;
    }
    room->activateConversation(nullptr);
}

TEST_F(RoomMenus, StatusItemsInBothMenusSendTheirCodes) {
    for (int language : {app::kLanguageEnglish, app::kLanguageArabic}) {
        open("member", language);
        vcl::PopupMenu* options = room->findMenu("OptionsMenu");
        vcl::MenuItem* car = room->findMenuItem(options, "ZunaStatusCar");
        vcl::MenuItem* airplane = room->findMenuItem(options, "ZunaStatusAirplane");
        ASSERT_TRUE(car && airplane);
        // The car caption is translated, while the airplane caption is compared with the same text
        // in both passes.
        EXPECT_EQ(car->caption,
                  language == app::kLanguageArabic ? L"\x0633\x064A\x0627\x0631\x0629" : L"Car");
        EXPECT_EQ(airplane->caption, kAirplane);
        // The user menu has an item of the same name as the options menu, so both menus are
        // searched separately.
        EXPECT_EQ(room->findMenuItem(room->controls().ULMenu, "ZunaStatusAirplane")->caption, kAirplane);
        EXPECT_EQ(car->drawHandlerName, "MenuDrawItem");
        vcl::ImageList* images = room->findImageList("ILMenuX");
        // The image index points into the menu's image list, so the test follows it to the picture
        // and compares that with the pack's: S6 for the car, S7 for the airplane and S2 for busy.
        EXPECT_EQ(images->image(car->imageIndex), vcl::getPackImage("S6"));
        EXPECT_EQ(images->image(airplane->imageIndex), vcl::getPackImage("S7"));
        EXPECT_EQ(images->image(room->findMenuItem(options, "Busy1")->imageIndex), vcl::getPackImage("S2"));
        airplane->onClick(airplane);
        // The sender is null here, so the handler of this item has to work without reading it.
        // Status changes are sent at once, which is why no runTasks() stands before the count.
        room->findMenuItem(room->controls().ULMenu, "Lunch1")->onClick(nullptr);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].body, R"({"sessionId":"own-1","status":7})");
        EXPECT_EQ(sent[1].body, R"({"sessionId":"own-1","status":4})");
        TearDown();
        // The count of two holds for one language, so the second pass must start with an empty
        // list.
        sent.clear();
    }
}

// Counts the ban dialogs shown and cancels each from inside its loop.
struct BanDialogCounter {
    // A timer callback gets no pointer to an object, so the count is static and has to be set to
    // zero for each new counter. The timer belongs to the thread and not to a window; the id that
    // SetTimer returns is therefore needed to stop it.
    BanDialogCounter() {
        shown = 0;
        timer = SetTimer(nullptr, 0, 40, &BanDialogCounter::poll);
    }
    ~BanDialogCounter() { KillTimer(nullptr, timer); }
    static void CALLBACK poll(HWND, UINT, UINT_PTR, DWORD) {
        // The ban dialog runs its own message loop inside runTasks(), and that loop delivers this
        // timer. Ending the dialog from here is what lets runTasks() return; without it the test
        // would wait for a person to press a button.
        if (vcl::Form* dialog = vcl::findModalForm("TFRMBANUSER")) {
            ++shown;
            dialog->endModal(0);
        }
    }
    static inline int shown = 0;
    UINT_PTR timer = 0;
};

TEST_F(RoomMenus, ActionsOnAUserAreTasksThatCheckAgain) {
    open("master");
    vcl::MenuItem* ban = room->findMenuItem(room->controls().ULMenu, "BanMachine1");
    struct Case {
        const char* what;
        bool leaves;
        int dialogs;
    } cases[] = {{"the user stays", false, 1}, {"the user left meanwhile", true, 0}};
    for (const Case& c : cases) {
        BanDialogCounter counter;
        app::OpenRoomRecords(*room).users().push_back(user("u-target", L"Badr"));
        room->setSelectedUserId("u-target");
        ban->onClick(ban);
        EXPECT_EQ(BanDialogCounter::shown, 0) << c.what << ": nothing before the menu has closed";
        // The user goes away after the click but before the task runs. The task must look the user
        // up again: with the user still present one dialog opens, with the user gone none does.
        if (c.leaves) {
            app::OpenRoomRecords(*room).users().pop_back();
            room->refreshUserList();
        }
        runTasks();
        EXPECT_EQ(BanDialogCounter::shown, c.dialogs) << c.what;
        // The user who stayed is removed here, so the second case does not start with two entries
        // named u-target.
        if (!c.leaves) app::OpenRoomRecords(*room).users().pop_back();
    }
    room->setSelectedUserId("u-master");
    ban->onClick(ban);
    // For a target of equal role the click is refused straight away, so no task is queued at all.
    // This is a separate check from the one the task makes later.
    EXPECT_TRUE(tasks.empty()) << "a master cannot be banned";
}

TEST_F(RoomMenus, TheLogoMenuCopiesTheShownItems) {
    open("member");
    room->fillLogoMenu();
    ASSERT_EQ(room->logoMenu()->items.size(), 4u);
    std::vector<std::wstring> parts;
    for (const auto& part : room->logoMenu()->items) parts.push_back(part->caption);
    EXPECT_EQ(parts, (std::vector<std::wstring>{L"File", L"Options", L"Favorites", L"Help"}));
    std::vector<std::wstring> favourites;
    // Index 2 is the Favorites part, by the order checked just above; 1 is Options and 3 is Help
    // in the same way.
    for (const auto& item : room->logoMenu()->items[2]->items) favourites.push_back(item->caption);
    EXPECT_EQ(favourites,
              (std::vector<std::wstring>{L"Add Current Room to Favorite", L"Manage Favorite Rooms", L"-"}));
    for (const auto& item : room->logoMenu()->items[1]->items) {
        EXPECT_NE(item->caption, L"Sounds") << "hidden items are not copied";
        EXPECT_NE(item->caption, L"My Profile") << "no identity";
    }
    // The pointer leads into the current filling of the logo menu, so the item is clicked before
    // fillLogoMenu() runs again.
    vcl::MenuItem* about = room->logoMenu()->items[3]->items.front().get();
    EXPECT_EQ(about->caption, L"About The Room");
    // The room name is changed after the menu was filled, and the box must still carry the new
    // name as its title. The name is therefore read when the item acts, not when it is copied.
    app::OpenRoomRecords(*room).roomName() = L"Coffee Corner";
    about->onClick(about);
    runTasks();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, L"Coffee Corner");
    room->fillLogoMenu();
    EXPECT_EQ(room->logoMenu()->items.size(), 4u) << "filled anew at each click";
}

// Shows the menu at the window's top left, presses the keys (to open a
// sub-menu) and keeps a picture of what the screen shows of the menus under
// `name` in ZUNA_TEST_PICTURES. Nothing without that folder.
class MenuPicture {
public:
    // track() does not return until the menu closes, so the work is done by timers that the menu's
    // own message loop delivers: keys after 300 ms, the picture after 900 ms, and a forced close
    // after 8 seconds. The callbacks get no context pointer, which is why the path, owner, keys
    // and result are static and must be set before the timers start.
    static void take(vcl::PopupMenu& menu, HWND owner, const std::wstring& name, std::vector<WPARAM> keys) {
        wchar_t folder[MAX_PATH];
        const DWORD n = GetEnvironmentVariableW(L"ZUNA_TEST_PICTURES", folder, MAX_PATH);
        // A result of 0 means the variable is unset or empty. A result of MAX_PATH or more is the
        // size that would have been needed, in which case the buffer does not hold the path.
        if (n == 0 || n >= MAX_PATH) return;
        path_ = std::wstring(folder) + L"\\" + name + L".png";
        owner_ = owner;
        taken_ = false;
        keys_ = std::move(keys);
        const UINT_PTR press = SetTimer(nullptr, 0, 300, &MenuPicture::pressKeys);
        const UINT_PTR shoot = SetTimer(nullptr, 0, 900, &MenuPicture::shoot);
        const UINT_PTR watchdog = SetTimer(nullptr, 0, 8000, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            EndMenu();
        });
        RECT at;
        GetWindowRect(owner, &at);
        menu.track(owner, at.left + 20, at.top + 20, 0);
        // If the menu closes early, a timer left running could fire during the next menu, so all
        // three are stopped whether or not they have fired.
        KillTimer(nullptr, press);
        KillTimer(nullptr, shoot);
        KillTimer(nullptr, watchdog);
        EXPECT_TRUE(taken_) << "no picture of " << app::wideToUtf8(name);
    }

private:
    static void CALLBACK pressKeys(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        // The keys are posted and not sent, so the menu's loop takes them from the queue and acts
        // on them as if they had been typed.
        for (WPARAM key : keys_) PostMessageW(owner_, WM_KEYDOWN, key, 0);
    }
    static BOOL CALLBACK addMenuWindow(HWND window, LPARAM bounds) {
        wchar_t cls[16] = {};
        GetClassNameW(window, cls, 16);
        // "#32768" is the system's window class for menus. Returning TRUE for other windows keeps
        // the enumeration going, since an open sub-menu is a window of its own.
        if (lstrcmpW(cls, L"#32768") != 0 || !IsWindowVisible(window)) return TRUE;
        RECT r;
        GetWindowRect(window, &r);
        RECT* all = reinterpret_cast<RECT*>(bounds);
        // UnionRect ignores an empty rectangle, so the first menu sets the bounds. A menu from 100
        // to 300 across and a sub-menu from 300 to 450 give 100 to 450, a picture 350 pixels wide.
        UnionRect(all, all, &r);
        return TRUE;
    }
    static void CALLBACK shoot(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        RECT all = {};
        EnumThreadWindows(GetCurrentThreadId(), &MenuPicture::addMenuWindow, reinterpret_cast<LPARAM>(&all));
        if (!IsRectEmpty(&all)) {
            const int w = all.right - all.left;
            const int h = all.bottom - all.top;
            HDC screen = GetDC(nullptr);
            HDC copy = CreateCompatibleDC(screen);
            HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
            HGDIOBJ old = SelectObject(copy, bitmap);
            BitBlt(copy, 0, 0, w, h, screen, all.left, all.top, SRCCOPY);
            // The bitmap has to leave the device context before it is saved, because GDI cannot
            // read the bits of a bitmap that is still selected, nor delete it.
            SelectObject(copy, old);
            vcl::saveBitmapPng(bitmap, path_.c_str());
            DeleteObject(bitmap);
            DeleteDC(copy);
            ReleaseDC(nullptr, screen);
            taken_ = true;
        }
        // The menu is closed even when no menu window was found, so track() returns and take()
        // reports the missing picture.
        EndMenu();
    }
    static inline std::wstring path_;
    static inline HWND owner_ = nullptr;
    static inline bool taken_ = false;
    static inline std::vector<WPARAM> keys_;
};

TEST_F(RoomMenus, PicturesOfTheMenusInBothLanguages) {
    for (int language : {app::kLanguageEnglish, app::kLanguageArabic}) {
        const std::wstring suffix = language == app::kLanguageArabic ? L"-ar" : L"-en";
        open("master", language);
        // The window is made visible without taking the focus from whatever the user is working
        // in.
        room->show(SW_SHOWNOACTIVATE);
        room->setSelectedUserId("u-guest");
        // Up reaches the last item, the admin menu.
        MenuPicture::take(*room->controls().ULMenu, room->hwnd, L"room-menu-user-master-on-guest" + suffix,
                          {VK_UP, VK_RIGHT});
        room->setSelectedUserId(kOwnId);
        MenuPicture::take(*room->controls().ULMenu, room->hwnd, L"room-menu-user-self" + suffix,
                          {VK_DOWN, VK_RIGHT});
        app::OpenRoomRecords(*room).activeConversation() =
            room->openConversation(user("u-guest", L"Omar"), true);
        MenuPicture::take(*room->controls().ChatMenu, room->hwnd, L"room-menu-chat-private" + suffix, {});
        app::OpenRoomRecords(*room).activeConversation() = nullptr;
        room->fillLogoMenu();
        MenuPicture::take(*room->logoMenu(), room->hwnd, L"room-menu-logo" + suffix, {VK_DOWN, VK_RIGHT});
        TearDown();
    }
}

}  // namespace
