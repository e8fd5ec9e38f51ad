#include <gtest/gtest.h>

#include <string>

#include "print/PrintLayout.h"
#include "viewer/NumberFormats.h"

namespace zephyra {
namespace {

// Rows written one after the other show each row's own position, also where the text of the
// position changes its shape (a new group, a comma, a pair of hexadecimal digits, no place left),
// and are the rows that a row written on its own gives.
TEST(PrintLayout, RunningRowsShowEveryPosition) {
    struct Case {
        DisplayMode mode;
        long long first;
        int rows;
    };
    const Case cases[] = {
        {DisplayMode::Ascii, 0, 250},          // "0" to "2,490"
        {DisplayMode::Ascii, 997'000, 400},    // to 1,000,000
        {DisplayMode::Ascii, 9'997'000, 400},  // past 9,999,999, which does not fit
        {DisplayMode::Ascii, 12'345, 3},       // rows that start anywhere
        {DisplayMode::Hex, 0, 300},            // "00" to "12B0"
        {DisplayMode::Hex, 0xFF00, 40},        // to 010000
        {DisplayMode::Hex, 0xFFFF00, 40},      // past FFFFFF
    };
    const std::string bytes("\x00\x1f A\x7f\x80\xff\x10\x09\x0d\x20\x30\x40\x50\x60\x70", 16);
    for (const Case& c : cases) {
        for (const auto characters : {printed::Characters::Printed, printed::Characters::Left}) {
            printed::RowWriter rows(c.first, c.mode, characters);
            std::string row(rows.rowLength(), '?');
            const long long perRow = bytesPerRowOf(c.mode);
            for (int i = 0; i < c.rows; ++i) {
                const long long position = c.first + i * perRow;
                rows.write(row.data(), bytes);
                std::string alone;
                printed::appendRow(alone, position, bytes, c.mode, characters);
                ASSERT_EQ(row, alone) << position;
                const std::string shown = c.mode == DisplayMode::Ascii
                                              ? formatDecimalOffset(position)
                                              : formatHexOffset(position);
                ASSERT_EQ(row.substr(0, shown.size()), shown) << position;
            }
        }
    }
}

}  // namespace
}  // namespace zephyra
