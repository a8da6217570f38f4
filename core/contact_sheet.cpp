/*
 * Does the arithmetic of the picture grid without drawing: sheet height, cell corners and label
 * text.
 */
#include "core/contact_sheet.h"

namespace app {
namespace {

constexpr int kSheetMargin = 4;

}  // namespace

int contactSheetHeight(std::size_t count) {
    // Rounds up to whole rows: 9 pictures give 16 / 8 = 2 rows, 160 pixels; 0 pictures give 0.
    return static_cast<int>((count + kSheetColumns - 1) / kSheetColumns) * kSheetRowHeight;
}

void contactSheetCell(std::size_t index, int* x, int* y) {
    *x = static_cast<int>(index % kSheetColumns) * kSheetCellWidth + kSheetMargin;
    *y = static_cast<int>(index / kSheetColumns) * kSheetRowHeight;
}

std::string contactSheetLabel(const std::string& name, bool found, int width, int height) {
    if (!found) return name + " (none)";
    return name + " " + std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace app
