#pragma once

#include <array>
#include <cstddef>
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
// The same texts written in place, for the code that formats row after row: six characters from
// place on (blanks for the positions from 16^6 on, which do not fit), or nine.
void writeHexOffset(long long offset, char* place);
void writeDecimalOffset(long long offset, char* place);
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
namespace numberTexts {

inline constexpr char hexDigits[] = "0123456789ABCDEF";

// "000" to "999", three characters each.
inline constexpr auto threeDigits = [] {
    std::array<char, 3000> digits{};
    for (std::size_t i = 0; i < 1000; ++i) {
        digits[i * 3] = static_cast<char>('0' + i / 100);
        digits[i * 3 + 1] = static_cast<char>('0' + i / 10 % 10);
        digits[i * 3 + 2] = static_cast<char>('0' + i % 10);
    }
    return digits;
}();

// "00" to "FF", two characters each.
inline constexpr auto twoHexDigits = [] {
    std::array<char, 512> digits{};
    for (std::size_t i = 0; i < 256; ++i) {
        digits[i * 2] = hexDigits[i >> 4];
        digits[i * 2 + 1] = hexDigits[i & 15];
    }
    return digits;
}();

}  // namespace numberTexts

// The value line's text for a byte: "000"-"255" decimal, or "00"-"FF". Inline, as the print calls
// them for every byte.
constexpr std::string_view decimalValueText(std::uint8_t byte) {
    return {numberTexts::threeDigits.data() + std::size_t{byte} * 3, 3};
}
constexpr std::string_view hexValueText(std::uint8_t byte) {
    return {numberTexts::twoHexDigits.data() + std::size_t{byte} * 2, 2};
}

}  // namespace zephyra
