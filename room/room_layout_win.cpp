// The room window's code-made controls (the user list and the chat view) and
// its size rules.
#include "forms/controls/panel.h"
#include "forms/controls/vlist.h"
#include "room/chat_view.h"
#include "room/room_rules.h"
#include "room/room_window.h"

namespace app {
namespace {

// Creates the user list and the chat view inside the form's panels and fits the list and the
// window to the space at hand. Both create methods use their panels unchecked, so the form's
// controls must be bound before they run; handleResize leaves the list alone while it or its panel
// is null.
constexpr int kAllAnchors = vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom;
// Where the user list goes when the form has no SBZ placeholder.
constexpr RECT kDefaultUserList = {2, 54, 2 + 346, 54 + 518};
// A RECT holds edges, not sizes, so the right edge is written as left plus width: 2 + 776 gives
// 778, and createChatPane subtracts 2 again.
constexpr RECT kChatViewBounds = {2, 53, 2 + 776, 53 + 519};
constexpr COLORREF kUserDividerColor = 0xEFEFEF;

}  // namespace

void RoomWindow::createUserList() {
    vcl::Ctl* placeholder = controls_.pnlUsers->findChild("SBZ");
    RECT bounds = kDefaultUserList;
    int anchorBits = kAllAnchors;
    // The placeholder lends the list its place and anchors and is then hidden so that the two do
    // not overlap.
    if (placeholder) {
        bounds = {placeholder->left, placeholder->top, placeholder->left + placeholder->width,
                  placeholder->top + placeholder->height};
        anchorBits = placeholder->anchors;
        placeholder->setVisible(false);
    }
    controls_.userList = vcl::createVList(controls_.pnlUsers, bounds.left, bounds.top,
                                          bounds.right - bounds.left, bounds.bottom - bounds.top);
    controls_.userList->name = "UL";
    controls_.userList->anchors = anchorBits;
    controls_.userList->rowHeight = kUserRowHeight;
    controls_.userList->dividerColor = kUserDividerColor;
}

void RoomWindow::createChatPane() {
    const RECT& b = kChatViewBounds;
    controls_.chatView =
        createChatView(controls_.pnlTextChat, b.left, b.top, b.right - b.left, b.bottom - b.top);
    controls_.chatView->name = "chatView";
    controls_.chatView->anchors = kAllAnchors;
    // The view receives the address of publicLines_, so that member must stay in place while the
    // view can use it.
    controls_.chatView->setMessages(&publicLines_);
    controls_.chatView->popupMenu = controls_.ChatMenu;
}

void RoomWindow::handleResize(int, int) {
    if (controls_.userList && controls_.pnlUsers)
        controls_.userList->width = userListWidth(controls_.pnlUsers->width, controls_.userList->left);
    syncNatives();
}

void RoomWindow::fitToWorkArea() {
    RECT work = {};
    RECT frame = {};
    if (!hwnd || !SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) || !GetWindowRect(hwnd, &frame)) return;
    // The frame includes borders and title bar while setClientSize takes the inner size, so the
    // rule needs both to compare with the work area.
    const int width = fitClientSize(clientWidth, frame.right - frame.left, work.right - work.left);
    const int height = fitClientSize(clientHeight, frame.bottom - frame.top, work.bottom - work.top);
    if (width != clientWidth || height != clientHeight) setClientSize(width, height);
}

}  // namespace app
