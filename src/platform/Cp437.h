#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zephyra {

// Code page 437: the one table used by the terminal, the test screen and the program's texts.

// The UTF-8 glyph shown for a character code; 0 and 255 show as a blank.
std::string_view cp437Glyph(std::uint8_t code);
// The same glyph as one Unicode character.
char32_t cp437CodePoint(std::uint8_t code);
// The code of a Unicode character, or -1 when code page 437 has none; 255 for the no-break space.
int cp437FromCodePoint(char32_t codePoint);
// Texts are written in UTF-8 in the code; this gives their character codes.
std::string cp437FromUtf8(std::string_view text);
std::string utf8FromCp437(std::string_view codes);

}  // namespace zephyra
