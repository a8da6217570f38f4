// The name-style picker (TFRMNAMEBG): a preview of the own name row at the
// top and a list of all 101 styles, each drawn as that row on its
// background. Selecting a row shows it in the preview; a double click or OK
// ends the window, and so does the title bar's close: whatever row was
// selected last is the choice. UI thread only.
#pragma once

#include <windows.h>

#include "core/session.h"
#include "forms/base/form.h"

namespace vcl {
struct VList;
}

namespace app {

class RoomHost;
class RoomSession;
struct PreviewCtl;

class NameStylePicker {
public:
    // Not owned: the room window; the picker starts at the style clamped to
    // 0..100.
    NameStylePicker(RoomHost& host, int style);
    NameStylePicker(const NameStylePicker&) = delete;
    NameStylePicker& operator=(const NameStylePicker&) = delete;

    // Runs the picker modally over owner (the room window when null); false
    // at once when the room window is closing or the form cannot be loaded
    // or has no list panel.
    bool run(HWND owner);
    int chosen() const { return chosen_; }

private:
    void buildList(vcl::Ctl& panel);
    void choose(int style);
    // The row of style i: the name row inset, framed blue when selected.
    void paintRow(HDC dc, const RECT& rect, int style, bool selected) const;

    RoomHost& host_;     // not owned
    RoomSession& room_;  // not owned: the host's session
    UserRecord own_;
    int chosen_;
    vcl::Form form_;
    PreviewCtl* preview_ = nullptr;  // owned by the form
    vcl::VList* list_ = nullptr;     // owned by the form
};

}  // namespace app
