// The lobby's room list: a virtual list in which a press on a row's star
// area toggles that room's favourite without selecting anything, and a room
// opens with a single click (press and release on the same row).
#pragma once

#include <cstdint>
#include <functional>

#include "forms/controls/vlist.h"

namespace app {

// The star area of a row: [inner width - 80, inner width - 48).
constexpr int kStarAreaLeft = 80;
constexpr int kStarAreaRight = 48;

struct RoomList : vcl::VList {
    std::function<void(int row)> onStar;
    std::int32_t pressedRow = -1;  // row of the last left press off the star area

    ~RoomList() override;
    void itemMouseDown(int x, int y, int button) override;
    void itemMouseUp(int x, int y, int button) override;
};

// A room list at those bounds in the parent, which owns it.
RoomList* createRoomList(vcl::Ctl* parent, int x, int y, int width, int height);

}  // namespace app
