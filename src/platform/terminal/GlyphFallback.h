#pragma once

#include <cstdint>

namespace zephyra {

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
