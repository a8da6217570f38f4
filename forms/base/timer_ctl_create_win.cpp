#include "forms/base/timer_ctl.h"

namespace vcl {

TimerCtl* createTimerCtl(Ctl* parent, int x, int y, int w, int h) {
    auto* timer = new TimerCtl;
    timer->left = x;
    timer->top = y;
    timer->width = w;
    timer->height = h;
    if (parent) parent->addChild(timer);
    return timer;
}

}  // namespace vcl
