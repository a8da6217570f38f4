/*
 * Runs timer components on thread timers. start enters the id that Windows assigns in a shared
 * map, timerProc uses the map to find the owner, and stop removes the entry.
 */
#include "forms/base/timer_ctl.h"

#include <algorithm>
#include <map>

namespace vcl {

namespace {

std::map<UINT_PTR, TimerCtl*>& runningTimers() {
    static std::map<UINT_PTR, TimerCtl*> timers;
    return timers;
}

}  // namespace

TimerCtl::TimerCtl() = default;

TimerCtl::~TimerCtl() {
    stop();
}

void TimerCtl::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    timerEnabled = propBool(node, "Enabled", true);
    // The stream's "Enabled" means the timer here, so the control itself stays enabled. Loading
    // only records the wish; no timer starts.
    enabled = true;
    interval = propInt(node, "Interval", 1000);
    width = 0;
    height = 0;
}

void TimerCtl::setEnabled(bool value) {
    if (value == (timerId != 0)) {
        timerEnabled = value;
        return;
    }
    stop();
    timerEnabled = value;
    if (value) start();
}

void TimerCtl::setInterval(int ms) {
    interval = ms;
    if (timerId == 0) return;
    stop();
    start();
}

void TimerCtl::start() {
    // Without a window Windows picks the id; 0 means failure and leaves the timer stopped. An
    // interval of 0 becomes 1.
    timerId = SetTimer(nullptr, 0, static_cast<UINT>(std::max(interval, 1)), timerProc);
    if (timerId) runningTimers()[timerId] = this;
}

void TimerCtl::stop() {
    if (timerId == 0) return;
    KillTimer(nullptr, timerId);
    runningTimers().erase(timerId);
    timerId = 0;
}

void CALLBACK timerProc(HWND, UINT, UINT_PTR id, DWORD) {
    // A tick already queued when KillTimer ran can still arrive; its id is then no longer in the
    // map.
    auto it = runningTimers().find(id);
    if (it == runningTimers().end()) return;
    TimerCtl* owner = it->second;
    if (owner->onTimer) owner->onTimer();
}

}  // namespace vcl
