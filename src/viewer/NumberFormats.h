#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zephyra {

// A byte position in six positions: upper-case hexadecimal digits, always in pairs (a leading 0
// for an odd count), right-aligned with blanks.
std::string formatHexOffset(long long offset);
// A byte position in nine positions, thousands separated by commas: "    1,000"; blanks for the
// positions past 9,999,999, which do not fit.
std::string formatDecimalOffset(long long offset);
// The value of a hexadecimal digit in either case, or -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
// Reads hexadecimal digits from the last character back to the first; blanks do not count.
long long parseHexText(std::string_view text);
// Reads the decimal digits before the first blank.
long long parseDecimalText(std::string_view text);
// The code shown for a byte in the character line: a blank for the control codes that the
// screen would not show as a glyph, the byte itself for every other code.
std::uint8_t displayChar(std::uint8_t byte);
// The value line's text for a byte: "000"-"255" decimal, or "00"-"FF".
std::string decimalValueText(std::uint8_t byte);
std::string hexValueText(std::uint8_t byte);

}  // namespace zephyra
