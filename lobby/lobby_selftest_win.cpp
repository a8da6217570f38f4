/*
 * Drives one built but unshown lobby window through a fixed sequence of checks, with a made-up
 * room-list reply and replaced login and room steps. The window is shared by the whole sequence,
 * so each step starts from what the previous ones left: sizes, then the rooms, mouse input, the
 * loading panel, searches, favourites and entering rooms. The favourites in g_settings are
 * overwritten on the way and not put back at the end, so the entry point wraps the run in a frame
 * with scratch data and kept settings.
 */
#include "lobby/lobby_selftest.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/program_win.h"
#include "core/selftest_run.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/edit.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/draw/image.h"
#include "lobby/lobby_window.h"
#include "lobby/login.h"

namespace app {
namespace {

// The result line of a run without a scratch data folder.
constexpr char kNoScratchData[] = "FAIL Selftest requires isolated ZUNA_DATA_DIR to protect real favorites\n";
// Checks below depend on this number: row 20 must exist, only one name may contain "45", and 45
// rows of 40 pixels make 1800, enough to scroll by 500 in an 800 pixel window.
constexpr int kFixtureRooms = 45;
// Carries a direction mark, tatweel, vowel marks and hamza forms that the plain spelling lacks, so
// a match proves that nameMatchKey drops them.
constexpr wchar_t kDecoratedArabicName[] = L"\x200Fغُـــرفـةُ الأَصـدقـاء";
constexpr wchar_t kPlainArabicName[] = L"غرفة الاصدقاء";

// Bounds as one value, so that a check can compare all four numbers at once.
struct Box {
    int left, top, width, height;
    bool operator==(const Box& o) const {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

// Uses the position within the form, because left and top count from the parent and the compared
// controls have different parents.
Box formBox(const vcl::Ctl* control) {
    const POINT p = control->formPosition();
    return {p.x, p.y, control->width, control->height};
}

std::string sizeLabel(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// The room-list reply of the fixture: three countries and 45 featured
// rooms with falling user counts.
net::Reply fixtureReply() {
    std::string rooms;
    // Room n has n as its rid, which lets shows() name rooms by number. Room 45, for example, gets
    // key RK45, 56 users and country 1 + 44 % 3 = 3.
    for (int n = 1; n <= kFixtureRooms; ++n) {
        const std::wstring name = n == 1   ? std::wstring(kDecoratedArabicName)
                                  : n == 2 ? std::wstring(L"A & B")
                                           : L"Test Room " + utf8ToWide(std::to_string(n));
        if (n > 1) rooms += ",";
        rooms += writeJsonObject({{"rkey", "RK" + std::to_string(n)}, {"name", wideToUtf8(name)}},
                                 {{"rid", n}, {"users", 101 - n}, {"nat", 1 + (n - 1) % 3}, {"featured", 1}});
    }
    // Filled in by hand as for a successful request, since onRoomsReply takes a list only from a
    // reply that is ok and parsed.
    net::Reply reply;
    reply.transportOk = true;
    reply.status = 200;
    reply.body = R"({"ok":true,"countries":{"1":"UAE","2":)" + quoteJson(wideToUtf8(L"سوريا")) +
                 R"(,"3":"United States"},"rooms":[)" + rooms + "]}";
    reply.parsed = parseJson(reply.body, reply.json);
    return reply;
}

// Compares room ids in display order. The size test comes first so that ids[i] stays in range.
bool shows(const LobbyWindow& lobby, const std::vector<int>& ids) {
    const LobbyModel& model = lobby.model();
    if (model.shownRows.size() != ids.size()) return false;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (model.rooms[model.shownRows[i]].rid != ids[i]) return false;
    return true;
}

// Compares picture pointers, not pixels; the count must exceed 5 because 5 is the highest index
// asked for.
bool tabPictures(LobbyWindow& lobby, int first, int third) {
    auto* t1 = lobby.findChildAs<vcl::Image>("ImgT1");
    auto* t3 = lobby.findChildAs<vcl::Image>("ImgT3");
    vcl::ImageList* tabs = lobby.findImageList("ILBTNS");
    return tabs && tabs->count() > 5 && t1 && t3 && t1->picture == tabs->image(first) &&
           t3->picture == tabs->image(third);
}

// Found again on each call. A successful build guarantees the edit, so callers use the result
// without a null test.
vcl::Edit* searchEdit(LobbyWindow& lobby) {
    return lobby.findChildAs<vcl::Edit>("edtSearch");
}

// Filters explicitly, so the result does not hang on setText raising onChange.
void search(LobbyWindow& lobby, const std::wstring& text) {
    searchEdit(lobby)->setText(text);
    lobby.applyFilter("");
}

}  // namespace

void runLobbyChecks(SelfTestLog& log, const std::wstring& outPath) {
    auto lobby = std::make_unique<LobbyWindow>();
    const bool built = lobby->build();
    log.checkNoFlush(built && lobby->categoryList() && lobby->roomList(LobbyView::Category) &&
                         lobby->roomList(LobbyView::Favourites) && lobby->roomList(LobbyView::Search),
                     "lobby builds with its category list and three room lists");
    // The checks from here on use the controls without null tests.
    if (!built) return;
    // Stops the background refresh that build starts, so that no server answer replaces the
    // fixture's rooms.
    lobby->killTimer(kLobbyRefreshTimer);

    for (auto [w, h] : {std::pair{650, 320}, {832, 621}, {1000, 800}, {1400, 900}}) {
        lobby->setClientSize(w, h);
        lobby->layoutPanels();
        const Box find = formBox(lobby->findChild("pnlFind"));
        log.checkNoFlush(find == formBox(lobby->findChild("p1")),
                         "search panel takes the room panel's bounds at " + sizeLabel(w, h));
        // The top 24 pixels of the panel belong to the results heading.
        const Box list = formBox(lobby->roomList(LobbyView::Search));
        log.checkNoFlush(list == Box{find.left, find.top + 24, find.width, find.height - 24},
                         "search list fills the search panel below its heading at " + sizeLabel(w, h));
    }

    // Handed straight to the handler that a network reply would reach, so the whole path from
    // reply to list is exercised.
    lobby->onRoomsReply(fixtureReply());
    log.checkNoFlush(lobby->listState() == kListLoaded && lobby->model().rooms.size() == kFixtureRooms,
                     "the fixture's 45 rooms are listed");

    lobby->setClientSize(1000, 800);
    lobby->layoutPanels();
    vcl::Ctl* loading = lobby->findChild("pnlLoading");
    vcl::Ctl* logo = loading ? loading->findChild("Image1") : nullptr;
    log.checkNoFlush(loading && loading->left == 8 && loading->top == 29 &&
                         loading->width == lobby->width - 16 && loading->height == lobby->height - 37,
                     "loading panel at (8, 29) inside the client area");
    // With a panel height of 763 the middle is 381, so the logo's own middle must lie at 261.
    log.checkNoFlush(logo && logo->left == (loading->width - logo->width) / 2 &&
                         logo->top + logo->height / 2 == loading->height / 2 - 120,
                     "loading logo centred and 120 pixels above the middle");

    RoomList* list = lobby->roomList(LobbyView::Category);
    int opened = 0;
    int openedRow = -1;
    // The lobby's own handler would start a login, so it is kept aside and a counter takes its
    // place until the mouse checks are done.
    vcl::ItemEvent activate = list->onActivate;
    list->onActivate = [&](vcl::VList*, int row) {
        ++opened;
        openedRow = row;
    };
    // Five pixels into row 2: with rows of 40 pixels this is y = 85, on a list not yet scrolled.
    const int y = 2 * list->rowHeight + 5;
    list->mouseDown(40, y, 0);
    list->mouseUp(40, y, 0);
    log.checkNoFlush(opened == 1 && openedRow == 2, "press and release on row 2 opens that room once");
    opened = 0;
    // A press on the star toggles a favourite in g_settings, so the list is copied first and put
    // back afterwards. The star is painted from 80 pixels left of the right edge, so 70 hits it.
    const std::vector<std::string> favourites = g_settings.fav;
    list->mouseDown(list->innerWidth() - 70, y, 0);
    list->mouseUp(list->innerWidth() - 70, y, 0);
    log.checkNoFlush(opened == 0, "press and release in the star area opens nothing");
    g_settings.fav = favourites;
    lobby->applyFilter("");
    list->onActivate = activate;

    lobby->setOpening(true);
    // The last child is the topmost one.
    const bool onTop = lobby->children.back().get() == loading;
    log.checkNoFlush(loading->visible && onTop && !searchEdit(*lobby)->visible,
                     "opening shows the loading panel on top");
    log.checkNoFlush(lobby->saveSnapshot(outPath + L".loading.png"), "picture of the loading panel saved");
    lobby->setOpening(false);
    log.checkNoFlush(!loading->visible && searchEdit(*lobby)->visible, "the loading panel hides again");

    // The codes have a meaning only through the country names of the fixture's reply, so this must
    // follow onRoomsReply.
    log.checkNoFlush(
        countryCategoryIndex(1) == 64 && countryCategoryIndex(2) == 58 && countryCategoryIndex(3) == 66,
        "country categories of UAE, Syria and the United States");
    vcl::ImageList* flags = lobby->findImageList("ILCAT");
    // Index 70 is the generic picture, so at least 71 are needed.
    log.checkNoFlush(flags && flags->count() > 70, "ILCAT holds the flags");

    // Neither a room key nor a new view is given to the filter, so it must keep the row by its
    // number.
    list->setSelected(20, false);
    list->scrollTo(500);
    lobby->applyFilter("");
    log.checkNoFlush(lobby->currentList() == list && list->selected == 20 && list->scrollOffset == 500,
                     "filtering the same view keeps the selection and the scroll position");

    search(*lobby, kPlainArabicName);
    log.checkNoFlush(shows(*lobby, {1}), "undecorated Arabic name finds room 1");
    // The ampersand has to survive both the matching and the heading's caption.
    search(*lobby, L"A & B");
    vcl::Ctl* heading = lobby->findChild("lblSRFind");
    log.checkNoFlush(shows(*lobby, {2}) && heading && heading->caption.find(L"A & B") != std::wstring::npos,
                     "\"A & B\" finds room 2 and heads the results as typed");
    search(*lobby, L"45");
    log.checkNoFlush(shows(*lobby, {45}), "\"45\" finds room 45");

    g_settings.fav = {"RK2"};
    // The edit still holds "45" from the search before, so this also proves that the tab empties
    // it.
    if (vcl::Ctl* tab = lobby->findChild("ImgT3")) tab->click();
    log.checkNoFlush(searchEdit(*lobby)->getText().empty() && shows(*lobby, {2}) && tabPictures(*lobby, 1, 4),
                     "favourites tab empties the search and shows the favourite");
    lobby->toggleFavourite("RK2");
    log.checkNoFlush(lobby->model().shownRows.empty(), "removing the favourite empties the favourites list");
    // All fixture rooms are featured and the featured category is still chosen, so the full 45
    // must return.
    if (vcl::Ctl* tab = lobby->findChild("ImgT1")) tab->click();
    log.checkNoFlush(lobby->model().shownRows.size() == kFixtureRooms && tabPictures(*lobby, 0, 5),
                     "rooms tab shows the featured rooms");

    int logins = 0;
    std::vector<std::string> sessions;
    // The running number makes each session id differ even if the same room were entered twice.
    lobby->loginHandler = [&](const RoomInfo& room, HWND, Session& out) {
        ++logins;
        out.sessionId = "S" + std::to_string(logins) + "-" + room.rkey;
        out.roomKey = room.rkey;
        return true;
    };
    // Returning true without calling the close task keeps showAndRefresh, and with it a server
    // request, out of the test.
    lobby->roomOpener = [&](const Session& session, const Task&) {
        sessions.push_back(session.sessionId);
        return true;
    };
    lobby->enterRoom(0);
    lobby->enterRoom(1);
    log.checkNoFlush(logins == 2 && sessions.size() == 2 && sessions[0] != sessions[1] && !lobby->busy(),
                     "entering two rooms opens two sessions and leaves the lobby idle");
    lobby->loginHandler = [](const RoomInfo&, HWND, Session&) { return false; };
    lobby->enterRoom(2);
    log.checkNoFlush(!lobby->busy(), "a failed login leaves the lobby idle");

    // The handler posts a quit message, which must not reach a message loop that runs after these
    // checks.
    lobby->onDestroy = nullptr;
    // The country names are kept outside the lobby and would outlive it.
    setCountryNames({});
}

int runLobbyLoginSelfTest(const std::wstring& outPath) {
    SelfTestRun run(outPath, SelfTestFrame().scratchData(kNoScratchData).keepSettings());
    // Nothing may run without the scratch folder, as the checks save settings.
    if (!run.ready()) return 2;
    runLoginDesignChecks(run.log(), outPath);
    runLobbyChecks(run.log(), outPath);
    return run.finish();
}

}  // namespace app
