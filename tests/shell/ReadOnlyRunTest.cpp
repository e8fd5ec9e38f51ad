#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "extract/ExtractFixture.h"
#include "support/DirectorySnapshot.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// The read-only run: the disks behave as write-protected disks. Each way to change a file meets
// the write-protection window its screen has for such a disk, Enter there meets it again, and
// nothing on any drive is changed: no byte, no new or deleted file, no attribute.

bool menuShown(ProgramRun& run) {
    return run.text(9, 32, 26) == "  F1 = View/Edit/Extract  " &&
           run.ctx().screen.windowDepth() == 0;
}

// A read-only run on C:\DATA.BIN from the command line, viewed from byte 0.
fs::path viewReadOnly(ProgramRun& run, std::string_view content) {
    run.host.setReadOnlyRun();
    return loadFromCommandLine(run, content);
}

// A read-only file opens as on a write-protected disk, without the question whether to change its
// attribute, typed or picked; its attribute is never touched, also when it is left.
TEST(ReadOnlyRun, ReadOnlyFileIsViewedWithoutTheAttributeQuestion) {
    for (const bool picked : {false, true}) {
        ProgramRun run;
        run.host.setReadOnlyRun();
        const fs::path path = run.host.writeFile('C', "DATA.BIN", "protected");
        fs::permissions(path, fs::perms(0444));
        const auto before = snapshot(run.host.driveRoot('C'));
        run.host.keyboard.pressScan(scan::F1);
        if (picked) {
            run.host.keyboard.pressScan(scan::F1).press('c').press('a');
        } else {
            run.host.keyboard.type("DATA.BIN").press(keycode::Enter);
        }
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_EQ(run.text(11, 11, 43), " ENTER STARTING BYTE POSITION WITHIN FILE: ")
                    << "no attribute question\n"
                    << run.dump();
                EXPECT_EQ(run.ctx().readOnly.readOnlyState, ReadOnlyOutcome::NotReadOnly);
            })
            .press(keycode::Enter)
            .checkpoint([&] {
                EXPECT_EQ(run.text(4, 1, 18), "FILE = C:\\DATA.BIN");
                EXPECT_EQ(cellValue(run, 1), "112");
                EXPECT_EQ(fs::status(path).permissions(), fs::perms(0444));
            })
            .pressScan(scan::End)
            .press('y')
            .checkpoint([&] {
                EXPECT_TRUE(menuShown(run));
                EXPECT_EQ(snapshot(run.host.driveRoot('C')), before) << picked;
                EXPECT_EQ(run.host.files().faults().taken(FileOp::SetAttr), 0);
            });
        run.runWholeScript();
    }
}

// Both answers to the backup question, and the probe that follows a backup that would have the
// file's own name, meet their write-protection windows; Esc leaves edit mode off. An earlier
// backup stays as it was.
TEST(ReadOnlyRun, EditModeMeetsTheWriteProtectionWindows) {
    struct Case {
        const char* name;
        std::uint8_t answer;
        int row, column;
        std::string line1, line2;
    };
    const Case cases[] = {
        {"DATA.BIN", 'y', 14, 8, "DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE",
         std::string(15, ' ') + "(PRESS 'Esc' TO CANCEL THE EDIT)"},
        {"DATA.BIN", 'n', 12, 7, " DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE",
         std::string(20, ' ') + "(PRESS 'Esc' TO CANCEL)"},
        {"DATA.KVB", 'Y', 12, 7, " DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE",
         std::string(20, ' ') + "(PRESS 'Esc' TO CANCEL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + static_cast<char>(c.answer));
        ProgramRun run;
        run.host.setReadOnlyRun();
        run.host.writeFile('C', c.name, "abc");
        run.host.writeFile('C', "DATA.KVB", "an earlier backup");
        const auto before = snapshot(run.host.driveRoot('C'));
        run.host.setCommandTail(std::string("C:\\") + c.name);
        run.host.keyboard.press(keycode::Enter).pressScan(scan::F1).checkpoint([&] {
            EXPECT_EQ(run.text(12, 13, 54),
                      " DO YOU WISH TO BACKUP THE FILE BEFORE EDITING? (Y/N) ");
        });
        run.host.keyboard.press(c.answer);
        if (std::string(c.name) == "DATA.KVB") {
            run.host.keyboard
                .checkpoint([&] {
                    EXPECT_EQ(run.text(14, 18, 51),
                              "UNABLE TO BACKUP FILE - BACKUP WOULD HAVE SAME NAME");
                })
                .press(keycode::Enter);
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            run.host.keyboard
                .checkpoint([&] {
                    EXPECT_EQ(shownAt(run, c.row, c.column, c.line1), c.line1) << run.dump();
                    EXPECT_EQ(shownAt(run, c.row + 1, c.column, c.line2), c.line2);
                    EXPECT_FALSE(run.ctx().edit.editOn);
                })
                .press(attempt == 0 ? keycode::Enter : keycode::Esc);
        }
        run.host.keyboard.checkpoint([&] {
            EXPECT_FALSE(run.ctx().edit.editOn);
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            EXPECT_EQ(run.row(5), std::string(80, ' ')) << "no edit warning";
            EXPECT_EQ(snapshot(run.host.driveRoot('C')), before);
        });
        run.runWholeScript();
    }
}

// Even once a backup is made, edit mode comes on only when the file takes writes: F1 meets the
// write test's write-protection window, Enter meets it again and Esc leaves edit mode off, with
// the file as it was.
TEST(ReadOnlyRun, EditModeAfterABackupMeetsTheWriteProtectedWindow) {
    ProgramRun run;
    const fs::path path = viewReadOnly(run, "abc");
    run.host.keyboard.checkpoint([&] { run.ctx().edit.backupDone = true; }).pressScan(scan::F1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_EQ(run.text(12, 7, 64),
                          " DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE");
                EXPECT_FALSE(run.ctx().edit.editOn);
            })
            .press(attempt == 0 ? keycode::Enter : keycode::Esc);
    }
    run.host.keyboard.press('Z').checkpoint([&] {
        EXPECT_FALSE(run.ctx().edit.editOn);
        EXPECT_EQ(hostBytes(path), "abc");
    });
    run.runWholeScript();
}

