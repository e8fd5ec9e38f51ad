#pragma once

#include "context/GridState.h"

// Where the grid's cells lie on screen. Cells are numbered from 1 across the page; each grid row
// is a character line with the value line below it.
namespace zephyra::grid {

inline constexpr int firstCharRow = 9;  // character line of grid row 1
inline constexpr int lastCharRow = 21;  // character line of grid row 5
inline constexpr int rowStep = 3;

// The character line of cell i; its value line is the next screen row.
constexpr int cellRow(DisplayMode mode, int i) {
    return firstCharRow + rowStep * ((i - 1) / bytesPerRowOf(mode));
}

// The first column of cell i's value field: three columns in ASCII mode, two in HEX mode.
constexpr int cellColumn(DisplayMode mode, int i) {
    const int k = (i - 1) % bytesPerRowOf(mode);
    return mode == DisplayMode::Ascii ? 25 + 4 * k : 21 + 3 * k;
}

// The column of cell i's character: the middle of the value field in ASCII mode, its first
// column in HEX mode.
constexpr int cellCharColumn(DisplayMode mode, int i) {
    return cellColumn(mode, i) + (mode == DisplayMode::Ascii ? 1 : 0);
}

// Where a row's offset label stands on its value line, and how wide it is.
constexpr int labelColumn(DisplayMode mode) {
    return mode == DisplayMode::Ascii ? 15 : 14;
}

}  // namespace zephyra::grid
