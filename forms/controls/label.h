// A painted text: one line placed by its layout, or word-wrapped from the top.
#pragma once

#include "forms/base/ctl.h"

namespace vcl {

struct Label : Ctl {
    int alignment = 0;  // 0 left, 1 right, 2 centre
    bool transparent = false;
    bool autoSize = true;
    bool ellipsis = false;
    bool wordWrap = false;
    int layout = 0;  // 0 top, 1 centre, 2 bottom

    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
    // Stores the text, fits the size to it (autoSize) and repaints.
    void setCaption(const std::wstring& text) override;
    // With autoSize on, no word wrap and no Align: the size of the caption in
    // the effective font, keeping the right edge (right alignment) or the
    // middle (centre alignment) in place.
    void applyAutoSize();
};

}  // namespace vcl
