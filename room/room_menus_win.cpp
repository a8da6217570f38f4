// The room window's menus: every item bound by its name, the items added in
// code (status, profile, picture), the states recomputed when a menu opens,
// and the logo menu of copies. Commands that open windows or act on a user
// run as posted tasks, after the menu has closed.
#include <windows.h>

#include "admin/admin_services.h"
#include "admin/admin_windows.h"
#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/panel.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "profile/profile_services.h"
#include "profile/profile_windows.h"
#include "room/camera_windows.h"
#include "room/chat_view.h"
#include "room/room_menu_rules.h"
#include "room/room_window.h"

namespace app {
namespace {

// Connects the room window's menus to the session's commands and keeps their items in step with
// its state. buildMenus is meant to run once, after the form's menus exist: a second run would add
// the status and profile items and the popup handlers again. When a menu opens, its handler
// gathers facts, the rule functions turn them into states, and applyStates sets these by item
// name. The logo menu is filled anew at each opening with copies that pass their clicks on to the
// originals.
constexpr char kDrawHandler[] = "MenuDrawItem";
constexpr char kMeasureHandler[] = "MenuItem1MeasureItem";
constexpr char kStatusImages[] = "ILMenuX";
constexpr char kLogoImages[] = "ILMenus";
constexpr wchar_t kAirplaneCaption[] = L"\x0628\x0637\x064A\x0627\x0631\x0629";
// The two statuses added in code continue the codes 0 to 5 of kStatusItems.
constexpr int kCarStatus = 6;
constexpr int kAirplaneStatus = 7;

// The status sub-items of ULMenu ("Status2") and OptionsMenu ("MenuItem18")
// with their codes.
struct StatusItem {
    const char* userMenuItem;
    const char* optionsItem;
    // Passed to sendStatus; from 1 upwards it also selects the item's picture.
    int code;
};
// The names follow no common pattern (Phone1 in one menu is Phone2 in the other), so both are
// spelled out.
constexpr StatusItem kStatusItems[] = {
    {"Available2", "Available1", 0}, {"Away2", "Away1", 1},    {"Busy2", "Busy1", 2},
    {"Phone1", "Phone2", 3},         {"Lunch1", "Eating1", 4}, {"Sleeping1", "Sleeping2", 5},
};

// A new owner-drawn item of the themed look.
std::unique_ptr<vcl::MenuItem> themedItem(const std::string& name, const std::wstring& caption, int image) {
    auto item = std::make_unique<vcl::MenuItem>();
    item->name = name;
    item->caption = caption;
    // bindStatusItems passes -1 when the form has no status image list, and the profile items use
    // it too, as they have no picture.
    item->imageIndex = image;
    item->drawHandlerName = kDrawHandler;
    item->measureHandlerName = kMeasureHandler;
    return item;
}

// All three flags are overwritten, so a row that leaves out "enabled" enables the item again.
// Items without a row keep their state, and a row without an item, or a null menu, is passed over.
void applyStates(RoomWindow& room, vcl::PopupMenu* menu, const std::vector<MenuItemState>& states) {
    for (const MenuItemState& state : states) {
        vcl::MenuItem* item = room.findMenuItem(menu, state.name);
        if (!item) continue;
        item->visible = state.visible;
        item->enabled = state.enabled;
        item->checked = state.checked;
    }
}

// Chains `after` behind the menu's present popup handler.
void addPopupHandler(vcl::PopupMenu* menu, Task after) {
    if (!menu) return;
    // The old handler moves into the new one, since a plain assignment would lose it. It runs
    // first, so the added one has the last word on the item states.
    Task before = std::move(menu->onPopup);
    menu->onPopup = [before = std::move(before), after = std::move(after)] {
        if (before) before();
        after();
    };
}

// Copies the shown items of `from` into `to` by the logo menu's rule.
void copyShownItems(const std::vector<std::unique_ptr<vcl::MenuItem>>& from,
                    std::vector<std::unique_ptr<vcl::MenuItem>>& to, bool favourites) {
    for (const auto& source : from) {
        // Visibility is read at the moment of copying, so the source menu's states must be up to
        // date before this runs.
        if (!source->visible) continue;
        if (favourites && isFavouritePlaceholder(source->name)) continue;
        auto copy = std::make_unique<vcl::MenuItem>();
        copy->drawHandlerName = source->drawHandlerName;
        copy->measureHandlerName = source->measureHandlerName;
        if (source->separator) {
            copy->caption = L"-";
            copy->separator = true;
            to.push_back(std::move(copy));
            continue;
        }
        copy->caption = source->caption;
        copy->imageIndex = source->imageIndex;
        copy->enabled = source->enabled;
        copy->checked = source->checked;
        copy->radioItem = source->radioItem;
        copy->subMenuImages = source->subMenuImages;
        if (!source->items.empty()) {
            // An item with children is copied level by level and gets no click handler of its own;
            // only items without children act.
            copyShownItems(source->items, copy->items, favourites);
        } else {
            // The copy keeps a plain pointer, so the original must outlive it. Its handler is
            // looked up at the click, not now, so a handler bound later is used, and it receives
            // the original item rather than the copy.
            vcl::MenuItem* original = source.get();
            copy->onClick = [original](vcl::MenuItem*) {
                if (original->onClick) original->onClick(original);
            };
        }
        to.push_back(std::move(copy));
    }
}

}  // namespace

vcl::MenuItem* RoomWindow::findMenuItem(vcl::PopupMenu* menu, const std::string& itemName) const {
    // A null menu counts as one without the item, which lets callers pass the result of findMenu
    // unchecked.
    return menu ? menu->findItem(itemName) : nullptr;
}

// Replaces the item's click handler; without such an item nothing happens. An item added in code
// must therefore be in the menu before its handler is set.
void RoomWindow::setMenuHandler(vcl::PopupMenu* menu, const std::string& itemName,
                                std::function<void()> action) {
    if (vcl::MenuItem* item = findMenuItem(menu, itemName))
        item->onClick = [action = std::move(action)](vcl::MenuItem*) { action(); };
}

void RoomWindow::setMenuItemVisible(vcl::PopupMenu* menu, const std::string& itemName, bool visible) {
    if (vcl::MenuItem* item = findMenuItem(menu, itemName)) item->visible = visible;
}

// Wraps an action on the selected user as a menu handler. The selection, and with `moderated` the
// right to moderate, is checked at the click and the action then runs as a task, so nothing is
// posted for a click that has no valid user.
std::function<void()> RoomWindow::forSelectedUser(std::function<void(const UserRecord&)> action,
                                                  bool moderated) {
    return [this, action = std::move(action), moderated] {
        const UserRecord* user = selectedUser();
        if (closed_ || !user || (moderated && !canModerate(user))) return;
        // The record is copied because the pointer from selectedUser need not be valid any more
        // when the task runs.
        postTask([this, action, moderated, copy = *user] {
            // The user may have left, or the ranks changed, since the click, so both checks are
            // repeated on the present record. The action itself still gets the copy made at the
            // click.
            const UserRecord* now = findUser(copy.id);
            if (!now || (moderated && !canModerate(now))) return;
            action(copy);
        });
    };
}

// bindPopupStates comes last because it applies the OptionsMenu states at once, and the profile
// items they name are added by bindMainMenus.
void RoomWindow::buildMenus() {
    bindStatusItems();
    bindUserMenu();
    bindMainMenus();
    bindPopupStates();
    if (auto* logo = findChildAs<vcl::Image>("Image9")) logo->onClick = [this](vcl::Ctl*) { showLogoMenu(); };
}

void RoomWindow::bindStatusItems() {
    vcl::ImageList* images = findImageList(kStatusImages);
    int firstAdded = -1;
    if (images) {
        // The count before adding is the index of the first new picture, whatever the list already
        // holds.
        firstAdded = images->count();
        for (const char* picture : {"S6", "S7", "S1", "S2", "S3", "S4", "S5"})
            images->add(vcl::getPackImage(picture));
    }
    // S6 and S7 come first, then S1 to S5.
    const auto imageOf = [firstAdded](int code) {
        // With 10 pictures in the list before, S6 lands at 10, S7 at 11 and S1 to S5 at 12 to 16:
        // code 6 gives 10, code 7 gives 11, code 1 gives 10 + 1 + 1 = 12. Code 0 would also give
        // 11, the airplane's picture, so it must not be asked for.
        if (firstAdded < 0) return -1;
        if (code == kCarStatus) return firstAdded;
        if (code == kAirplaneStatus) return firstAdded + 1;
        return firstAdded + 1 + code;
    };
    vcl::PopupMenu* options = findMenu("OptionsMenu");
    // Each menu gets its own pair of items under the same names, which works because lookups go
    // through one menu at a time.
    for (auto [menu, parentName] :
         {std::pair{controls_.ULMenu, "Status2"}, std::pair{options, "MenuItem18"}}) {
        vcl::MenuItem* parent = findMenuItem(menu, parentName);
        if (!parent) continue;
        parent->items.push_back(themedItem("ZunaStatusCar", translateText(L"Car"), imageOf(kCarStatus)));
        parent->items.push_back(themedItem("ZunaStatusAirplane", kAirplaneCaption, imageOf(kAirplaneStatus)));
        // Both items were just appended, so the car is the last but one and the airplane the last.
        parent->items[parent->items.size() - 2]->onClick = [this](vcl::MenuItem*) { sendStatus(kCarStatus); };
        parent->items.back()->onClick = [this](vcl::MenuItem*) { sendStatus(kAirplaneStatus); };
    }
    for (const StatusItem& status : kStatusItems) {
        for (auto [menu, name] :
             {std::pair{controls_.ULMenu, status.userMenuItem}, std::pair{options, status.optionsItem}}) {
            vcl::MenuItem* item = findMenuItem(menu, name);
            if (!item) continue;
            const int code = status.code;
            item->onClick = [this, code](vcl::MenuItem*) { sendStatus(code); };
            // Code 0 has no picture among the added ones and keeps the image from the form.
            if (code >= 1) item->imageIndex = imageOf(code);
        }
    }
}

// The handlers fall into two groups: those that act on the selection at once, and those wrapped by
// forSelectedUser, which run as tasks. Ban, mute, unmute and kick pass true, so the right to
// moderate is checked again just before they run.
void RoomWindow::bindUserMenu() {
    vcl::PopupMenu* menu = controls_.ULMenu;
    if (!menu) return;
    setMenuHandler(menu, "PrivateChat1", [this] {
        if (const UserRecord* user = selectedUser()) startPrivateChat(*user);
    });
    setMenuHandler(
        menu, "mnuViewWebCam",
        forSelectedUser([this](const UserRecord& u) { openCamViewer(*this, u); }, false));
    setMenuHandler(menu, "ViewProfile1",
                   forSelectedUser([this](const UserRecord& u) { openUserProfile(*this, u, 0, nullptr); }, false));
    setMenuHandler(menu, "mnuName", [this] {
        if (const UserRecord* user = selectedUser()) insertIntoComposer(user->displayName + L",");
    });
    setMenuHandler(menu, "mnuIgnore", [this] { toggleIgnore(); });
    setMenuHandler(menu, "BanMachine1",
                   forSelectedUser([this](const UserRecord& u) { showBanUser(*this, u); }, true));
    setMenuHandler(menu, "Silent1",
                   forSelectedUser([this](const UserRecord& u) { showMuteUser(*this, u); }, true));
    setMenuHandler(
        menu, "UnMuteUser1",
        forSelectedUser([this](const UserRecord& u) { sendUserCommand(*this, "UNST", u.id, 0); }, true));
    setMenuHandler(
        menu, "mnuKick",
        forSelectedUser([this](const UserRecord& u) { sendUserCommand(*this, "KICK", u.id, 0); }, true));
    // These items differ only in the code they send; the user is the one selected at the click,
    // and without a selection nothing is sent.
    for (auto [item, code] :
         {std::pair{"UpdateMicTime1", "UPMT"}, std::pair{"UnlimitedMicTime1", "UNMT"},
          std::pair{"LowerHand1", "LWHD"}, std::pair{"LowerAllHandsButSelected1", "LAHB"},
          std::pair{"GiveMicToSelectedUser1", "GVMC"}, std::pair{"DuplexTalk1", "DPTK"}}) {
        setMenuHandler(menu, item, [this, code = std::string(code)] {
            if (const UserRecord* user = selectedUser()) sendVoiceCommand(code, &user->id);
        });
    }
    // Sends the same code as LowerAllHandsButSelected1, but with the own id in place of the
    // selected user's.
    setMenuHandler(menu, "LowerAllHandsButMe1", [this] { sendVoiceCommand("LAHB", &api_.ownId()); });
    setMenuHandler(menu, "SendWarning1",
                   forSelectedUser([this](const UserRecord& u) { sendWarning(*this, u); }, false));
    setMenuHandler(menu, "ClearTheTextChat1", [this] { postTask([this] { requestClearText(); }); });
    setMenuHandler(menu, "SendVote1", [this] { postTask([this] { openVoteCompose(*this); }); });
    setMenuHandler(menu, "GetUsersInfo1",
                   forSelectedUser([this](const UserRecord& u) { requestUserInfo(*this, u); }, false));
    setMenuHandler(menu, "BroadcastMessage1", [this] { postTask([this] { showBroadcast(*this); }); });
    setMenuHandler(menu, "Manage1", [this] { postTask([this] { openRoomManage(*this); }); });
}

void RoomWindow::bindMainMenus() {
    if (controls_.txtMenu) {
        for (auto [name, message] : {std::pair{"Cut1", WM_CUT}, std::pair{"Copy1", WM_COPY},
                                     std::pair{"Paste1", WM_PASTE}, std::pair{"Delete1", WM_CLEAR}}) {
            // The init-capture gives the handler its own copy of the message; C++17 does not let a
            // lambda capture a structured binding by its plain name.
            setMenuHandler(controls_.txtMenu, name, [this, message = message] {
                // Without a native window there is nothing to send the message to. Focus moves to
                // the composer first, so the user can type on after the command.
                if (!controls_.txtMessage->hwnd) return;
                SetFocus(controls_.txtMessage->hwnd);
                SendMessageW(controls_.txtMessage->hwnd, message, 0, 0);
            });
        }
        setMenuHandler(controls_.txtMenu, "MenuItem7", [this] {
            if (controls_.txtMessage->hwnd) SetFocus(controls_.txtMessage->hwnd);
            controls_.txtMessage->selectAll();
        });
        // The separator and the picture item get names because composerMenuStates shows and hides
        // them by name.
        vcl::MenuItem* separator = controls_.txtMenu->addSeparator();
        separator->name = "mnuSendPicSep";
        vcl::MenuItem* picture = controls_.txtMenu->addItem(translateText(L"Send Picture"));
        picture->name = "mnuSendPic";
        setMenuHandler(controls_.txtMenu, "mnuSendPic", [this] { postTask([this] { sendPicture(); }); });
    }
    setMenuHandler(controls_.ChatMenu, "mnuCopyChat", [this] { controls_.chatView->copy({}); });
    setMenuHandler(controls_.ChatMenu, "mnuClearTAll", [this] { postTask([this] { requestClearText(); }); });
    setMenuHandler(controls_.ChatMenu, "MenuItem13", [this] { postTask([this] { saveChat(); }); });

    vcl::PopupMenu* file = findMenu("FileMenu");
    vcl::PopupMenu* options = findMenu("OptionsMenu");
    vcl::PopupMenu* help = findMenu("HelpMenu");
    vcl::PopupMenu* favourites = findMenu("FavMenu");
    // FileMenu and OptionsMenu both offer the two languages, so two items lead to each language
    // number.
    for (auto [menu, name, language] : {std::tuple{file, "English1", 0}, std::tuple{file, "N3", 1},
                                        std::tuple{options, "English2", 0}, std::tuple{options, "N7", 1}})
        setMenuHandler(menu, name, [this, language = language] { requestLanguage(language); });
    setMenuHandler(file, "MenuItem4", [this] { postTask([this] { toggleAudioPanel(); }); });
    setMenuHandler(file, "ChangeFont1", [this] { toggleFontPanel(); });
    // Closing is posted so that the window is not closed from within its own menu's click handler.
    setMenuHandler(file, "MenuItem14", [this] { postTask([this] { close(); }); });

    setMenuHandler(options, "Settings1", [this] { postTask([this] { openProfileEditor(*this, 0); }); });
    // The profile items go directly behind Settings1. If that item is absent, or not at the top
    // level of the menu, they are not added, and the handlers set for them below find nothing to
    // bind.
    if (vcl::MenuItem* settings = findMenuItem(options, "Settings1")) {
        auto& list = options->items;
        auto at = list.begin();
        while (at != list.end() && at->get() != settings) ++at;
        if (at != list.end()) {
            // insert invalidates iterators into the vector, so `at` takes its result, which points
            // at the new item; the second item then goes behind that one.
            at = list.insert(at + 1, themedItem("ZunaMyProfile", translateText(L"My Profile"), -1));
            list.insert(at + 1, themedItem("ZunaEditMyProfile", translateText(L"Edit My Profile"), -1));
        }
    }
    setMenuHandler(options, "ZunaMyProfile", [this] {
        postTask([this] { openUserProfile(*this, ownUserRecord(*this), 0, nullptr); });
    });
    setMenuHandler(options, "ZunaEditMyProfile",
                   [this] { postTask([this] { openProfileEditor(*this, 1); }); });
    setMenuHandler(options, "mnuChangePW", [this] { postTask([this] { openChangePasswordDialog(); }); });

    setMenuHandler(help, "MenuItem20", [this] { postTask([this] { showAboutRoom(); }); });
    setMenuItemVisible(help, "MenuItem31", false);
    setMenuHandler(help, "MenuItem33", [this] { postTask([this] { openAboutDialog(); }); });
    setMenuHandler(favourites, "mnuaddtofav", [this] { addRoomToFavourites(); });
    setMenuHandler(favourites, "btnFavManage", [this] { postTask([this] { openFavouritesDialog(); }); });
}

void RoomWindow::bindPopupStates() {
    addPopupHandler(controls_.ULMenu, [this] { onUserMenuPopup(); });
    // The facts are read when the lambda is called, not when it is made, so both menus see the
    // conversations and the selection as they are at opening.
    const auto conversationFacts = [this] {
        ConversationMenuFacts f;
        f.privateShown = activeConversation_ != nullptr;
        f.conversations = static_cast<int>(conversations_.size());
        f.clearText = session_.permissions.clearText;
        f.paused = chatPaused_;
        f.chatSelection = controls_.chatView && controls_.chatView->hasSelection();
        return f;
    };
    addPopupHandler(controls_.ChatMenu, [this, conversationFacts] {
        applyStates(*this, controls_.ChatMenu, chatMenuStates(conversationFacts()));
    });
    addPopupHandler(controls_.PrivateMenu, [this, conversationFacts] {
        applyStates(*this, controls_.PrivateMenu, privateMenuStates(conversationFacts()));
    });
    addPopupHandler(controls_.txtMenu, [this] {
        int start = 0;
        int end = 0;
        controls_.txtMessage->getSelection(&start, &end);
        // The facts are given by position: text selected, read-only, photo right, public chat
        // shown. All four are bool, so a swapped pair would still compile.
        applyStates(*this, controls_.txtMenu,
                    composerMenuStates({start != end, controls_.txtMessage->readOnly,
                                        session_.permissions.sendPhoto, activeConversation_ == nullptr}));
    });
    vcl::PopupMenu* options = findMenu("OptionsMenu");
    addPopupHandler(options, [this, options] {
        applyStates(*this, options, optionsMenuStates(!session_.identityKind.empty(), session_.loginMode));
    });
    // Applied once without waiting for the menu to open, so the hidden and session-dependent items
    // are right from the start.
    applyStates(*this, options, optionsMenuStates(!session_.identityKind.empty(), session_.loginMode));
}

void RoomWindow::onUserMenuPopup() {
    if (!controls_.ULMenu) return;
    // Null when nobody is selected; the facts that read the record therefore test `sel` first and
    // come out false.
    const UserRecord* sel = selectedUser();
    const bool floorHeld = !voiceHolderId_.empty();
    UserMenuFacts f;
    f.ownRank = roleRank(session_.role);
    f.selected = sel != nullptr;
    f.selectedIsSelf = sel && api_.isOwn(sel->id);
    f.selectedHasCamera = sel && sel->cameraPublishing;
    f.selectedHasIdentity = sel && !sel->identityKind.empty();
    f.canModerate = canModerate(sel);
    f.voiceCommands = voiceAvailable_ && voiceCanManage_ && !voiceTransition_;
    // An empty holder id means that the floor is free, so floorHeld is tested before the ids are
    // compared.
    f.selectedHoldsFloor = sel && floorHeld && sel->id == voiceHolderId_;
    f.selectedQueued = sel && voiceQueue_.count(sel->id) > 0;
    f.selectedDuplex = sel && voiceDuplex_.count(sel->id) > 0;
    f.selfHoldsFloor = floorHeld && api_.isOwn(voiceHolderId_);
    f.selfQueued = voiceQueue_.count(api_.ownId()) > 0;
    f.floorHeld = floorHeld;
    f.floorUnlimited = voiceUnlimited_;
    // The holder counts as one: a held floor, two queued users and one duplex talker make 4. A
    // free floor with one queued user makes 1, too few for the items that lower several hands.
    f.voiceParticipants = (floorHeld ? 1 : 0) + static_cast<int>(voiceQueue_.size() + voiceDuplex_.size());
    f.ignored = sel && isIgnored(sel->displayName);
    f.clearText = session_.permissions.clearText;
    f.manageRoom = session_.permissions.manageRoom;
    applyStates(*this, controls_.ULMenu, userMenuStates(f));
    // The caption shows the very text that the item puts into the composer, the name and a comma.
    // Without a selection it is emptied, so no earlier name remains.
    if (vcl::MenuItem* name = findMenuItem(controls_.ULMenu, "mnuName"))
        name->caption = sel ? sel->displayName + L"," : std::wstring();
}

void RoomWindow::fillLogoMenu() {
    // The menu object is made once and kept; only its items are replaced at each opening.
    if (!logoMenu_) {
        logoMenu_ = std::make_unique<vcl::PopupMenu>();
        logoMenu_->name = "logoMenu";
        logoMenu_->images = findImageList(kLogoImages);
        logoMenu_->form = this;
    }
    // The former copies go first, and with them their pointers to the original items.
    logoMenu_->clear();
    vcl::PopupMenu* options = findMenu("OptionsMenu");
    // OptionsMenu does not open itself here, so its popup handler is called by hand. Otherwise the
    // copies would show the states of its last opening.
    if (options && options->onPopup) options->onPopup();
    const std::pair<const wchar_t*, const char*> parts[] = {
        {L"File", "FileMenu"}, {L"Options", "OptionsMenu"}, {L"Favorites", "FavMenu"}, {L"Help", "HelpMenu"}};
    for (const auto& [caption, menuName] : parts) {
        // The captions are translated at each filling, so they follow the language in use at that
        // moment.
        vcl::MenuItem* part = logoMenu_->addItem(translateText(caption));
        // A missing source menu leaves its part without items. Only FavMenu is copied with the
        // rule that leaves out the favourite placeholders.
        if (vcl::PopupMenu* source = findMenu(menuName))
            copyShownItems(source->items, part->items, source->name == "FavMenu");
    }
}

void RoomWindow::showLogoMenu() {
    if (closed_) return;
    fillLogoMenu();
    vcl::Ctl* logo = findChild("Image9");
    // Opens the menu at the logo's lower left corner: offset 0 across and the logo's height down.
    if (logo) logoMenu_->showAt(logo, 0, logo->height);
}

}  // namespace app
