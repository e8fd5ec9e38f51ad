#include "print/PrintLayout.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "viewer/NumberFormats.h"

namespace zephyra::printed {

namespace {

void endLine(std::string& out) {
    out.append(lineEnd);
}

}  // namespace

std::string pageHeader(std::string_view fileName, DisplayMode mode, Characters characters) {
    const bool ascii = mode == DisplayMode::Ascii;
    std::string header = "FILE = ";
    header.append(fileName);
    endLine(header);
    header.append(ascii ? "MODE = ASCII" : "MODE = HEX");
    endLine(header);
    header.append(" ");
    endLine(header);
    header.append(ascii ? "   BYTE #    0   1   2   3   4   5   6   7   8   9"
                        : "BYTE #   0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F");
    if (characters == Characters::Printed) {
        header.append(ascii ? "     0123456789" : "     0123456789ABCDEF");
    } else {
        header.append(" ");
    }
    endLine(header);
    header.append(ascii ? 66 : 77, '-');
    endLine(header);
    header.append(" ");
    endLine(header);
    return header;
}

namespace {

// Each byte's decimal value and the blank after it, so that a value goes into its place in one
// store of four characters.
constexpr auto spacedDecimalValues = [] {
    std::array<char, 256 * 4> texts{};
    for (std::size_t b = 0; b < 256; ++b) {
        const std::string_view digits = decimalValueText(static_cast<std::uint8_t>(b));
        std::copy(digits.begin(), digits.end(), texts.begin() + static_cast<std::ptrdiff_t>(b * 4));
        texts[b * 4 + 3] = ' ';
    }
    return texts;
}();

// One row in a layout known at compile time, so that every width is a constant: the position, 3
// blanks, a value every 4 (or 3) places, each 3 (or 2) wide, then the characters between asterisks
// or one blank, and the line end. Places without a byte stay blank.
template <DisplayMode mode, Characters characters>
void appendRowIn(std::string& out, long long position, std::string_view bytes) {
    constexpr bool ascii = mode == DisplayMode::Ascii;
    constexpr bool printed = characters == Characters::Printed;
    constexpr auto perRow = static_cast<std::size_t>(bytesPerRowOf(mode));
    constexpr std::size_t step = ascii ? 4 : 3;
    constexpr std::size_t text = (ascii ? 9 : 6) + 3;
    constexpr std::size_t after = text + perRow * step - 1;
    constexpr std::size_t width = after + (printed ? 3 + 1 + perRow + 1 : 1) + lineEnd.size();
    // Written in place in the page: a row made in a buffer of its own and copied in would be read
    // back while its last single-byte stores are still on their way, which stalls the copy.
    const std::size_t start = out.size();
    out.append(width, ' ');
    char* const row = out.data() + start;
    if constexpr (ascii) {
        writeDecimalOffset(position, row);
    } else {
        writeHexOffset(position, row);
    }
    const std::size_t count = std::min(bytes.size(), perRow);
    const auto value = [&](std::size_t j) {
        const auto b = static_cast<std::uint8_t>(bytes[j]);
        if constexpr (ascii) {
            // The blank after the last value is the first of the ones that follow it.
            std::memcpy(row + text + j * step, spacedDecimalValues.data() + b * step, step);
        } else {
            std::memcpy(row + text + j * step, hexValueText(b).data(), 2);
        }
        if constexpr (printed) {
            if (b >= 32) row[after + 4 + j] = static_cast<char>(b);
        }
    };
    // A whole row, the usual one, in a loop of constant length that the compiler unrolls.
    if (count == perRow) {
        for (std::size_t j = 0; j < perRow; ++j)
            value(j);
    } else {
        for (std::size_t j = 0; j < count; ++j)
            value(j);
    }
    if constexpr (printed) {
        row[after + 3] = '*';
        row[after + 4 + perRow] = '*';
    }
    std::memcpy(row + width - lineEnd.size(), lineEnd.data(), lineEnd.size());
}

}  // namespace

void appendRow(std::string& out, long long position, std::string_view bytes, DisplayMode mode,
               Characters characters) {
    const bool printed = characters == Characters::Printed;
    if (mode == DisplayMode::Ascii) {
        if (printed) {
            appendRowIn<DisplayMode::Ascii, Characters::Printed>(out, position, bytes);
        } else {
            appendRowIn<DisplayMode::Ascii, Characters::Left>(out, position, bytes);
        }
    } else if (printed) {
        appendRowIn<DisplayMode::Hex, Characters::Printed>(out, position, bytes);
    } else {
        appendRowIn<DisplayMode::Hex, Characters::Left>(out, position, bytes);
    }
}

}  // namespace zephyra::printed
