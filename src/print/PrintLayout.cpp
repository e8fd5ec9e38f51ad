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
    // A full row with characters fills this width: in decimal 3 + 39 + 4 + 10 + 1 = 57, leaving 9
    // places for the position; in hex 71, leaving 6.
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

// The places of a row in a layout known at compile time, so that every width is a constant: the
// position (its leading groups, then its last), 3 blanks, a value every 4 (or 3) places, each 3
// (or 2) wide, then the characters between asterisks or one blank, and the line end.
template <DisplayMode mode, Characters characters>
struct Layout {
    static constexpr bool ascii = mode == DisplayMode::Ascii;
    static constexpr bool printed = characters == Characters::Printed;
    static constexpr auto perRow = static_cast<std::size_t>(bytesPerRowOf(mode));
    static constexpr std::size_t lastGroupWidth = ascii ? 3 : 2;
    static constexpr std::size_t leadingWidth = ascii ? 6 : 4;
    static constexpr std::size_t step = ascii ? 4 : 3;
    static constexpr std::size_t text = leadingWidth + lastGroupWidth + 3;
    static constexpr std::size_t after = text + perRow * step - 1;
    static constexpr std::size_t width =
        after + (printed ? 3 + 1 + perRow + 1 : 1) + lineEnd.size();
    // A row without a byte: blanks, the asterisks and the line end.
    static constexpr auto blank = [] {
        std::array<char, width> row{};
        row.fill(' ');
        if (printed) {
            row[after + 3] = '*';
            row[after + 4 + perRow] = '*';
        }
        std::copy(lineEnd.begin(), lineEnd.end(), row.end() - lineEnd.size());
        return row;
    }();
};

// From a position of this size on, the last group of digits is shown whole, leading zeros and
// all: a thousand in ASCII mode, 256 in HEX mode; and from the first past the largest that fits,
// the position is blank.
constexpr unsigned groupSize(DisplayMode mode) {
    return mode == DisplayMode::Ascii ? 1000 : 256;
}
constexpr long long largestShown(DisplayMode mode) {
    return mode == DisplayMode::Ascii ? 9'999'999 : (1LL << 24) - 1;
}

}  // namespace

RowWriter::RowWriter(long long position, DisplayMode mode, Characters characters)
    : mode_(mode),
      characters_(characters),
      rowLength_(mode == DisplayMode::Ascii
                     ? (characters == Characters::Printed
                            ? Layout<DisplayMode::Ascii, Characters::Printed>::width
                            : Layout<DisplayMode::Ascii, Characters::Left>::width)
                     : (characters == Characters::Printed
                            ? Layout<DisplayMode::Hex, Characters::Printed>::width
                            : Layout<DisplayMode::Hex, Characters::Left>::width)),
      // The row before the first, whose last group runs over at once: the first row's text is
      // made from its number.
      position_(position - bytesPerRowOf(mode)),
      lastGroup_(groupSize(mode)) {
    if (mode == DisplayMode::Ascii) {
        advance<DisplayMode::Ascii>();
    } else {
        advance<DisplayMode::Hex>();
    }
}

template <DisplayMode mode>
void RowWriter::advance() {
    constexpr bool ascii = mode == DisplayMode::Ascii;
    constexpr auto perRow = static_cast<unsigned>(bytesPerRowOf(mode));
    constexpr unsigned size = groupSize(mode);
    position_ += perRow;
    lastGroup_ += perRow;
    // Only the last group changes: its text is taken from the table, and nothing is stored in
    // a text that the next row then reads back.
    if (lastGroup_ < size && position_ >= size && position_ <= largestShown(mode)) {
        lastGroupText_ = ascii ? numberTexts::threeDigits.data() + lastGroup_ * 3
                               : numberTexts::twoHexDigits.data() + lastGroup_ * 2;
        return;
    }
    if constexpr (ascii) {
        writeDecimalOffset(position_, text_.data());
    } else {
        writeHexOffset(position_, text_.data());
    }
    lastGroup_ = position_ < 0 ? size : static_cast<unsigned>(position_ % size);
    lastGroupText_ = text_.data() + Layout<mode, Characters::Left>::leadingWidth;
}

template <DisplayMode mode, Characters characters>
void RowWriter::writeIn(char* place, std::string_view bytes) {
    using L = Layout<mode, characters>;
    char* const row = place;
    // Written in place in the page, whose text is sent as it stands: a row made in a buffer of its
    // own and copied in would be read back while its last single-byte stores are still on their
    // way, which stalls the copy.
    std::memcpy(row, L::blank.data(), L::width);
    std::memcpy(row, text_.data(), L::leadingWidth);
    std::memcpy(row + L::leadingWidth, lastGroupText_, L::lastGroupWidth);
    const std::size_t count = std::min(bytes.size(), L::perRow);
    const auto value = [&](std::size_t j) {
        const auto b = static_cast<std::uint8_t>(bytes[j]);
        if constexpr (L::ascii) {
            // The blank after the last value is the first of the ones that follow it.
            std::memcpy(row + L::text + j * L::step, spacedDecimalValues.data() + b * L::step,
                        L::step);
        } else {
            std::memcpy(row + L::text + j * L::step, hexValueText(b).data(), 2);
        }
        if constexpr (L::printed) {
            if (b >= 32) row[L::after + 4 + j] = static_cast<char>(b);
        }
    };
    // A whole row, the usual one, in a loop of constant length that the compiler unrolls.
    if (count == L::perRow) {
        for (std::size_t j = 0; j < L::perRow; ++j)
            value(j);
    } else {
        for (std::size_t j = 0; j < count; ++j)
            value(j);
    }
    advance<mode>();
}

void RowWriter::write(char* place, std::string_view bytes) {
    const bool printed = characters_ == Characters::Printed;
    if (mode_ == DisplayMode::Ascii) {
        if (printed) {
            writeIn<DisplayMode::Ascii, Characters::Printed>(place, bytes);
        } else {
            writeIn<DisplayMode::Ascii, Characters::Left>(place, bytes);
        }
    } else if (printed) {
        writeIn<DisplayMode::Hex, Characters::Printed>(place, bytes);
    } else {
        writeIn<DisplayMode::Hex, Characters::Left>(place, bytes);
    }
}

void appendRow(std::string& out, long long position, std::string_view bytes, DisplayMode mode,
               Characters characters) {
    RowWriter row(position, mode, characters);
    const std::size_t start = out.size();
    out.resize(start + row.rowLength());
    row.write(out.data() + start, bytes);
}

}  // namespace zephyra::printed
