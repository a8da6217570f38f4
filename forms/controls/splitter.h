// A bar that resizes its docked neighbour when dragged.
#pragma once

#include "forms/base/ctl.h"

namespace vcl {

struct Splitter : Ctl {
    int minSize = 30;
    bool dragging = false;
    int startX = 0;  // the press, in the parent's coordinates
    int startWidth = 0;
    Ctl* target = nullptr;  // not owned; the neighbour being resized
    NotifyEvent onMoved;

    Splitter();
    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
    void mouseDown(int x, int y, int button) override;
    void mouseMove(int x, int y) override;
    void mouseUp(int x, int y, int button) override;
};

}  // namespace vcl
