/*
 * Carries the room list from the service to the screen and the user from a list row into a room. A
 * reply enters through onRoomsReply into the model; rebuildCategories and applyFilter then pass
 * counts and selection to the lists, whose paint handlers read the model by row number. Tabs,
 * search text, categories and stars change the model or the settings and end in applyFilter as
 * well. The loading panel follows from listState_, silentRefresh_ and opening_, while busy_ keeps
 * a second room from being entered. The first request may precede build, but start needs a
 * successful build.
 */
#include "lobby/lobby_window.h"

#include <shellapi.h>

#include "core/automation.h"
#include "core/endpoints.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/base/timer_ctl.h"
#include "forms/controls/edit.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"
#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "forms/menus/menu.h"
#include "forms/pack/pack.h"
#include "lobby/login.h"
#include "room/open_room.h"

namespace app {
namespace {

// Colours found in the loaded form and their replacements: recolour swaps each kOld value for the
// one of the same name without Old.
constexpr COLORREF kOldAccent = RGB(202, 109, 156);
constexpr COLORREF kAccent = RGB(32, 111, 105);
constexpr COLORREF kOldAccentDark = RGB(162, 83, 126);
constexpr COLORREF kAccentDark = RGB(26, 89, 84);

constexpr COLORREF kCategorySelected = RGB(164, 217, 227);
constexpr COLORREF kRowHover = RGB(215, 245, 255);
constexpr COLORREF kFeaturedRow = RGB(227, 240, 255);
constexpr COLORREF kCategoryLine = RGB(160, 160, 164);
constexpr COLORREF kRoomLine = RGB(239, 239, 239);
constexpr COLORREF kCountGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The painted row is laid out for this height: the counts end at 37 and the dividing line takes
// pixel 42.
constexpr int kCategoryRowHeight = 43;
constexpr int kRoomRowHeight = 40;
constexpr int kLoadingShowMs = 800;
constexpr int kLogoAboveMiddle = 120;

// Indexes in ILSBZ and ILBTNS.
constexpr int kRoomPicture = 0;
constexpr int kFeaturedRoomPicture = 1;
constexpr int kStarOff = 2;
constexpr int kStarOn = 3;

// A negative height follows the Windows font convention: it sets the height of the characters, not
// of the whole line cell.
HFONT fontOfHeight(int pixels) {
    vcl::Font font;
    font.height = -pixels;
    return vcl::getFont(font);
}

// Only text with right-to-left letters gets the flag, so Latin names and plain numbers keep their
// normal order in either language.
unsigned readingOrder(const std::wstring& text) {
    return containsRtl(text) ? DT_RTLREADING : 0;
}

std::wstring decimal(long long value) {
    return utf8ToWide(std::to_string(value));
}

// Walks the whole control tree. The tests use the colour read at the start, so a replaced colour
// is never replaced again, and controls with other colours are not repainted.
void recolour(vcl::Ctl* control) {
    COLORREF before = control->color;
    if (before == kOldAccent) control->color = kAccent;
    if (before == kOldAccentDark) control->color = kAccentDark;
    if (control->color != before) control->invalidate();
    for (auto& child : control->children) recolour(child.get());
}

void removeBorders(vcl::Ctl* host) {
    if (auto* panel = dynamic_cast<vcl::Panel*>(host)) {
        panel->bevelInner = vcl::bvNone;
        panel->bevelOuter = vcl::bvNone;
        panel->bevelKind = vcl::bkNone;
        panel->borderWidth = 0;
    }
    host->borderInset = 0;
    host->innerMargin = 0;
    // Comes last, because the children have to be aligned to the space gained by removing the
    // borders and margins.
    host->alignChildren();
}

// The picture of a top-level image of a parsed form; null when it has none.
vcl::Bitmap* pictureOf(const vcl::FormNode& form, const std::string& imageName) {
    // Looks at direct children only. A child of the right name without picture data does not end
    // the search.
    for (const auto& child : form.children) {
        if (child->name != imageName) continue;
        if (const vcl::FormValue* data = child->findProp("Picture.Data"))
            return vcl::decodePictureData(*data);
    }
    return nullptr;
}

// A list that fills its host: rows of that height on white without
// dividers, light blue under the pointer.
void styleList(vcl::VList* list, int rowHeight, COLORREF selected) {
    list->align = vcl::alClient;
    list->rowHeight = rowHeight;
    list->showDividers = false;
    list->backColor = kWhite;
    list->selectedColor = selected;
    list->hoverColor = kRowHover;
}

void showAlert(HWND owner, const std::wstring& text) {
    showMessageDialog(owner, text, L"");
}

// An empty file at that path, made when the lobby is ready to be used.
void markReady(const std::wstring& path) {
    // CREATE_ALWAYS empties a file that is already there. A failure is ignored, and then no mark
    // appears.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace

// Sets the real login dialog and room window as defaults; both members are public so that a caller
// can replace them before a room is entered.
LobbyWindow::LobbyWindow()
    : loginHandler(runLoginDialog),
      roomOpener([](const Session& session, const Task& onClosed) {
          // openRoom hands back a pointer, and null means that no room window opened.
          return openRoom(session, onClosed) != nullptr;
      }),
      restart([] { restartProgram(); }) {}

LobbyWindow::~LobbyWindow() {
    // The request's callback holds a plain pointer to this object, so it must be switched off
    // before the object goes.
    dropRoomsRequest();
}

bool LobbyWindow::build() {
    if (!load("TFRMLOBBY", nullptr)) return false;
    caption = L"Zuna";
    SetWindowTextW(hwnd, caption.c_str());
    sizableBorderless = true;

    if (color == kOldAccent) color = kAccent;
    for (auto& child : children) recolour(child.get());

    // Sized before the binding steps, since the lists are created with the current size of their
    // hosts. The resize handler is not set yet, so bindPanels does the first layout itself.
    const LobbySize size = lobbyClientSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    setClientSize(size.width, size.height);
    centerOver(nullptr);

    if (!bindPanels()) return false;
    bindImages();
    bindLists();
    // bindPanels does not test SBZ and SBZ_FIND; when one is absent, makeRoomList leaves a null
    // list that is caught here.
    if (!roomsList_ || !favouritesList_ || !searchList_) return false;
    bindTitleBar();
    bindSearch();
    bindMenu();
    bindKeys();

    model_.categoryKind = kCategoryFeatured;
    relayoutTree();
    layoutPanels();
    // Started only after bindKeys has set the handler that answers this timer.
    setTimer(kLobbyRefreshTimer, kLobbyRefreshMs);
    // Runs on whatever the model holds, normally no rooms yet, so that the lists, tabs and counts
    // have a defined state before the first reply.
    rebuildCategories();
    applyFilter("");
    return true;
}

// The panels the views switch between, without borders; false when one
// that the lobby needs is missing.
bool LobbyWindow::bindPanels() {
    p1_ = findChild("p1");
    sbzFav_ = findChild("SBZ_FAV");
    pnlFind_ = findChild("pnlFind");
    pnlLoading_ = findChild("pnlLoading");
    edtSearch_ = findChildAs<vcl::Edit>("edtSearch");
    lblUCount_ = findChildAs<vcl::Label>("lblUCount");
    lblRCount_ = findChildAs<vcl::Label>("lblRCount");
    lblSRFind_ = findChildAs<vcl::Label>("lblSRFind");
    // These are used later without a null test in at least one place, SBX for instance in
    // bindLists. The labels and the loading panel are optional and tested at each use.
    if (!p1_ || !sbzFav_ || !pnlFind_ || !edtSearch_ || !findChild("SBX")) return false;
    layoutPanels();
    onResize = [this](int, int) { layoutPanels(); };
    for (const char* host : {"SBX", "SBZ", "SBZ_FAV", "SBZ_FIND"})
        if (vcl::Ctl* control = findChild(host)) removeBorders(control);
    for (const char* hidden : {"P2", "PLNG", "Label1"})
        if (vcl::Ctl* control = findChild(hidden)) control->setVisible(false);
    if (pnlLoading_) {
        pnlLoading_->setCaption(lobbyText(LobbyText::Loading, languageId()));
        if (auto* logo = pnlLoading_->findChildAs<vcl::Image>("Image1")) {
            logo->stretch = true;
            logo->proportional = true;
            logo->setPicture(vcl::getPackImage("ZUNA_LOGO"));
        }
    }
    return true;
}

// The image lists of the rows and tabs, and the count pictures of the
// category rows (from the category form).
void LobbyWindow::bindImages() {
    ilSbz_ = findImageList("ILSBZ");
    ilCat_ = findImageList("ILCAT");
    ilBtns_ = findImageList("ILBTNS");
    std::uint32_t catSize = 0;
    // The category form is parsed only for its two pictures and freed at the end of this block.
    // The pictures belong to the image cache and stay valid.
    if (const std::uint8_t* cat = findPackEntry("F:TFRMLOBBYCAT", &catSize)) {
        if (std::unique_ptr<vcl::FormNode> form = vcl::readFormStream(cat, catSize)) {
            usersIcon_ = pictureOf(*form, "Image2");
            roomsIcon_ = pictureOf(*form, "Image3");
        }
    }
}

// The category list in SBX and the three room lists; the tabs that switch
// between the category view and the favourites.
void LobbyWindow::bindLists() {
    // Not null here: bindPanels has already refused a form without it.
    vcl::Ctl* sbx = findChild("SBX");
    categoryList_ = vcl::createVList(sbx, 0, 0, sbx->width, sbx->height);
    styleList(categoryList_, kCategoryRowHeight, kCategorySelected);
    categoryList_->onDrawItem = [this](vcl::VList* list, HDC dc, const RECT& rect, int row, bool selected,
                                       bool hot) { paintCategoryRow(list, dc, rect, row, selected, hot); };
    categoryList_->onSelect = [this](vcl::VList*, int row) { selectCategory(row); };

    roomsList_ = makeRoomList("SBZ");
    favouritesList_ = makeRoomList("SBZ_FAV");
    searchList_ = makeRoomList("SBZ_FIND");
    // Gives the first applyFilter a list to read the old selection from.
    currentList_ = roomsList_;
    if (vcl::Ctl* tab = findChild("ImgT1")) tab->onClick = [this](vcl::Ctl*) { showAllRooms(); };
    if (vcl::Ctl* tab = findChild("ImgT3")) tab->onClick = [this](vcl::Ctl*) { showFavourites(); };
}

// Dragging by the title bar and the logo; close, minimise and maximise.
void LobbyWindow::bindTitleBar() {
    // One handler serves both the title bar and the logo lying on it, so a press on either moves
    // the window.
    auto dragOnPress = [this](vcl::Ctl*, int, int, int button) {
        if (button == 0) startDrag();
    };
    if (vcl::Ctl* title = findChild("pnlTT")) title->onMouseDown = dragOnPress;
    if (auto* logo = findChildAs<vcl::Image>("Image6")) {
        logo->onMouseDown = dragOnPress;
        logo->setBounds(6, 2, 86, 35);
        logo->stretch = true;
        logo->proportional = true;
        logo->setPicture(vcl::getPackImage("ZUNA_LOGO_WIDE"));
    }
    if (vcl::Ctl* closeImage = findChild("Image2")) closeImage->onClick = [this](vcl::Ctl*) { close(); };
    if (vcl::Ctl* minimise = findChild("Image5"))
        minimise->onClick = [this](vcl::Ctl*) { ShowWindow(hwnd, SW_MINIMIZE); };
    if (vcl::Ctl* maximise = findChild("Image9"))
        maximise->onClick = [this](vcl::Ctl*) {
            // One button does both: a maximised window is restored, any other is maximised.
            ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE);
        };
}

// The search edit with its cue, its keys and the find button.
void LobbyWindow::bindSearch() {
    edtSearch_->textHint = lobbyText(LobbyText::SearchCue, languageId());
    // TRUE keeps the cue visible while the empty edit has the focus. This matters because start
    // puts the focus there at once.
    if (edtSearch_->hwnd)
        SendMessageW(edtSearch_->hwnd, EM_SETCUEBANNER, TRUE,
                     reinterpret_cast<LPARAM>(edtSearch_->textHint.c_str()));
    // Filters at each change of the text. This works on the rooms already held, so typing causes
    // no request.
    edtSearch_->onChange = [this](vcl::Ctl*) { applyFilter(""); };
    // The edit's own window gets the keys while it has the focus: the lobby's
    // keys (F5, Ctrl+F) go on to the form's hook.
    edtSearch_->onKeyDown = [this](vcl::Ctl*, int key) {
        return onSearchKey(key) || (onKeyDown && onKeyDown(key));
    };
    if (vcl::Ctl* find = findChild("Image12")) find->onClick = [this](vcl::Ctl*) { applyFilter(""); };
}

// The menu of btnMenu: the two languages, refresh, the purchase site, the
// sales room and About.
void LobbyWindow::bindMenu() {
    vcl::PopupMenu* menu = findMenu("PopupMenu1");
    if (!menu) return;
    // Read once, as the captions are set only here: a change of language restarts the program
    // instead of relabelling the menu.
    const int language = languageId();
    auto switchLanguage = [this](int wanted) {
        // Choosing the language already in use must not restart the program.
        if (g_settings.language == wanted) return;
        g_settings.language = wanted;
        // Saved before the restart, so that the next start can read the new choice.
        saveSettings();
        restart();
    };
    // Each entry is optional: one that the form lacks is passed over and the rest still work.
    if (vcl::MenuItem* item = menu->findItem("N1"))
        item->onClick = [switchLanguage](vcl::MenuItem*) { switchLanguage(kLanguageArabic); };
    if (vcl::MenuItem* item = menu->findItem("English1"))
        item->onClick = [switchLanguage](vcl::MenuItem*) { switchLanguage(kLanguageEnglish); };
    if (vcl::MenuItem* item = menu->findItem("Item41")) {
        item->caption = lobbyText(LobbyText::Refresh, language);
        item->onClick = [this](vcl::MenuItem*) { requestRooms(false); };
    }
    if (vcl::MenuItem* item = menu->findItem("BuyNickname1")) {
        item->caption = lobbyText(LobbyText::BuyService, language);
        item->onClick = [this](vcl::MenuItem*) {
            ShellExecuteW(hwnd, L"open", kPurchaseSite, nullptr, nullptr, SW_SHOWNORMAL);
        };
    }
    if (vcl::MenuItem* item = menu->findItem("SalesRoom1")) {
        item->caption = lobbyText(LobbyText::SalesRoom, language);
        item->onClick = [this](vcl::MenuItem*) { enterSalesRoom(); };
    }
    if (vcl::MenuItem* item = menu->findItem("itmAbout")) {
        item->caption = lobbyText(LobbyText::About, language);
        item->onClick = [this](vcl::MenuItem*) { showLobbyAbout(*this); };
    }
    if (vcl::Ctl* button = findChild("btnMenu")) {
        button->onMouseDown = [menu, button](vcl::Ctl*, int, int, int pressed) {
            // Opens at the left edge of the button, directly below it.
            if (pressed == 0) menu->showAt(button, 0, button->height);
        };
    }
}

// The end of the program with the window, the refresh timer, F5 and Ctrl+F.
void LobbyWindow::bindKeys() {
    // Ends the message loop together with the window. Code that destroys the lobby after its loop
    // clears this handler first.
    onDestroy = [] { PostQuitMessage(0); };
    onMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_TIMER || wParam != kLobbyRefreshTimer) return false;
        // No background refresh while the lobby is hidden, minimised or entering a room. The tick
        // is still consumed, so the next chance comes one interval, 20 seconds, later.
        if (IsWindowVisible(hwnd) && !busy_ && !IsIconic(hwnd)) requestRooms(true);
        result = 0;
        return true;
    };
    onKeyDown = [this](int key) {
        if (key == VK_F5) {
            requestRooms(false);
            return true;
        }
        // The virtual-key code of a letter is its capital, and the high bit of GetKeyState means
        // that the key is down.
        if (key == 'F' && (GetKeyState(VK_CONTROL) & 0x8000)) {
            edtSearch_->setFocus();
            return true;
        }
        return false;
    };
}

