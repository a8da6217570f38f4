// Geometry of the tab strip: natural tab widths, the placement of the tabs
// along the strip (scaled down when they do not fit), hit tests and where a
// tab's content starts. Pure arithmetic.
#pragma once

#include <vector>

namespace vcl {

struct TabSpan {
    int x = 0;
    int width = 0;

    bool operator==(const TabSpan& o) const { return x == o.x && width == o.width; }
};

// Pixels at the right end of a closable tab where a press asks to close it.
constexpr int kTabCloseArea = 18;
// Pixels kept free for the close cross when a tab's content is placed.
constexpr int kTabCrossWidth = 16;
// No automatically scaled tab gets narrower than this.
constexpr int kMinScaledTabWidth = 48;

// The unscaled width of a tab: caption + 22, or caption + image cell + 26
// with an image; + 16 with a close cross.
int naturalTabWidth(int captionWidth, bool hasImage, int imageCellWidth, bool hasCross);

// Tabs of the given natural widths placed from `edgeWidth`. When their total
// exceeds the available width (control width - edgeWidth, at least 1) each
// width becomes width x available / total (truncated, at least 48).
std::vector<TabSpan> layoutAutoTabs(const std::vector<int>& naturalWidths, int controlWidth, int edgeWidth);

// `count` tabs of control width / count, the last one taking the remainder.
std::vector<TabSpan> layoutEvenTabs(int count, int controlWidth);

// The index of the tab whose [x, x + width) contains x; -1 when none.
int tabAtX(const std::vector<TabSpan>& tabs, int x);

// True when x (control coordinates) lies in the close area of the tab.
bool inTabCloseArea(const TabSpan& tab, int x);

// The content's offset into the tab: half of what is left beside it (and
// beside a close cross), or 2 when that half is not more than 2.
int tabContentOffset(int tabWidth, int contentWidth, bool hasCross);

}  // namespace vcl
