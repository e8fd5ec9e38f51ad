#pragma once

#include <array>
#include <cstdint>

namespace zephyra {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;
inline constexpr int screenCells = screenRows * screenColumns;

// One text cell: a code page 437 character and a PC attribute byte
// (background * 16 + foreground, bit 7 blink).
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

// The text screen as plain data: 25 rows of 80 cells, cell index (row - 1) * 80 + (column - 1).
// It knows nothing of any terminal; a Display presents it.
using VideoMemory = std::array<Cell, screenCells>;

constexpr int cellIndex(int row, int column) {
    return (row - 1) * screenColumns + (column - 1);
}

// Where the hardware cursor stands and whether it shows.
struct CursorState {
    int row = 1;
    int column = 1;
    bool visible = false;
    friend constexpr bool operator==(const CursorState&, const CursorState&) = default;
};

}  // namespace zephyra