// Gives the three room lists the same handlers; rows are resolved through the model's shown rows,
// so only the list of the current view has meaningful row numbers. Null when the host is missing.
RoomList* LobbyWindow::makeRoomList(const std::string& hostName) {
    vcl::Ctl* host = findChild(hostName);
    if (!host) return nullptr;
    RoomList* list = createRoomList(host, 0, 0, host->width, host->height);
    styleList(list, kRoomRowHeight, kRowHover);
    list->onDrawItem = [this](vcl::VList* l, HDC dc, const RECT& rect, int row, bool selected, bool hot) {
        paintRoomRow(l, dc, rect, row, selected, hot);
    };
    list->onDrawEmpty = [this](vcl::VList*, HDC dc, const RECT& rect) { paintEmptyList(dc, rect); };
    list->onActivate = [this](vcl::VList*, int row) { enterRoom(row); };
    list->onStar = [this](int row) {
        // The key is a reference into the model; toggleFavourite uses it before it rebuilds
        // anything.
        if (const RoomInfo* room = model_.roomAtRow(row)) toggleFavourite(room->rkey);
    };
    // Opening goes through onActivate alone, so a double click has no handler of its own.
    list->onDblClick = nullptr;
    host->alignChildren();
    return list;
}

// Null for each view until bindLists has made the lists.
RoomList* LobbyWindow::roomList(LobbyView view) const {
    switch (view) {
        case LobbyView::Search:
            return searchList_;
        case LobbyView::Favourites:
            return favouritesList_;
        default:
            return roomsList_;
    }
}