// F2 at the main menu: a new name and an existing one (after Y) both meet the creation's
// write-protection window; Esc goes back to the menu with nothing made or replaced.
TEST(ReadOnlyRun, CreateMeetsTheWriteProtectedWindow) {
    for (const bool existing : {false, true}) {
        ProgramRun run;
        run.host.setReadOnlyRun();
        if (existing) run.host.writeFile('C', "NEW.BIN", "old bytes");
        const auto before = snapshot(run.host.driveRoot('C'));
        run.host.keyboard.pressScan(scan::F2)
            .type("NEW.BIN")
            .press(keycode::Enter)
            .press(keycode::Enter);
        if (existing) {
            run.host.keyboard
                .checkpoint([&] {
                    EXPECT_EQ(run.text(11, 18, 44), "FILE ALREADY EXISTS - OK TO OVERWRITE (Y/N)?");
                })
                .press('y');
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            run.host.keyboard
                .checkpoint([&] {
                    EXPECT_EQ(run.text(17, 8, 63),
                              "DISK WRITE PROTECTED - CORRECT AND PRESS ◄─┘ OR 'Esc' TO CANCEL")
                        << existing << "\n"
                        << run.dump();
                })
                .press(attempt == 0 ? keycode::Enter : keycode::Esc);
        }
        run.host.keyboard.checkpoint([&] {
            EXPECT_TRUE(menuShown(run));
            EXPECT_EQ(snapshot(run.host.driveRoot('C')), before) << existing;
        });
        run.runWholeScript();
    }
}

// F9: a typed target, new or existing, meets the target check's window at once; a picked one
// (which is not looked at before the copy) the copy's window once its range is given. Esc goes
// back to the viewer.
TEST(ReadOnlyRun, ExtractTargetMeetsTheWriteProtectedWindows) {
    for (const char* target : {"NEW.BIN", "OUT.BIN", "picked OUT.BIN"}) {
        SCOPED_TRACE(target);
        ProgramRun run;
        run.host.writeFile('C', "OUT.BIN", "old bytes");
        viewReadOnly(run, countingBytes(100));
        const bool picked = std::string_view(target).starts_with("picked");
        std::string line1 = "DISK NOT READY OR DISK IS WRITE PROTECTED";
        int row = 17, column = 22;
        if (picked) {
            run.host.keyboard.pressScan(scan::F9).pressScan(scan::F1).press('c').press('b');
            typeRange(run, "", "4");
            line1 = copyErrorLine;
            row = 20;
        } else {
            typeTarget(run, target);
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            run.host.keyboard
                .checkpoint(
                    [&] { EXPECT_EQ(shownAt(run, row, column, line1), line1) << run.dump(); })
                .press(attempt == 0 ? keycode::Enter : keycode::Esc);
        }
        run.host.keyboard.checkpoint([&] {
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            EXPECT_EQ(run.text(4, 1, 18), "FILE = C:\\DATA.BIN");
            EXPECT_FALSE(fs::exists(run.host.driveRoot('C') / "NEW.BIN"));
            EXPECT_EQ(hostBytes(run.host.driveRoot('C') / "OUT.BIN"), "old bytes");
        });
        run.runWholeScript();
    }
}

// Reading is all that find and print need: both work as in any run.
TEST(ReadOnlyRun, FindAndPrintWorkAsUsual) {
    ProgramRun run;
    const fs::path path = viewReadOnly(run, "abcdefghij0123456789");
    const auto before = snapshot(run.host.driveRoot('C'));
    run.host.keyboard.pressScan(scan::F4)
        .type("567")
        .pressScan(scan::F1)
        .checkpoint([&] { EXPECT_EQ(run.text(13, 25, 19), " STRING FOUND AT - "); })
        .press('x')
        .pressScan(scan::F2)
        .press(keycode::Enter)
        .press(keycode::Enter)
        .press('n')
        .press(keycode::Enter)
        .idle(50)
        .checkpoint([&] {
            ASSERT_EQ(run.host.printer.jobs.size(), 1u);
            EXPECT_NE(run.host.printer.jobs[0].find(
                          "       10   048 049 050 051 052 053 054 055 056 057 \r\n"),
                      std::string::npos)
                << run.host.printer.jobs[0];
            EXPECT_EQ(snapshot(run.host.driveRoot('C')), before);
        });
    run.runWholeScript();
}

}  // namespace
}  // namespace zephyra
