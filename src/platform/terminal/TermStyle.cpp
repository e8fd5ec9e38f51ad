#include "platform/terminal/TermStyle.h"

namespace zephyra {

int ansiColour(int pcColour) {
    // Swaps bits 0 and 2 of the colour number; bit 3 (bright) stays.
    static constexpr int low[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return low[pcColour & 7] | (pcColour & 8);
}

TermStyle cellStyle(std::uint8_t attr, ColourDepth depth) {
    const int fore = attr & 0x0F;
    const int back = (attr >> 4) & 0x07;
    TermStyle style;
    style.blink = (attr & 0x80) != 0;
    switch (depth) {
        case ColourDepth::Monochrome:
            // A monochrome adapter shows a light background as reverse video.
            style.reverse = back != 0;
            style.bold = (fore & 8) != 0;
            break;
        case ColourDepth::Eight:
            style.fore = static_cast<std::int8_t>(ansiColour(fore & 7));
            style.back = static_cast<std::int8_t>(ansiColour(back));
            style.bold = (fore & 8) != 0;
            break;
        case ColourDepth::Sixteen:
            style.fore = static_cast<std::int8_t>(ansiColour(fore));
            style.back = static_cast<std::int8_t>(ansiColour(back));
            break;
    }
    return style;
}

}  // namespace zephyra
