/*
 * Holds the screen as an array of character and attribute cells and moves text between it and the
 * callers; nothing here reaches the display until present() hands the array over. Printing starts
 * at the cursor that locate() sets, takes the current attribute and moves the cursor on. Runs,
 * rectangles and fill() carry their own attributes and leave the cursor alone.
 */
#include <cassert>

#include "platform/Cp437.h"
#include "screen/Screen.h"

namespace zephyra {

Screen::Screen(Display& display, Keyboard& keyboard, Clock& clock, Speaker& speaker,
               ColourScheme& colours)
    : display_(display), keyboard_(keyboard), clock_(clock), speaker_(speaker), colours_(colours) {}

// Mode 3 gives segment B800 and a syncToRetrace of -1; mode 7 gives B000 and 0.
void Screen::detectVideo(int videoMode) {
    // Modes below 7 are the colour adapter's; 7 and above the monochrome one's.
    video_.videoSegment = videoMode < 7 ? 0xB800 : 0xB000;
    video_.syncToRetrace = video_.videoSegment == 0xB800 ? -1 : 0;
}

// The host has no retrace to wait for: the cells are the console's own buffer.
void Screen::writeCellRun(int count, std::string_view chars, std::string_view attrs, int start,
                          int cellIndex) {
    assert(count >= 1 && cellIndex + count <= screenCells);
    assert(static_cast<std::size_t>(start + count) <= chars.size() && chars.size() == attrs.size());
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(start + i);
        memory_[static_cast<std::size_t>(cellIndex + i)] = {static_cast<std::uint8_t>(chars[at]),
                                                            static_cast<std::uint8_t>(attrs[at])};
    }
}

// Overwrites characters in place and never grows the strings, so both must already have room for
// start + count; saveScreenRect sizes them first.
void Screen::readCellRun(int count, std::string& chars, std::string& attrs, int start,
                         int cellIndex) {
    assert(count >= 1 && cellIndex + count <= screenCells);
    assert(static_cast<std::size_t>(start + count) <= chars.size() && chars.size() == attrs.size());
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(start + i);
        const Cell cell = memory_[static_cast<std::size_t>(cellIndex + i)];
        chars[at] = static_cast<char>(cell.ch);
        attrs[at] = static_cast<char>(cell.attr);
    }
}

void Screen::saveScreenRect(int top, int left, int height, int width, std::string& chars,
                            std::string& attrs) {
    const auto size = static_cast<std::size_t>(width * height);
    chars.assign(size, '\0');
    attrs.assign(size, '\0');
    // Rows are packed without gaps: with a width of 30, row 3 of the rectangle starts at offset
    // 60, which is the layout putScreenRect expects.
    for (int i = 1; i <= height; ++i)
        readCellRun(width, chars, attrs, (i - 1) * width, cellIndex(top + i - 1, left));
}

void Screen::putScreenRect(int top, int left, int height, int width, std::string_view chars,
                           std::string_view attrs) {
    for (int i = 1; i <= height; ++i)
        writeCellRun(width, chars, attrs, (i - 1) * width, cellIndex(top + i - 1, left));
}

void Screen::locate(int row, int column) {
    console_.row = row;
    console_.column = column;
}

void Screen::showCursorAt(int row, int column) {
    locate(row, column);
    console_.cursorVisible = true;
}

void Screen::putCell(int index, std::uint8_t ch) {
    memory_[static_cast<std::size_t>(index)] = {ch, console_.attr};
}

// Characters go to the cursor cell and the cursor moves on; output stops at the screen's last
// cell, so the screen never scrolls.
void Screen::printCodes(std::string_view codes) {
    int index = cellIndex(console_.row, console_.column);
    for (const char code : codes) {
        if (index >= screenCells) break;
        putCell(index++, static_cast<std::uint8_t>(code));
    }
    // Text that ends in column 80 leaves the cursor in column 1 of the next row, but after the
    // screen's last cell index 2000 is pulled back to 1999: row 25, column 80.
    const int next = index < screenCells ? index : screenCells - 1;
    console_.row = next / screenColumns + 1;
    console_.column = next % screenColumns + 1;
}

// Takes UTF-8; bytes already in code page 437 go to printCodes directly, as converting them again
// would garble them.
void Screen::print(std::string_view text) {
    printCodes(cp437FromUtf8(text));
}

void Screen::fill(int row, int column, int count, std::uint8_t ch, std::uint8_t attr) {
    const int first = cellIndex(row, column);
    for (int i = 0; i < count && first + i < screenCells; ++i)
        memory_[static_cast<std::size_t>(first + i)] = {ch, attr};
}

// The blanks take the current attribute, so the colours have to be set first.
void Screen::clearScreen() {
    memory_.fill({' ', console_.attr});
    locate(1, 1);
}

}  // namespace zephyra
