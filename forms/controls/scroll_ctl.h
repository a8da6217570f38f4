// The base of painted controls whose content is taller than themselves: a
// vertical scroll offset over a content height, a slim scroll bar of its own,
// and presses, drags and wheel turns on the bar turned into scrolling. Every
// other mouse action goes to the item operations of the subclass.
#pragma once

#include "forms/base/ctl.h"

namespace vcl {

struct ScrollCtl : Ctl {
    int scrollOffset = 0;  // content pixels above the visible top
    int contentHeight = 0;
    int scrollBarWidth = 11;
    bool thumbDragging = false;
    bool barHover = false;
    int dragGrab = 0;  // from the thumb's top to the press
    bool pinToBottom = false;

    ScrollCtl();
    virtual void itemMouseDown(int x, int y, int button);
    virtual void itemMouseMove(int x, int y);
    virtual void itemMouseUp(int x, int y, int button);

    bool takesFocus() override { return true; }
    void mouseDown(int x, int y, int button) override;
    void mouseMove(int x, int y) override;
    void mouseUp(int x, int y, int button) override;
    void mouseWheel(int delta) override;
    void hoverChanged() override;
    void resize(int w, int h) override;

    int maxScroll() const;
    bool barShown() const { return contentHeight > height; }
    // Clamps to [0, maxScroll]; a change repaints.
    void scrollTo(int offset);
    // A view pinned to the bottom stays there when the content grows.
    void setContentHeight(int h);
    // Scrolls the least that shows the content range [top, bottom).
    void ensureVisible(int top, int bottom);
    // The width without the scroll bar while the bar is shown.
    int innerWidth() const;
    // The bar at the control's right edge; nothing while it is not shown.
    void paintScrollBar(HDC dc, int x, int y);
};

}  // namespace vcl
