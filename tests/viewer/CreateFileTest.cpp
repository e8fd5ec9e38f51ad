#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/scripted/FaultInjector.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr const char* invalidPath = "INVALID DRIVE/PATH - PRESS ◄─┘ TO REENTER OR 'Esc' TO CANCEL";
constexpr const char* notReady = "   DISK NOT READY - PRESS ◄─┘ TO TRY AGAIN OR 'Esc' TO CANCEL";
constexpr const char* writeProtected =
    "DISK WRITE PROTECTED - CORRECT AND PRESS ◄─┘ OR 'Esc' TO CANCEL";
constexpr const char* createNotReady =
    "  DISK NOT READY - CORRECT AND PRESS ◄─┘ OR 'Esc' TO CANCEL";

std::string onDisk(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// F2, the name, Enter, then the path typed after the "C:\" the field offers, and Enter.
void createFrom(ProgramRun& run, std::string_view name, std::string_view path) {
    run.host.keyboard.pressScan(scan::F2)
        .type(name)
        .press(keycode::Enter)
        .type(path)
        .press(keycode::Enter);
}

bool menuShown(ProgramRun& run) {
    return run.text(9, 32, 26) == "  F1 = View/Edit/Extract  " &&
           run.ctx().screen.windowDepth() == 0;
}

// The path field's text on row 14.
std::string pathField(ProgramRun& run) {
    return run.text(14, 10, 60);
}

std::string padded(std::string_view text) {
    return std::string(text) + std::string(60 - text.size(), ' ');
}

void expectMessage(ProgramRun& run, const char* text, int width) {
    EXPECT_EQ(run.text(17, 8, 64).rfind(text, 0), 0u) << run.text(17, 8, 64);
    EXPECT_EQ(run.text(16, 6, 1), "╔");
    EXPECT_EQ(run.text(18, 5 + width, 1), "╝");
}

TEST(CreateFile, NewFileOpensEmptyWithEditOn) {
    ProgramRun run;
    fs::create_directory(run.host.driveRoot('C') / "WORK");
    run.host.keyboard.pressScan(scan::F2)
        .checkpoint(
            [&] { EXPECT_EQ(run.text(7, 12, 42), "ENTER NAME OF FILE TO CREATE AND PRESS ◄─┘"); })
        .type("new.dat")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.text(12, 4, 71),
                      "   ENTER PATH OF FILE TO CREATE AND PRESS ◄─┘ OR PRESS F1 FOR SELECTION");
            EXPECT_EQ(pathField(run), padded("C:\\"));
        })
        .type("WORK")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(onDisk(run.host.driveRoot('C') / "WORK" / "NEW.DAT"), "");
            EXPECT_EQ(run.text(4, 1, 22), "FILE = C:\\WORK\\NEW.DAT");
            EXPECT_TRUE(run.ctx().edit.editOn);
            EXPECT_FALSE(run.ctx().viewing.editAfterCreate);
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0) << "no backup question";
            EXPECT_EQ(run.text(5, 15, 9), "WARNING -");
            EXPECT_EQ(cellValue(run, 1), "EOF");
            EXPECT_EQ(run.attr(9, 26), run.ctx().colours.windowAttr());
            EXPECT_EQ(run.ctx().viewing.fileLength, 0);
        })
        .press('h')
        .checkpoint([&] {
            EXPECT_EQ(onDisk(run.host.driveRoot('C') / "WORK" / "NEW.DAT"), "h");
            EXPECT_EQ(run.ctx().viewing.lastByte, 0) << "one byte appended";
            EXPECT_EQ(cellValue(run, 2), "EOF") << "the cursor stays on the cell it wrote";
        })
        .pressScan(scan::Right)
        .press('i')
        .pressScan(scan::End)
        .press('y')
        .checkpoint([&] {
            EXPECT_EQ(onDisk(run.host.driveRoot('C') / "WORK" / "NEW.DAT"), "hi");
            EXPECT_TRUE(menuShown(run));
            EXPECT_EQ(run.ctx().names.fileName, "C:\\WORK\\") << "cut back to the directory";
        })
        .pressScan(scan::F1)
        .checkpoint([&] { EXPECT_EQ(pathField(run), padded("C:\\WORK\\")); });
    run.run();
}

