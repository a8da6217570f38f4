// The form stream's timer component: a control without size driven by a
// thread timer of the UI thread. A timer never outlives its control.
#pragma once

#include "core/task.h"
#include "forms/base/ctl.h"

namespace vcl {

struct TimerCtl : Ctl {
    int interval = 1000;  // milliseconds
    bool timerEnabled = false;
    UINT_PTR timerId = 0;  // 0 = not running
    app::Task onTimer;

    TimerCtl();
    // Stops the timer.
    ~TimerCtl() override;
    void loadProperties(const FormNode& node) override;
    bool isHitTestable() override { return false; }
    // Starts or stops the timer when the running state changes.
    void setEnabled(bool value);
    // A running timer restarts with the new interval.
    void setInterval(int ms);

private:
    void start();
    void stop();
};

// A timer added to the parent at the given bounds: interval 1000 ms, not
// enabled, no timer running.
TimerCtl* createTimerCtl(Ctl* parent, int x, int y, int w, int h);

// The shared procedure of every timer component: fires onTimer of the
// component that owns the id; unknown ids are ignored.
void CALLBACK timerProc(HWND window, UINT message, UINT_PTR id, DWORD tick);

}  // namespace vcl
