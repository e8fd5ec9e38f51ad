#include "viewer/NumberFormats.h"

#include <cstdio>

namespace zephyra {

namespace {

std::string rightAligned(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

}  // namespace

std::string formatHexOffset(long long offset) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llX", offset);
    std::string text = digits;
    if (text.size() % 2 != 0) text.insert(0, "0");
    return rightAligned(std::move(text), 6);
}

std::string formatDecimalOffset(long long offset) {
    // Only rows wholly after the end of the largest file reach that far; their label would run
    // into the frame.
    if (offset > 9'999'999) return std::string(9, ' ');
    const std::string digits = std::to_string(offset);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return rightAligned(std::move(text), 9);
}

long long parseHexText(std::string_view text) {
    long long value = 0;
    long long place = 1;
    for (auto c = text.rbegin(); c != text.rend(); ++c) {
        const int digit = hexDigitValue(*c);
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

std::string decimalValueText(std::uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%03u", unsigned{byte});
    return text;
}

std::string hexValueText(std::uint8_t byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", unsigned{byte});
    return text;
}

}  // namespace zephyra