// F1 in the path prompt: the drive box, then the browser in directory mode; the picked directory
// takes the new file.
TEST(CreateFile, DirectoryPickedInTheBrowserTakesTheNewFile) {
    ProgramRun run;
    run.host.writeFile('C', "SUB/A.TXT", "a");
    run.host.keyboard.pressScan(scan::F2)
        .type("PICKED.BIN")
        .press(keycode::Enter)
        .pressScan(scan::F1)
        .press('c')
        .pressScan(scan::Down)
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(fs::exists(run.host.driveRoot('C') / "SUB" / "PICKED.BIN"));
            EXPECT_EQ(run.text(4, 1, 24), "FILE = C:\\SUB\\PICKED.BIN");
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            EXPECT_TRUE(run.ctx().edit.editOn);
        })
        .pressScan(scan::End)
        .press('y')
        .checkpoint([&] { EXPECT_EQ(run.ctx().names.fileName, "C:\\SUB\\"); });
    run.run();
}

// N at the overwrite question starts again with a blank name field in the same directory; Y
// replaces the file with an empty one.
TEST(CreateFile, ExistingFileIsOverwrittenOnlyAfterYes) {
    ProgramRun run;
    const fs::path path = run.host.writeFile('C', "WORK/OLD.BIN", "old bytes");
    createFrom(run, "OLD.BIN", "WORK");
    run.host.keyboard
        .checkpoint([&] {
            EXPECT_EQ(run.text(11, 18, 44), "FILE ALREADY EXISTS - OK TO OVERWRITE (Y/N)?");
            EXPECT_EQ(run.text(10, 16, 1), "╔");
            EXPECT_EQ(run.text(12, 63, 1), "╝");
        })
        .press('x')
        .press('n')
        .checkpoint([&] {
            EXPECT_EQ(run.text(10, 27, 12), std::string(12, ' ')) << "a fresh name field";
            EXPECT_EQ(run.ctx().screen.windowDepth(), 1);
            EXPECT_EQ(onDisk(path), "old bytes");
        })
        .type("OLD.BIN")
        .press(keycode::Enter)
        .checkpoint([&] { EXPECT_EQ(pathField(run), padded("C:\\WORK\\")); })
        .press(keycode::Enter)
        .press('Y')
        .checkpoint([&] {
            EXPECT_EQ(onDisk(path), "");
            EXPECT_TRUE(run.ctx().edit.editOn);
            EXPECT_EQ(run.text(4, 8, 15), "C:\\WORK\\OLD.BIN");
        });
    run.run();
}

TEST(CreateFile, ReadOnlyFileIsNeverOverwritten) {
    ProgramRun run;
    const fs::path path = run.host.writeFile('C', "LOCKED.BIN", "keep");
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    createFrom(run, "LOCKED.BIN", "");
    run.host.keyboard.press('y')
        .checkpoint([&] {
            expectMessage(run, "FILE IS READ ONLY - CANNOT OVERWRITE - PRESS ANY KEY TO CONTINUE",
                          68);
            EXPECT_EQ(run.host.speaker.tones.back(), (scripted::Tone{600, 27}));
        })
        .press('q')
        .checkpoint([&] {
            EXPECT_TRUE(menuShown(run));
            EXPECT_EQ(onDisk(path), "keep");
            EXPECT_EQ(run.ctx().names.fileName, "C:\\");
        });
    run.run();
}

// A path that does not lead to a directory sends the user back into the path field with the
// directory kept; Esc there goes back into the name field as it was left.
TEST(CreateFile, InvalidPathGoesBackToThePathField) {
    ProgramRun run;
    createFrom(run, "NEW.BIN", "NODIR");
    run.host.keyboard
        .checkpoint([&] {
            expectMessage(run, invalidPath, 68);
            EXPECT_EQ(run.host.speaker.tones.back(), (scripted::Tone{600, 55}));
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.ctx().screen.windowDepth(), 2);
            EXPECT_EQ(pathField(run), padded("C:\\NODIR\\"));
            EXPECT_EQ(run.ctx().screen.cursor().column, 19);
        })
        .press(keycode::Esc)
        .checkpoint([&] {
            EXPECT_EQ(run.ctx().screen.windowDepth(), 1) << "back in the name field";
            EXPECT_EQ(run.text(10, 27, 12), "NEW.BIN     ");
        })
        .press(keycode::Esc)
        .checkpoint([&] {
            EXPECT_TRUE(menuShown(run));
            EXPECT_EQ(run.ctx().names.fileName.substr(0, 10), "C:\\NODIR\\ ") << "left as it was";
            EXPECT_FALSE(fs::exists(run.host.driveRoot('C') / "NEW.BIN"));
        });
    run.run();
}

