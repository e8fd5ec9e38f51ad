/*
 * Drives the viewer with scripted keys and checks where the page lands, what its cells and labels
 * show and whether a tone marks a refused move. A test first queues key presses and checkpoints on
 * run.host.keyboard; run.run() then plays them in that order, so the checkpoints look at the
 * program while it is still going. Locals captured by reference must therefore live until
 * run.run() returns. The contents come from countingBytes, whose byte at offset n is n % 256, so a
 * cell's value tells which offset it shows.
 */
#include <gtest/gtest.h>

#include "viewer/NumberFormats.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;

long long pageStart(ProgramRun& run) {
    return run.ctx().viewing.pageStart;
}

// Each step: a key, then where the page stands, where its end mark is, whether it was refused.
struct Move {
    std::uint8_t scanCode;
    long long pageStart;
    // Cells count from 1, so a page starting at p in a file of n bytes has its mark in cell n - p
    // + 1: 95 bytes seen from 70 give 26.
    int eofCell;  // bytesPerPage + 1: no end mark on the page
    bool refused;
};

// Plays all moves in a single run, so a move starts from the page the previous one left and the
// list reads as one path through the file.
void expectMoves(std::size_t fileSize, std::initializer_list<Move> moves, const char* start = "") {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(fileSize), start);
    for (const Move& move : moves) {
        // Tones are cleared before the key, so the list compared afterwards holds this move's
        // sound and nothing from loading or from an earlier refusal.
        run.host.keyboard.checkpoint([&run] { run.host.speaker.tones.clear(); })
            .pressScan(move.scanCode)
            .checkpoint([&run, move, fileSize] {
                // This runs when run.run() plays the script, after the loop is over; move is
                // therefore captured as a copy.
                const std::string label = "file of " + std::to_string(fileSize) + ", key " +
                                          std::to_string(move.scanCode) + " to " +
                                          std::to_string(move.pageStart);
                EXPECT_EQ(pageStart(run), move.pageStart) << label;
                EXPECT_EQ(run.ctx().page.eofCell, move.eofCell) << label;
                const int perPage = run.ctx().grid.bytesPerPage;
                // A mark past the last cell is not on the screen, so there is text to compare only
                // when it falls within the page.
                if (move.eofCell <= perPage) {
                    EXPECT_EQ(cellValue(run, move.eofCell), "EOF") << label;
                }
                EXPECT_EQ(rowLabel(run, 1), formatDecimalOffset(move.pageStart)) << label;
                const std::vector<scripted::Tone> refusal = {refusalTone};
                EXPECT_EQ(run.host.speaker.tones,
                          move.refused ? refusal : std::vector<scripted::Tone>{})
                    << label;
            });
    }
    run.run();
}

TEST(Navigation, ShortLastPageRefusesToMoveOn) {
    // A page that shows the end mark refuses to move on. From 20 the page covers offsets 20 to 69
    // and is full, so PgDn reaches 70, where 25 bytes are left. Going back and then down row by
    // row stops at 50 instead, with 45 bytes: where the last page starts depends on the path
    // taken.
    expectMoves(95, {{scan::Down, 10, 51, false},
                     {scan::Down, 20, 51, false},
                     {scan::PgDn, 70, 26, false},
                     {scan::Down, 70, 26, true},
                     {scan::PgDn, 70, 26, true},
                     {scan::PgUp, 20, 51, false},
                     {scan::Down, 30, 51, false},
                     {scan::Down, 40, 51, false},
                     {scan::Down, 50, 46, false},
                     {scan::Down, 50, 46, true},
                     {scan::PgDn, 50, 46, true}});
}

TEST(Navigation, FileOfWholePagesEndsOnARowOfItsOwn) {
    // At 50 the page holds exactly the last 50 bytes and has no cell for the mark, so it counts as
    // full and can still be left. PgDn then lands on 100, the length itself, with no bytes and the
    // mark in cell 1.
    expectMoves(100, {{scan::PgDn, 50, 51, false},
                      {scan::Down, 60, 41, false},
                      {scan::Down, 60, 41, true},
                      {scan::Up, 50, 51, false},
                      {scan::PgDn, 100, 1, false},
                      {scan::PgDn, 100, 1, true}});
}

