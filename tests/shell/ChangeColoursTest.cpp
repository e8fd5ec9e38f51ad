/*
 * Plays the colour dialog behind F3 of the main menu, where the letters A to O stand for colours 1
 * to 15, the first for the outline and the second for the data. Keys and checks are queued first
 * and run in that order once run.run() is called. A checkpoint therefore sees the screen as the
 * keys queued before it have left it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/Golden.h"
#include "support/ProgramRun.h"

namespace zephyra {
namespace {

using testing_support::expectGoldenScreen;
using testing_support::ProgramRun;

// A mark on row 4, which only a redraw of the screen wipes out.
void markRow4(ProgramRun& run) {
    run.ctx().screen.fill(4, 70, 1, 'M', 0x07);
}

TEST(ChangeColours, ChartAndPrompts) {
    ProgramRun run;
    run.host.clock.set("03-01-1990", "00:05:09");
    auto& keys = run.host.keyboard;
    keys.pressScan(scan::F3).checkpoint([&] {
        expectGoldenScreen(run.cells(), "change_colours");
        EXPECT_EQ(run.text(12, 8, 63),
                  "   A   B   C   D   E   F   G   H   I   J   K   L   M   N   O   ");
        EXPECT_EQ(run.attr(12, 11), 0x0E);
        for (int n = 1; n <= 15; ++n) {
            // Each block is three cells and a gap: n = 1 takes columns 10 to 12 and n = 15 takes
            // 66 to 68. The letters above stand over the middle cells, A in column 11.
            const int column = 10 + 4 * (n - 1);
            EXPECT_EQ(run.text(13, column, 3), "███") << n;
            for (int c = column; c < column + 3; ++c)
                EXPECT_EQ(run.attr(13, c), n) << "block " << n << " in its colour on black";
            EXPECT_EQ(run.attr(13, column + 3), 0x07);
        }
        EXPECT_EQ(run.text(9, 10, 57), "PRESS THE LETTER KEY OF THE COLOR FOR THE SCREEN OUTLINE:");
        EXPECT_EQ(run.attr(9, 10), 0x0E);
        EXPECT_EQ(run.text(7, 7, 1), "╔");
        EXPECT_EQ(run.text(14, 71, 1), "╝");
        const CursorState cursor = run.ctx().screen.cursor();
        EXPECT_TRUE(cursor.visible);
        EXPECT_EQ(cursor.row, 9);
        EXPECT_EQ(cursor.column, 68);
    });
    // Esc, the letters after O, digits and extended keys are ignored; lower case counts.
    keys.press(keycode::Esc).type("pZq1@[").pressScan(scan::F1).checkpoint([&] {
        // '@' comes just before 'A' in ASCII and 'p' just after 'o', so both ends of the accepted
        // range are tried; no echo and no second question may appear.
        EXPECT_EQ(run.text(9, 68, 1), " ");
        EXPECT_EQ(run.text(10, 10, 10), "          ");
    });
    keys.press('b').checkpoint([&] {
        EXPECT_EQ(run.text(9, 68, 1), "B");
        EXPECT_EQ(run.text(10, 10, 57),
                  "   PRESS THE LETTER KEY OF THE COLOR FOR THE SCREEN DATA:");
        EXPECT_EQ(run.ctx().screen.cursor().row, 10);
    });
    keys.press(keycode::Esc).press('Y').checkpoint([&] { EXPECT_EQ(run.text(10, 68, 1), " "); });
    run.run();
}

TEST(ChangeColours, LettersGiveTheSchemeWithTheirCorrections) {
    struct Case {
        const char* letters;  // outline, data
        std::uint8_t window, frame, help, data;
    };
    // A bright outline with data exactly 8 lower, as in JB (10 and 2), turns the data into the
    // outline colour and the window text black. AI, with the two the other way round, stays as
    // chosen.
    const Case cases[] = {
        {"BD", 0x24, 0x02, 0x24, 0x04},
        {"ia", 0x10, 0x09, 0x10, 0x09},  // data A under outline I becomes I: black on blue
        {"JB", 0x20, 0x0A, 0x20, 0x0A},
        {"OG", 0x70, 0x0F, 0x70, 0x0F},
        {"HH", 0x78, 0x07, 0x78, 0x08},  // dark grey on light grey
        {"OH", 0x78, 0x07, 0x78, 0x08},
        {"HO", 0x78, 0x07, 0x78, 0x08},
        {"GG", 0x70, 0x07, 0x70, 0x07},  // equal letters: black on the outline colour
        {"NI", 0x69, 0x0E, 0x69, 0x09},
        {"AI", 0x19, 0x01, 0x19, 0x09},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        // The mark goes in while the menu waits, before F3, so that its absence later proves a
        // redraw.
        run.host.keyboard.checkpoint([&] { markRow4(run); }).pressScan(scan::F3).type(c.letters);
        run.host.keyboard.checkpoint([&] {
            const std::string label = c.letters;
            EXPECT_EQ(run.text(4, 70, 1), " ") << label << ": the screen is drawn again";
            EXPECT_EQ(run.attr(9, 40), c.window) << label << ": menu window";
            EXPECT_EQ(run.attr(1, 1), c.frame) << label << ": title frame";
            EXPECT_EQ(run.attr(6, 14), c.frame) << label << ": grid frame";
            EXPECT_EQ(run.attr(4, 1), c.frame) << label << ": FILE =";
            EXPECT_EQ(run.attr(24, 1), c.help) << label << ": help line";
            EXPECT_EQ(run.attr(25, 80), c.help) << label << ": help line";
            EXPECT_EQ(run.attr(2, 22), c.data) << label << ": title text";
            EXPECT_EQ(run.attr(23, 1), c.window) << label << ": mode text";
            EXPECT_EQ(run.text(14, 32, 26), "  F3 = Change Colors      ") << label;
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
        });
        run.run();
    }
}

TEST(ChangeColours, ColoursInUseReturnToTheMenuWithoutARedraw) {
    ProgramRun run;
    VideoMemory menu;
    auto& keys = run.host.keyboard;
    keys.checkpoint([&] {
            markRow4(run);
            menu = run.cells();
        })
        .pressScan(scan::F3)
        .type("IN")
        .checkpoint([&] {
            EXPECT_EQ(run.cells(), menu) << "the window closed over the menu, nothing redrawn";
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
        });
    // After the equal-letters rule (black window text) the same letters redraw all the same.
    keys.pressScan(scan::F3).type("GG").checkpoint([&] { markRow4(run); });
    // The mark is set after the first GG has drawn the screen, so only a second redraw can remove
    // it.
    keys.pressScan(scan::F3).type("GG").checkpoint([&] {
        EXPECT_EQ(run.text(4, 70, 1), " ");
        EXPECT_EQ(run.attr(9, 40), 0x70);
    });
    run.run();
}

TEST(ChangeColours, OnlyWhileAColourSchemeIsInUseAndNothingIsSaved) {
    ProgramRun run;
    const auto settings = run.host.currentDirectory() / "dirmainc.clr";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // run starts; binary mode keeps the line end as given.
    std::ofstream(settings, std::ios::binary) << "  30  14   9\r\n";
    VideoMemory mono;
    auto& keys = run.host.keyboard;
    keys.pressScan(scan::F3).type("BD").checkpoint([&] { EXPECT_EQ(run.attr(24, 1), 0x24); });
    keys.pressScan(scan::F9)
        .checkpoint([&] { mono = run.cells(); })
        .pressScan(scan::F3)
        .checkpoint([&] { EXPECT_EQ(run.cells(), mono) << "F3 does nothing in monochrome"; });
    run.run();
    std::ifstream in(settings, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "  30  14   9\r\n");

    // Without a settings file, a colour change must not create one either.
    ProgramRun bare;
    bare.host.keyboard.pressScan(scan::F3).type("BD");
    bare.run();
    EXPECT_FALSE(std::filesystem::exists(bare.host.currentDirectory() / "dirmainc.clr"));
}

}  // namespace
}  // namespace zephyra