TEST(CreateFile, MissingDriveOrDirectoryAndADirectoryNameAreInvalidPaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"NEW.BIN", "C:\\NODIR"}, {"NEW.BIN", "Q:\\"}, {"SUB", "C:\\"}};
    for (const auto& [name, path] : cases) {
        ProgramRun run;
        fs::create_directory(run.host.driveRoot('C') / "SUB");
        run.host.keyboard.pressScan(scan::F2)
            .type(name)
            .press(keycode::Enter)
            .press(keycode::Backspace)
            .type(std::string_view(path).substr(0, 1))
            .type(std::string_view(path).substr(3))
            .press(keycode::Enter)
            .checkpoint([&] { expectMessage(run, invalidPath, 68); })
            .press(keycode::Esc)
            .checkpoint([&] {
                EXPECT_TRUE(menuShown(run));
                EXPECT_EQ(run.ctx().names.fileName.back(), '\\') << "cut back to the directory";
            });
        run.run();
    }
}

// The failures that Enter retries in place: the existence test, the replacement of the file to
// overwrite (its removal and its new file) and the creation.
TEST(CreateFile, RetriedFailuresGoOnToTheNewFile) {
    struct Case {
        FileOp op;
        FileError kind;
        bool existing;
        const char* text;
        int width;
    };
    const Case cases[] = {
        {FileOp::Open, FileError::NotReady, false, notReady, 68},
        {FileOp::Delete, FileError::PermissionDenied, true, writeProtected, 67},
        {FileOp::Open, FileError::PermissionDenied, true, writeProtected, 67},
        {FileOp::Open, FileError::DiskFull, true, createNotReady, 67},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        if (c.existing) run.host.writeFile('C', "NEW.BIN", "old");
        // The faults of the deletion and the creation are armed at the overwrite question.
        const auto arm = [&] { run.host.files().faults().fail(c.op, c.kind); };
        run.host.keyboard.pressScan(scan::F2).type("NEW.BIN").press(keycode::Enter);
        if (!c.existing) run.host.keyboard.checkpoint(arm);
        run.host.keyboard.press(keycode::Enter);
        if (c.existing) run.host.keyboard.checkpoint(arm).press('y');
        run.host.keyboard.checkpoint([&] { expectMessage(run, c.text, c.width); })
            .press('x')
            .press(keycode::Enter)
            .checkpoint([&] {
                EXPECT_TRUE(run.ctx().edit.editOn) << c.text;
                EXPECT_EQ(onDisk(run.host.driveRoot('C') / "NEW.BIN"), "") << c.text;
            });
        run.run();
    }
}

// Overwrite confirmed, then the new file cannot be made and the user gives up: the old file is
// as it was, since it gives way only to a new file that exists.
TEST(CreateFile, GivingUpAReplacementThatFailedKeepsTheOldFile) {
    ProgramRun run;
    const fs::path path = run.host.writeFile('C', "NEW.BIN", "old");
    createFrom(run, "NEW.BIN", "");
    run.host.keyboard
        .checkpoint([&] { run.host.files().faults().fail(FileOp::Open, FileError::NotReady); })
        .press('y')
        .checkpoint([&] {
            expectMessage(run, createNotReady, 67);
            EXPECT_EQ(onDisk(path), "old");
        })
        .press(keycode::Esc)
        .checkpoint([&] {
            EXPECT_TRUE(menuShown(run));
            EXPECT_EQ(onDisk(path), "old");
            EXPECT_EQ(run.ctx().names.fileName, "C:\\");
        });
    run.run();
}

// A new file's viewing given up before its first page was shown leaves nothing for the next
// one: a file loaded next is viewed with edit mode off.
TEST(CreateFile, NewFileGivenUpAtItsFirstPageLeavesTheNextViewingInViewMode) {
    ProgramRun run;
    run.host.writeFile('C', "DATA.BIN", "data");
    run.host.keyboard.checkpoint([&] {
        run.host.files().faults().fail(FileOp::Read, FileError::NotReady,
                                       FaultInjector::Repeat::Once, "NEW.BIN");
    });
    createFrom(run, "NEW.BIN", "");
    run.host.keyboard.checkpoint([&] { EXPECT_EQ(run.text(12, 7, 16), "  DISK NOT READY"); })
        .press(keycode::Esc)
        .pressScan(scan::F1)
        .type(std::string(7, '\b'))
        .type("DATA.BIN")
        .press(keycode::Enter)
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.text(4, 1, 18), "FILE = C:\\DATA.BIN");
            EXPECT_FALSE(run.ctx().edit.editOn);
            EXPECT_EQ(run.row(5), std::string(80, ' '));
        });
    run.run();
}

