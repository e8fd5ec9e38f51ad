/*
 * Drives the whole viewer program through edit mode and checks what reaches the screen, the edit
 * state and the file. Each test queues keys and checkpoints on a scripted keyboard; nothing
 * happens until run.run() plays that queue in order, so a checkpoint sees the program as it stands
 * between two keys. Checkpoints also clear recorded tones, arm disk faults or throw a signal at a
 * chosen moment. Because they capture locals by reference, run.run() has to be called while those
 * locals are still alive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/HostSignal.h"
#include "platform/scripted/FaultInjector.h"
#include "viewer/NumberFormats.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// The padding makes a full screen row, 13 + 53 + 14 = 80 characters, because the tests compare it
// with the whole of row 5.
const std::string warningRow = std::string(13, ' ') +
                               " WARNING - EDIT IS ON, UPDATES MADE DIRECTLY TO FILE " +
                               std::string(14, ' ');
// Exactly 54 characters, the width that the tests read from row 12, column 13; a change in length
// has to be made in those reads too.
constexpr const char* backupQuestion = " DO YOU WISH TO BACKUP THE FILE BEFORE EDITING? (Y/N) ";

// Opens the file afresh on each call, so it sees what is in the file at that moment, apart from
// the program's own page and state. Binary mode keeps bytes such as 13 and 26 as they are. A file
// that cannot be opened gives an empty string.
std::string onDisk(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loads C:\DATA.BIN and switches edit mode on, answering the backup question with N.
fs::path editFile(ProgramRun& run, std::string_view content, std::string_view start = "") {
    // The keys are merely queued here, so edit mode is not on yet when this returns; checkpoints
    // added afterwards run with it on.
    const fs::path path = loadFromCommandLine(run, content, start);
    run.host.keyboard.pressScan(scan::F1).press('n');
    return path;
}

// Judges by colour alone, at the cell's character position: a highlighted cell has the same
// attribute as window text. The position depends on the display mode, so it is looked up on each
// call.
bool highlighted(ProgramRun& run, int i) {
    const DisplayMode mode = run.ctx().grid.displayMode;
    return run.attr(grid::cellRow(mode, i), grid::cellCharColumn(mode, i)) ==
           run.ctx().colours.windowAttr();
}

// The one highlighted cell of the page, 0 for none.
int highlightedCell(ProgramRun& run) {
    // Cells count from 1, which leaves 0 free for none. The scan goes on after a hit so that a
    // second highlight is reported; with cells 3 and 7 lit, the test fails and 7 is returned.
    int found = 0;
    for (int i = 1; i <= run.ctx().grid.bytesPerPage; ++i) {
        if (!highlighted(run, i)) continue;
        EXPECT_EQ(found, 0) << "cells " << found << " and " << i << " both highlighted";
        found = i;
    }
    return found;
}

TEST(EditMode, SwitchingOnShowsTheWarningAndHighlightsTheFirstCell) {
    ProgramRun run;
    loadFromCommandLine(run, "ABC");
    // Tones from loading are dropped, so the single tone expected further down can come from
    // nothing but the wrong answer 'x'.
    run.host.keyboard.checkpoint([&] { run.host.speaker.tones.clear(); })
        .pressScan(scan::F1)
        .checkpoint([&] {
            EXPECT_EQ(run.text(12, 13, 54), backupQuestion);
            EXPECT_EQ(run.text(13, 13, 54),
                      "           (PRESS 'Esc' TO CANCEL THE EDIT)           ");
            // The 54 characters of text fill columns 13 to 66, so the frame stands in columns 12
            // and 67, and in rows 11 and 14 around the two text lines.
            EXPECT_EQ(run.text(11, 12, 1), "╔");
            EXPECT_EQ(run.text(14, 67, 1), "╝");
        })
        .press('x')
        .press('n')
        .checkpoint([&] {
            // The 'x' was refused with one tone and left the question open; the 'n' after it
            // closed the window and switched the mode on.
            EXPECT_TRUE(run.ctx().edit.editOn);
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            EXPECT_EQ(run.row(5), warningRow);
            EXPECT_EQ(run.attr(5, 1), run.ctx().colours.windowAttr());
            EXPECT_EQ(run.host.speaker.tones, (std::vector<scripted::Tone>{refusalTone}));
            // The highlight covers all three columns of the cell's character line, 25 to 27, while
            // the value line in row 10 below keeps the data colour.
            EXPECT_EQ(run.text(9, 25, 3), " A ");
            EXPECT_EQ(run.attr(9, 25), run.ctx().colours.windowAttr());
            EXPECT_EQ(run.attr(9, 27), run.ctx().colours.windowAttr());
            EXPECT_EQ(run.attr(10, 25), run.ctx().colours.dataAttr()) << "never the value line";
            EXPECT_EQ(highlightedCell(run), 1);
        })
        .pressScan(scan::F1)
        .checkpoint([&] {
            EXPECT_FALSE(run.ctx().edit.editOn);
            EXPECT_EQ(run.row(5), std::string(80, ' '));
            EXPECT_EQ(run.attr(5, 1), run.ctx().colours.dataAttr());
            EXPECT_EQ(highlightedCell(run), 0);
        })
        .pressScan(scan::F1)
        .checkpoint([&] { EXPECT_EQ(run.text(12, 13, 54), backupQuestion) << "asked again"; })
        .press(keycode::Esc)
        .checkpoint([&] {
            // Esc at the question cancels the switch altogether, unlike N, which goes on without a
            // backup.
            EXPECT_FALSE(run.ctx().edit.editOn);
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            EXPECT_EQ(run.row(5), std::string(80, ' '));
        });
    run.run();
}

// ASCII mode takes every one-character key as its byte; F6 is the zero byte.
TEST(EditMode, AsciiKeysAreWrittenAsTheirCodes) {
    // One key with the byte it must put in the file and the character the cell must then show. The
    // two differ for 0, 9, 12 and 13, which show as a blank although the value line still gives
    // their number.
    struct Case {
        Key key;
        std::uint8_t byte;
        std::uint8_t shown;
    };
    const Case cases[] = {
        {Key::character('A'), 65, 'A'},
        {Key::character(keycode::Esc), 27, 27},
        {Key::character(keycode::Enter), 13, ' '},
        {Key::character(keycode::Backspace), 8, 8},
        {Key::character(keycode::Tab), 9, ' '},
        {Key::character(0xE1), 0xE1, 0xE1},
        {Key::character(0xFF), 0xFF, 0xFF},
        // Bytes here, where elsewhere they draw the screen afresh and suspend the program.
        {Key::character(0x0C), 0x0C, ' '},
        {Key::character(0x1A), 0x1A, 0x1A},
        {Key::extended(scan::F6), 0, ' '},
    };
    // A fresh run for each key keeps one case from changing the file or cursor of the next.
    for (const Case& c : cases) {
        ProgramRun run;
        const fs::path path = editFile(run, "xyz");
        // Right moves to cell 2, so the byte under test lands between 'x' and 'z', and a write at
        // the wrong place or of the wrong length would show in its neighbours.
        run.host.keyboard.pressScan(scan::Right).press(c.key).checkpoint([&] {
            // The byte is added as a char to a std::string, so the zero byte of the F6 case counts
            // as a character and does not end the text.
            EXPECT_EQ(onDisk(path), std::string("x") + static_cast<char>(c.byte) + "z") << c.key;
            EXPECT_EQ(cellValue(run, 2), decimalValueText(c.byte));
            EXPECT_EQ(cellChar(run, 2), c.shown);
            EXPECT_EQ(highlightedCell(run), 2) << "the cursor stays";
            EXPECT_EQ(run.attr(10, 29), run.ctx().colours.dataAttr());
        });
        run.run();
    }
}

TEST(EditMode, HexByteIsTwoDigitsAndOnlyADigitEndsIt) {
    ProgramRun run;
    const fs::path path = loadFromCommandLine(run, "xyz");
    run.host.keyboard.pressScan(scan::F8).pressScan(scan::F1).press('n');
    // The state between the two digits: the character line is blank, the value shows the first
    // digit and a space, the cursor waits in the second digit's column, and the file is untouched.
    // It is checked again after 'x', Esc and Down to show that none of them completes, cancels or
    // moves the entry.
    const auto waitingAfterFour = [&] {
        EXPECT_EQ(run.text(9, 21, 2), "  ");
        EXPECT_EQ(cellValue(run, 1), "4 ");
        const CursorState cursor = run.ctx().screen.cursor();
        EXPECT_TRUE(cursor.visible);
        EXPECT_EQ(cursor.row, 10);
        EXPECT_EQ(cursor.column, 22);
        EXPECT_EQ(onDisk(path), "xyz");
    };
    // 'g' and F6 come before any digit, so the cell must still read 78, the hex value of the 'x'
    // that was loaded.
    run.host.keyboard.press('g')
        .pressScan(scan::F6)
        .checkpoint([&] {
            EXPECT_EQ(cellValue(run, 1), "78") << "neither a digit nor F6 starts a byte";
            EXPECT_FALSE(run.ctx().screen.cursor().visible);
        })
        .press('4')
        .checkpoint(waitingAfterFour)
        .press('x')
        .press(keycode::Esc)
        .pressScan(scan::Down)
        .checkpoint(waitingAfterFour)
        .press('f')
        .checkpoint([&] {
            // The digits 4 and F make 4 * 16 + 15 = 79, the code of 'O', and the byte is written
            // once the second digit is in.
            EXPECT_EQ(onDisk(path), "Oyz");
            EXPECT_EQ(cellValue(run, 1), "4F");
            EXPECT_EQ(cellChar(run, 1), 'O');
            EXPECT_EQ(highlightedCell(run), 1);
        })
        .pressScan(scan::Right)
        .pressScan(scan::Right)
        .pressScan(scan::Right)
        .press('0')
        .press('0')
        .checkpoint([&] {
            // Three moves right led to cell 4, the end cell of a three-byte file, so 00 was
            // appended and the end mark moved to cell 5. The '\0' is added separately because a
            // literal holding it would be cut off there.
            EXPECT_EQ(onDisk(path), std::string("Oyz") + '\0');
            EXPECT_EQ(cellValue(run, 4), "00");
            EXPECT_EQ(cellValue(run, 5), "--");
        });
    run.run();
}

// Bytes typed on the end cell extend the file; the end mark moves on until the page is full.
TEST(EditMode, TypingOnTheEndCellAppendsUntilThePageIsFull) {
    for (const bool hex : {false, true}) {
        ProgramRun run;
        // Two bytes short of a full page, so the end cell is the last but one: 49 of 50 in ASCII
        // mode, 79 of 80 in HEX mode.
        const std::string start = countingBytes(hex ? 78 : 48);
        const fs::path path = loadFromCommandLine(run, start);
        if (hex) run.host.keyboard.pressScan(scan::F8);
        run.host.keyboard.pressScan(scan::F1).press('N');
        const int perPage = hex ? 80 : 50;
        // Makes perPage - 2 moves, which take the cursor from cell 1 to the end cell, for instance
        // 48 moves to cell 49.
        for (int i = 1; i < perPage - 1; ++i)
            run.host.keyboard.pressScan(scan::Right);
        // A byte is one key in ASCII mode but two digits in HEX mode, so 'a' is typed there as 61.
        const auto type = [&](char c) {
            if (hex)
                run.host.keyboard.type(hexValueText(static_cast<std::uint8_t>(c)));
            else
                run.host.keyboard.press(static_cast<std::uint8_t>(c));
        };
        // The cursor is already on the end cell, so this move is refused as well; its tone is
        // cleared so that the next one can be counted alone.
        run.host.keyboard.pressScan(scan::Right).checkpoint([&] {
            EXPECT_EQ(run.ctx().edit.editCell, perPage - 1);
            run.host.speaker.tones.clear();
        });
        run.host.keyboard.pressScan(scan::Right).checkpoint([&] {
            EXPECT_EQ(run.host.speaker.tones, (std::vector<scripted::Tone>{refusalTone}))
                << "never beyond the end cell";
        });
        type('a');
        run.host.keyboard.checkpoint([&] {
            EXPECT_EQ(onDisk(path), start + "a");
            // In ASCII mode the file grew from 48 to 49 bytes. The last byte is a position counted
            // from 0, hence 48, and the end mark moved to cell 50 while the cursor stayed on cell
            // 49.
            EXPECT_EQ(run.ctx().viewing.fileLength, perPage - 1);
            EXPECT_EQ(run.ctx().viewing.lastByte, perPage - 2);
            EXPECT_EQ(run.ctx().page.eofCell, perPage);
            EXPECT_EQ(cellValue(run, perPage), hex ? "--" : "EOF");
            EXPECT_EQ(highlightedCell(run), perPage - 1);
        });
        run.host.keyboard.pressScan(scan::Right);
        type('b');
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_EQ(onDisk(path), start + "ab");
                // The page is full now, so the end cell number lies one past the last cell and no
                // end mark is shown until the page scrolls.
                EXPECT_EQ(run.ctx().page.eofCell, perPage + 1);
                EXPECT_EQ(cellValue(run, perPage), hex ? "62" : "098");
            })
            .pressScan(scan::Right)
            .checkpoint([&] {
                // The move scrolls by one row and lands on the new end cell. In ASCII mode that is
                // position 50, shown as cell 41 of the page at 10; in HEX mode it is position 80,
                // shown as cell 65 of the page at 16.
                EXPECT_EQ(run.ctx().viewing.pageStart, hex ? 16 : 10);
                EXPECT_EQ(run.ctx().edit.editCell, perPage - (hex ? 15 : 9));
                EXPECT_EQ(cellValue(run, perPage - (hex ? 15 : 9)), hex ? "--" : "EOF");
                EXPECT_EQ(highlightedCell(run), perPage - (hex ? 15 : 9));
            });
        run.run();
    }
}

// Undo gives back a cell's value before its last change, as long as the page was not shown
// whole again.
TEST(EditMode, UndoTakesBackTheLastChangeOfACell) {
    ProgramRun run;
    const fs::path path = editFile(run, countingBytes(120));
    run.host.keyboard.press('X')
        .press('Y')
        .pressScan(scan::F7)
        .checkpoint([&] {
            // Undo swaps the cell's value with the kept one: after X and Y the first F7 writes X
            // back, and a second F7 brings Y again.
            EXPECT_EQ(onDisk(path)[0], 'X');
            EXPECT_EQ(cellValue(run, 1), "088");
        })
        .pressScan(scan::F7)
        .checkpoint([&] { EXPECT_EQ(onDisk(path)[0], 'Y'); })
        .pressScan(scan::F8)
        .pressScan(scan::F7)
        .checkpoint([&] {
            EXPECT_EQ(run.ctx().grid.displayMode, DisplayMode::Hex);
            EXPECT_EQ(onDisk(path)[0], 'Y') << "the page read whole takes its undo from the file";
        })
        .pressScan(scan::F8)
        .pressScan(scan::Right)
        .press('Q')
        .pressScan(scan::PgDn)
        .pressScan(scan::PgUp)
        .checkpoint([&] { EXPECT_EQ(run.ctx().edit.editCell, 2) << "kept over the pages"; })
        .pressScan(scan::F7)
        .checkpoint([&] { EXPECT_EQ(onDisk(path)[1], 'Q'); })
        .pressScan(scan::Down)
        .pressScan(scan::Down)
        .press('R')
        .pressScan(scan::Down)
        .pressScan(scan::Down)
        .pressScan(scan::Down)
        .checkpoint([&] {
            // From cell 22, where R was typed at position 21, two moves down reach cell 42 in the
            // last row; the third scrolls and leaves the cell number as it is.
            EXPECT_EQ(run.ctx().viewing.pageStart, 10) << "scrolled by one row";
            EXPECT_EQ(run.ctx().edit.editCell, 42);
        })
        .pressScan(scan::Up)
        .pressScan(scan::Up)
        .pressScan(scan::Up)
        .pressScan(scan::F7)
        .checkpoint([&] {
            // Three moves up from cell 42 give cell 12, which on the page at 10 is position 10 +
            // 12 - 1 = 21, the byte that R replaced. A scroll keeps the undo values, unlike the
            // mode change and page moves above, which read the page anew.
            EXPECT_EQ(run.ctx().edit.editCell, 12);
            EXPECT_EQ(onDisk(path)[21], 21) << "the undo value moved with its row";
        });
    run.run();
}

TEST(EditMode, UndoOfAnAppendedByteWritesABlankAndKeepsTheLength) {
    ProgramRun run;
    const fs::path path = editFile(run, "ab");
    run.host.keyboard.pressScan(scan::Right)
        .pressScan(scan::Right)
        .checkpoint([&] { run.host.speaker.tones.clear(); })
        .pressScan(scan::F7)
        .checkpoint([&] {
            // With two bytes loaded, cell 3 is the end cell. F7 is ignored there in silence,
            // unlike a refused key, which sounds a tone.
            EXPECT_EQ(onDisk(path), "ab") << "nothing to undo on the end cell";
            EXPECT_TRUE(run.host.speaker.tones.empty());
        })
        .press('c')
        .pressScan(scan::F7)
        .checkpoint([&] {
            // The appended 'c' had no byte before it, so its undo value is a blank, 32. The file
            // keeps its three bytes and does not shrink back to two.
            EXPECT_EQ(onDisk(path), "ab ");
            EXPECT_EQ(run.ctx().viewing.fileLength, 3);
            EXPECT_EQ(cellValue(run, 3), "032");
            EXPECT_EQ(cellValue(run, 4), "EOF");
        });
    run.run();
}

// The cursor moves of edit mode, from a page at 10 of a 95-byte file in ASCII mode. Each step:
// the key, then the cell and page, and whether it was refused.
TEST(EditMode, CursorMovesAndScrollsAtTheEdges) {
    struct Step {
        std::uint8_t scanCode;
        int editCell;
        long long pageStart;
        bool refused;
    };
    // Position is pageStart + editCell - 1, so the first Left goes from position 10 to 9, cell 10
    // of the page at 0. Up and Down move ten cells and scroll a row at the page edge. PgDn to 70
    // leaves 25 bytes, so cell 41 is pulled back to the end cell, 26. F8 then changes to HEX mode,
    // where the page starts at 0 and the cursor at cell 1.
    const Step steps[] = {
        {scan::Left, 10, 0, false},  {scan::Left, 9, 0, false},   {scan::Up, 9, 0, true},
        {scan::Right, 10, 0, false}, {scan::Right, 11, 0, false}, {scan::Up, 1, 0, false},
        {scan::Left, 1, 0, true},    {scan::Down, 11, 0, false},  {scan::Down, 21, 0, false},
        {scan::Down, 31, 0, false},  {scan::Down, 41, 0, false},  {scan::Down, 41, 10, false},
        {scan::Down, 41, 20, false}, {scan::PgDn, 26, 70, false}, {scan::Down, 26, 70, true},
        {scan::Right, 26, 70, true}, {scan::Up, 16, 70, false},   {scan::Down, 26, 70, false},
        {scan::Down, 26, 70, true},  {scan::PgUp, 26, 20, false}, {scan::Up, 16, 20, false},
        {scan::Up, 6, 20, false},    {scan::Up, 6, 10, false},    {scan::F8, 1, 0, false},
        {scan::Up, 1, 0, true},      {scan::Right, 2, 0, false},
    };
    ProgramRun run;
    editFile(run, countingBytes(95), "10");
    run.host.keyboard.checkpoint([&] {
        EXPECT_EQ(run.ctx().viewing.pageStart, 10);
        EXPECT_EQ(highlightedCell(run), 1);
    });
    for (const Step& step : steps) {
        // Clearing the tones before each key makes the count below belong to that key alone.
        run.host.keyboard.checkpoint([&] { run.host.speaker.tones.clear(); })
            .pressScan(step.scanCode)
            .checkpoint([&run, step] {
                // The checkpoint runs long after this loop has ended, so it carries its own copy
                // of the step.
                const std::string label = "key " + std::to_string(step.scanCode) + " to cell " +
                                          std::to_string(step.editCell);
                EXPECT_EQ(run.ctx().edit.editCell, step.editCell) << label;
                EXPECT_EQ(run.ctx().viewing.pageStart, step.pageStart) << label;
                EXPECT_EQ(highlightedCell(run), step.editCell) << label;
                // Cell and page alone would not show a refusal clearly, so the tone is counted
                // too: one for a refused key, none for a move or a scroll.
                EXPECT_EQ(run.host.speaker.tones.size(), step.refused ? 1u : 0u) << label;
            });
    }
    run.run();
}

// A left move from the first cell of a page lands on the byte just before it.
TEST(EditMode, LeftFromTheFirstCellScrollsBackOntoThePreviousByte) {
    ProgramRun run;
    editFile(run, countingBytes(95), "10");
    run.host.keyboard.pressScan(scan::Left).checkpoint([&] {
        // The page moves back one whole row, from 10 to 0, and position 9 is the last cell of its
        // first row.
        EXPECT_EQ(run.ctx().viewing.pageStart, 0);
        EXPECT_EQ(run.ctx().edit.editCell, 10);
        EXPECT_EQ(cellValue(run, 10), "009");
    });
    run.run();
}

// The backup question comes back after N, and after the main menu even when a backup was made.
TEST(EditMode, BackupQuestionIsAskedUntilABackupIsMade) {
    ProgramRun run;
    loadFromCommandLine(run, "data");
    const auto asked = [&](bool expected) {
        // The returned check runs later, from run.run(), so it must hold a copy of expected; the
        // parameter itself is gone by then.
        return [&run, expected] { EXPECT_EQ(run.text(12, 13, 54) == backupQuestion, expected); };
    };
    // The first F1 and N switch the mode on, the second F1 switches it off and the third asks
    // again. After Y a further off and on brings no question. End and Y lead to the main menu, and
    // F1 with two Enters opens the viewing again, where the question is back.
    run.host.keyboard.pressScan(scan::F1)
        .press('n')
        .pressScan(scan::F1)
        .pressScan(scan::F1)
        .checkpoint(asked(true))
        .press('y')
        .checkpoint([&] { EXPECT_TRUE(run.ctx().edit.backupDone); })
        .pressScan(scan::F1)
        .pressScan(scan::F1)
        .checkpoint([&] {
            EXPECT_TRUE(run.ctx().edit.editOn) << "no question after a backup";
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
        })
        .pressScan(scan::End)
        .press('y')
        .pressScan(scan::F1)
        .press(keycode::Enter)
        .press(keycode::Enter)
        .pressScan(scan::F1)
        .checkpoint(asked(true));
    run.run();
}

// End with edit mode on asks the same question; the changes are in the file already, and on
// the disk: the file is flushed before it is closed.
TEST(EditMode, LeavingFlushesAViewingThatWroteBytes) {
    ProgramRun run;
    const fs::path path = editFile(run, "abc");
    // The fault is armed after Z has been written, so it hits the flush made on leaving and not
    // the write itself.
    run.host.keyboard.press('Z')
        .checkpoint([&] { run.host.files().faults().fail(FileOp::Flush, FileError::NotReady); })
        .pressScan(scan::End)
        .checkpoint([&] { EXPECT_EQ(run.text(13, 24, 32), " SURE YOU WISH TO QUIT (Y/N)?   "); })
        .press('y')
        .checkpoint([&] {
            EXPECT_EQ(run.text(12, 7, 16), "  DISK NOT READY") << "a failed flush is reported";
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            // Enter leads on from the error window to the main menu, with the file closed and the
            // byte written earlier still in place.
            EXPECT_EQ(run.text(9, 32, 26), "  F1 = View/Edit/Extract  ");
            EXPECT_FALSE(run.ctx().viewing.viewedFile.has_value());
            EXPECT_EQ(onDisk(path), "Zbc");
        });
    run.run();
}

// The ways out of a viewing that can show nothing still flush what was written; a viewing
// that wrote nothing is not flushed.
TEST(EditMode, EveryWayOutFlushesWrittenBytesOnly) {
    // The three ways out are crossed with having written a byte or not, six runs in all.
    enum class Exit { EndAndYes, EscInErrorWindow, HostSignal };
    for (const bool wrote : {true, false}) {
        for (const Exit exit : {Exit::EndAndYes, Exit::EscInErrorWindow, Exit::HostSignal}) {
            const std::string label = std::string(wrote ? "wrote" : "read only") + ", exit " +
                                      std::to_string(static_cast<int>(exit));
            ProgramRun run;
            // Four pages of bytes, so that the PgDn used below has another page to read.
            editFile(run, countingBytes(200));
            if (wrote) run.host.keyboard.press('Z');
            run.host.keyboard.checkpoint([&] {
                // This fault serves as a probe: it strikes one flush of DATA.BIN and then is gone,
                // so whether it is still pending at the end tells whether a flush was tried.
                run.host.files().faults().fail(FileOp::Flush, FileError::NotReady,
                                               FaultInjector::Repeat::Once, "DATA.BIN");
            });
            switch (exit) {
                case Exit::EndAndYes:
                    run.host.keyboard.pressScan(scan::End).press('y').press(keycode::Esc);
                    break;
                case Exit::EscInErrorWindow:
                    run.host.keyboard
                        .checkpoint([&] {
                            // A failed read on PgDn opens an error window, and Esc there ends the
                            // viewing.
                            run.host.files().faults().fail(FileOp::Read, FileError::NotReady);
                        })
                        .pressScan(scan::PgDn)
                        .press(keycode::Esc);
                    break;
                case Exit::HostSignal:
                    // Throwing from the checkpoint makes the signal arrive while the program waits
                    // for a key, and the exception must pass through the viewing and out of
                    // run.run().
                    run.host.keyboard.checkpoint([] { throw HostSignal{15}; });
                    break;
            }
            if (exit == Exit::HostSignal)
                EXPECT_THROW(run.run(), HostSignal);
            else
                run.run();
            // Still pending means that no flush took place, which is right just when nothing was
            // written.
            EXPECT_EQ(run.host.files().faults().pending(FileOp::Flush), !wrote) << label;
            EXPECT_FALSE(run.ctx().viewing.viewedFile.has_value()) << label;
        }
    }
}

// A failed write is retried by Enter at the same position: the byte is in the file once, and the
// edit goes on as if nothing had happened.
TEST(EditMode, RetriedWriteWritesTheByteOnce) {
    for (const bool append : {false, true}) {
        ProgramRun run;
        const fs::path path = editFile(run, "abc");
        // Three moves right reach cell 4, the end cell of "abc", so Z is appended there and not
        // written over the 'a'.
        if (append)
            run.host.keyboard.pressScan(scan::Right).pressScan(scan::Right).pressScan(scan::Right);
        run.host.keyboard
            .checkpoint(
                [&] { run.host.files().faults().fail(FileOp::Write, FileError::PermissionDenied); })
            .press('Z')
            .checkpoint([&] {
                EXPECT_EQ(run.text(12, 8, 20), "DISK WRITE PROTECTED");
                EXPECT_EQ(onDisk(path), "abc");
            })
            .press(keycode::Enter)
            .checkpoint([&] {
                EXPECT_EQ(onDisk(path), append ? "abcZ" : "Zbc");
                EXPECT_EQ(run.ctx().viewing.fileLength, append ? 4 : 3);
                // The end cell moves on by one for the append, from 4 to 5, and stays at 4 for the
                // overwrite; a retry that counted the byte twice would show here and in the
                // length.
                EXPECT_EQ(run.ctx().page.eofCell, append ? 5 : 4);
                EXPECT_EQ(cellValue(run, append ? 4 : 1), "090");
                EXPECT_EQ(highlightedCell(run), append ? 4 : 1);
                EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            })
            .pressScan(scan::F7)
            .checkpoint([&] {
                // F7 must bring back what the cell held before the first attempt: the 'a' of the
                // file, or a blank for the appended byte.
                EXPECT_EQ(onDisk(path), append ? "abc " : "abc") << "the undo value was kept once";
            });
        run.run();
    }
}

// A file at the size limit cannot grow, and a longer one, shown as if it ended there, has a real
// byte under its end cell: that cell takes nothing, with the refusal tone (F6 is no key in HEX
// mode). F7 there is ignored without a sound, as on the end cell of every other file.
TEST(EditMode, EndCellOfAFileAtTheLimitTakesNoByte) {
    for (const long long size : {9'999'999LL, 10'000'005LL}) {
        for (const bool hex : {false, true}) {
            ProgramRun run;
            const fs::path path = run.host.writeFile('C', "BIG.BIN", "");
            // Sets the size without writing the content; the bytes read as zero, which the check
            // at position 9,999,999 relies on.
            fs::resize_file(path, static_cast<std::uintmax_t>(size));
            run.host.setCommandTail("C:\\BIG.BIN");
            if (size > 9'999'999) run.host.keyboard.press(keycode::Enter);
            run.host.keyboard.type("\b9999990").press(keycode::Enter);
            if (hex) run.host.keyboard.pressScan(scan::F8);
            run.host.keyboard.pressScan(scan::F1).press('n');
            // The end cell is 9,999,999 - pageStart + 1, giving 10 for the page at 9,999,990 in
            // ASCII mode and 16 for the one at 9,999,984, since HEX rows hold 16 bytes.
            const int endCell = hex ? 16 : 10;  // the page at 9,999,984 in HEX mode
            for (int i = 1; i < endCell; ++i)
                run.host.keyboard.pressScan(scan::Right);
            run.host.keyboard.checkpoint([&] {
                EXPECT_EQ(run.ctx().edit.editCell, endCell);
                EXPECT_EQ(run.ctx().page.eofCell, endCell);
                run.host.speaker.tones.clear();
            });
            run.host.keyboard.press('7').pressScan(scan::F6).pressScan(scan::F7).checkpoint([&] {
                // In ASCII mode '7' and F6 both stand for a byte and are refused, two tones. In
                // HEX mode the digit is refused at once, without waiting for a second one, and F6
                // is silent, so one tone.
                EXPECT_EQ(run.host.speaker.tones,
                          std::vector<scripted::Tone>(hex ? 1 : 2, refusalTone))
                    << size << (hex ? " hex" : " ascii");
                EXPECT_EQ(fs::file_size(path), static_cast<std::uintmax_t>(size));
                // In the shorter file this position equals the size, where substr gives an empty
                // string and does not throw; in the longer one it is the real zero byte, which
                // must be unchanged.
                EXPECT_EQ(onDisk(path).substr(9'999'999, 1),
                          size > 9'999'999 ? std::string(1, '\0') : "");
                EXPECT_EQ(run.ctx().viewing.fileLength, 9'999'999);
                EXPECT_EQ(cellValue(run, endCell), hex ? "--" : "EOF");
                EXPECT_FALSE(run.ctx().screen.cursor().visible);
            });
            // One cell back is position 9,999,998, within the limit. ASCII mode writes the
            // character '7' there, while HEX mode needs a second digit and writes 0x77.
            run.host.keyboard.pressScan(scan::Left).press('7');
            if (hex) run.host.keyboard.press('7');
            run.host.keyboard.checkpoint([&] {
                EXPECT_EQ(onDisk(path)[9'999'998], hex ? 0x77 : '7')
                    << "the last byte shown is edited";
            });
            run.run();
        }
    }
}

}  // namespace
}  // namespace zephyra
