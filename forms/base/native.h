// The base of the controls that are real child windows of their form window
// (edits, combo boxes, list boxes, list views, the HTML view). The form does
// not paint them and its hit test skips them; each keeps its window placed,
// shown, enabled and clipped in step with its place in the tree. The form
// routes WM_COMMAND and WM_NOTIFY of the child window to its control.
#pragma once

#include <windows.h>

#include <string>

#include "forms/base/ctl.h"

namespace vcl {

struct Native : Ctl {
    HWND hwnd = nullptr;  // the child window, null until created
    int extraHeight = 0;  // added to the height for the window only

    // The last placement, enabled state and clip rectangle given to the
    // window; -99999 and -2 mean "never placed" and "no clip region".
    int lastX = -99999;
    int lastY = 0;
    int lastWidth = 0;
    int lastHeight = 0;
    bool lastShown = false;
    bool lastEnabled = true;
    RECT lastClip = {-2, -2, -2, -2};

    // Removes the subclass and destroys a window that still exists.
    ~Native() override;
    bool isNative() override { return true; }
    void syncNative() override;
    // What getText gives before the window exists.
    virtual std::wstring storedText() const { return std::wstring(); }
    // True for the controls that swallow Enter (single-line edits).
    virtual bool swallowsEnter() { return false; }

    // Creates the child window under the form window; false on failure.
    virtual bool createWindow() = 0;
    // A WM_COMMAND notification code of the window; true when handled.
    virtual bool onCommand(int code) { return false; }
    virtual LRESULT onNotify(NMHDR* header) { return 0; }

    // The common end of every createWindow: font, subclass, placement.
    void attachWindow(HWND window);
    void applyFont();
    // For a control added after its form's window exists: creates its window
    // and enters it in the form's window map.
    void realize();
    std::wstring getText() const;
    void setFocus();

protected:
    // The common parent, id and instance of a new child window; null without
    // a form window.
    HWND createChild(const wchar_t* windowClass, const std::wstring& text, DWORD style, DWORD exStyle,
                     int windowHeight);
};

// The id of the next native child window: 1000, 1001, ... per process.
int nextNativeControlId();

// Moves the keyboard focus from the control to the next (or previous)
// focusable native control of its form, wrapping around, and selects all
// of its text; nothing with fewer than two.
void focusNextNative(Ctl* control, bool backwards);

// The subclass procedure of every native window; the control is the
// reference data.
LRESULT CALLBACK nativeSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR data);

}  // namespace vcl
