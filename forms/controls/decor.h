// Small painted decorations: group boxes, bevels, shapes and paint boxes that
// the application paints itself.
#pragma once

#include <functional>

#include "forms/base/ctl.h"

namespace vcl {

// A captioned outline around a group of controls; the mouse passes through.
struct GroupBox : Ctl {
    GroupBox();
    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
    bool isHitTestable() override { return false; }
};

enum BevelShape : int {
    bsBox = 0,
    bsFrame = 1,
    bsTopLine = 2,
    bsBottomLine = 3,
    bsLeftLine = 4,
    bsRightLine = 5,
};

// An etched box, frame or line; the mouse passes through.
struct Bevel : Ctl {
    int shape = bsBox;

    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
    bool isHitTestable() override { return false; }
};

// A filled and outlined rectangle; the mouse passes through.
struct Shape : Ctl {
    COLORREF penColor = 0;
    COLORREF brushColor = 0xFFFFFF;
    bool brushClear = false;

    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
    bool isHitTestable() override { return false; }
};

// The DC and the control's rectangle in it.
using PaintEvent = std::function<void(HDC dc, int x, int y, int width, int height)>;

// An area the application paints through onPaint.
struct PaintBox : Ctl {
    PaintEvent onPaint;

    void paint(HDC dc, int x, int y) override;
};

}  // namespace vcl