std::wstring LobbyWindow::searchText() const {
    return edtSearch_ ? edtSearch_->getText() : std::wstring();
}

// A key rather than a row number, because a new reply can move the room to another row.
std::string LobbyWindow::selectedRoomKey() const {
    const RoomInfo* room = currentList_ ? model_.roomAtRow(currentList_->selected) : nullptr;
    return room ? room->rkey : std::string();
}

void LobbyWindow::requestRooms(bool silent) {
    // A silent request with no rooms to keep counts as a normal one, so its failure is shown
    // instead of swallowed.
    silentRefresh_ = silent && !model_.rooms.empty();
    if (!silent) listState_ = kListLoading;
    updateStatus();
    // There is no list yet when the first request is made before build.
    if (currentList_) currentList_->invalidate();
    // Must precede the new token: it writes through token_, so in the other order it would cancel
    // the request about to start and leave the old one alive.
    dropRoomsRequest();
    token_ = net::makeAliveToken();
    net::get(
        kRoomsPath, [this](const net::Reply& reply) { onRoomsReply(reply); }, token_);
}

void LobbyWindow::dropRoomsRequest() {
    // The flag is shared with the request, which sees the change. Before the first request there
    // is no token.
    if (token_) *token_ = false;
}

void LobbyWindow::onRoomsReply(const net::Reply& reply) {
    // Remembered and cleared first: the request is over, and updateStatus reads the flag on each
    // path below.
    const bool wasSilent = silentRefresh_;
    silentRefresh_ = false;
    // A successful answer that is not JSON, or whose "rooms" is no array, takes the failure path
    // too.
    const JsonValue* list = reply.ok() && reply.parsed ? reply.json.find("rooms") : nullptr;
    if (list && list->kind == JsonKind::Array) {
        // Read before the rooms are replaced, because the selected row refers to the old ones.
        const std::string keep = selectedRoomKey();
        model_.takeRoomsReply(reply.json);
        listState_ = kListLoaded;
        // Must come before applyFilter: when the chosen country has lost its rooms, the category
        // falls back to featured, and that decides which rows are shown.
        rebuildCategories();
        applyFilter(keep);
        scheduleSnapshot();
        return;
    }
    // A failed background refresh leaves the old rooms and the list state as they were; only the
    // status is redrawn.
    if (wasSilent) {
        updateStatus();
        return;
    }
    listState_ = kListFailed;
    // An answer that arrived well but held no usable list has no error code of its own, so a fixed
    // one is used.
    listMessage_ = errorText(reply.ok() ? "room-list-unavailable" : reply.errorCode());
    if (currentList_) currentList_->invalidate();
    updateStatus();
    scheduleSnapshot();
}

