/*
 * Runs the favourites manager as a modal dialog over the room. The list is filled at once from the
 * saved keys, and again with room names when the requested room list arrives. Rows, keys and names
 * share one index, so fill rebuilds them together. Deleting changes the saved settings
 * immediately, and Cancel does not bring an entry back. Joining logs in to the selected room,
 * hands the new session to the window and ends the dialog with a result that makes run close the
 * old room.
 */
#include "room/favourites_dialog.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/program_win.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/list_view.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "room/chat_msg.h"
#include "room/room_window.h"

namespace app {
namespace {

// Tells a completed switch apart from Cancel and Escape, which end the dialog with 0.
constexpr int kSwitchResult = 2;

// One open favourites manager: its controls and what its handlers share.
struct FavouritesForm {
    vcl::Form form;
    vcl::ListView* list = nullptr;
    vcl::Ctl* join = nullptr;
    vcl::Ctl* remove = nullptr;
    std::vector<RoomInfo> rooms;  // empty until the room list arrived
    std::vector<std::string> keys;
    std::vector<std::wstring> names;
    bool loaded = false;
    // Handed to the room list request and set to false once the dialog has ended, because the
    // reply handler holds a plain pointer to this struct.
    net::AliveToken alive = net::makeAliveToken();

    // The selected row, or -1.
    int selectedRow() const {
        const int row = list->selectedIndex();
        // The bound check lets callers index keys and names with the result without testing again.
        return row >= 0 && static_cast<std::size_t>(row) < keys.size() ? row : -1;
    }

    void updateButtons() {
        const bool selected = selectedRow() >= 0;
        join->setEnabled(selected);
        remove->setEnabled(selected);
    }

    // The rows of the favourites, named after their rooms where known.
    void fill() {
        list->clear();
        keys.clear();
        names.clear();
        for (const std::string& key : g_settings.fav) {
            // The key stands in as the name until a room with that key is known. The search does
            // not stop at a match, so the last duplicate wins, as in findRoom.
            std::wstring name = utf8ToWide(key);
            for (const RoomInfo& room : rooms)
                if (room.rkey == key) name = room.name;
            const int row = list->addItem(name, -1);
            list->setItemText(row, 1, utf8ToWide(key));
            keys.push_back(key);
            names.push_back(name);
        }
        updateButtons();
    }

    // The listed room of the key (the last one when several), or null.
    const RoomInfo* findRoom(const std::string& key) const {
        const RoomInfo* found = nullptr;
        for (const RoomInfo& room : rooms)
            if (room.rkey == key) found = &room;
        return found;
    }
};

}  // namespace

void RoomWindow::openFavouritesDialog() {
    FavouritesDialog(*this).run();
}

FavouritesDialog::FavouritesDialog(RoomWindow& window) : RoomDialog(window), window_(window) {}

void FavouritesDialog::run() {
    if (room_.closed()) return;
    auto dialog = std::make_shared<FavouritesForm>();
    // The handlers capture this plain pointer; the local shared_ptr keeps the struct alive until
    // run returns, after the modal loop.
    FavouritesForm* d = dialog.get();
    if (!d->form.load("TFRMFAVMANAGE", host_.window().hwnd)) return;
    d->list = d->form.findChildAs<vcl::ListView>("LV");
    d->join = d->form.findChild("btnOK");
    d->remove = d->form.findChild("btnDelete");
    vcl::Ctl* cancel = d->form.findChild("btnCancel");
    // Leaves before the request is sent or a handler is bound, so the code below can use the four
    // controls without null checks.
    if (!d->list || !d->join || !d->remove || !cancel) return;
    d->fill();
    if (room_.services().get)
        room_.services().get(
            kRoomsPath,
            [d](const net::Reply& reply) {
                const JsonValue* rooms = reply.ok() && reply.parsed ? reply.json.find("rooms") : nullptr;
                // A failed reply or one without a rooms array leaves the rows as they are, still
                // showing keys.
                if (rooms && rooms->kind == JsonKind::Array) {
                    d->rooms.clear();
                    for (const JsonValue& element : rooms->items) {
                        RoomInfo room;
                        if (parseRoomInfo(element, room)) d->rooms.push_back(room);
                    }
                    d->fill();
                }
                d->loaded = true;
                takeDialogSnapshot(&d->form, true);
            },
            d->alive);

    auto joinSelected = [this, d] {
        const int row = d->selectedRow();
        if (row < 0) return;
        const std::string& key = d->keys[static_cast<std::size_t>(row)];
        // Joining the room that is already open is refused with a message, and the manager stays
        // open.
        if (key == room_.session().roomKey) {
            host_.showMessageBox(resourceString("UnitFavManage_rsCnJSR"), L"", d->form.hwnd);
            return;
        }
        const RoomInfo* room = d->findRoom(key);
        if (!room) {
            // The flag chooses the message: before the reply a missing room is reported as a
            // network error, afterwards as a room not found.
            host_.showMessageBox(errorText(d->loaded ? "room-not-found" : "network-error"), L"",
                                 d->form.hwnd);
            return;
        }
        Session next;
        host_.beginModal();
        const bool loggedIn = openLoginDialog(*room, d->form.hwnd, next);
        // endModal stands first so that it runs and pairs with beginModal even when the login was
        // cancelled. If it returns true, the switch is dropped as well.
        if (host_.endModal() || !loggedIn) return;
        window_.switchToRoom(next);
        d->form.endModal(kSwitchResult);
    };
    auto removeSelected = [this, d] {
        const int row = d->selectedRow();
        if (row < 0) return;
        // Key and name are copied because fill clears both vectors, and the notice needs the name
        // after that.
        const std::string key = d->keys[static_cast<std::size_t>(row)];
        const std::wstring name = d->names[static_cast<std::size_t>(row)];
        std::vector<std::string>& fav = g_settings.fav;
        // Drops every entry equal to the key, so a duplicate favourite goes with it.
        fav.erase(std::remove(fav.begin(), fav.end(), key), fav.end());
        saveSettings();
        d->fill();
        room_.addNotice(nullptr, name + L" " + resourceString("UnitFavManage_rsFavRM"), kNoticeAlert,
                        kChatNotice);
    };
    d->list->onSelectItem = [d](vcl::Ctl*, int) { d->updateButtons(); };
    d->list->onSelectionChanged = [d](vcl::Ctl*) { d->updateButtons(); };
    d->list->onItemActivate = [joinSelected](vcl::Ctl*, int) { joinSelected(); };
    d->join->onClick = [joinSelected](vcl::Ctl*) { joinSelected(); };
    d->remove->onClick = [removeSelected](vcl::Ctl*) { removeSelected(); };
    cancel->onClick = [d](vcl::Ctl*) { d->form.endModal(0); };
    d->form.onKeyDown = [d](int key) {
        if (key != VK_ESCAPE) return false;
        d->form.endModal(0);
        return true;
    };
    const int result = host_.runModalDialog(d->form, nullptr);
    *d->alive = false;
    // The old room closes after the modal loop has ended, and not if it was closed in the
    // meantime.
    if (result == kSwitchResult && !room_.closed()) window_.close();
}

}  // namespace app
