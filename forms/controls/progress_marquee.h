// A plain progress bar, or a busy bar in which a gradient block moves back
// and forth while `running` is set.
#pragma once

#include "forms/base/ctl.h"

namespace vcl {

// Milliseconds between two steps of the busy animation (form timer 3).
constexpr UINT kMarqueeStepMs = 30;

struct ProgressMarquee : Ctl {
    bool marquee = true;  // false for the class "TProgressBar"
    int position = 0;
    int max = 100;
    int speed = 10;
    int blockSize = 40;
    int fade = 30;
    int offset = 0;  // animation offset
    bool running = true;
    DWORD lastStepTick = 0;

    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
    bool isHitTestable() override { return false; }
    // Advances the block and repaints.
    void step();
};

// Steps every running, effectively visible busy bar under `root`; false when
// there is none. A busy bar that paints while running and saw no step for a
// while starts its form's timer 3, whose procedure steps the form's bars and
// stops when none runs any more.
bool stepMarquees(Ctl* root);

}  // namespace vcl
