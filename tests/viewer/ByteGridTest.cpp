/*
 * Checks what the viewer's byte grid shows for a loaded file: cell values, characters, row labels
 * and the end mark, in ASCII and HEX mode. Each test loads a file and queues keys and checkpoints
 * on the scripted keyboard; the closing run.run() plays them in order, so a checkpoint sees the
 * screen as the keys before it left it. The lambdas capture by reference, so what they use must
 * outlive that call. In two tests expectPageShows works out a whole page from the file's bytes,
 * while the others compare literal text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/Golden.h"
#include "viewer/NumberFormats.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;

// Every cell of the page shows the file's byte, or the end mark in the end cell, or blanks.
void expectPageShows(ProgramRun& run, const std::string& file) {
    const Context& ctx = run.ctx();
    const bool ascii = ctx.grid.displayMode == DisplayMode::Ascii;
    const long long start = ctx.viewing.pageStart;
    // The smaller length wins, so a viewing that takes in less than the file must show its end
    // mark at its own length.
    const long long end =
        std::min<long long>(static_cast<long long>(file.size()), ctx.viewing.fileLength);
    for (int i = 1; i <= ctx.grid.bytesPerPage; ++i) {
        // Cells count from 1 and offsets from 0: cell 1 is the byte at pageStart.
        const long long offset = start + i - 1;
        std::string expected;
        if (offset < end) {
            const auto byte = static_cast<std::uint8_t>(file[static_cast<std::size_t>(offset)]);
            expected = ascii ? decimalValueText(byte) : hexValueText(byte);
            EXPECT_EQ(cellChar(run, i), displayChar(byte)) << "offset " << offset;
        } else {
            // Blanks are as wide as a value, three positions in ASCII and two in HEX. A page
            // filled to its last cell has no end mark.
            expected = offset == end ? (ascii ? "EOF" : "--") : (ascii ? "   " : "  ");
            EXPECT_EQ(cellChar(run, i), ' ') << "offset " << offset;
        }
        // A mismatch here leaves the helper at once, skipping the row labels, but the calling test
        // goes on.
        ASSERT_EQ(cellValue(run, i), expected) << "page at " << start << ", cell " << i;
    }
    for (int row = 1; row <= 5; ++row) {
        const long long offset = start + (row - 1) * ctx.grid.bytesPerRow;
        EXPECT_EQ(rowLabel(run, row),
                  ascii ? formatDecimalOffset(offset) : formatHexOffset(offset));
    }
}

TEST(ByteGrid, BothGridsAsGoldenScreens) {
    ProgramRun run;
    // 45 bytes end inside a row in both modes: the fifth row of ten, the third of sixteen.
    loadFromCommandLine(run, countingBytes(45));
    run.host.keyboard.checkpoint([&] { expectGoldenScreen(run.cells(), "viewer_ascii"); })
        .pressScan(scan::F8)
        .checkpoint([&] { expectGoldenScreen(run.cells(), "viewer_hex"); });
    run.run();
}

TEST(ByteGrid, ViewScreenLayout) {
    ProgramRun run;
    loadFromCommandLine(run, "AB");
    run.host.keyboard.checkpoint([&] {
        EXPECT_EQ(run.text(4, 1, 19), "FILE = C:\\DATA.BIN ");
        EXPECT_EQ(run.attr(4, 1), 0x09);
        EXPECT_EQ(run.attr(4, 8), 0x0E);
        EXPECT_EQ(run.text(23, 1, 12), " MODE=ASCII ");
        EXPECT_EQ(run.attr(23, 1), 0x1E);
        // The count is in screen columns, not bytes; a frame character takes several bytes in
        // UTF-8.
        EXPECT_EQ(run.text(7, 14, 13), "│ BYTE #  │ 0");
        EXPECT_EQ(run.text(9, 25, 3), " A ");
        EXPECT_EQ(run.text(10, 25, 12), "065│066│EOF│");
        EXPECT_EQ(run.attr(10, 25), 0x0E) << "cells in the data colour";
        EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
        EXPECT_FALSE(run.ctx().screen.cursor().visible);
    });
    run.run();
}

TEST(ByteGrid, EmptyFileShowsOnlyTheEndMarkInBothModes) {
    ProgramRun run;
    loadFromCommandLine(run, "");
    const auto check = [&](std::vector<std::string> labels, const std::string& mark) {
        EXPECT_EQ(cellValue(run, 1), mark);
        EXPECT_EQ(cellChar(run, 1), ' ');
        for (int i = 2; i <= run.ctx().grid.bytesPerPage; ++i)
            ASSERT_EQ(cellValue(run, i), std::string(mark.size(), ' ')) << i;
        for (int row = 1; row <= 5; ++row)
            EXPECT_EQ(rowLabel(run, row), labels[static_cast<std::size_t>(row - 1)]);
        // An empty file has no last offset, yet lastByte is 0, just as for a one-byte file; only
        // fileLength tells them apart.
        EXPECT_EQ(run.ctx().viewing.lastByte, 0);
    };
    run.host.keyboard
        .checkpoint([&] {
            check({"        0", "       10", "       20", "       30", "       40"}, "EOF");
        })
        .pressScan(scan::F8)
        .checkpoint([&] {
            check({"    00", "    10", "    20", "    30", "    40"}, "--");
        });
    run.run();
}

TEST(ByteGrid, ControlCodesShowBlankWithTheirValue) {
    ProgramRun run;
    // The braces make a string of ten chars, so the leading 0 is content and not a terminator.
    std::string bytes = {0, 7, 8, 9, 13, 28, 31, 32, 127, '\xFF'};
    loadFromCommandLine(run, bytes);
    run.host.keyboard.checkpoint([&] {
        expectPageShows(run, bytes);
        EXPECT_EQ(cellValue(run, 5), "013");
        EXPECT_EQ(cellChar(run, 5), ' ');
        EXPECT_EQ(cellChar(run, 3), 8) << "code 8 keeps its glyph";
        EXPECT_EQ(cellValue(run, 8), "032");
        EXPECT_EQ(cellValue(run, 11), "EOF")
            << "a file of exactly one row ends on a row of its own";
    });
    run.run();
}

TEST(ByteGrid, OffsetsAtTheEndOfTheLargestFile) {
    ProgramRun run;
    const auto path = run.host.writeFile('C', "DATA.BIN", "");
    // Growing the empty file on disk fills it with zero bytes, hence the value 000 expected below.
    std::filesystem::resize_file(path, 9'999'999);
    run.host.setCommandTail("C:\\DATA.BIN");
    run.host.keyboard
        .checkpoint([&] {
            EXPECT_EQ(run.text(12, 11, 44), "    FIRST BYTE IS 0 - LAST BYTE IS 9,999,998");
        })
        .type("\b9999998")  // the leading 0 first made room for seven digits
        .press(keycode::Enter)
        .checkpoint([&] {
            // The typed offset is rounded down to a row start: 9,999,998 gives 9,999,990, so it
            // lands in cell 9 and the end mark in cell 10.
            EXPECT_EQ(run.ctx().viewing.pageStart, 9'999'990);
            EXPECT_EQ(rowLabel(run, 1), "9,999,990");
            EXPECT_EQ(cellValue(run, 9), "000");
            EXPECT_EQ(cellValue(run, 10), "EOF");
            // Offsets past the program's reach do not fit the nine positions; the frame stays.
            EXPECT_EQ(rowLabel(run, 2), "         ");
            EXPECT_EQ(run.text(13, 14, 12), "│         │ ");
        })
        .pressScan(scan::F8)
        .checkpoint([&] {
            // Rows of sixteen move the start back to 9,999,984, which is 989670 in hex; the last
            // byte is now cell 15.
            EXPECT_EQ(run.ctx().viewing.pageStart, 9'999'984);
            EXPECT_EQ(rowLabel(run, 1), "989670");
            EXPECT_EQ(rowLabel(run, 5), "9896B0");
            EXPECT_EQ(cellValue(run, 15), "00");
            EXPECT_EQ(cellValue(run, 16), "--");
        });
    run.run();
}

TEST(ByteGrid, HexOffsetsAndValues) {
    ProgramRun run;
    // In HEX mode the typed 1000 means offset 4096, so 5000 bytes fill the page reached without an
    // end mark.
    const std::string bytes = countingBytes(5000);
    loadFromCommandLine(run, bytes);
    run.host.keyboard.pressScan(scan::F8)
        .pressScan(scan::F3)
        .type("1000")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(rowLabel(run, 1), "  1000");
            EXPECT_EQ(rowLabel(run, 2), "  1010");
            expectPageShows(run, bytes);
            EXPECT_EQ(cellValue(run, 11), "0A");
        });
    run.run();
}

}  // namespace
}  // namespace zephyra