// Derives the two counts and the loading panel from the current fields, so it can be called after
// any change to them. The counts cover all rooms of the reply, not just the rows shown.
void LobbyWindow::updateStatus() {
    const int language = languageId();
    if (lblUCount_)
        lblUCount_->setCaption(decimal(model_.totalUsers) + lobbyText(LobbyText::Users, language));
    if (lblRCount_)
        lblRCount_->setCaption(decimal(static_cast<long long>(model_.rooms.size())) +
                               lobbyText(LobbyText::Rooms, language));
    // Opening a room forces the panel on whatever the list does; otherwise it shows only during a
    // load that is not silent. The search edit is visible exactly when the panel is not meant to
    // be.
    const bool loading = opening_ || (listState_ == kListLoading && !silentRefresh_);
    if (pnlLoading_) pnlLoading_->setVisible(loading);
    if (edtSearch_) edtSearch_->setVisible(!loading);
}

void LobbyWindow::layoutPanels() {
    // The search panel has no place of its own: it covers the room panel's area, and applyFilter
    // shows just one of them.
    if (pnlFind_ && p1_) pnlFind_->setBounds(p1_->left, p1_->top, p1_->width, p1_->height);
    if (!pnlLoading_) return;
    // In a client area of 1000 by 800 this gives a panel of 984 by 763.
    pnlLoading_->setBounds(8, 29, width - 16, height - 37);
    if (vcl::Ctl* logo = pnlLoading_->findChild("Image1")) {
        // Puts the logo's middle 120 pixels above the panel's. With a height of 763 and a logo 200
        // high, the top is 381 - 120 - 100 = 161. The logo keeps its size.
        logo->setBounds((pnlLoading_->width - logo->width) / 2,
                        pnlLoading_->height / 2 - kLogoAboveMiddle - logo->height / 2, -1, -1);
    }
}

