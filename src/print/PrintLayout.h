#pragma once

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

// Adds one row: the position of its first byte, the values of its bytes and, when printed, the
// bytes themselves between asterisks (a blank for each byte below 32). Places after the bytes
// given stay blank.
void appendRow(std::string& out, long long position, std::string_view bytes, DisplayMode mode,
               Characters characters);

}  // namespace zephyra::printed
