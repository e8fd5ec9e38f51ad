#pragma once

#include <cstdint>
#include <string>

#include "platform/Key.h"

namespace zephyra {

class Screen;

// A byte position typed into a window: one character per place, on one row from firstColumn to
// lastColumn, in decimal or in hexadecimal. A digit replaces the place under the cursor, which
// then moves right but never past the last place. Backspace (or Left) blanks the last place when
// the cursor stands on it with a digit there; otherwise the cursor steps back, never before the
// first place, and blanks the place it reaches, the first place becoming "0" instead.
struct PositionField {
    bool hex = false;
    int row = 0;
    int firstColumn = 0;
    int lastColumn = 0;
    std::string places;  // from firstColumn on; may hold one blank more than the field's places
    int cursorColumn = 0;

    char& at(int column) { return places[static_cast<std::size_t>(column - firstColumn)]; }
    // The column after the last digit, not beyond the last place.
    int columnAfterDigits() const;
    // Digits and Backspace change the field (shown at once); every other key is ignored.
    void edit(Screen& screen, const Key& key);
};

}  // namespace zephyra
