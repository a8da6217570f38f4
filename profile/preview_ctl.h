// The name-style picker's preview: the own name row drawn on the chosen
// style's background inside a grey frame.
#pragma once

#include "core/session.h"
#include "forms/base/ctl.h"

namespace app {

struct PreviewCtl : vcl::Ctl {
    UserRecord user;  // whose row is shown
    int style = 0;

    // Shows another style; repaints when it changed.
    void setStyle(int newStyle);
    // The row inside a one-pixel #A0A0A0 frame of the control's bounds.
    void paint(HDC dc, int x, int y) override;
};

// A preview with those bounds, added to the parent (which owns it).
PreviewCtl* createPreviewCtl(vcl::Ctl* parent, int x, int y, int width, int height);

}  // namespace app
