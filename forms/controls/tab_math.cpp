/*
 * Works out where tabs sit along a strip and which one a point hits. The layout functions turn
 * widths or a count into adjoining spans, which tabAtX and inTabCloseArea then test; spans include
 * their left edge and exclude their right.
 */
#include "forms/controls/tab_math.h"

#include <algorithm>
#include <cstdint>

namespace vcl {

int naturalTabWidth(int captionWidth, bool hasImage, int imageCellWidth, bool hasCross) {
    // A caption of 50 with a 16 pixel image and a cross needs 50 + 42 + 16 = 108.
    const int content = hasImage ? imageCellWidth + 26 : 22;
    return captionWidth + content + (hasCross ? kTabCrossWidth : 0);
}

std::vector<TabSpan> layoutAutoTabs(const std::vector<int>& naturalWidths, int controlWidth, int edgeWidth) {
    std::vector<TabSpan> tabs(naturalWidths.size());
    std::int64_t total = 0;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        tabs[i].width = naturalWidths[i];
        total += naturalWidths[i];
    }
    const int available = controlWidth - edgeWidth;
    if (total > available && available >= 1) {
        for (TabSpan& t : tabs) {
            // Natural widths 100, 200, 300 in 300 available pixels become 50, 100, 150. The
            // minimum can push the total past the strip: ten tabs of 100 in 300 would get 30 each
            // but take 48, 480 in all.
            const std::int64_t scaled = static_cast<std::int64_t>(t.width) * available / total;
            t.width = static_cast<int>(std::max<std::int64_t>(scaled, kMinScaledTabWidth));
        }
    }
    int x = edgeWidth;
    for (TabSpan& t : tabs) {
        t.x = x;
        x += t.width;
    }
    return tabs;
}

std::vector<TabSpan> layoutEvenTabs(int count, int controlWidth) {
    std::vector<TabSpan> tabs(static_cast<std::size_t>(std::max(count, 0)));
    // Returns before the division by count, which would otherwise divide by zero.
    if (tabs.empty()) return tabs;
    const int each = controlWidth / count;
    for (int i = 0; i < count; ++i) tabs[i] = {i * each, each};
    // A width of 100 for three tabs gives 33, 33 and 34.
    tabs.back().width += controlWidth - each * count;
    return tabs;
}

int tabAtX(const std::vector<TabSpan>& tabs, int x) {
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (x >= tabs[i].x && x < tabs[i].x + tabs[i].width) return static_cast<int>(i);
    return -1;
}

bool inTabCloseArea(const TabSpan& tab, int x) {
    return x >= tab.x + tab.width - kTabCloseArea && x < tab.x + tab.width;
}

int tabContentOffset(int tabWidth, int contentWidth, bool hasCross) {
    const int half = (tabWidth - (hasCross ? kTabCrossWidth : 0) - contentWidth) / 2;
    // Content wider than the tab makes half negative; it then starts 2 pixels in and overruns only
    // on the right.
    return half > 2 ? half : 2;
}

}  // namespace vcl
