// The lobby, the program's main window in a normal start: the service's
// rooms grouped by category and country, search, favourites and entering a
// room through the login step and the room step. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/login_body.h"
#include "core/net.h"
#include "forms/base/form.h"
#include "lobby/lobby_model.h"
#include "lobby/room_list.h"
#include "lobby/session.h"

namespace vcl {
struct Bitmap;
struct Edit;
struct ImageList;
struct Label;
struct TimerCtl;
}  // namespace vcl

namespace app {

// Logs in to the room for the owner window; true when `out` holds a
// logged-in session.
using LoginHandler = std::function<bool(const RoomInfo& room, HWND owner, Session& out)>;
// Opens the room window of the session; true when it opened, and then calls
// onClosed once when that window goes away.
using RoomOpener = std::function<bool(const Session& session, const Task& onClosed)>;

constexpr UINT_PTR kLobbyRefreshTimer = 7001;
constexpr UINT kLobbyRefreshMs = 20000;

constexpr std::int32_t kListLoading = 0;
constexpr std::int32_t kListLoaded = 1;
constexpr std::int32_t kListFailed = 2;

struct LobbyWindow : vcl::Form, LobbyModel {
    LoginHandler loginHandler;  // the login dialog unless replaced
    RoomOpener roomOpener;      // the room window unless replaced
    std::int32_t listState = kListLoading;
    bool opening = false;                   // the loading panel is forced on
    vcl::TimerCtl* loadingTimer = nullptr;  // not owned; made on first use
    std::wstring listMessage;               // shown in an empty list after a failure
    bool busy = false;                      // a room is being entered
    net::AliveToken token;                  // of the room-list request
    bool silentRefresh = false;             // the request in flight is a background refresh
    RoomList* roomsList = nullptr;          // not owned (the controls below neither)
    RoomList* favouritesList = nullptr;
    RoomList* searchList = nullptr;
    vcl::Ctl* p1 = nullptr;
    vcl::Ctl* sbzFav = nullptr;
    vcl::Ctl* pnlFind = nullptr;
    vcl::Ctl* pnlLoading = nullptr;
    vcl::Label* lblUCount = nullptr;
    vcl::Label* lblRCount = nullptr;
    vcl::Label* lblSRFind = nullptr;
    vcl::ImageList* ilSbz = nullptr;
    vcl::ImageList* ilCat = nullptr;
    vcl::ImageList* ilBtns = nullptr;
    vcl::Bitmap* usersIcon = nullptr;  // pictures of the image cache
    vcl::Bitmap* roomsIcon = nullptr;
    vcl::VList* categoryList = nullptr;
    RoomList* currentList = nullptr;
    vcl::Edit* edtSearch = nullptr;

    LobbyWindow();
    ~LobbyWindow() override;

    // Loads TFRMLOBBY and binds everything; false when the form or a control
    // it needs is missing.
    bool build();
    void requestRooms(bool silent);
    void onRoomsReply(const net::Reply& reply);
    // Enters the room of that row of the current list through the login
    // handler and the room opener; nothing while busy or for a bad row.
    void enterRoom(int row);
    void updateStatus();
    void showAndRefresh();
    void enterSalesRoom();
    void scheduleSnapshot();
    void layoutPanels();

    void rebuildCategories();
    // Shows the rows of the current view; keep names a room to select.
    void applyFilter(const std::string& keep);
    void selectCategory(int row);
    void showAllRooms();
    void showFavourites();
    bool onSearchKey(int key);
    void toggleFavourite(const std::string& roomKey);

    void paintCategoryRow(vcl::VList* list, HDC dc, const RECT& rect, int row, bool selected, bool hot);
    void paintRoomRow(vcl::VList* list, HDC dc, const RECT& rect, int row, bool selected, bool hot);
    void paintEmptyList(HDC dc, const RECT& rect);
    RoomList* makeRoomList(const std::string& hostName);

    // The search edit's text; empty without the edit.
    std::wstring searchText() const;
    // The rkey of the selected row of the current list; empty when none.
    std::string selectedRoomKey() const;
};

// Builds the lobby, shows it, requests the rooms and runs the message loop
// until the lobby window is destroyed. When the lobby cannot be built, says
// that the resources are missing and returns.
void runLobby(LoginHandler loginHandler = {}, RoomOpener roomOpener = {});

// The About box, modal over the lobby.
void showLobbyAbout(LobbyWindow& lobby);

}  // namespace app
