/*
 * Sorts a left press by where it lands: on the star area it goes to onStar and ends there,
 * elsewhere it is remembered in pressedRow for the release to open.
 */
#include "lobby/room_list.h"

namespace app {

RoomList::~RoomList() {
    onStar = nullptr;
}

void RoomList::itemMouseDown(int x, int y, int button) {
    const int row = rowAt(y);
    // Cleared before the star test, so releasing after a star press opens nothing.
    pressedRow = -1;
    if (button == 0) {
        const int inner = innerWidth();
        // With an inner width of 300, x from 220 to 251 hits the star.
        if (row >= 0 && x >= inner - kStarAreaLeft && x < inner - kStarAreaRight && onStar) {
            onStar(row);
            return;
        }
        pressedRow = row;
    }
    vcl::VList::itemMouseDown(x, y, button);
}

void RoomList::itemMouseUp(int x, int y, int button) {
    const int row = pressedRow;
    pressedRow = -1;
    if (button == 0 && row >= 0 && row == rowAt(y) && onActivate) onActivate(this, row);
}

RoomList* createRoomList(vcl::Ctl* parent, int x, int y, int width, int height) {
    auto list = std::make_unique<RoomList>();
    RoomList* raw = list.get();
    raw->setBounds(x, y, width, height);
    parent->addChild(std::move(list));
    return raw;
}

}  // namespace app
