#pragma once

#include <array>
#include <cstdint>

#include "platform/terminal/TerminalDescription.h"

namespace zephyra {

// What a character code is sent as: its bytes in the locale's encoding, or a character of the
// terminal's line-drawing set. A blank is a single space.
struct Glyph {
    std::array<char, 4> bytes{' '};
    std::uint8_t length = 1;
    bool lineDrawing = false;
    bool blank() const { return length == 1 && bytes[0] == ' ' && !lineDrawing; }
};
using GlyphTable = std::array<Glyph, 256>;

// What each character code is sent as: its glyph in the locale's encoding, else a symbol of the
// terminal's line-drawing set that looks alike, else an ASCII look-alike.
GlyphTable glyphTable(const TerminalDescription& terminal);

// What a code page 437 glyph becomes on a terminal whose character set lacks it: a symbol of the
// terminal's line-drawing set where one looks alike, otherwise an ASCII character.
enum class LineDrawing {
    None,
    HLine,
    VLine,
    ULCorner,
    URCorner,
    LLCorner,
    LRCorner,
    LTee,
    RTee,
    TTee,
    BTee,
    Plus,
    Board,
    CheckerBoard,
    Block,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Diamond,
    Bullet,
    Degree,
    PlusMinus,
    GreaterEqual,
    LessEqual,
    Pi,
    Sterling,
};

LineDrawing lineDrawingOf(std::uint8_t code);
// A printable ASCII character (32-126) that looks like the glyph.
char asciiLookAlike(std::uint8_t code);

}  // namespace zephyra
