/*
 * Builds the empty grid for both display modes as text and puts the one for the current mode on
 * screen with that mode's attributes. The text has no line breaks: the rectangle's width from
 * frameGeometry splits it into lines, so both must change together.
 */
#include "viewer/GridFrame.h"

#include "context/Context.h"
#include "platform/Cp437.h"

namespace zephyra {

namespace {

std::string buildFrame(std::string_view top, std::string_view header, std::string_view separator,
                       std::string_view data, std::string_view bottom) {
    // Makes 18 lines: three above the data, five grid rows of two lines each, four separators
    // between them and the bottom. The first data line is the fourth, which has to fall on
    // grid::firstCharRow.
    std::string lines = std::string(top) + std::string(header) + std::string(separator);
    for (int gridRow = 0; gridRow < 5; ++gridRow) {
        if (gridRow > 0) lines += separator;
        lines += std::string(data) + std::string(data);
    }
    return cp437FromUtf8(lines + std::string(bottom));
}

}  // namespace

const std::string& gridFrameText(DisplayMode mode) {
    // Both texts are built once, on the first call, so the returned reference stays valid.
    static const std::string ascii =
        buildFrame("┌─────────┬───┬───┬───┬───┬───┬───┬───┬───┬───┬───┐",
                   "│ BYTE #  │ 0 │ 1 │ 2 │ 3 │ 4 │ 5 │ 6 │ 7 │ 8 │ 9 │",
                   "├─────────┼───┼───┼───┼───┼───┼───┼───┼───┼───┼───┤",
                   "│         │   │   │   │   │   │   │   │   │   │   │",
                   "└─────────┴───┴───┴───┴───┴───┴───┴───┴───┴───┴───┘");
    static const std::string hex =
        buildFrame("┌──────┬──┬──┬──┬──┬──┬──┬──┬──┬──┬──┬──┬──┬──┬──┬──┬──┐",
                   "│BYTE #│0 │1 │2 │3 │4 │5 │6 │7 │8 │9 │A │B │C │D │E │F │",
                   "├──────┼──┼──┼──┼──┼──┼──┼──┼──┼──┼──┼──┼──┼──┼──┼──┼──┤",
                   "│      │  │  │  │  │  │  │  │  │  │  │  │  │  │  │  │  │",
                   "└──────┴──┴──┴──┴──┴──┴──┴──┴──┴──┴──┴──┴──┴──┴──┴──┴──┘");
    return mode == DisplayMode::Ascii ? ascii : hex;
}

void drawGridFrame(Context& ctx) {
    const DisplayMode mode = ctx.grid.displayMode;
    const FrameGeometry frame = frameGeometry(mode);
    const std::string& attrs =
        mode == DisplayMode::Ascii ? ctx.colours.asciiFrameAttrs : ctx.colours.hexFrameAttrs;
    ctx.screen.putScreenRect(frame.top, frame.left, frame.height, frame.width, gridFrameText(mode),
                             attrs);
    ctx.screen.useWindowColours();
    // Both mode texts are 12 characters long, so either one fully covers the other.
    ctx.screen.printAt(23, 1, mode == DisplayMode::Ascii ? " MODE=ASCII " : " MODE=HEX   ");
}

}  // namespace zephyra
