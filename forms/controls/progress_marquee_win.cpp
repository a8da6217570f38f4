/*
 * Draws either a plain filled bar or a moving block whose position comes from offset. The
 * animation is started by painting: a running bar that has not stepped lately sets the form's
 * timer, whose procedure calls stepMarquees on the whole form. Each step moves offset, records the
 * tick and invalidates, which leads to the next paint.
 */
#include "forms/controls/progress_marquee.h"

#include "forms/base/form.h"
#include "forms/controls/control_math.h"
#include "forms/draw/draw_win.h"

namespace vcl {

namespace {

constexpr COLORREF kPlainBarColor = 0x25B006;
constexpr COLORREF kPlainTrack = 0xE6E6E6;
constexpr COLORREF kPlainOutline = 0xBCBCBC;

// Form timer 3 of a form that shows a running busy bar: steps the form's bars
// and stops itself when none is left.
void CALLBACK marqueeTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
    Form* f = Form::fromHwnd(window);
    if (!f || !stepMarquees(f)) KillTimer(window, id);
}

}  // namespace

void ProgressMarquee::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    blockSize = propInt(node, "MarqueeSize", 40);
    speed = propInt(node, "MarqueeSpeed", 10);
    fade = propInt(node, "MarqueeFade", 30);
    position = propInt(node, "Position", 0);
    max = propInt(node, "Max", 100);
    marquee = node.className != "TProgressBar";
    // A loaded bar starts idle, despite the field's default, until running is set elsewhere.
    running = false;
    if (!marquee) {
        color = kPlainBarColor;
        parentColor = false;
    }
}

void ProgressMarquee::paint(HDC dc, int x, int y) {
    if (!marquee) {
        fillRect(dc, x, y, x + width, y + height, kPlainTrack);
        frameRect(dc, x, y, x + width, y + height, kPlainOutline);
        const int fill = progressFillWidth(position, max, width);
        // The fill starts one pixel in and ends one short of the bottom, leaving the outline
        // visible.
        if (fill > 0) fillRect(dc, x + 1, y + 1, x + 1 + fill, y + height - 1, color);
        return;
    }
    const COLORREF back = parent        ? parent->effectiveColor()
                          : parentColor ? effectiveColor()
                                        : GetSysColor(COLOR_BTNFACE);
    fillRect(dc, x, y, x + width, y + height, back);
    if (!running) return;
    const MarqueeSpans s = marqueeSpans(offset, width, blockSize);
    // The block fades in from the background between a and b, then out again between b and c, so
    // it is strongest at b. Empty halves are skipped.
    if (s.b > s.a) fillGradientH(dc, x + s.a, y, x + s.b, y + height, back, color);
    if (s.c > s.b) fillGradientH(dc, x + s.b, y, x + s.c, y + height, color, back);
    // Steps normally come every 30 ms, so a gap above 120 ms means that the timer is not running.
    // Unsigned subtraction keeps the test right when the tick count wraps. Recording the tick at
    // once stops further paints from resetting the timer before its first step.
    if (form && form->hwnd && GetTickCount() - lastStepTick > 4 * kMarqueeStepMs) {
        lastStepTick = GetTickCount();
        SetTimer(form->hwnd, kMarqueeTimer, kMarqueeStepMs, marqueeTimerProc);
    }
}

void ProgressMarquee::step() {
    offset += marqueeStepSize(speed);
    lastStepTick = GetTickCount();
    invalidate();
}

bool stepMarquees(Ctl* root) {
    bool any = false;
    if (ProgressMarquee* bar = dynamic_cast<ProgressMarquee*>(root)) {
        if (bar->marquee && bar->running && bar->isEffectivelyVisible()) {
            bar->step();
            any = true;
        }
    }
    // The walk continues after a hit, because each running bar in the tree needs its own step.
    for (std::size_t i = 0; i < root->children.size(); ++i)
        if (stepMarquees(root->children[i].get())) any = true;
    return any;
}

}  // namespace vcl
