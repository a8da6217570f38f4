// A container with the classic raised and lowered bevels and an optional
// centred caption.
#pragma once

#include "forms/base/ctl.h"

namespace vcl {

enum BevelCut : int { bvNone = 0, bvRaised = 1, bvLowered = 2, bvSpace = 3 };
enum BevelKind : int { bkNone = 0, bkTile = 1, bkSoft = 2, bkFlat = 3 };

struct Panel : Ctl {
    int bevelInner = bvNone;
    int bevelOuter = bvRaised;
    int bevelKind = bkNone;
    int bevelWidth = 1;
    int borderWidth = 0;
    bool showCaption = true;
    bool parentBackground = true;
    int alignment = 2;  // 0 left, 1 right, 2 centre

    Panel();
    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
};

// The grey that thin blue separator panels are painted in.
constexpr COLORREF kThinLineColor = 0xA0A0A4;

}  // namespace vcl
