// A themed check box or radio button with its caption.
#pragma once

#include "forms/base/ctl.h"

namespace vcl {

struct CheckBox : Ctl {
    bool checked = false;
    bool radio = false;  // built from "TRadioButton"
    bool boxOnRight = false;
    bool rightToLeft = false;
    NotifyEvent onCheckedChange;

    CheckBox();
    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
    void mouseDown(int x, int y, int button) override;
    void mouseUp(int x, int y, int button) override;
    // A check box toggles; a radio button only turns on. Then onClick.
    void click() override;
    // Checking a radio button unchecks its checked radio siblings (without
    // events); a change fires onCheckedChange when `notify` is set.
    void setChecked(bool value, bool notify);
};

}  // namespace vcl
