/*
 * Draws the name row and its frame from the control's current style; a changed style triggers the
 * repaint.
 */
#include "profile/preview_ctl.h"

#include "forms/base/create_ctl.h"
#include "forms/draw/draw_win.h"
#include "profile/name_background.h"

namespace app {
namespace {

constexpr COLORREF kPreviewFrame = 0xA0A0A0;

}  // namespace

void PreviewCtl::setStyle(int newStyle) {
    if (newStyle == style) return;
    style = newStyle;
    invalidate();
}

void PreviewCtl::paint(HDC dc, int x, int y) {
    // The row is inset by one pixel per side so the frame does not cover it: a 100 by 20 control
    // leaves it 98 by 18.
    drawNameStyleRow(user, dc, RECT{x + 1, y + 1, x + width - 1, y + height - 1}, style);
    vcl::frameRect(dc, x, y, x + width, y + height, kPreviewFrame);
}

PreviewCtl* createPreviewCtl(vcl::Ctl* parent, int x, int y, int width, int height) {
    return vcl::createChild<PreviewCtl>(parent, x, y, width, height);
}

}  // namespace app