TEST(Navigation, MovesBackStopAtTheStart) {
    expectMoves(200, {{scan::PgUp, 0, 51, true}, {scan::Up, 0, 51, true}}, "\b");
    // A whole page back from 30 would be -20. The move is cut to 0 and accepted because the page
    // did change; the next one changes nothing and is refused.
    expectMoves(200, {{scan::PgUp, 0, 51, false}, {scan::PgUp, 0, 51, true}}, "30");
    // 37 is first aligned to the row at 30, hence 20 and 10 rather than 27 and 17.
    expectMoves(200, {{scan::Up, 20, 51, false}, {scan::Up, 10, 51, false}}, "37");
}

TEST(Navigation, TypedStartIsAlignedToItsRow) {
    ProgramRun run;
    const std::string bytes = countingBytes(2000);
    run.host.writeFile('C', "DATA.BIN", bytes);
    run.host.setCommandTail("C:\\DATA.BIN");
    run.host.keyboard.type("1234")
        .checkpoint([&] {
            // The prompt already holds a 0 and the typed digits follow it, so five places are
            // filled and the cursor stands at 54 + 5 = 59.
            EXPECT_EQ(run.text(11, 54, 7), "01234  ");
            EXPECT_EQ(run.ctx().screen.cursor(), (CursorState{11, 59, true}));
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            // 1234 / 10 * 10 = 1230, and the byte there is 1230 % 256 = 206.
            EXPECT_EQ(pageStart(run), 1230);
            EXPECT_EQ(rowLabel(run, 1), "    1,230");
            EXPECT_EQ(cellValue(run, 1), decimalValueText(1230 % 256));
        });
    run.run();
}

TEST(Navigation, ModeSwitchAlignsThePageToTheNewRowSize) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(500), "50");
    // The edit cell is moved away from 1 by hand to show that the switch sets it back.
    run.host.keyboard.checkpoint([&] { run.ctx().edit.editCell = 7; })
        .pressScan(scan::F8)
        .checkpoint([&] {
            EXPECT_EQ(run.ctx().grid.displayMode, DisplayMode::Hex);
            // 50 / 16 * 16 = 48, hex 30, and the next row is 64, hex 40. The byte at offset 48
            // also has the value 48, so the first cell reads 30 as well.
            EXPECT_EQ(pageStart(run), 48);
            EXPECT_EQ(run.ctx().edit.editCell, 1);
            EXPECT_EQ(rowLabel(run, 1), "    30");
            EXPECT_EQ(rowLabel(run, 2), "    40");
            EXPECT_EQ(cellValue(run, 1), "30");
            EXPECT_EQ(run.text(23, 1, 12), " MODE=HEX   ");
            EXPECT_EQ(run.text(7, 13, 8), "│BYTE #│");
            EXPECT_EQ(run.text(9, 69, 1), " ") << "the wider frame was drawn on a blank area";
        })
        .pressScan(scan::F8)
        .checkpoint([&] {
            // The switch back aligns the current start, 48 / 10 * 10 = 40; it does not return to
            // the 50 the viewing began with.
            EXPECT_EQ(pageStart(run), 40);
            EXPECT_EQ(rowLabel(run, 1), "       40");
            EXPECT_EQ(run.text(23, 1, 12), " MODE=ASCII ");
            EXPECT_EQ(run.text(7, 13, 2), " │") << "nothing of the HEX frame is left";
            EXPECT_EQ(run.text(9, 66, 3), "   ");
        });
    run.run();
}

