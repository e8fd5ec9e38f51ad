#include "viewer/NumberFormats.h"

#include <cstring>

namespace zephyra {

std::string formatHexOffset(long long offset) {
    std::string text(6, ' ');
    writeHexOffset(offset, text.data());
    return text;
}

std::string formatDecimalOffset(long long offset) {
    std::string text(9, ' ');
    writeDecimalOffset(offset, text.data());
    return text;
}

void writeHexOffset(long long offset, char* place) {
    std::memset(place, ' ', 6);
    if (offset < 0 || offset >= 1LL << 24) return;
    auto value = static_cast<unsigned long long>(offset);
    char* at = place + 6;
    do {
        at -= 2;
        std::memcpy(at, hexValueText(static_cast<std::uint8_t>(value)).data(), 2);
        value >>= 8;
    } while (value > 0);
}

void writeDecimalOffset(long long offset, char* place) {
    std::memset(place, ' ', 9);
    // Only rows wholly after the end of the largest file reach that far; their label would run
    // into the frame.
    if (offset < 0 || offset > 9'999'999) return;
    const auto value = static_cast<unsigned>(offset);
    const auto group = [](unsigned digits) { return numberTexts::threeDigits.data() + digits * 3; };
    const unsigned middle = value / 1000 % 1000, low = value % 1000;
    std::memcpy(place + 6, group(low), 3);
    if (value >= 1'000'000) {
        place[0] = static_cast<char>('0' + value / 1'000'000);
        place[1] = ',';
        std::memcpy(place + 2, group(middle), 3);
        place[5] = ',';
    } else if (value >= 1000) {
        // The leading group without its leading zeros.
        std::memcpy(place + 2, group(middle), 3);
        if (middle < 100) place[2] = ' ';
        if (middle < 10) place[3] = ' ';
        place[5] = ',';
    } else {
        if (low < 100) place[6] = ' ';
        if (low < 10) place[7] = ' ';
    }
}

long long parseHexText(std::string_view text) {
    long long value = 0;
    long long place = 1;
    for (auto c = text.rbegin(); c != text.rend(); ++c) {
        const int digit = hexDigitValue(*c);
        // A skipped character leaves the place value alone, so trailing blanks do not scale the
        // number: "1A    " gives 10 + 1 * 16 = 26.
        if (digit < 0) continue;
        value += digit * place;
        place *= 16;
    }
    return value;
}

long long parseDecimalText(std::string_view text) {
    long long value = 0;
    for (const char c : text) {
        if (c == ' ') break;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::uint8_t displayChar(std::uint8_t byte) {
    switch (byte) {
        case 0:
        case 7:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 28:
        case 29:
        case 30:
        case 31:
            return ' ';
        default:
            return byte;
    }
}

}  // namespace zephyra