void LobbyWindow::enterRoom(int row) {
    // The login dialog handles messages while it is open, so another row could be activated before
    // this call returns.
    if (busy_) return;
    const RoomInfo* chosen = model_.roomAtRow(row);
    if (!chosen) return;
    busy_ = true;
    // A copy, because a reply already on its way can replace the model's rooms during the login
    // and leave the pointer dangling.
    const RoomInfo room = *chosen;
    setOpening(true);
    // Paints the panel now, since the login step starts before control returns to the message
    // loop.
    repaintNow();

    // One timer is made and reused. It turns itself off when it fires, so each entry hides the
    // panel once, even if the login is still open by then.
    if (!loadingTimer_) {
        loadingTimer_ = vcl::createTimerCtl(this, 0, 0, 0, 0);
        loadingTimer_->onTimer = [this] {
            loadingTimer_->setEnabled(false);
            setOpening(false);
        };
    }
    loadingTimer_->setInterval(kLoadingShowMs);
    loadingTimer_->setEnabled(true);

    Session session;
    // A cancelled or failed login changes nothing else: the list stays, no refresh is asked for,
    // and the timer still removes the panel.
    if (!loginHandler || !loginHandler(room, hwnd, session)) {
        busy_ = false;
        return;
    }
    const bool opened = roomOpener && roomOpener(session, [this] { showAndRefresh(); });
    // Cleared once the opener returns, not when the room closes, so a second room can be entered
    // while the first is open.
    busy_ = false;
    if (!opened) {
        // The lobby is brought back before the alert, which it owns.
        showAndRefresh();
        showAlert(hwnd, errorText("room-state-unavailable"));
    }
}

