#include <gtest/gtest.h>

#include "platform/host/HostDevices.h"
#include "platform/terminal/GlyphFallback.h"
#include "platform/terminal/TermStyle.h"

namespace zephyra {
namespace {

TEST(CellStyle, PcColoursBecomeTheirAnsiColours) {
    // PC order: black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
    constexpr int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc)
        EXPECT_EQ(ansiColour(pc), ansi[pc]) << "PC colour " << pc;
}

TEST(CellStyle, AttributesAtEachColourDepth) {
    struct Case {
        std::uint8_t attr;
        ColourDepth depth;
        TermStyle style;
    };
    const Case cases[] = {
        {0x1E, ColourDepth::Sixteen, {11, 4, false, false, false}},  // yellow on blue
        {0x09, ColourDepth::Sixteen, {12, 0, false, false, false}},  // light blue on black
        {0x87, ColourDepth::Sixteen, {7, 0, false, true, false}},    // blinking
        {0x6F, ColourDepth::Sixteen, {15, 3, false, false, false}},  // white on brown
        {0x1E, ColourDepth::Eight, {3, 4, true, false, false}},      // yellow by bold brown
        {0x08, ColourDepth::Eight, {0, 0, true, false, false}},      // dark grey by bold black
        {0x70, ColourDepth::Eight, {0, 7, false, false, false}},
        {0x07, ColourDepth::Monochrome, {-1, -1, false, false, false}},
        {0x70, ColourDepth::Monochrome, {-1, -1, false, false, true}},
        {0x0F, ColourDepth::Monochrome, {-1, -1, true, false, false}},
        {0xF0, ColourDepth::Monochrome, {-1, -1, false, true, true}},
    };
    for (const Case& c : cases) {
        const TermStyle got = cellStyle(c.attr, c.depth);
        EXPECT_EQ(got, c.style) << "attribute " << int{c.attr} << " at depth "
                                << static_cast<int>(c.depth) << ": " << got.fore << " on "
                                << got.back << " bold " << got.bold << " blink " << got.blink
                                << " reverse " << got.reverse;
    }
}

TEST(GlyphFallback, EveryCodeHasAPrintableLookAlike) {
    for (int code = 0; code < 256; ++code) {
        const char c = asciiLookAlike(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(c >= 32 && c <= 126) << "code " << code;
        if (code >= 32 && code < 127) {
            EXPECT_EQ(c, code);
        }
    }
    EXPECT_EQ(asciiLookAlike(0), ' ');
    EXPECT_EQ(asciiLookAlike(255), ' ');
    EXPECT_EQ(asciiLookAlike(130), 'e');  // é
    EXPECT_EQ(asciiLookAlike(196), '-');  // ─
    EXPECT_EQ(asciiLookAlike(186), '|');  // ║
}

TEST(GlyphFallback, BoxDrawingUsesTheLineDrawingSet) {
    const std::pair<std::uint8_t, LineDrawing> cases[] = {
        {201, LineDrawing::ULCorner},     {187, LineDrawing::URCorner},
        {200, LineDrawing::LLCorner},     {188, LineDrawing::LRCorner},
        {205, LineDrawing::HLine},        {186, LineDrawing::VLine},
        {218, LineDrawing::ULCorner},     {217, LineDrawing::LRCorner},
        {194, LineDrawing::TTee},         {193, LineDrawing::BTee},
        {195, LineDrawing::LTee},         {180, LineDrawing::RTee},
        {197, LineDrawing::Plus},         {219, LineDrawing::Block},
        {177, LineDrawing::CheckerBoard}, {24, LineDrawing::UpArrow},
        {25, LineDrawing::DownArrow},     {'A', LineDrawing::None},
        {130, LineDrawing::None},
    };
    for (const auto& [code, symbol] : cases)
        EXPECT_EQ(lineDrawingOf(code), symbol) << "code " << int{code};
}

TEST(HostEquipment, ReportsTheAdapterAndTheDiskDrives) {
    HostEquipment colour(false, 1);
    EXPECT_EQ(colour.videoMode(), 3);
    EXPECT_EQ(colour.equipmentWord() & 0x30, 0x20);
    EXPECT_EQ(colour.equipmentWord() & 0xC0, 0x00);

    HostEquipment mono(true, 2);
    EXPECT_EQ(mono.videoMode(), 7);
    EXPECT_EQ(mono.equipmentWord() & 0x30, 0x30);
    EXPECT_EQ((mono.equipmentWord() & 0xC0) >> 6, 1);
}

}  // namespace
}  // namespace zephyra
