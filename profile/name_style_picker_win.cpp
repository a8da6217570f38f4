/*
 * Shows the own name row in every style and records the one selected last. run loads the form,
 * adds the preview and, through buildList, a list whose row index is the style number; a selection
 * goes to choose, which updates chosen_ and the preview together. showNameStylePicker then
 * compares the choice with the starting style to tell its caller whether anything changed.
 */
#include "profile/name_style_picker.h"

#include "forms/controls/vlist.h"
#include "forms/draw/draw_win.h"
#include "forms/menus/dialog_frame.h"
#include "profile/name_background.h"
#include "profile/name_style.h"
#include "profile/preview_ctl.h"
#include "profile/profile_services.h"
#include "profile/profile_windows.h"
#include "room/room_host.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr char kFormName[] = "TFRMNAMEBG";
constexpr char kListPanel[] = "SBX";
constexpr char kCloseImage[] = "Image1";
constexpr char kIconImage[] = "Image7";
constexpr char kOkButton[] = "btnCancel";
constexpr int kPreviewLeft = 13;
constexpr int kPreviewTop = 34;
constexpr int kPreviewWidth = 369;
constexpr int kPreviewHeight = 50;
constexpr int kRowHeight = 48;
constexpr int kRowInsetX = 4;
constexpr int kRowInsetY = 3;
// A COLORREF keeps blue in the high byte, so the pairs stand in reverse order to the web notation.
constexpr COLORREF kSelectedFrame = 0xD77800;  // #0078D7
constexpr COLORREF kRowFrame = 0xBEBEBE;
constexpr COLORREF kWhite = 0xFFFFFF;

}  // namespace

// own_ is read through room_, so room_ has to stay declared before it.
NameStylePicker::NameStylePicker(RoomHost& host, int style)
    : host_(host), room_(host.roomSession()), own_(ownUserRecord(room_)), chosen_(clampNameStyle(style)) {}

bool NameStylePicker::run(HWND owner) {
    if (room_.closed() || !form_.load(kFormName, owner ? owner : host_.window().hwnd)) return false;
    initDialogTitleBar(&form_, kCloseImage, kIconImage);
    if (vcl::Ctl* icon = form_.findChild(kIconImage)) icon->onDblClick = [this](vcl::Ctl*) { form_.endModal(0); };
    vcl::Ctl* panel = form_.findChild(kListPanel);
    if (!panel) return false;
    preview_ = createPreviewCtl(&form_, kPreviewLeft, kPreviewTop, kPreviewWidth, kPreviewHeight);
    preview_->user = own_;
    preview_->style = chosen_;
    buildList(*panel);
    if (vcl::Ctl* ok = form_.findChild(kOkButton)) ok->onClick = [this](vcl::Ctl*) { form_.endModal(1); };
    // Wheel turns made away from the list are passed on to it; over the list this handler does
    // nothing. The cursor arrives in screen coordinates and is converted to the form's before the
    // comparison, with the right and bottom edges exclusive.
    form_.onMouseWheel = [this](int delta) {
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(form_.hwnd, &at);
        const POINT origin = list_->formPosition();
        const bool overList = at.x >= origin.x && at.x < origin.x + list_->width && at.y >= origin.y &&
                              at.y < origin.y + list_->height;
        if (!overList) list_->mouseWheel(delta);
    };
    armDialogSnapshot(&form_, true);
    // The modal result is not used: true means that the window ran, and the caller reads chosen().
    host_.runModalDialog(form_, owner);
    return true;
}

void NameStylePicker::buildList(vcl::Ctl& panel) {
    list_ = vcl::createVList(&panel, 1, 1, panel.width - 2, panel.height - 2);
    list_->rowHeight = kRowHeight;
    list_->showDividers = false;
    list_->hotTrack = false;
    // paintRow marks the selection with a frame, so the list's own highlight is made white.
    list_->selectedColor = kWhite;
    list_->setCount(kNameStyleCount, false);
    // Selected before onSelect is set, so choose does not run during the set-up.
    list_->setSelected(chosen_, false);
    list_->onDrawItem = [this](vcl::VList*, HDC dc, const RECT& rect, int row, bool selected, bool) {
        paintRow(dc, rect, row, selected);
    };
    list_->onSelect = [this](vcl::VList*, int row) { choose(row); };
    list_->onActivate = [this](vcl::VList*, int) { form_.endModal(1); };
}

void NameStylePicker::choose(int style) {
    // A row outside 0..100, such as -1 for no selection, leaves the choice as it was.
    if (style < 0 || style >= kNameStyleCount) return;
    chosen_ = style;
    preview_->setStyle(style);
}

void NameStylePicker::paintRow(HDC dc, const RECT& rect, int style, bool selected) const {
    // The list's rows share one size, so each style needs one cached bitmap here, 48 - 2 * 3 = 42
    // pixels high.
    const RECT inner{rect.left + kRowInsetX, rect.top + kRowInsetY, rect.right - kRowInsetX,
                     rect.bottom - kRowInsetY};
    drawNameStyleRow(own_, dc, inner, style);
    vcl::frameRect(dc, inner.left, inner.top, inner.right, inner.bottom, selected ? kSelectedFrame : kRowFrame);
    if (selected)
        vcl::frameRect(dc, inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1, kSelectedFrame);
}

bool showNameStylePicker(RoomHost& host, HWND owner, int& style) {
    NameStylePicker picker(host, style);
    if (!picker.run(owner)) return false;
    // Compared with the clamped start: an incoming 150 opens at 100, and leaving it there returns
    // false although style is written back as 100.
    const bool changed = picker.chosen() != clampNameStyle(style);
    style = picker.chosen();
    return changed;
}

}  // namespace app