void LobbyWindow::setOpening(bool opening) {
    opening_ = opening;
    updateStatus();
    // After updateStatus, which has just made the panel visible. When opening ends, the list state
    // alone decides again.
    if (opening_ && pnlLoading_) pnlLoading_->bringToFront();
}

// Makes no request itself: runLobby has already asked for the rooms before building.
void LobbyWindow::start() {
    // A room list that came while the window was built is painted first,
    // without the loading panel before it.
    show(SW_SHOW, false);
    edtSearch_->setFocus();
}

void LobbyWindow::showAndRefresh() {
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    // Silent, so the old list stays on screen until the answer comes.
    requestRooms(true);
}

// Differs from enterRoom in that no loading panel is shown and a room that fails to open brings no
// alert.
void LobbyWindow::enterSalesRoom() {
    const RoomInfo* sales = model_.findSalesRoom();
    if (!sales || busy_) return;
    busy_ = true;
    // Copied for the same reason as in enterRoom: the model may change during the login.
    const RoomInfo room = *sales;
    // Used in two ways: handed to the opener for when the room closes, or called at once when the
    // room did not open.
    auto backToLobby = [this] {
        ShowWindow(hwnd, SW_SHOW);
        requestRooms(true);
    };
    Session session;
    if (loginHandler && loginHandler(room, hwnd, session)) {
        if (!roomOpener || !roomOpener(session, backToLobby)) backToLobby();
    }
    busy_ = false;
}

void LobbyWindow::scheduleSnapshot() {
    // The path is taken and cleared below, so only the first finished loud or successful reply
    // makes a picture. The explicit clear is needed because a moved-from string has no defined
    // content.
    if (Automation::lobbySnapPath.empty()) return;
    std::wstring path = std::move(Automation::lobbySnapPath);
    Automation::lobbySnapPath.clear();
    // Posted rather than run here, so that the reply is fully handled before the window is painted
    // and saved.
    net::postToUi([this, path] {
        // What a user sees first is painted before the mark; the picture's
        // own paint and encoding come after it.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        markReady(path + L".ready");
        saveSnapshot(path);
        // A run that was given a snapshot path ends after its picture.
        PostQuitMessage(0);
    });
}

void LobbyWindow::rebuildCategories() {
    const int row = model_.buildCategories(languageId());
    if (!categoryList_) return;
    // The count keeps the scroll position, so a background refresh does not make the category list
    // jump.
    categoryList_->setCount(static_cast<int>(model_.categories.size()), true);
    categoryList_->setSelected(row, false);
    categoryList_->invalidate();
}

