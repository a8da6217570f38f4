// A horizontal slider between `min` and `max`.
#pragma once

#include "forms/base/ctl.h"

namespace vcl {

struct TrackBar : Ctl {
    int min = 0;
    int max = 10;
    int position = 0;
    bool dragging = false;

    TrackBar();
    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
    void mouseDown(int x, int y, int button) override;
    void mouseMove(int x, int y) override;
    void mouseUp(int x, int y, int button) override;
    // Clamps to [min, max]; a changed value repaints and, with notify, fires
    // onChange.
    void setPosition(int value, bool notify);
};

}  // namespace vcl
