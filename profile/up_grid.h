// The photo grid of the user-profile window's native view: the album's
// thumbnails in square cells, three to a row, a hover look, and a click on a
// photo handed to the window. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "forms/controls/scroll_ctl.h"
#include "profile/photo_album.h"

namespace app {

class UpGrid : public vcl::ScrollCtl {
public:
    const std::vector<PhotoItem>* items = nullptr;  // not owned: the window's album
    std::function<void(int index)> onItemClick;
    std::int32_t hoverIndex = -1;

    ~UpGrid() override;

    // The photo index under a point of the control, or -1.
    int hitTest(int x, int y) const;
    // The album changed: the content height follows it and nothing is hovered.
    void albumChanged();

    void paint(HDC dc, int x, int y) override;
    void hoverChanged() override;
    void itemMouseDown(int x, int y, int button) override;
    void itemMouseMove(int x, int y) override;

private:
    int count() const;
    void paintCell(HDC dc, int index, int x0, int y0, HFONT font) const;
};

}  // namespace app
