/*
 * Maps points to photo indexes and photo counts to heights in plain integer arithmetic, without
 * state.
 */
#include "profile/up_grid_math.h"

#include <algorithm>

namespace app {

int gridMargin(int innerWidth) {
    return std::max((innerWidth - kGridBlock) / 2, 0);
}

int gridContentHeight(int count) {
    // Rounds up to whole rows: 4 photos take (4 + 2) / 3 = 2 rows, so 342 pixels.
    return (std::max(count, 0) + kGridColumns - 1) / kGridColumns * kGridCell + kGridBottomGap;
}

int gridHitTest(int x, int y, int scrollOffset, int innerWidth, int count) {
    const int cx = x - gridMargin(innerWidth);
    const int cy = y + scrollOffset - kGridTopGap;
    // Negative offsets must go first, since integer division would turn -1 into row or column 0.
    if (cx < 0 || cy < 0 || cx >= kGridBlock || count <= 0) return -1;
    const int index = cy / kGridCell * kGridColumns + cx / kGridCell;
    return index < count ? index : -1;
}

}  // namespace app
