/*
 * Checks the conversions between numbers and the fixed-width text of the view screen, and the
 * places of the cells in the grid. Nothing here starts the program: the functions are called
 * directly with tables of input and expected result. The formatters and parsers are tested apart,
 * not as round trips, because they pad on opposite sides: output is aligned right, input fields
 * left.
 */
#include <gtest/gtest.h>

#include "viewer/CellGeometry.h"
#include "viewer/NumberFormats.h"

namespace zephyra {
namespace {

// Six columns, filled in pairs of digits: 256 is 100 in hex and gets a leading zero, "  0100".
// 16777216 would need a seventh digit and gives blanks.
TEST(NumberFormats, HexOffsetsComeInPairsRightAligned) {
    const std::pair<long long, const char*> cases[] = {
        {0, "    00"},       {10, "    0A"},       {16, "    10"},       {255, "    FF"},
        {256, "  0100"},     {4096, "  1000"},     {74565, "012345"},    {1048576, "100000"},
        {9999998, "98967E"}, {16777215, "FFFFFF"}, {16777216, "      "},
    };
    for (const auto& [offset, text] : cases)
        EXPECT_EQ(formatHexOffset(offset), text) << offset;
}

// Nine columns hold at most "9,999,999"; one more gives blanks. Zeros inside a group have to stay,
// as in 5007, "5,007".
TEST(NumberFormats, DecimalOffsetsCarryThousandsCommas) {
    const std::pair<long long, const char*> cases[] = {
        {0, "        0"},       {40, "       40"},      {999, "      999"},
        {1000, "    1,000"},    {123456, "  123,456"},  {1000000, "1,000,000"},
        {9999990, "9,999,990"}, {9999999, "9,999,999"}, {10000000, "         "},
        {5007, "    5,007"},    {12034, "   12,034"},   {1005007, "1,005,007"},
        {9, "        9"},       {100, "      100"},     {100000, "  100,000"},
    };
    for (const auto& [offset, text] : cases)
        EXPECT_EQ(formatDecimalOffset(offset), text) << offset;
}

// A blank between digits is passed over and does not end the number: "1 2   " is 1 * 16 + 2 = 18.
TEST(NumberFormats, HexTextIsReadFromTheRightSkippingBlanks) {
    const std::pair<const char*, long long> cases[] = {
        {"00    ", 0},  {"001A  ", 26}, {"ABCDEF", 11259375}, {"0F4240", 1000000}, {"000F40", 3904},
        {"1A    ", 26}, {"      ", 0},  {"ff    ", 255},      {"1 2   ", 0x12},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseHexText(text), value) << text;
}

// The refused characters are the direct neighbours of the three digit ranges, where a wrong bound
// would show.
TEST(NumberFormats, HexDigitsInEitherCaseAndNothingAroundThem) {
    const std::pair<char, int> cases[] = {
        {'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15}, {'/', -1},
        {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {' ', -1}, {'\0', -1},
    };
    for (const auto& [c, value] : cases)
        EXPECT_EQ(hexDigitValue(c), value) << c;
}

// Unlike hex text, decimal text stops at a blank: "12 34" is 12. Text without digits is 0.
TEST(NumberFormats, DecimalTextEndsAtTheFirstBlank) {
    const std::pair<const char*, long long> cases[] = {
        {"0        ", 0},         {"         ", 0},  {"40       ", 40}, {"9999999  ", 9999999},
        {"123456789", 123456789}, {"12 34    ", 12}, {"", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseDecimalText(text), value) << text;
}

TEST(NumberFormats, ControlCodesShowBlankEverythingElseItsGlyph) {
    // Code 8 is not in the list although 7 and 9 are, so it keeps its glyph.
    const std::uint8_t blanks[] = {0, 7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const bool blank =
            std::find(std::begin(blanks), std::end(blanks), byte) != std::end(blanks);
        EXPECT_EQ(displayChar(byte), blank ? ' ' : byte) << code;
    }
    EXPECT_EQ(decimalValueText(13), "013");
    EXPECT_EQ(decimalValueText(255), "255");
    EXPECT_EQ(hexValueText(10), "0A");
    EXPECT_EQ(hexValueText(255), "FF");
}

TEST(CellGeometry, CellsOfBothModes) {
    struct Case {
        DisplayMode mode;
        int cell, row, valueColumn, charColumn;
    };
    // ASCII has 10 cells in a row, 4 columns apart: cell 10 is at 25 + 9 * 4 = 61. HEX has 16, 3
    // apart: 21 + 15 * 3 = 66. Rows are 3 lines apart, so the fifth is 9 + 4 * 3 = 21.
    const Case cases[] = {
        {DisplayMode::Ascii, 1, 9, 25, 26},   {DisplayMode::Ascii, 10, 9, 61, 62},
        {DisplayMode::Ascii, 11, 12, 25, 26}, {DisplayMode::Ascii, 50, 21, 61, 62},
        {DisplayMode::Hex, 1, 9, 21, 21},     {DisplayMode::Hex, 16, 9, 66, 66},
        {DisplayMode::Hex, 17, 12, 21, 21},   {DisplayMode::Hex, 80, 21, 66, 66},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid::cellRow(c.mode, c.cell), c.row) << c.cell;
        EXPECT_EQ(grid::cellColumn(c.mode, c.cell), c.valueColumn) << c.cell;
        EXPECT_EQ(grid::cellCharColumn(c.mode, c.cell), c.charColumn) << c.cell;
    }
}

}  // namespace
}  // namespace zephyra
