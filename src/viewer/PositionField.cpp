/*
 * Edits a row of digit places in a string, with a screen column as the cursor. Each change goes
 * into the string first and is then printed from it, so screen and string agree.
 */
#include "viewer/PositionField.h"

#include <algorithm>

#include "screen/Screen.h"

namespace zephyra {

namespace {

bool isDigit(bool hex, std::uint8_t c) {
    if (c >= '0' && c <= '9') return true;
    return hex && c >= 'A' && c <= 'F';
}

void showPlace(Screen& screen, PositionField& field, int column) {
    screen.locate(field.row, column);
    screen.printCodes(std::string(1, field.at(column)));
}

}  // namespace

int PositionField::columnAfterDigits() const {
    // With nothing but blanks, find_last_not_of gives npos and adding 1 wraps to 0, so the result
    // is firstColumn.
    const std::size_t count = places.find_last_not_of(' ') + 1;
    return std::min(firstColumn + static_cast<int>(count), lastColumn);
}

void PositionField::edit(Screen& screen, const Key& key) {
    if (key.is(keycode::Backspace) || key.isScan(scan::Left)) {
        // The cursor cannot pass the last place, so after that place is filled it stands on the
        // newest digit instead of after it; that digit is removed without a step back.
        if (cursorColumn == lastColumn && at(cursorColumn) != ' ') {
            at(cursorColumn) = ' ';
        } else {
            if (cursorColumn > firstColumn) --cursorColumn;
            at(cursorColumn) = cursorColumn == firstColumn ? '0' : ' ';
        }
        showPlace(screen, *this, cursorColumn);
        return;
    }
    // In hexadecimal the letter is raised to upper case first, because isDigit accepts only 'A' to
    // 'F'.
    const std::uint8_t c = hex ? key.upper() : key.code();
    if (!key.isChar() || !isDigit(hex, c)) return;
    at(cursorColumn) = static_cast<char>(c);
    showPlace(screen, *this, cursorColumn);
    if (cursorColumn < lastColumn) ++cursorColumn;
}

}  // namespace zephyra
