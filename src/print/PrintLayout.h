#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "context/GridState.h"

// The printed form of a byte range: every line ends in CR LF, pages of 55 rows each stand under a
// header, and a form feed on a line of its own separates two pages.
namespace zephyra::printed {

inline constexpr int rowsPerPage = 55;
inline constexpr std::string_view lineEnd = "\r\n";
inline constexpr std::string_view pageBreak = "\f\r\n";

enum class Characters { Printed, Left };

// The lines above the rows of every page: the file, the mode, the column header and a rule.
std::string pageHeader(std::string_view fileName, DisplayMode mode, Characters characters);

// The rows of a print one after the other, from the row at a position on. Each row's position
// text follows from the one before: only when its last group of digits runs over (every hundred
// rows in ASCII mode, every sixteen in HEX mode) is the text made anew from the number.
class RowWriter {
  public:
    RowWriter(long long position, DisplayMode mode, Characters characters);

    // Every row of the layout has this length, its line end included.
    std::size_t rowLength() const { return rowLength_; }
    // Writes the next row at place, rowLength() characters: the position, the values of the bytes
    // given (at most a row's) and, when printed, the bytes themselves between asterisks (a blank
    // for each byte below 32). Places after the bytes given stay blank.
    void write(char* place, std::string_view bytes);

  private:
    template <DisplayMode mode, Characters characters>
    void writeIn(char* place, std::string_view bytes);
    template <DisplayMode mode>
    void advance();

    DisplayMode mode_;
    Characters characters_;
    std::size_t rowLength_;
    long long position_;
    // The position's last group: its last three decimal digits, or its last byte in hex.
    unsigned lastGroup_ = 0;
    // The position's text as last made from its number, whose leading groups stand for every row
    // until the last group runs over; and the last group's characters, from the table of all
    // their texts, or from that text where its leading zeros are left out.
    std::array<char, 9> text_{};
    const char* lastGroupText_ = nullptr;
};

// Adds one row at position, as RowWriter writes it.
void appendRow(std::string& out, long long position, std::string_view bytes, DisplayMode mode,
               Characters characters);

}  // namespace zephyra::printed
