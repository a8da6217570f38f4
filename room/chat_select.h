// The rules of the painted chat's selection by whole lines, its mouse
// presses and its keys, without a window. Pure.
#pragma once

#include <string>
#include <vector>

#include "room/chat_msg.h"

namespace app {

// An inclusive range of line indexes between anchor and end; -1 for none.
struct ChatSelection {
    int anchor = -1;
    int end = -1;

    bool any() const { return anchor >= 0 && end >= 0; }
    int low() const { return anchor < end ? anchor : end; }
    int high() const { return anchor < end ? end : anchor; }
    bool contains(int line) const { return any() && line >= low() && line <= high(); }
};

// What a mouse press on the painted chat does.
struct ChatPressResult {
    ChatSelection selection;
    bool senderClick = false;  // tell the owner about the sender of `line`
    bool startDrag = false;
    bool repaint = false;
};

// A press of `button` (0 left, 1 right, 2 middle) on line `line` (-1 outside
// every line); `onSenderName` when it landed on the sender name of a line
// that has one while the owner listens for sender clicks.
ChatPressResult chatPress(const ChatSelection& selection, int line, int button, bool shift,
                          bool onSenderName);

// What a key does to the painted chat.
struct ChatKeyAction {
    enum Kind { None, Copy, SelectAll, ScrollTo, Bottom };
    Kind kind = None;
    int target = 0;  // the scroll offset asked for by ScrollTo
};

// Keys are Windows virtual-key codes; `offset` is the scroll offset and
// `viewHeight` the height of the view.
ChatKeyAction chatKeyAction(int key, bool ctrl, int offset, int viewHeight);

// The selected lines (all of them when there is no selection or `all` is
// set) as "(name) text" lines, each ended by CR LF.
std::wstring chatSelectedText(const std::vector<ChatMsg>& lines, const ChatSelection& selection, bool all);

// The line holding the view position y over the row tops scrolled by
// `offset`; -1 when there is none.
int chatRowAt(const std::vector<int>& rowTops, int offset, int y);

}  // namespace app
