#include <gtest/gtest.h>

#include <filesystem>

#include "extract/ExtractFixture.h"
#include "platform/scripted/FaultInjector.h"

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

TEST(RangeCopy, WindowAndFormThenTwoRangesOneAfterTheOther) {
    ProgramRun run;
    const std::string bytes = countingBytes(1000);
    loadFromCommandLine(run, bytes);
    const fs::path target = run.host.driveRoot('C') / "OUT.BIN";
    std::string grid;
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
            EXPECT_EQ(run.text(17, 56, 13), "is       999)");
            EXPECT_EQ(run.text(19, 6, 35), "Bytes Extracted Thus Far:         0");
            EXPECT_EQ(run.text(19, 46, 31), "(Press 'Esc' To Cancel Extract)");
            EXPECT_EQ(run.text(16, 17, 36), std::string(36, ' '));
            const CursorState cursor = run.ctx().screen.cursor();
            EXPECT_TRUE(cursor.visible);
            EXPECT_EQ(cursor.row, 13);
            EXPECT_EQ(cursor.column, 45);
            EXPECT_EQ(run.host.speaker.tones.back(), shortTone);
            // The target made by the look at it is there, empty, before anything is copied.
            EXPECT_EQ(hostBytes(target), "");
        })
        .type("10")
        .press(keycode::Enter)
        .checkpoint([&] {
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
            EXPECT_EQ(hostBytes(target), bytes.substr(10, 10));
            EXPECT_EQ(run.ctx().extract.extractTotal, 10);
        })
        .press('Y')
        .checkpoint([&] {
            EXPECT_FALSE(processCompleteShown(run));
            EXPECT_EQ(run.text(13, 14, 55),
                      "Enter Beginning Byte Number │ 0       │  (First byte in");
            EXPECT_EQ(run.text(16, 17, 36), std::string(36, ' '));
            EXPECT_EQ(run.text(15, 42, 11), std::string(11, ' '));
            EXPECT_EQ(run.text(19, 6, 35), "Bytes Extracted Thus Far:        10");
        });
    typeRange(run, "5", "6");
    run.host.keyboard.press('n').checkpoint([&] {
        EXPECT_EQ(hostBytes(target), bytes.substr(10, 10) + bytes.substr(5, 2));
        EXPECT_EQ(run.dump(), grid);
        EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
        EXPECT_EQ(run.ctx().names.fileName, "C:\\DATA.BIN");
        EXPECT_FALSE(run.ctx().extract.targetOpen);
    });
    run.runWholeScript();
}

TEST(RangeCopy, HexFormShowsPositionsInPairsOfDigits) {
    ProgramRun run;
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
            EXPECT_EQ(run.ctx().screen.cursor().column, 46);
        })
        .type("\rFF\r")
        .press('y')
        .checkpoint([&] {
            EXPECT_EQ(run.text(19, 6, 35), "Bytes Extracted Thus Far:      0100");
            EXPECT_EQ(run.text(16, 17, 36), std::string(36, ' '));
        });
    run.runWholeScript();
}

TEST(RangeCopy, RangesAndTheirBytes) {
    struct Case {
        const char* name;
        bool hex;
        std::size_t fileSize;
        std::string keys;  // both fields, "\r" ending each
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
            EXPECT_EQ(run.text(13, 44, 7), "0100   ");
            EXPECT_EQ(run.ctx().screen.cursor().column, 48);
        })
        .press(keycode::Backspace)
        .press(keycode::Enter)
        .type("5")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(shownAt(run, 20, 15, "  VALUE ENTERED CANNOT BE LESS THAN FIRST BYTE  "),
                      "  VALUE ENTERED CANNOT BE LESS THAN FIRST BYTE  ");
        })
        .press(keycode::Enter)
        .type("0")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(processCompleteShown(run));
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
        const char* nameContains;
    };
    const Case cases[] = {
        {"target open, drive not ready", FileOp::Open, FileError::NotReady, "OUT"},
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

TEST(RangeCopy, EscInTheCopyWindowEndsWithWhatWasCopied) {
    ProgramRun run;
    const std::string bytes = countingBytes(10'000);
    loadFromCommandLine(run, bytes);
    std::string grid;
    run.host.keyboard.checkpoint([&] { grid = run.dump(); });
    typeTarget(run, "OUT.BIN");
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

TEST(RangeCopy, TargetDirectoryGoneOrTargetMadeReadOnlyBeforeTheCopy) {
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
                EXPECT_TRUE(copyErrorShown(run)) << removeDirectory;
                if (removeDirectory)
                    fs::create_directory(dir);
                else
                    fs::permissions(dir / "OUT.BIN", fs::perms::owner_all);
            })
            .press(keycode::Enter)
            .checkpoint([&] {
                EXPECT_TRUE(processCompleteShown(run)) << removeDirectory;
                EXPECT_EQ(hostBytes(dir / "OUT.BIN"), bytes) << removeDirectory;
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
