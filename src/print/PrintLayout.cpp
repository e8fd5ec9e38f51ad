#include "print/PrintLayout.h"

#include "viewer/NumberFormats.h"

namespace zephyra::printed {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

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

void appendRow(std::string& out, long long position, std::string_view bytes, DisplayMode mode,
               Characters characters) {
    const bool ascii = mode == DisplayMode::Ascii;
    const int perRow = bytesPerRowOf(mode);
    out.append(ascii ? formatDecimalOffset(position) : formatHexOffset(position));
    out.append("   ");
    // The row text: a value every 4 (or 3) places, each 3 (or 2) wide, blank where no byte is.
    const std::size_t textStart = out.size();
    const std::size_t step = ascii ? 4 : 3;
    out.append(static_cast<std::size_t>(perRow) * step - 1, ' ');
    for (std::size_t j = 0; j < bytes.size() && j < static_cast<std::size_t>(perRow); ++j) {
        const auto b = static_cast<unsigned char>(bytes[j]);
        char* place = out.data() + textStart + j * step;
        if (ascii) {
            place[0] = static_cast<char>('0' + b / 100);
            place[1] = static_cast<char>('0' + b / 10 % 10);
            place[2] = static_cast<char>('0' + b % 10);
        } else {
            place[0] = hexDigits[b >> 4];
            place[1] = hexDigits[b & 15];
        }
    }
    if (characters == Characters::Printed) {
        out.append("   *");
        for (int j = 0; j < perRow; ++j) {
            const auto b = j < static_cast<int>(bytes.size())
                               ? static_cast<unsigned char>(bytes[static_cast<std::size_t>(j)])
                               : ' ';
            out.push_back(b < 32 ? ' ' : static_cast<char>(b));
        }
        out.push_back('*');
    } else {
        out.push_back(' ');
    }
    endLine(out);
}

}  // namespace zephyra::printed
