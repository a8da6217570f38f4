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
#include "core/program_win.h"
#include "core/session.h"
#include "forms/base/form.h"
#include "lobby/lobby_model.h"
#include "lobby/room_list.h"

namespace vcl {
struct Bitmap;
struct Edit;
struct ImageList;
struct Label;
struct TimerCtl;
}  // namespace vcl

namespace app {

// Opens the room window of the session; true when it opened, and then calls
// onClosed once when that window goes away.
using RoomOpener = std::function<bool(const Session& session, const Task& onClosed)>;

constexpr UINT_PTR kLobbyRefreshTimer = 7001;
constexpr UINT kLobbyRefreshMs = 20000;

constexpr std::int32_t kListLoading = 0;
constexpr std::int32_t kListLoaded = 1;
constexpr std::int32_t kListFailed = 2;

class LobbyWindow : public vcl::Form {
public:
    LoginHandler loginHandler;  // the login dialog unless replaced
    RoomOpener roomOpener;      // the room window unless replaced

    LobbyWindow();
    ~LobbyWindow() override;

    // Loads TFRMLOBBY and binds everything; false when the form or a control
    // it needs is missing.
    bool build();
    // Shows the built lobby with the focus in the search edit and asks for
    // the rooms.
    void start();
    // GET /api/v1/rooms; a silent one keeps the list on screen meanwhile and
    // keeps it after a failure. A new request drops the one in flight.
    void requestRooms(bool silent);
    // Drops the room-list request in flight: its reply is then ignored.
    void dropRoomsRequest();
    void onRoomsReply(const net::Reply& reply);
    // Enters the room of that row of the current list through the login
    // handler and the room opener; nothing while busy or for a bad row.
    void enterRoom(int row);
    void enterSalesRoom();
    void showAndRefresh();
    void layoutPanels();
    // Forces the loading panel on above the lists (a room is opening) or
    // lets the list state decide again.
    void setOpening(bool opening);

    // Shows the rows of the current view; keep names a room to select.
    void applyFilter(const std::string& keep);
    void showAllRooms();
    void showFavourites();
    bool onSearchKey(int key);
    void toggleFavourite(const std::string& roomKey);

    const LobbyModel& model() const { return model_; }
    std::int32_t listState() const { return listState_; }
    // The text of an empty list after a failure.
    const std::wstring& listMessage() const { return listMessage_; }
    bool busy() const { return busy_; }
    bool opening() const { return opening_; }
    // The request in flight is a background refresh.
    bool silentRefresh() const { return silentRefresh_; }
    // The alive token of the last room-list request; false once dropped.
    const net::AliveToken& roomsRequest() const { return token_; }
    vcl::VList* categoryList() const { return categoryList_; }
    // The room list of a view; the list shown now.
    RoomList* roomList(LobbyView view) const;
    RoomList* currentList() const { return currentList_; }
    // The search edit's text; empty without the edit.
    std::wstring searchText() const;
    // The rkey of the selected row of the current list; empty when none.
    std::string selectedRoomKey() const;

private:
    bool bindPanels();
    void bindImages();
    void bindLists();
    void bindTitleBar();
    void bindSearch();
    void bindMenu();
    void bindKeys();
    RoomList* makeRoomList(const std::string& hostName);

    void updateStatus();
    void scheduleSnapshot();
    void rebuildCategories();
    void selectCategory(int row);

    void paintCategoryRow(vcl::VList* list, HDC dc, const RECT& rect, int row, bool selected, bool hot);
    void paintRoomRow(vcl::VList* list, HDC dc, const RECT& rect, int row, bool selected, bool hot);
    void paintEmptyList(HDC dc, const RECT& rect);

    LobbyModel model_;
    std::int32_t listState_ = kListLoading;
    bool opening_ = false;                   // the loading panel is forced on
    vcl::TimerCtl* loadingTimer_ = nullptr;  // not owned; made on first use
    std::wstring listMessage_;
    bool busy_ = false;  // a room is being entered
    net::AliveToken token_;
    bool silentRefresh_ = false;
    RoomList* roomsList_ = nullptr;  // not owned (the controls below neither)
    RoomList* favouritesList_ = nullptr;
    RoomList* searchList_ = nullptr;
    vcl::Ctl* p1_ = nullptr;
    vcl::Ctl* sbzFav_ = nullptr;
    vcl::Ctl* pnlFind_ = nullptr;
    vcl::Ctl* pnlLoading_ = nullptr;
    vcl::Label* lblUCount_ = nullptr;
    vcl::Label* lblRCount_ = nullptr;
    vcl::Label* lblSRFind_ = nullptr;
    vcl::ImageList* ilSbz_ = nullptr;
    vcl::ImageList* ilCat_ = nullptr;
    vcl::ImageList* ilBtns_ = nullptr;
    vcl::Bitmap* usersIcon_ = nullptr;  // pictures of the image cache
    vcl::Bitmap* roomsIcon_ = nullptr;
    vcl::VList* categoryList_ = nullptr;
    RoomList* currentList_ = nullptr;
    vcl::Edit* edtSearch_ = nullptr;
};

// Builds the lobby, shows it, requests the rooms and runs the message loop
// until the lobby window is destroyed. When the lobby cannot be built, says
// that the resources are missing and returns.
void runLobby(LoginHandler loginHandler = {}, RoomOpener roomOpener = {});

// The About box, modal over the lobby.
void showLobbyAbout(LobbyWindow& lobby);

}  // namespace app
