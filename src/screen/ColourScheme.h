#pragma once

#include <cstdint>
#include <string>

namespace zephyra {

// PC text palette numbers.
namespace colour {
inline constexpr int Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6,
                     LightGrey = 7, DarkGrey = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11,
                     LightRed = 12, LightMagenta = 13, Yellow = 14, White = 15;
}

constexpr std::uint8_t attribute(int fore, int back) {
    return static_cast<std::uint8_t>(((back & 7) << 4) | (fore & 15));
}

// The working colours every drawing screen reads, and the attribute strings of the
// prepared screen pieces.
struct ColourScheme {
    bool colourDisplay = true;
    int windowFore = colour::Yellow;
    int windowBack = colour::LightBlue;
    int dataFore = colour::Yellow;
    int frameFore = colour::LightBlue;
    std::uint8_t helpAttr = 0x1E;
    std::string helpLineAttrs;      // 80 bytes
    std::string driveBoxEdgeAttrs;  // 28 bytes
    std::string driveBoxListAttrs;  // 28 bytes
    std::string asciiFrameAttrs;    // 18 x 51 bytes
    std::string hexFrameAttrs;      // 18 x 56 bytes

    std::uint8_t windowAttr() const { return attribute(windowFore, windowBack); }
    std::uint8_t dataAttr() const { return attribute(dataFore, colour::Black); }
    std::uint8_t frameAttr() const { return attribute(frameFore, colour::Black); }
};

}  // namespace zephyra
