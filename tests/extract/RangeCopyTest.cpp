/*
 * Runs the program against a scripted host and checks the copying of byte ranges from the viewed
 * file to a target file: the two-field form, the limits on its values, the screen texts and the
 * bytes the target ends up with. The tests queue keys and checkpoints on the scripted keyboard
 * first and run the program afterwards, so a checkpoint sees the screen, the host's files and the
 * context as they are when the script reaches it. Whatever its lambda captures by reference must
 * live until the run ends. Faults are armed inside a checkpoint just before the Enter that starts
 * a copy, because arming them earlier could hit the loading of the file or the look at the target.
 * Both ends of a range are included, positions start at 0, and the copy goes in blocks of 4000
 * bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "extract/ExtractFixture.h"
#include "platform/HostSignal.h"
#include "platform/scripted/FaultInjector.h"

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Follows one whole session: the empty form, each field in turn, the question after the copy, a
// second range into the same target, and the return to the grid.
TEST(RangeCopy, WindowAndFormThenTwoRangesOneAfterTheOther) {
    ProgramRun run;
    const std::string bytes = countingBytes(1000);
    loadFromCommandLine(run, bytes);
    const fs::path target = run.host.driveRoot('C') / "OUT.BIN";
    std::string grid;
    // Taken after loading but before the target is typed, so it is the screen that leaving the
    // form has to bring back.
    run.host.keyboard.checkpoint([&] { grid = run.dump(); });
    typeTarget(run, "out.bin");
    run.host.keyboard
        .checkpoint([&] {
            EXPECT_EQ(shownAt(run, 6, 9,
                              "E X T R A C T I O N    P R O C E S S    I N    O P E R A T I O N"),
                      "E X T R A C T I O N    P R O C E S S    I N    O P E R A T I O N");
            EXPECT_EQ(run.text(8, 5, 24), "From File - C:\\DATA.BIN ");
            EXPECT_EQ(run.text(10, 7, 21), "To File - C:\\OUT.BIN ");
            EXPECT_EQ(run.text(4, 1, 20), "FILE = C:\\DATA.BIN  ");
            EXPECT_EQ(run.text(5, 3, 1), "╔");
            EXPECT_EQ(run.text(20, 78, 1), "╝");
            EXPECT_EQ(run.text(12, 42, 11), "┌─────────┐");
            EXPECT_EQ(run.text(13, 14, 55),
                      "Enter Beginning Byte Number │ 0       │  (First byte in");
            EXPECT_EQ(run.text(14, 42, 24), "└─────────┘   file is 0)");
            EXPECT_EQ(run.text(16, 55, 18), "(Last byte in file");
            // The form names the last position, not the length: 1000 bytes end at position 999.
            EXPECT_EQ(run.text(17, 56, 13), "is       999)");
            EXPECT_EQ(run.text(19, 6, 35), "Bytes Extracted Thus Far:         0");
            EXPECT_EQ(run.text(19, 46, 31), "(Press 'Esc' To Cancel Extract)");
            // The field for the last byte stays undrawn until the first field has been accepted,
            // so its place must still be blank here.
            EXPECT_EQ(run.text(16, 17, 36), std::string(36, ' '));
            const CursorState cursor = run.ctx().screen.cursor();
            EXPECT_TRUE(cursor.visible);
            EXPECT_EQ(cursor.row, 13);
            // The 0 offered in the field stands at column 44, and the cursor waits right behind
            // it.
            EXPECT_EQ(cursor.column, 45);
            EXPECT_EQ(run.host.speaker.tones.back(), shortTone);
            // The target made by the look at it is there, empty, before anything is copied.
            EXPECT_EQ(hostBytes(target), "");
        })
        .type("10")
        .press(keycode::Enter)
        .checkpoint([&] {
            // Typed digits go behind the 0 already in the field instead of replacing it: 0
            // followed by 10 shows 010, which is read as 10.
            EXPECT_EQ(run.text(13, 43, 9), " 010     ");
            EXPECT_EQ(run.text(15, 42, 11), "┌─────────┐");
            EXPECT_EQ(run.text(16, 17, 36), "Enter Ending Byte Number │ 0       │");
            EXPECT_EQ(run.text(17, 42, 11), "└─────────┘");
            EXPECT_EQ(run.ctx().screen.cursor().row, 16);
        })
        .type("19")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(processCompleteShown(run)) << run.dump();
            EXPECT_EQ(run.text(19, 24, 1), "╔");
            EXPECT_EQ(run.text(21, 72, 1), "╝");
            EXPECT_EQ(run.host.speaker.tones.back(), messageTone);
            // From 10 to 19 with both ends counted is 19 - 10 + 1 = 10 bytes. They can be read
            // from the host while the question is still on the screen, so the copy does not leave
            // them waiting for the target to be closed.
            EXPECT_EQ(hostBytes(target), bytes.substr(10, 10));
            EXPECT_EQ(run.ctx().extract.extractTotal, 10);
        })
        .press('Y')
        .checkpoint([&] {
            // Answering Y starts the form over: the first field is back at 0 and the second is
            // gone again, box included. Only the count of bytes extracted carries over from the
            // first range.
            EXPECT_FALSE(processCompleteShown(run));
            EXPECT_EQ(run.text(13, 14, 55),
                      "Enter Beginning Byte Number │ 0       │  (First byte in");
            EXPECT_EQ(run.text(16, 17, 36), std::string(36, ' '));
            EXPECT_EQ(run.text(15, 42, 11), std::string(11, ' '));
            EXPECT_EQ(run.text(19, 6, 35), "Bytes Extracted Thus Far:        10");
        });
    // This range lies before the first one in the source. The target still gets it at its end, so
    // the order of the copies decides the layout, not the positions in the viewed file.
    typeRange(run, "5", "6");
    run.host.keyboard.press('n').checkpoint([&] {
        EXPECT_EQ(hostBytes(target), bytes.substr(10, 10) + bytes.substr(5, 2));
        // Comparing the whole screen catches remains of the form anywhere, not just where its
        // windows stood. The current file name must also still be that of the viewed file,
        // although another name was typed for the target.
        EXPECT_EQ(run.dump(), grid);
        EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
        EXPECT_EQ(run.ctx().names.fileName, "C:\\DATA.BIN");
        EXPECT_FALSE(run.ctx().extract.targetOpen);
    });
    run.runWholeScript();
}

TEST(RangeCopy, HexFormShowsPositionsInPairsOfDigits) {
    ProgramRun run;
    // 0x1F4 is 500 bytes, so the last position is 499, or 0x1F3. It is shown as 01F3 because
    // hexadecimal numbers are padded to an even number of digits.
    loadFromCommandLine(run, countingBytes(0x1F4));
    run.host.keyboard.pressScan(scan::F8);
    typeTarget(run, "OUT.BIN");
    run.host.keyboard
        .checkpoint([&] {
            EXPECT_EQ(run.text(13, 14, 55),
                      "Enter Beginning Byte Number │ 00      │  (First byte in");
            EXPECT_EQ(run.text(14, 42, 25), "└─────────┘   file is 00)");
            EXPECT_EQ(run.text(17, 56, 10), "is   01F3)");
            EXPECT_EQ(run.text(19, 6, 35), "Bytes Extracted Thus Far:        00");
            // One column further than in the decimal form, because the field starts with two
            // digits, 00, instead of one.
            EXPECT_EQ(run.ctx().screen.cursor().column, 46);
        })
        .type("\rFF\r")
        .press('y')
        .checkpoint([&] {
            // The first field is left at 00 and the second becomes 00FF, so positions 0 to 255 are
            // copied. That is 256 bytes, or 0x100, padded to 0100.
            EXPECT_EQ(run.text(19, 6, 35), "Bytes Extracted Thus Far:      0100");
            EXPECT_EQ(run.text(16, 17, 36), std::string(36, ' '));
        });
    run.runWholeScript();
}

// Each case types both fields in a fresh program and compares the target with the slice of the
// source given by begin and count. The sizes around 4000 sit on the block limit: 4000 bytes fill
// one block exactly, 4001 need a second block for a single byte, and 9000 take two full blocks and
// one of 1000.
TEST(RangeCopy, RangesAndTheirBytes) {
    struct Case {
        const char* name;
        bool hex;
        std::size_t fileSize;
        // The digits follow the 0 or 00 already in the field, so "0A\r01FF\r" leaves 000A and
        // 0001FF, which are 10 and 511: 511 - 10 + 1 = 502 bytes. In the full field, \b removes
        // the 0 and the first seven digits give 0008888; the 5 and then the 9 each replace the
        // last one, leaving 0008889, so 8890 bytes are copied from 0.
        std::string keys;  // both fields, "\r" ending each
        // The expected slice, as a start and a number of bytes rather than a first and last
        // position. The empty file needs the count: its untouched fields both read 0, which is
        // accepted, yet nothing is copied.
        std::size_t begin, count;
    };
    const Case cases[] = {
        {"both fields untouched: one byte", false, 100, "\r\r", 0, 1},
        {"an empty file has nothing to copy", false, 0, "\r\r", 0, 0},
        {"the last byte alone", false, 100, "99\r99\r", 99, 1},
        {"4000 bytes", false, 9000, "\r3999\r", 0, 4000},
        {"4001 bytes", false, 9000, "100\r4100\r", 100, 4001},
        {"the whole file", false, 9000, "\r8999\r", 0, 9000},
        {"hex pairs", true, 600, "0A\r01FF\r", 10, 502},
        {"hex untouched", true, 600, "\r\r", 0, 1},
        {"hex field erased to blanks is 0", true, 600, "\b\b\b\r02\r", 0, 3},
        // Seven characters at most; a further digit replaces the last.
        {"ascii field full", false, 9000, "\r\b000888859\r", 0, 8890},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        const std::string bytes = countingBytes(c.fileSize);
        loadFromCommandLine(run, bytes);
        // F8 has to come before the target is typed, so that the form opens with hexadecimal
        // fields.
        if (c.hex) run.host.keyboard.pressScan(scan::F8);
        typeTarget(run, "OUT.BIN");
        run.host.keyboard.type(c.keys).checkpoint([&] {
            EXPECT_TRUE(processCompleteShown(run)) << c.name << "\n" << run.dump();
            EXPECT_EQ(hostBytes(run.host.driveRoot('C') / "OUT.BIN"),
                      bytes.substr(c.begin, c.count))
                << c.name;
        });
        run.runWholeScript();
    }
}

TEST(RangeCopy, RefusedValuesKeepTheFieldAsTyped) {
    ProgramRun run;
    const std::string bytes = countingBytes(100);
    loadFromCommandLine(run, bytes);
    typeTarget(run, "OUT.BIN");
    // Gives 0100 in the field. In a file of 100 bytes the last position is 99, so 100 is the
    // smallest value that is refused as too great.
    run.host.keyboard.type("100")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(shownAt(run, 20, 15, "VALUE ENTERED CANNOT BE GREATER THAN FILE LENGTH"),
                      "VALUE ENTERED CANNOT BE GREATER THAN FILE LENGTH");
            EXPECT_EQ(shownAt(run, 21, 15, "PRESS ◄─┘ TO TRY AGAIN OR 'Esc' TO CANCEL EXTRACT"),
                      "PRESS ◄─┘ TO TRY AGAIN OR 'Esc' TO CANCEL EXTRACT");
            EXPECT_EQ(run.text(19, 13, 1), "╔");
            EXPECT_EQ(run.text(22, 65, 1), "╝");
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            // Enter closes the message and goes back to the same field with the refused digits
            // intact and the cursor behind them, so the user can correct the value instead of
            // typing it again.
            EXPECT_EQ(run.text(13, 44, 7), "0100   ");
            EXPECT_EQ(run.ctx().screen.cursor().column, 48);
        })
        .press(keycode::Backspace)
        .press(keycode::Enter)
        .type("5")
        .press(keycode::Enter)
        .checkpoint([&] {
            // Backspace turned 0100 into 010, which was accepted as 10. The 5 makes the second
            // field 05, and 5 lies before 10. The blanks around the text are part of the expected
            // message.
            EXPECT_EQ(shownAt(run, 20, 15, "  VALUE ENTERED CANNOT BE LESS THAN FIRST BYTE  "),
                      "  VALUE ENTERED CANNOT BE LESS THAN FIRST BYTE  ");
        })
        .press(keycode::Enter)
        .type("0")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(processCompleteShown(run));
            // The refused 05 was kept and the 0 typed behind it makes 050, so the range is 10 to
            // 50, which is 41 bytes.
            EXPECT_EQ(hostBytes(run.host.driveRoot('C') / "OUT.BIN"), bytes.substr(10, 41));
        });
    run.runWholeScript();
}

TEST(RangeCopy, HexNeedsAnEvenNumberOfDigits) {
    ProgramRun run;
    const std::string bytes = countingBytes(600);
    loadFromCommandLine(run, bytes);
    run.host.keyboard.pressScan(scan::F8);
    typeTarget(run, "OUT.BIN");
    // Behind the offered 00 a single digit makes 001, three digits in all. It is the length of the
    // whole field that must be even, not the number of keys typed.
    run.host.keyboard.type("1")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(shownAt(run, 20, 17, "EVEN NUMBER OF VALUES MUST BE ENTERED FOR HEX"),
                      "EVEN NUMBER OF VALUES MUST BE ENTERED FOR HEX");
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.text(13, 44, 6), "001   ");
            EXPECT_EQ(run.ctx().screen.cursor().column, 47);
        })
        .press(keycode::Backspace)
        .type("01\r03\r")
        .checkpoint(
            [&] { EXPECT_EQ(hostBytes(run.host.driveRoot('C') / "OUT.BIN"), bytes.substr(1, 3)); });
    run.runWholeScript();
}

// Each case leaves the form from a different depth. However many windows are open at that moment,
// the exit must take them all down, restore the grid exactly and leave no target open.
TEST(RangeCopy, EscAnywhereReturnsToTheGridAsItWas) {
    struct Case {
        std::string keys;
        bool hex = false;
    };
    const Case escapes[] = {
        {"\x1b"},           // the first field
        {"\r\x1b"},         // the last field
        {"200\r\x1b"},      // the value error window
        {"1\r\x1b", true},  // the window refusing an odd count of hexadecimal digits
        {"\r\rn"},          // N at the question after a copy
    };
    for (const Case& escape : escapes) {
        ProgramRun run;
        loadFromCommandLine(run, countingBytes(100));
        // Queued ahead of the checkpoint that records the grid, so the hexadecimal case is
        // compared with a hexadecimal grid.
        if (escape.hex) run.host.keyboard.pressScan(scan::F8);
        std::string grid;
        run.host.keyboard.checkpoint([&] { grid = run.dump(); });
        typeTarget(run, "OUT.BIN");
        run.host.keyboard.type(escape.keys);
        run.host.keyboard.checkpoint([&] {
            EXPECT_EQ(run.dump(), grid) << escape.keys;
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            EXPECT_FALSE(run.ctx().extract.targetOpen);
        });
        run.runWholeScript();
    }
}

// A failure while copying opens the copy window; Enter repeats the failed operation and the
// target ends up holding the range exactly once.
TEST(RangeCopy, FailuresWhileCopyingAreRetriedWithoutLosingOrRepeatingBytes) {
    struct Case {
        const char* name;
        FileOp op;
        FileError kind;
        // A part of the file name that limits the fault to one side of the copy. Seek is listed
        // for both the target and the viewed file, and only this tells the two cases apart.
        const char* nameContains;
    };
    const Case cases[] = {
        {"target length", FileOp::Length, FileError::NotReady, "OUT"},
        {"target position", FileOp::Seek, FileError::NotReady, "OUT"},
        {"write protected", FileOp::Write, FileError::PermissionDenied, "OUT"},
        {"disk full", FileOp::Write, FileError::DiskFull, "OUT"},
        {"current file read", FileOp::Read, FileError::NotReady, "DATA"},
        {"current file position", FileOp::Seek, FileError::NotReady, "DATA"},
        {"flush", FileOp::Flush, FileError::NotReady, "OUT"},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        const std::string bytes = countingBytes(10'000);
        loadFromCommandLine(run, bytes);
        typeTarget(run, "OUT.BIN");
        // The last field is filled but not yet confirmed, so the fault is armed after the file was
        // loaded and the target looked at, and the next Enter runs into it. Repeat::Once lets the
        // retry succeed.
        run.host.keyboard.type("\r9999")
            .checkpoint([&] {
                run.host.files().faults().fail(c.op, c.kind, FaultInjector::Repeat::Once,
                                               c.nameContains);
            })
            .press(keycode::Enter)
            .checkpoint([&] {
                EXPECT_TRUE(copyErrorShown(run)) << c.name << "\n" << run.dump();
                EXPECT_EQ(run.text(19, 13, 1), "╔") << c.name;
                EXPECT_EQ(run.text(22, 67, 1), "╝") << c.name;
            })
            .press(keycode::Enter)
            .checkpoint([&] {
                EXPECT_TRUE(processCompleteShown(run)) << c.name << "\n" << run.dump();
                EXPECT_EQ(hostBytes(run.host.driveRoot('C') / "OUT.BIN"), bytes) << c.name;
                // A block whose operation was repeated must be counted once: 4000 + 4000 + 2000,
                // whichever step failed.
                EXPECT_EQ(run.ctx().extract.extractTotal, 10'000) << c.name;
            });
        run.runWholeScript();
    }
}

TEST(RangeCopy, PartOfABlockWrittenOnAFullDiskIsNotWrittenTwice) {
    ProgramRun run;
    const std::string bytes = countingBytes(10'000);
    loadFromCommandLine(run, bytes);
    typeTarget(run, "OUT.BIN");
    run.host.keyboard.type("\r9999")
        .checkpoint([&] { run.host.files().faults().shortWrite(1500, "OUT"); })
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(copyErrorShown(run));
            EXPECT_EQ(hostBytes(run.host.driveRoot('C') / "OUT.BIN"), bytes.substr(0, 1500));
        })
        .press(keycode::Enter)
        .checkpoint([&] { EXPECT_EQ(hostBytes(run.host.driveRoot('C') / "OUT.BIN"), bytes); })
        // A second range after the first goes on at the end.
        .press('y');
    typeRange(run, "", "9");
    run.host.keyboard.checkpoint([&] {
        EXPECT_EQ(hostBytes(run.host.driveRoot('C') / "OUT.BIN"), bytes + bytes.substr(0, 10));
    });
    run.runWholeScript();
}

// A write that stored part of its block on a full disk, given up with Esc or cut short by an
// ending signal at the window, leaves the target holding what it held before plus exactly the
// bytes the total counts.
TEST(RangeCopy, PartOfABlockGivenUpIsNotLeftInTheTarget) {
    struct Case {
        const char* name;
        std::string before;  // the target's bytes before the extraction; appended to
        bool signal;         // an ending signal at the copy window instead of Esc
    };
    const Case cases[] = {
        {"a new target, Esc", "", false},
        {"appended to, Esc", "old", false},
        {"a new target, ending signal", "", true},
        {"appended to, ending signal", "old", true},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        const std::string bytes = countingBytes(10'000);
        loadFromCommandLine(run, bytes);
        // The file is created even for the cases with no earlier bytes. Only a target that already
        // holds something needs the extra Enter below before the form opens.
        const fs::path target = run.host.writeFile('C', "OUT.BIN", c.before);
        typeTarget(run, "OUT.BIN");
        if (!c.before.empty()) run.host.keyboard.press(keycode::Enter);
        // One complete block goes in first, so that giving up the second range shows both rules at
        // once: the finished 4000 bytes stay and the partial block goes.
        typeRange(run, "", "3999");
        run.host.keyboard.press('y')
            .checkpoint([&] {
                EXPECT_EQ(run.text(19, 6, 35), "Bytes Extracted Thus Far:     4,000") << c.name;
            })
            .type("\r9999")
            .checkpoint([&] { run.host.files().faults().shortWrite(96, "OUT"); })
            .press(keycode::Enter)
            .checkpoint([&] {
                EXPECT_TRUE(copyErrorShown(run)) << c.name;
                // While the window is open the 96 stored bytes are still in the target, behind the
                // earlier content and the finished block. They are taken back only when the copy
                // is given up.
                EXPECT_EQ(hostBytes(target), c.before + bytes.substr(0, 4000) + bytes.substr(0, 96))
                    << c.name;
                // Thrown from the checkpoint, the signal leaves through the copy itself while its
                // window is open, so the partial block has to be removed and the target released
                // during unwinding, with no key pressed.
                if (c.signal) throw HostSignal{15};
            });
        if (c.signal) {
            // The exception is meant to come out of the run, so run() is called directly here and
            // the contents are checked once it has returned.
            EXPECT_THROW(run.run(), HostSignal) << c.name;
        } else {
            run.host.keyboard.press(keycode::Esc).checkpoint([&] {
                EXPECT_EQ(run.ctx().screen.windowDepth(), 0) << c.name;
                EXPECT_EQ(run.ctx().extract.extractTotal, 4000) << c.name;
            });
            run.runWholeScript();
        }
        const std::string held = hostBytes(target);
        // The size is compared first and the contents only as true or false, so a failure reports
        // two numbers instead of printing thousands of bytes.
        EXPECT_EQ(held.size(), c.before.size() + 4000) << c.name;
        EXPECT_TRUE(held == c.before + bytes.substr(0, 4000)) << c.name;
        EXPECT_FALSE(run.ctx().extract.target) << c.name;
    }
}

// The copy asks before every block whether the host wants the program to end: an ending signal
// stops it there with the target holding exactly the blocks written, closed, and the viewing
// closed on the way out.
TEST(RangeCopy, EndingSignalBetweenTwoBlocks) {
    for (const int blocksBefore : {0, 1, 2}) {
        ProgramRun run;
        const std::string bytes = countingBytes(10'000);
        loadFromCommandLine(run, bytes);
        const fs::path target = run.host.writeFile('C', "OUT.BIN", "old");
        typeTarget(run, "OUT.BIN");
        run.host.keyboard.press(keycode::Enter)
            .type("\r9999")
            .checkpoint([&] { run.host.keyboard.endSignalAfterChecks(15, blocksBefore); })
            .press(keycode::Enter);
        EXPECT_THROW(run.run(), HostSignal) << blocksBefore;
        const auto written = static_cast<std::size_t>(blocksBefore) * 4000;
        EXPECT_EQ(run.ctx().extract.extractTotal, static_cast<long long>(written));
        const std::string held = hostBytes(target);
        // The 3 is the length of "old", which has to survive at the front of the target in every
        // case.
        EXPECT_EQ(held.size(), 3 + written) << blocksBefore;
        EXPECT_TRUE(held == "old" + bytes.substr(0, written)) << blocksBefore;
        EXPECT_FALSE(run.ctx().extract.target) << blocksBefore;
        EXPECT_FALSE(run.ctx().viewing.viewedFile) << blocksBefore;
    }
    // Without a signal: one look before each of the three blocks.
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(10'000));
    typeTarget(run, "OUT.BIN");
    typeRange(run, "", "9999");
    run.host.keyboard.checkpoint([&] {
        EXPECT_TRUE(processCompleteShown(run));
        // 10,000 bytes make blocks of 4000, 4000 and 2000. Exactly three looks means that the
        // short last block gets one too and that none follows it.
        EXPECT_EQ(run.host.keyboard.endSignalChecks(), 3);
    });
    run.runWholeScript();
}

TEST(RangeCopy, EscInTheCopyWindowEndsWithWhatWasCopied) {
    ProgramRun run;
    const std::string bytes = countingBytes(10'000);
    loadFromCommandLine(run, bytes);
    std::string grid;
    run.host.keyboard.checkpoint([&] { grid = run.dump(); });
    typeTarget(run, "OUT.BIN");
    // A first range of ten bytes succeeds before the fault is armed, so there is something to keep
    // when the second range is given up.
    run.host.keyboard.type("\r9\r")
        .press('y')
        .type("\r9999")
        .checkpoint([&] {
            run.host.files().faults().fail(FileOp::Read, FileError::NotReady,
                                           FaultInjector::Repeat::UntilCleared, "DATA");
        })
        .press(keycode::Enter)
        .checkpoint([&] { EXPECT_TRUE(copyErrorShown(run)); })
        .press(keycode::Esc)
        .checkpoint([&] {
            // This fault goes on failing until it is cleared, and it matches the viewed file. It
            // has to go before PgDn makes the viewer read that same file again.
            run.host.files().faults().clear();
            EXPECT_EQ(run.dump(), grid);
            EXPECT_EQ(hostBytes(run.host.driveRoot('C') / "OUT.BIN"), bytes.substr(0, 10));
            EXPECT_FALSE(run.ctx().extract.targetOpen);
        })
        // The viewer goes on with its own file.
        .pressScan(scan::PgDn)
        .checkpoint([&] { EXPECT_EQ(run.ctx().viewing.pageStart, 50); });
    run.runWholeScript();
}

// The target is opened once: a typed one when it is looked at, a picked one at the first copy,
// whose open a failure repeats. The file opened is the one written.
TEST(RangeCopy, TargetIsOpenedOnce) {
    for (const bool picked : {false, true}) {
        ProgramRun run;
        run.host.mount('D');
        const std::string bytes = countingBytes(500);
        loadFromCommandLine(run, bytes);
        const fs::path target = run.host.writeFile('D', "OUT.BIN", "old");
        if (picked) {
            // Here the target is picked with keys instead of typed, and no Enter for an existing
            // file is needed before the form, unlike in the typed case.
            run.host.keyboard.pressScan(scan::F9).pressScan(scan::F1).press('d').press('a');
        } else {
            typeTarget(run, "OUT.BIN", "\b\b\bD:\\");
            run.host.keyboard.press(keycode::Enter);
        }
        FaultInjector& faults = run.host.files().faults();
        // The fault names no file, so an attempt to open any file during the copy would set it
        // off.
        run.host.keyboard.type("\r499")
            .checkpoint([&] { faults.fail(FileOp::Open, FileError::NotReady); })
            .press(keycode::Enter);
        if (picked)
            run.host.keyboard.checkpoint([&] { EXPECT_TRUE(copyErrorShown(run)); })
                .press(keycode::Enter);
        run.host.keyboard.checkpoint([&] {
            EXPECT_TRUE(processCompleteShown(run)) << picked << "\n" << run.dump();
            // A fault still pending proves that nothing was opened during the copy, which is what
            // a typed target must show. For a picked target the first copy opens it, so the fault
            // has been used up and Enter repeated the open.
            EXPECT_EQ(faults.pending(FileOp::Open), !picked) << picked;
            EXPECT_EQ(hostBytes(target), "old" + bytes) << picked;
        });
        run.runWholeScript();
    }
}

// What is done to the target's name or its attribute after it was opened does not reach the file
// opened: made read-only, it is still written; its directory removed, it cannot be flushed under
// its name, which the copy window reports.
TEST(RangeCopy, TargetMadeReadOnlyOrItsDirectoryRemovedBeforeTheCopy) {
    for (const bool removeDirectory : {true, false}) {
        ProgramRun run;
        const std::string bytes = countingBytes(500);
        loadFromCommandLine(run, bytes);
        const fs::path dir = run.host.driveRoot('C') / "SUB";
        fs::create_directory(dir);
        typeTarget(run, "OUT.BIN", "SUB");
        run.host.keyboard.type("\r499")
            .checkpoint([&] {
                if (removeDirectory)
                    fs::remove_all(dir);
                else
                    fs::permissions(dir / "OUT.BIN", fs::perms::owner_read);
            })
            .press(keycode::Enter)
            .checkpoint([&] {
                if (removeDirectory) {
                    EXPECT_TRUE(copyErrorShown(run)) << run.dump();
                    // The directory is put back before the retry to show that this does not help:
                    // the new directory is empty, and the opened file is no longer to be found
                    // under its name.
                    fs::create_directory(dir);
                } else {
                    EXPECT_TRUE(processCompleteShown(run)) << run.dump();
                    EXPECT_EQ(hostBytes(dir / "OUT.BIN"), bytes);
                    // The copy must not change the attribute in order to write, so the file is
                    // still read-only afterwards.
                    EXPECT_EQ(fs::status(dir / "OUT.BIN").permissions(), fs::perms::owner_read);
                }
            });
        if (removeDirectory)
            run.host.keyboard.press(keycode::Enter)
                .checkpoint([&] { EXPECT_TRUE(copyErrorShown(run)); })
                .press(keycode::Esc)
                .checkpoint([&] {
                    EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
                    // The retry must not quietly create a new file under the old name; after Esc
                    // the recreated directory is still without one.
                    EXPECT_FALSE(fs::exists(dir / "OUT.BIN"));
                });
        run.runWholeScript();
    }
}

TEST(RangeCopy, TargetDirectoryRemovedUnderTheOpenTargetIsReported) {
    ProgramRun run;
    const std::string bytes = countingBytes(500);
    loadFromCommandLine(run, bytes);
    const fs::path dir = run.host.driveRoot('C') / "SUB";
    fs::create_directory(dir);
    typeTarget(run, "OUT.BIN", "SUB");
    // The first range completes while the directory exists. It is removed only before the second,
    // so this covers a target kept open from one copy to the next, where the loss has to be
    // reported although the earlier copy succeeded.
    run.host.keyboard.type("\r9\r")
        .press('y')
        .type("\r9")
        .checkpoint([&] { fs::remove_all(dir); })
        .press(keycode::Enter)
        .checkpoint([&] { EXPECT_TRUE(copyErrorShown(run)) << run.dump(); })
        .press(keycode::Esc)
        .checkpoint([&] { EXPECT_EQ(run.ctx().screen.windowDepth(), 0); });
    run.runWholeScript();
}

}  // namespace
}  // namespace zephyra
