// A themed push button that can end a modal form with a result.
#pragma once

#include "forms/base/ctl.h"

namespace vcl {

// Modal results of the stream's "ModalResult" identifiers.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

struct Button : Ctl {
    bool cancel = false;
    bool isDefault = false;
    int modalResult = mrNone;  // not 0: ends the form's modal loop when clicked

    Button();
    void loadProperties(const FormNode& node) override;
    void paint(HDC dc, int x, int y) override;
    void mouseDown(int x, int y, int button) override;
    void mouseUp(int x, int y, int button) override;
    void click() override;
};

// The visual-styles theme of buttons, opened once on a form window; null when
// themes are off.
HANDLE buttonTheme(HWND window);

}  // namespace vcl
