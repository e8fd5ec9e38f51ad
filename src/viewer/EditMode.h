#pragma once

#include <cstdint>

#include "platform/Key.h"

namespace zephyra {

struct Context;

// Edit mode: every byte typed goes into the file at once, at the highlighted cell.

// F1 in the viewer: off, or on after the backup question (asked until a backup was made).
void toggleEdit(Context& ctx);
// The warning on row 5, the tone, and the highlight on cell 1.
void switchEditOn(Context& ctx);

// A cell's character line in the window colours, or back in the data colours.
void highlightCell(Context& ctx, int i);
void unhighlightCell(Context& ctx, int i);

// The byte of the highlighted cell becomes value: kept for undo, written to the file, shown;
// on the end cell it is appended and the end mark moves on.
void enterByte(Context& ctx, std::uint8_t value);

// The keys the viewer passes on with edit mode on: a one-character key (ASCII mode: that byte;
// HEX mode: the first of two hexadecimal digits), F6 (a zero byte, ASCII mode only) and F7 (undo).
void typeKey(Context& ctx, Key key);
void enterZero(Context& ctx);
void undoCell(Context& ctx);

}  // namespace zephyra
