// The chat view's selection, mouse, keys and copying.
#include <algorithm>

#include "core/clipboard.h"
#include "forms/base/form.h"
#include "forms/html/html_view.h"
#include "room/chat_measure_win.h"
#include "room/chat_page.h"
#include "room/chat_view.h"

namespace app {

namespace {

constexpr int kDragScrollStep = 20;

}  // namespace

int ChatView::rowAt(int y) const {
    if (!messages || messages->empty()) return -1;
    return chatRowAt(rowTops, scrollOffset, y);
}

std::wstring ChatView::selectedText(bool selectionOnly) const {
    if (!messages) return {};
    // The flag goes on inverted: chatSelectedText gets true when the caller wants more than the
    // selection.
    return chatSelectedText(*messages, selection(), !selectionOnly);
}

void ChatView::setSelection(const ChatSelection& s) {
    anchor = s.anchor;
    end = s.end;
}

void ChatView::clearSelection() {
    setSelection({});
    pageSelected = false;
    // A shown page keeps a selection of its own, so the script clears that one as well as the rows
    // cleared above.
    if (pageShown) page->executeScript(kChatClearSelectionScript);
    invalidate();
}

void ChatView::selectAll() {
    if (pageShown) {
        page->executeScript(kChatSelectAllScript);
        return;
    }
    if (!messages || messages->empty()) return;
    // Both ends are inclusive: five messages give rows 0 to 4.
    setSelection({0, static_cast<int>(messages->size()) - 1});
    invalidate();
}

// With a page shown, the page takes over `done`. Otherwise the clipboard is set at once and `done`
// is called before copy returns, with false when nothing is selected. `done` may be empty, as
// keyDown passes it.
void ChatView::copy(std::function<void(bool ok)> done) {
    if (pageShown) {
        page->copySelection(std::move(done));
        return;
    }
    bool ok = false;
    if (messages && selection().any()) {
        ok = setClipboardText(form ? form->hwnd : nullptr, selectedText(true));
    }
    if (done) done(ok);
}

// Tests the header band of the row and the measured width of the name. `line` must be a valid row,
// as it isn't checked here. Without a click handler the answer is false, so a press on a name is
// treated like one elsewhere in the row.
bool ChatView::isOnSenderName(int line, int x, int y) const {
    if (!onSenderClick) return false;
    const ChatMsg& m = (*messages)[line];
    // Notices, broadcasts and welcome lines have no sender name to click.
    if (m.kind == kChatNotice || m.kind == kChatBroadcast || m.kind == kChatWelcome) return false;
    const int top = rowTops[line] - scrollOffset;
    if (y < top || y >= top + kChatHeaderHeight || x < kChatNameLeft) return false;
    return x < kChatNameLeft + sharedChatMeasure().textWidth(chatNameFont(), 0, m.senderName);
}

void ChatView::itemMouseDown(int x, int y, int button) {
    const int line = rowAt(y);
    // GetKeyState is negative while the key is down.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const ChatPressResult r =
        chatPress(selection(), line, button, shift, line >= 0 && isOnSenderName(line, x, y));
    setSelection(r.selection);
    if (r.startDrag) dragging = true;
    if (r.repaint) invalidate();
    if (r.senderClick) onSenderClick((*messages)[line]);
}

void ChatView::itemMouseMove(int x, int y) {
    // The button itself is asked too, so a release that itemMouseUp never saw doesn't leave the
    // drag running.
    if (!dragging || !messages || GetKeyState(VK_LBUTTON) >= 0) return;
    if (y < 0)
        vcl::ScrollCtl::scrollTo(scrollOffset - kDragScrollStep);
    else if (y > height)
        vcl::ScrollCtl::scrollTo(scrollOffset + kDragScrollStep);
    // A pointer outside the view selects the row at the nearer edge: with a height of 300, y = 340
    // becomes 299. The inner max keeps the upper bound at 0 or more, as std::clamp requires.
    const int line = rowAt(std::clamp(y, 0, std::max(height - 1, 0)));
    if (line >= 0 && line != end) {
        end = line;
        invalidate();
    }
}

void ChatView::itemMouseUp(int, int, int) {
    dragging = false;
}

bool ChatView::keyDown(int key) {
    // chatKeyAction only decides what the key means; the action is carried out here, and false
    // tells the caller that the key wasn't used.
    const ChatKeyAction a = chatKeyAction(key, GetKeyState(VK_CONTROL) < 0, scrollOffset, height);
    switch (a.kind) {
        case ChatKeyAction::Copy:
            copy({});
            return true;
        case ChatKeyAction::SelectAll:
            selectAll();
            return true;
        case ChatKeyAction::ScrollTo:
            scrollTo(a.target);
            return true;
        case ChatKeyAction::Bottom:
            scrollToBottom();
            return true;
        default:
            return false;
    }
}

}  // namespace app
