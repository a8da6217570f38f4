/*
 * Computes scroll positions, row lookups and key targets from plain numbers, keeping no state
 * between calls. thumbSpan maps an offset to a thumb position and dragScrollOffset maps a pointer
 * position back, both over the same free track. rowAtOffsets relies on the strictly rising list
 * that buildRowOffsets makes.
 */
#include "forms/controls/scroll_math.h"

#include <algorithm>
#include <cstdint>

#include "forms/base/key_codes.h"

namespace vcl {

int maxScroll(int contentHeight, int viewHeight) {
    return std::max(contentHeight - viewHeight, 0);
}

ThumbSpan thumbSpan(int contentHeight, int viewHeight, int offset) {
    ThumbSpan t;
    // The square is taken in 64 bits, and the divisor is at least 1 for empty content. A view of
    // 200 over 1000 gives a thumb of 40; at offset 400 of 800 its top is 400 * 160 / 800 = 80.
    const std::int64_t h = static_cast<std::int64_t>(viewHeight) * viewHeight / std::max(contentHeight, 1);
    t.height =
        static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(h, kMinThumbHeight), viewHeight));
    const int range = maxScroll(contentHeight, viewHeight);
    if (range >= 1)
        t.top = static_cast<int>(static_cast<std::int64_t>(offset) * (viewHeight - t.height) / range);
    return t;
}

int dragScrollOffset(int y, int grab, int contentHeight, int viewHeight, int current) {
    const int freeTrack = viewHeight - thumbSpan(contentHeight, viewHeight, current).height;
    if (freeTrack <= 0) return current;
    // The inverse of thumbSpan: in a view of 200 over 1000, y 100 with grab 20 gives 80 * 800 /
    // 160 = 400. A pointer above the track gives a negative result, so the caller has to clamp.
    return static_cast<int>(static_cast<std::int64_t>(y - grab) * maxScroll(contentHeight, viewHeight) /
                            freeTrack);
}

int wheelScrollOffset(int offset, int delta, int contentHeight, int viewHeight) {
    // Multiplied before dividing, so partial notches count: a delta of 40 scrolls 20 pixels.
    const int wanted = offset - delta * kWheelStep / 120;
    return std::clamp(wanted, 0, maxScroll(contentHeight, viewHeight));
}

std::vector<int> buildRowOffsets(int count, const std::function<int(int row)>& rowHeight) {
    std::vector<int> offsets;
    offsets.reserve(static_cast<std::size_t>(std::max(count, 0)) + 1);
    int y = 0;
    offsets.push_back(0);
    for (int row = 0; row < count; ++row) {
        // The minimum of 1 keeps the offsets strictly rising, so no two rows share a top. Heights
        // 20, 0, 30 give 0, 20, 21, 51.
        y += std::max(1, rowHeight(row));
        offsets.push_back(y);
    }
    return offsets;
}

int rowAtOffsets(const std::vector<int>& offsets, int c) {
    if (offsets.size() < 2 || c < 0 || c >= offsets.back()) return -1;
    // Finds the first top beyond c; the row before it holds c. In 0, 20, 21, 51, c = 20 finds
    // index 2 and so row 1. The check above rules out reaching the end.
    auto it = std::upper_bound(offsets.begin(), offsets.end(), c);
    return static_cast<int>(it - offsets.begin()) - 1;
}

int rowAtFixed(int c, int rowHeight, int count) {
    // Negative positions are refused first, because -5 / 20 truncates to 0 and would pass for row
    // 0.
    if (c < 0 || rowHeight <= 0) return -1;
    const int row = c / rowHeight;
    return row < count ? row : -1;
}

ListKeyAction listKeyAction(int key, int selected, int count, int page) {
    ListKeyAction a;
    page = std::max(page, 1);
    switch (key) {
        case kKeyEnter:
            a.handled = true;
            a.activate = selected >= 0;
            return a;
        case kKeyPageUp:
            // Targets are not limited to the rows here: row 3 with a page of 10 gives -7.
            a.target = selected < 0 ? 0 : selected - page;
            break;
        case kKeyPageDown:
            a.target = selected + page;
            break;
        case kKeyEnd:
            a.target = count - 1;
            break;
        case kKeyHome:
            a.target = 0;
            break;
        case kKeyUp:
            a.target = selected < 0 ? 0 : selected - 1;
            break;
        case kKeyDown:
            a.target = selected + 1;
            break;
        default:
            return a;
    }
    a.handled = true;
    a.select = true;
    return a;
}

int limitSelection(int index, int count) {
    // An empty list gives count - 1 = -1, so any request ends as no selection.
    index = std::min(index, count - 1);
    return index < 0 ? -1 : index;
}

}  // namespace vcl
