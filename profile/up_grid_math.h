// The arithmetic of the photo grid of the user-profile window: square cells
// in three columns, the block centred, a few pixels of air above the first
// row.
#pragma once

namespace app {

inline constexpr int kGridCell = 167;
inline constexpr int kGridColumns = 3;
inline constexpr int kGridBlock = kGridCell * kGridColumns;  // 501
inline constexpr int kGridTopGap = 4;
inline constexpr int kGridBottomGap = 8;
// The picture box inside a cell and the largest thumbnail it shows.
inline constexpr int kGridBoxInset = 8;
inline constexpr int kGridBoxTop = 12;
inline constexpr int kGridThumb = 151;

// The left margin that centres the block in a width without the scroll bar.
int gridMargin(int innerWidth);
// The content height of that many photos.
int gridContentHeight(int count);
// The photo index under a point of the control (x, y relative to it) with
// that scroll offset, or -1.
int gridHitTest(int x, int y, int scrollOffset, int innerWidth, int count);

}  // namespace app