// The undo copy moves with the rows that stay on screen; the new row's comes from the file.
TEST(Navigation, OneRowScrollKeepsTheUndoCopyOfTheRowsThatStay) {
    ProgramRun run;
    const std::string bytes = countingBytes(300);
    loadFromCommandLine(run, bytes, "100");
    // Declared outside the checkpoints because two later ones compare against it.
    std::string changed;
    run.host.keyboard
        .checkpoint([&] {
            std::string& undo = run.ctx().page.undoBytes;
            ASSERT_EQ(undo, bytes.substr(100, 50))
                << "a full page takes its undo copy from the file";
            // Ten equal letters for a row, a to e, tell the kept rows apart from the rising bytes
            // of the file.
            for (std::size_t i = 0; i < undo.size(); ++i)
                undo[i] = static_cast<char>('a' + i / 10);
            changed = undo;
        })
        .pressScan(scan::Down)
        .checkpoint([&] {
            // The page went from 100 to 110: row a is gone, b to e moved up, and offsets 150 to
            // 159 are new.
            EXPECT_EQ(run.ctx().page.undoBytes, changed.substr(10) + bytes.substr(150, 10));
        })
        .pressScan(scan::Up)
        .pressScan(scan::Up)
        .checkpoint([&] {
            // Now the page starts at 90. Row 100 left the screen on the way down, so it comes back
            // with the file's bytes and not with its letter; b to d have stayed throughout.
            EXPECT_EQ(run.ctx().page.undoBytes, bytes.substr(90, 20) + changed.substr(10, 30));
        })
        .pressScan(scan::PgDn)
        .checkpoint([&] { EXPECT_EQ(run.ctx().page.undoBytes, bytes.substr(140, 50)); });
    run.run();
}

// Holding a key down through the whole file: every page true to the file, in both modes.
TEST(Navigation, AutoRepeatThroughTheWholeFile) {
    for (const bool hex : {false, true}) {
        ProgramRun run;
        const std::string bytes = countingBytes(1234);
        loadFromCommandLine(run, bytes);
        if (hex) run.host.keyboard.pressScan(scan::F8);
        const int perRow = hex ? 16 : 10;
        // 1190 leaves 44 bytes for 50 cells and 1168 leaves 66 for 80. One row earlier, 54 and 82
        // bytes are left, so the page is full and Down still works.
        const long long last = hex ? 1168 : 1190;  // the first row start whose page is not full
        for (long long start = perRow; start <= last; start += perRow) {
            // start is copied because it changes before the checkpoint runs.
            run.host.keyboard.pressScan(scan::Down).checkpoint([&run, &bytes, start] {
                ASSERT_EQ(pageStart(run), start);
                for (int i = 1; i <= run.ctx().grid.bytesPerPage; ++i) {
                    const long long offset = start + i - 1;
                    const bool isHex = run.ctx().grid.displayMode == DisplayMode::Hex;
                    // Cells past the last byte have nothing in the file to be compared with.
                    if (offset >= 1234) break;
                    const auto byte =
                        static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(offset)]);
                    ASSERT_EQ(cellValue(run, i),
                              isHex ? hexValueText(byte) : decimalValueText(byte))
                        << "offset " << offset;
                }
            });
        }
        run.host.keyboard.checkpoint([&] { run.host.speaker.tones.clear(); })
            .pressScan(scan::Down)
            .pressScan(scan::Down)
            .checkpoint([&] {
                EXPECT_EQ(pageStart(run), last);
                // Cell 45 in ASCII and 67 in HEX, right after the last byte; the HEX mark is two
                // characters wide like the values there.
                EXPECT_EQ(cellValue(run, static_cast<int>(1234 - last) + 1), hex ? "--" : "EOF");
                EXPECT_EQ(run.host.speaker.tones.size(), 2u);
            });
        // More presses than needed: 1190 takes 24 pages of 50 and 1168 takes 15 of 80. The rest
        // must leave the page at 0.
        for (int i = 0; i < 30; ++i)
            run.host.keyboard.pressScan(scan::PgUp);
        run.host.keyboard.checkpoint([&] {
            EXPECT_EQ(pageStart(run), 0);
            EXPECT_EQ(cellValue(run, 2), hex ? "01" : "001");
        });
        run.run();
    }
}

}  // namespace
}  // namespace zephyra