void LobbyWindow::applyFilter(const std::string& keep) {
    const std::wstring text = searchText();
    // currentList_ is still the list of the previous view. Its row is passed on regardless, as
    // filterRows keeps it only when the view is unchanged.
    const FilterOutcome outcome =
        model_.filterRows(text, keep, currentList_ ? currentList_->selected : -1, g_settings.fav);
    // The view makes exactly one of the three conditions true, so the panels never overlap on
    // screen.
    if (p1_) p1_->setVisible(outcome.view == LobbyView::Category);
    if (sbzFav_) sbzFav_->setVisible(outcome.view == LobbyView::Favourites);
    if (pnlFind_) pnlFind_->setVisible(outcome.view == LobbyView::Search);
    currentList_ = roomList(outcome.view);
    const int language = languageId();
    if (lblSRFind_) lblSRFind_->setCaption(lobbyText(LobbyText::SearchResultsFor, language) + text);
    if (currentList_) {
        // Only an unchanged view keeps its scroll position. The selection is dropped first because
        // its old row number may now name another room.
        currentList_->setCount(static_cast<int>(model_.shownRows.size()), outcome.sameView);
        currentList_->selected = -1;
        if (outcome.selectRow >= 0) currentList_->setSelected(outcome.selectRow, false);
        currentList_->invalidate();
    }
    if (ilBtns_) {
        // The tabs follow favouritesView, not the view shown, so a search leaves them as they are.
        // Rooms use pictures 0 and 5, favourites 1 and 4; a shorter image list leaves the tab
        // untouched.
        if (auto* tab = findChildAs<vcl::Image>("ImgT1"); tab && ilBtns_->count() > 1)
            tab->setPicture(ilBtns_->image(model_.favouritesView ? 1 : 0));
        if (auto* tab = findChildAs<vcl::Image>("ImgT3"); tab && ilBtns_->count() > 5)
            tab->setPicture(ilBtns_->image(model_.favouritesView ? 4 : 5));
    }
    updateStatus();
}

void LobbyWindow::selectCategory(int row) {
    // A row that is no category leaves the current list alone.
    if (model_.chooseCategory(row)) applyFilter("");
}

void LobbyWindow::showAllRooms() {
    // Set before the edit is emptied, because the edit's onChange filters too and must already see
    // the new view. The filter call below also covers an edit that was empty before.
    model_.favouritesView = false;
    if (edtSearch_) edtSearch_->setText(L"");
    applyFilter("");
}

void LobbyWindow::showFavourites() {
    model_.favouritesView = true;
    if (edtSearch_) edtSearch_->setText(L"");
    applyFilter("");
}

// True means that the key is used up; any other key goes on to the form's hook, which knows F5 and
// Ctrl+F.
bool LobbyWindow::onSearchKey(int key) {
    if (key == VK_RETURN) {
        applyFilter("");
        return true;
    }
    if (key == VK_ESCAPE) {
        if (edtSearch_) edtSearch_->setText(L"");
        return true;
    }
    return false;
}

// Stored at once, so the choice does not depend on a regular end of the program. In the favourites
// view a room whose star is removed leaves the list immediately.
void LobbyWindow::toggleFavourite(const std::string& roomKey) {
    toggleFavouriteKey(g_settings.fav, roomKey);
    saveSettings();
    rebuildCategories();
    applyFilter("");
}

