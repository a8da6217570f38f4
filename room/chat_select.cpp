/*
 * Turns presses, keys and positions into results that the caller applies; the functions change no
 * state of their own. Positions are in content pixels, the view position plus the scroll offset.
 */
#include "room/chat_select.h"

#include <algorithm>

#include "forms/base/key_codes.h"

namespace app {

namespace {

using vcl::kKeyDown;
using vcl::kKeyEnd;
using vcl::kKeyHome;
using vcl::kKeyInsert;
using vcl::kKeyPageDown;
using vcl::kKeyPageUp;
using vcl::kKeyUp;

constexpr int kLineStep = 30;

}  // namespace

ChatPressResult chatPress(const ChatSelection& selection, int line, int button, bool shift,
                          bool onSenderName) {
    ChatPressResult r;
    r.selection = selection;
    if (button == 0) {
        r.repaint = true;
        if (line < 0) {
            r.selection = {};
        } else if (onSenderName) {
            // The selection stays as it was.
            r.senderClick = true;
        } else {
            r.selection = {shift && selection.anchor >= 0 ? selection.anchor : line, line};
            r.startDrag = true;
        }
    } else if (button == 1 && line >= 0) {
        r.repaint = true;
        // A press inside the selection keeps it whole.
        if (!selection.contains(line)) r.selection = {line, line};
    }
    return r;
}

ChatKeyAction chatKeyAction(int key, bool ctrl, int offset, int viewHeight) {
    using K = ChatKeyAction;
    if (ctrl && (key == 'C' || key == kKeyInsert)) return {K::Copy, 0};
    if (ctrl && key == 'A') return {K::SelectAll, 0};
    switch (key) {
        case kKeyPageUp:
            // Pages overlap by one step. The target may be negative, as no limit is applied here.
            return {K::ScrollTo, offset - viewHeight + kLineStep};
        case kKeyPageDown:
            return {K::ScrollTo, offset + viewHeight - kLineStep};
        case kKeyHome:
            return {K::ScrollTo, 0};
        case kKeyEnd:
            return {K::Bottom, 0};
        case kKeyUp:
            return {K::ScrollTo, offset - kLineStep};
        case kKeyDown:
            return {K::ScrollTo, offset + kLineStep};
        default:
            return {};
    }
}

std::wstring chatSelectedText(const std::vector<ChatMsg>& lines, const ChatSelection& selection, bool all) {
    const int count = static_cast<int>(lines.size());
    const bool whole = all || !selection.any();
    const int first = whole ? 0 : std::max(selection.low(), 0);
    const int last = whole ? count - 1 : std::min(selection.high(), count - 1);
    std::wstring out;
    for (int i = first; i <= last; ++i) out += chatSummaryLine(lines[i]) + L"\r\n";
    return out;
}

int chatRowAt(const std::vector<int>& rowTops, int offset, int y) {
    const int c = y + offset;
    if (rowTops.size() < 2 || c < 0) return -1;
    // With tops 0, 40, 90 and c at 50 the result is row 1; 90 is the end of the content and gives
    // -1.
    const auto next = std::upper_bound(rowTops.begin(), rowTops.end(), c);
    const int index = static_cast<int>(next - rowTops.begin()) - 1;
    return index >= 0 && index < static_cast<int>(rowTops.size()) - 1 ? index : -1;
}

}  // namespace app
