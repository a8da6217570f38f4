// The contact sheet of pack pictures (`--sheet OUT NAME...`): one PNG with a
// labelled cell per picture name, eight cells to a row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace app {

constexpr int kSheetWidth = 960;
constexpr int kSheetRowHeight = 80;
constexpr int kSheetColumns = 8;
constexpr int kSheetCellWidth = 120;
constexpr int kSheetLabelDown = 2;
constexpr int kSheetImageDown = 20;

// Height in pixels of a sheet of `count` pictures: 80 per started row of 8.
int contactSheetHeight(std::size_t count);

// Top-left corner of the cell of picture `index`.
void contactSheetCell(std::size_t index, int* x, int* y);

// The label of a cell: "NAME WxH", or "NAME (none)" when the pack has no such
// picture.
std::string contactSheetLabel(const std::string& name, bool found, int width, int height);

// The contact-sheet mode: args[2] is the output path, args[3...] the picture
// names. Writes the sheet and returns the exit code 0.
int runContactSheet(const std::vector<std::wstring>& args);

}  // namespace app
