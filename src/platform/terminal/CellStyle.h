#pragma once

#include <cstdint>

namespace zephyra {

// How many colours the terminal shows the PC palette with.
enum class ColourDepth {
    Monochrome,  // attributes only, as on a monochrome adapter
    Eight,       // eight colours, bright foregrounds in bold
    Sixteen,     // the sixteen ANSI colours
};

// What a terminal is asked to show for one PC attribute byte.
struct CellStyle {
    int fore = -1;  // ANSI colour number, -1 without colour
    int back = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    friend constexpr bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The ANSI colour of PC palette colour 0-15: the PC counts blue as 1 and red as 4, ANSI the
// other way round.
int ansiColour(int pcColour);

CellStyle cellStyle(std::uint8_t attr, ColourDepth depth);

}  // namespace zephyra