void LobbyWindow::paintCategoryRow(vcl::VList*, HDC dc, const RECT& rect, int row, bool selected, bool hot) {
    // The row comes from the list control, so it is checked against the model before it is used as
    // an index.
    if (row < 0 || static_cast<std::size_t>(row) >= model_.categories.size()) return;
    const LobbyCategory& category = model_.categories[row];
    const int x = rect.left;
    const int y = rect.top;
    vcl::fillRect(dc, rect.left, rect.top, rect.right, rect.bottom,
                  selected ? kCategorySelected
                  : hot    ? kRowHover
                           : kWhite);
    // Countries outside the table have index -1 and share the generic picture.
    const int picture = category.imageIndex < 0 ? kGenericCategoryImage : category.imageIndex;
    if (ilCat_) ilCat_->draw(dc, picture, x + 4, y + 5, 255);
    // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter; this holds
    // for each text painted here.
    vcl::drawText(dc, category.label, x + 42, y + 3, rect.right - 4, y + 19,
                  DT_SINGLELINE | DT_NOPREFIX | readingOrder(category.label), fontOfHeight(13), kBlack);
    if (usersIcon_) vcl::drawImage(dc, usersIcon_, x + 42, y + 19, 255, false);
    if (roomsIcon_) vcl::drawImage(dc, roomsIcon_, x + 151, y + 19, 255, false);
    const int language = languageId();
    const HFONT small = fontOfHeight(12);
    const std::wstring users = decimal(category.users) + lobbyText(LobbyText::Users, language);
    const std::wstring count = decimal(category.rooms) + lobbyText(LobbyText::Rooms, language);
    // Users and rooms share the second line: the user count must end at 151, where the rooms
    // picture begins.
    vcl::drawText(dc, users, x + 72, y + 23, x + 151, y + 37,
                  DT_SINGLELINE | DT_NOPREFIX | readingOrder(users), small, kCountGrey);
    vcl::drawText(dc, count, x + 181, y + 23, rect.right - 2, y + 37,
                  DT_SINGLELINE | DT_NOPREFIX | readingOrder(count), small, kCountGrey);
    vcl::fillRect(dc, rect.left, rect.bottom - 1, rect.right, rect.bottom, kCategoryLine);
}

void LobbyWindow::paintRoomRow(vcl::VList*, HDC dc, const RECT& rect, int row, bool selected, bool hot) {
    const RoomInfo* room = model_.roomAtRow(row);
    if (!room) return;
    const int x = rect.left;
    const int y = rect.top;
    // Pointer and selection look the same and win over the featured tint.
    vcl::fillRect(dc, rect.left, rect.top, rect.right, rect.bottom,
                  hot || selected  ? kRowHover
                  : room->featured ? kFeaturedRow
                                   : kWhite);
    if (ilSbz_) {
        ilSbz_->draw(dc, room->featured ? kFeaturedRoomPicture : kRoomPicture, x + 3, y + 2, 255);
        // Looked up in the settings at each paint, so a repaint is enough to show a changed star.
        ilSbz_->draw(dc, isFavourite(g_settings.fav, room->rkey) ? kStarOn : kStarOff, rect.right - 80, y + 1,
                     255);
    }
    // Long names wrap, and stop 10 pixels short of the star.
    vcl::drawText(dc, room->name, x + 39, y + 10, rect.right - 90, y + 40,
                  DT_WORDBREAK | DT_NOPREFIX | readingOrder(room->name), fontOfHeight(13), kBlack);
    vcl::drawText(dc, decimal(room->users), rect.right - 45, y + 10, rect.right, y + 30,
                  DT_SINGLELINE | DT_NOPREFIX, fontOfHeight(13), kBlack);
    vcl::fillRect(dc, rect.left, rect.bottom - 1, rect.right, rect.bottom, kRoomLine);
}

// A failure message wins over the search message. In other cases, such as no favourites, the list
// stays blank.
void LobbyWindow::paintEmptyList(HDC dc, const RECT& rect) {
    std::wstring message;
    if (listState_ == kListFailed) {
        message = listMessage_;
    } else if (!nameMatchKey(searchText()).empty()) {
        message = lobbyText(LobbyText::NoResults, languageId());
    }
    if (message.empty()) return;
    vcl::drawText(dc, message, rect.left + 8, rect.top + 8, rect.right - 8, rect.bottom,
                  DT_WORDBREAK | DT_NOPREFIX | readingOrder(message), fontOfHeight(13), kBlack);
}

// Empty arguments leave the constructor's handlers in place.
void runLobby(LoginHandler loginHandler, RoomOpener roomOpener) {
    auto lobby = std::make_unique<LobbyWindow>();
    if (loginHandler) lobby->loginHandler = std::move(loginHandler);
    if (roomOpener) lobby->roomOpener = std::move(roomOpener);
    // The service answers while the window is built; the reply waits for the
    // message loop.
    lobby->requestRooms(false);
    if (!lobby->build()) {
        // Destroyed before the alert: this drops the pending request, whose reply could otherwise
        // arrive during the dialog at a lobby that was not fully built.
        lobby.reset();
        showAlert(nullptr, translateText(L"Resources missing."));
        return;
    }
    lobby->start();
    vcl::runMessageLoop();
    lobby->dropRoomsRequest();
    // The window is done and the loop has ended; the destructor must not post another quit
    // message.
    lobby->onDestroy = nullptr;
}

}  // namespace app
