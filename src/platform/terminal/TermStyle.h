#pragma once

#include <cstdint>

namespace zephyra {

// A terminal's own attributes for a cell: ANSI colour numbers, -1 for the terminal's own colour.
struct TermStyle {
    std::int8_t fore = -1;
    std::int8_t back = -1;
    // A frame holds many cells, and a few copies of a frame are made for each one sent.
    bool bold : 1 = false;
    bool blink : 1 = false;
    bool reverse : 1 = false;
    friend constexpr bool operator==(const TermStyle&, const TermStyle&) = default;
};

// How many colours the terminal shows the PC palette with.
enum class ColourDepth {
    Monochrome,  // attributes only, as on a monochrome adapter
    Eight,       // eight colours, bright foregrounds in bold
    Sixteen,     // the sixteen ANSI colours
};

// The ANSI colour of PC palette colour 0-15: the PC counts blue as 1 and red as 4, ANSI the
// other way round.
int ansiColour(int pcColour);

// What a terminal is asked to show for one PC attribute byte, blinking included.
TermStyle cellStyle(std::uint8_t attr, ColourDepth depth);

}  // namespace zephyra
