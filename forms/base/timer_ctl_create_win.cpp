/*
 * Builds a timer control under a parent through the createChild template.
 */
#include "forms/base/timer_ctl.h"

#include "forms/base/create_ctl.h"

namespace vcl {

TimerCtl* createTimerCtl(Ctl* parent, int x, int y, int w, int h) {
    return createChild<TimerCtl>(parent, x, y, w, h);
}

}  // namespace vcl
