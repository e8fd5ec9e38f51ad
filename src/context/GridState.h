#pragma once

#include <string>

namespace zephyra {

enum class DisplayMode { Ascii, Hex };

// Ten bytes a row in ASCII mode and sixteen in HEX mode, on the screen as on paper.
constexpr int bytesPerRowOf(DisplayMode mode) {
    return mode == DisplayMode::Ascii ? 10 : 16;
}

// The byte grid's mode and geometry; carried over from one file to the next.
struct GridState {
    DisplayMode displayMode = DisplayMode::Ascii;
    int bytesPerRow = 10;
    int bytesPerPage = 50;

    void setMode(DisplayMode mode) {
        displayMode = mode;
        bytesPerRow = bytesPerRowOf(mode);
        bytesPerPage = bytesPerRow * 5;
    }
};

enum class ScrollKind { Full, BackOneRow, ForwardOneRow };

// One page of the grid as read and drawn.
struct PageState {
    std::string pageBytes;  // bytesPerPage bytes, blanks after the end of the file
    std::string undoBytes;  // each cell's value before its last change
    int eofCell = 1;        // the first cell after the last byte read
    ScrollKind scrollKind = ScrollKind::Full;
    int firstDrawRow = 9;
    int lastDrawRow = 21;
    int firstDrawCell = 1;
    bool redrawFrame = false;
};

}  // namespace zephyra