// Create over a name whose host file has a twin differing only in case: the file the DOS name
// reaches is the one replaced, under its own host name, and the twin is left whole; the new file
// is the one viewed and edited. Nothing else is left in the directory.
TEST(CreateFile, NameWithACaseTwinReplacesItsOwnHostFile) {
    for (const char* own : {"TWIN.BIN", "Twin.bin"}) {
        ProgramRun run;
        const fs::path path = run.host.writeFile('C', own, "agreed");
        const fs::path twin = run.host.writeFile('C', "twin.bin", "someone else's");
        const auto before = run.host.files().identify("C:\\TWIN.BIN");
        createFrom(run, "TWIN.BIN", "");
        run.host.keyboard.press('y')
            .checkpoint([&] {
                EXPECT_TRUE(run.ctx().edit.editOn) << own;
                EXPECT_EQ(run.ctx().screen.windowDepth(), 0) << own;
                EXPECT_EQ(onDisk(path), "") << own;
                EXPECT_EQ(onDisk(twin), "someone else's") << own;
                EXPECT_NE(run.host.files().identify("C:\\TWIN.BIN"), before) << "a new file";
                EXPECT_EQ(run.ctx().viewing.viewedIdentity,
                          run.host.files().identify("C:\\TWIN.BIN"));
            })
            .press('Z')
            .checkpoint([&] {
                EXPECT_EQ(onDisk(path), "Z") << own;
                EXPECT_EQ(onDisk(twin), "someone else's") << own;
                std::vector<std::string> names;
                for (const auto& entry : fs::directory_iterator(run.host.driveRoot('C')))
                    names.push_back(entry.path().filename().string());
                std::sort(names.begin(), names.end());
                EXPECT_EQ(names, (std::vector<std::string>{own, "twin.bin"}));
            });
        run.run();
    }
}

// A replacement that fails for any reason but a read-only file is retried after Enter; the old
// file stays whole until the new one takes its place.
TEST(CreateFile, FailedReplacementIsRetriedWithTheOldFileKept) {
    ProgramRun run;
    const fs::path path = run.host.writeFile('C', "NEW.BIN", "agreed");
    createFrom(run, "NEW.BIN", "");
    run.host.keyboard
        .checkpoint([&] { run.host.files().faults().fail(FileOp::Delete, FileError::NotReady); })
        .press('y')
        .checkpoint([&] {
            expectMessage(run, createNotReady, 67);
            EXPECT_EQ(onDisk(path), "agreed");
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(run.ctx().edit.editOn);
            EXPECT_EQ(onDisk(path), "");
        });
    run.run();
}

// Esc in the path prompt is a step back into the name field, name and cursor as they were; Esc
// there leaves the file name as it was.
TEST(CreateFile, EscStepsBackFromThePathToTheName) {
    ProgramRun run;
    run.host.keyboard.pressScan(scan::F2)
        .type("AB.C")
        .press(keycode::Enter)
        .press(keycode::Esc)
        .checkpoint([&] {
            EXPECT_EQ(run.ctx().screen.windowDepth(), 1);
            EXPECT_EQ(run.text(10, 27, 12), "AB.C        ");
            EXPECT_EQ(run.ctx().screen.cursor().column, 31);
        })
        .type("D")
        .press(keycode::Enter)
        .press(keycode::Enter)
        .checkpoint([&] { EXPECT_TRUE(fs::exists(run.host.driveRoot('C') / "AB.CD")); })
        .pressScan(scan::End)
        .press('y')
        .pressScan(scan::F2)
        .press(keycode::Esc)
        .checkpoint([&] {
            EXPECT_TRUE(menuShown(run));
            EXPECT_EQ(run.ctx().names.fileName, "C:\\");
        });
    run.run();
}

// After a load given up at the read-only question, the new file is an ordinary viewing: nothing
// of the refused file's attribute carries over.
TEST(CreateFile, CreatingAfterARefusedReadOnlyLoadIsAnOrdinaryViewing) {
    ProgramRun run;
    const fs::path locked = run.host.writeFile('C', "LOCKED.BIN", "keep");
    fs::permissions(locked,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    run.host.keyboard.pressScan(scan::F1)
        .type("LOCKED.BIN")
        .press(keycode::Enter)
        .press('n')
        .press(keycode::Esc);
    // The create prompt offers the name just loaded; its directory is taken.
    createFrom(run, "NEW.BIN", std::string(10, '\b'));
    run.host.keyboard.press('z')
        .checkpoint(
            [&] { EXPECT_EQ(run.ctx().readOnly.readOnlyState, ReadOnlyOutcome::NotReadOnly); })
        .pressScan(scan::End)
        .press('y')
        .checkpoint([&] {
            EXPECT_TRUE(menuShown(run));
            EXPECT_EQ(onDisk(run.host.driveRoot('C') / "NEW.BIN"), "z");
            EXPECT_EQ(fs::status(locked).permissions() & fs::perms::owner_write, fs::perms::none);
        });
    run.run();
}

}  // namespace
}  // namespace zephyra
