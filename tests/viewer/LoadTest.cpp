/*
 * Runs the whole program against a scripted keyboard and checks how a file gets from its name to
 * the view screen, and what stops it on the way. A test queues key presses and checkpoint
 * callbacks in one chain, then run() starts the program, which meets them in that order, so a
 * callback sees the screen as the keys before it left it. Faults and the command tail have to be
 * set before the step they are meant for. Text is compared by row, column and width, so the
 * padding blanks in the expected strings count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/scripted/FaultInjector.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

bool menuShown(ProgramRun& run) {
    return run.text(9, 32, 26) == "  F1 = View/Edit/Extract  ";
}
// Stops at the blank after the colon, 43 columns in, so the match holds whatever number the input
// field behind it shows.
bool startPromptShown(ProgramRun& run) {
    return run.text(11, 11, 43) == " ENTER STARTING BYTE POSITION WITHIN FILE: ";
}
// Reads 20 columns of the field, so an expected name has to be padded: "C:\DATA.BIN" is 11
// characters and needs 9 blanks.
std::string pathField(ProgramRun& run) {
    return run.text(14, 10, 20);
}

TEST(Load, TypedNameOfAMissingFileIsOfferedForCorrection) {
    ProgramRun run;
    run.host.writeFile('C', "DATA.BIN", "hello");
    // F1 at the menu opens the path field. The tones are cleared just before Enter, so the later
    // comparison of the whole list proves that the refusal sounds exactly one.
    run.host.keyboard.pressScan(scan::F1)
        .type("DATX.BIN")
        .checkpoint([&] { run.host.speaker.tones.clear(); })
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.text(11, 21, 38), "  FILE DOES NOT EXIST - PRESS ◄─┘ TO  ");
            EXPECT_EQ(run.text(12, 21, 38), " REENTER PATH OR 'Esc' TO CANCEL LOAD ");
            EXPECT_EQ(run.text(10, 20, 1), "╔");
            EXPECT_EQ(run.host.speaker.tones, (std::vector<scripted::Tone>{refusalTone}));
        })
        .press('x')
        .press(keycode::Enter)
        .checkpoint([&] {
            // The 'x' pressed before Enter has left no trace: the message does not pass it on to
            // the field beneath. The name typed without a drive comes back with "C:\" in front.
            EXPECT_EQ(pathField(run), "C:\\DATX.BIN         ") << "the name is kept";
            // One window is the path prompt alone; a message still open would make it two.
            EXPECT_EQ(run.ctx().screen.windowDepth(), 1);
        })
        .type("\b\b\b\b\bA.BIN")
        .press(keycode::Enter)
        .checkpoint([&] {
            // Five backspaces took "X.BIN" off the kept name and "A.BIN" made it DATA.BIN, which
            // works only if the cursor came back at the end of the name.
            EXPECT_TRUE(startPromptShown(run));
            EXPECT_EQ(run.ctx().viewing.fileLength, 5);
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.text(4, 1, 18), "FILE = C:\\DATA.BIN");
            // ASCII mode shows a byte as three decimal digits; 104 is the 'h' of "hello".
            EXPECT_EQ(cellValue(run, 1), "104");
        });
    run.run();
}

TEST(Load, EscAtALoadErrorGoesBackToTheMenu) {
    ProgramRun run;
    // A name in the command tail is loaded at the start without a key, so the first key queued
    // already answers the error message.
    run.host.setCommandTail("C:\\NONE.BIN");
    run.host.keyboard.press(keycode::Esc).checkpoint([&] {
        EXPECT_TRUE(menuShown(run));
        // The menu does not count as a window, so depth 0 means that both the message and the
        // prompt are gone.
        EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
        EXPECT_NE(run.text(11, 21, 20), "  FILE DOES NOT EXIS") << "the message is closed";
    });
    run.run();
    // A failed load uses up the command line name too.
    EXPECT_FALSE(run.ctx().shell.commandLinePending);
}

TEST(Load, DriveNotReadyIsRetriedAtTheSameName) {
    ProgramRun run;
    // Three bytes fill cells 1 to 3, which is why the last check finds the end mark in cell 4.
    run.host.writeFile('C', "DATA.BIN", "abc");
    run.host.setCommandTail("C:\\DATA.BIN");
    // Set before run() because the load starts at once. It fails a single open of this name, so
    // the attempt after Enter gets through.
    run.host.files().faults().fail(FileOp::Open, FileError::NotReady, FaultInjector::Repeat::Once,
                                   "DATA.BIN");
    run.host.keyboard
        .checkpoint([&] {
            // Unlike a missing file, a drive that is not ready leads to another attempt at the
            // same name, so Enter goes straight to the start prompt and not to the path field.
            EXPECT_EQ(run.text(11, 21, 36), " DISK DRIVE NOT READY - PRESS ◄─┘ TO");
            EXPECT_EQ(run.text(12, 21, 36), "  TRY AGAIN OR 'Esc' TO CANCEL LOAD ");
        })
        .press(keycode::Enter)
        .checkpoint([&] { EXPECT_TRUE(startPromptShown(run)); })
        .press(keycode::Enter)
        .checkpoint([&] { EXPECT_EQ(cellValue(run, 4), "EOF"); });
    run.run();
}

TEST(Load, DirectoriesAndDevicesAreNotFiles) {
    for (const char* name : {"SUBDIR", "ZERO"}) {
        ProgramRun run;
        fs::create_directory(run.host.driveRoot('C') / "SUBDIR");
        // The link leads to a character device, which exists but has to be refused like a missing
        // name. create_symlink throws if the link is already there, so the loop relies on a fresh
        // drive directory for each run.
        fs::create_symlink("/dev/zero", run.host.driveRoot('C') / "ZERO");
        run.host.setCommandTail(std::string("C:\\") + name);
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_EQ(run.text(11, 21, 38), "  FILE DOES NOT EXIST - PRESS ◄─┘ TO  ") << name;
            })
            .press(keycode::Esc)
            .checkpoint([&] { EXPECT_TRUE(menuShown(run)); });
        run.run();
    }
}

// The three lines are centred in one box and so start at different columns; the notice counts as
// shown only when all of them match.
bool longFileNoticeShown(ProgramRun& run) {
    return run.text(11, 15, 52) == "FILE IS LONGER THAN 9,999,999 BYTES - ONLY ITS FIRST" &&
           run.text(12, 24, 33) == "9,999,999 CAN BE SHOWN AND EDITED" &&
           run.text(13, 30, 21) == "PRESS ◄─┘ TO CONTINUE";
}

TEST(Load, LengthIsCappedBelowTenMillionBytes) {
    // The greatest length handled and the first one beyond it: both must end up as 9,999,999.
    for (const std::uintmax_t size : {9'999'999u, 10'000'000u}) {
        ProgramRun run;
        const fs::path path = run.host.writeFile('C', "DATA.BIN", "");
        // Resizing gives the file its length without writing ten million bytes.
        fs::resize_file(path, size);
        run.host.setCommandTail("C:\\DATA.BIN");
        // Only the longer file brings up the notice, which needs a key of its own before the start
        // prompt takes any.
        if (size > 9'999'999u) run.host.keyboard.press(keycode::Enter);
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_EQ(run.ctx().viewing.fileLength, 9'999'999);
                // The prompt offers the last offset, not the length: positions count from 0, so
                // the last one is 9,999,999 - 1.
                EXPECT_EQ(run.text(12, 46, 9), "9,999,998");
            })
            .type("\b9999999")
            .press(keycode::Enter)
            .checkpoint([&] {
                // The number typed equals the length and is thus one past the last byte, which is
                // already refused.
                EXPECT_EQ(run.text(14, 16, 40), " VALUE ENTERED GREATER THAN FILE LENGTH ");
            });
        run.run();
    }
}

// A file longer than the viewer can handle is said to be so before the start position is asked,
// for a typed name, a picked one and a read-only one (after its question); Enter or Esc goes on,
// other keys wait. A file of exactly the length handled has nothing to be told.
TEST(Load, LongFileIsToldBeforeTheStartPosition) {
    // The key is the one that closes the notice, 13 for Enter or 27 for Esc; 0 marks the case in
    // which no notice is expected.
    struct Case {
        std::uintmax_t size;
        bool picked, readOnly;
        std::uint8_t key;
    };
    for (const Case& c : {Case{9'999'999u, false, false, 0}, Case{10'000'000u, false, false, 13},
                          Case{12'000'000u, true, false, 27}, Case{10'000'001u, false, true, 13},
                          Case{12'000'000u, true, true, 27}}) {
        SCOPED_TRACE(std::to_string(c.size) + (c.picked ? " picked" : " typed") +
                     (c.readOnly ? " read-only" : ""));
        ProgramRun run;
        const fs::path path = run.host.writeFile('C', "DATA.BIN", "");
        fs::resize_file(path, c.size);
        // Taking away the owner's write permission is what makes the program treat the file as
        // read only.
        if (c.readOnly) fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
        run.host.keyboard.pressScan(scan::F1);
        if (c.picked) {
            // F1 in the path field opens the drive box, 'c' chooses the drive, and Enter takes the
            // entry the browser stands on, here the only file.
            run.host.keyboard.pressScan(scan::F1).press('c').press(keycode::Enter);
        } else {
            run.host.keyboard.type("DATA.BIN").press(keycode::Enter);
        }
        if (c.readOnly) {
            run.host.keyboard
                .checkpoint([&] {
                    EXPECT_EQ(run.text(17, 25, 20), "FILE IS READ ONLY - ");
                    EXPECT_FALSE(longFileNoticeShown(run));
                })
                .press('y');
        }
        run.host.keyboard.checkpoint([&] {
            // The length is already capped while the notice is open, not only once it has been
            // answered.
            EXPECT_EQ(run.ctx().viewing.fileLength, 9'999'999);
            if (c.key == 0) {
                EXPECT_TRUE(startPromptShown(run));
                return;
            }
            EXPECT_TRUE(longFileNoticeShown(run));
            EXPECT_FALSE(startPromptShown(run));
            EXPECT_EQ(run.text(10, 13, 1), "╔");
            EXPECT_EQ(run.text(14, 68, 1), "╝");
            EXPECT_EQ(run.attr(11, 15), run.ctx().colours.windowAttr());
            EXPECT_FALSE(run.ctx().screen.cursor().visible);
            // Only the last tone is compared, so those of earlier steps do not matter.
            EXPECT_EQ(run.host.speaker.tones.back(), (scripted::Tone{600, 27}));
        });
        // The return above left only the callback. Here the same case skips the rest of the loop
        // body, since there is no notice to close.
        if (c.key == 0) {
            run.run();
            continue;
        }
        // Typed: the prompt and the notice make 2. Picked: the drive box and the browser lie
        // between them, which makes 4.
        const int depth = c.picked ? 4 : 2;  // under it the prompt (and the drive box, browser)
        run.host.keyboard.press('x')
            .pressScan(scan::F1)
            .checkpoint([&] {
                EXPECT_TRUE(longFileNoticeShown(run)) << "other keys wait";
                EXPECT_EQ(run.ctx().screen.windowDepth(), depth);
            })
            .press(c.key)
            .checkpoint([&] {
                EXPECT_TRUE(startPromptShown(run));
                EXPECT_EQ(run.text(12, 46, 9), "9,999,998");
                // The depth is unchanged because the start prompt has taken the place of the
                // notice as the top window.
                EXPECT_EQ(run.ctx().screen.windowDepth(), depth);
                // The answer 'y' given before the notice must still be on record after it.
                EXPECT_EQ(run.ctx().readOnly.readOnlyState, c.readOnly
                                                                ? ReadOnlyOutcome::ClearForEditing
                                                                : ReadOnlyOutcome::NotReadOnly);
            })
            .press(keycode::Enter)
            .checkpoint([&] { EXPECT_EQ(run.text(4, 1, 18), "FILE = C:\\DATA.BIN"); });
        run.run();
    }
}

TEST(Load, EscAtTheStartPositionGoesBackToThePathField) {
    ProgramRun run;
    run.host.writeFile('C', "DATA.BIN", "abc");
    run.host.setCommandTail("C:\\DATA.BIN");
    // Esc goes back one step at a time: from the start prompt to the path field, and from there to
    // the menu. The Enter in between loads the kept name again.
    run.host.keyboard.press(keycode::Esc)
        .checkpoint([&] {
            EXPECT_EQ(pathField(run), "C:\\DATA.BIN         ");
            EXPECT_EQ(run.ctx().screen.cursor().visible, true) << "typing in the field";
        })
        .press(keycode::Enter)
        .checkpoint([&] { EXPECT_TRUE(startPromptShown(run)); })
        .press(keycode::Esc)
        .press(keycode::Esc)
        .checkpoint([&] { EXPECT_TRUE(menuShown(run)); });
    run.run();
}

TEST(Load, ReadOnlyFileRefusedStaysReadOnly) {
    ProgramRun run;
    const fs::path path = run.host.writeFile('C', "DATA.BIN", "abc");
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
    run.host.setCommandTail("C:\\DATA.BIN");
    // The 'n' answers the question about the read-only attribute, which comes before the start
    // prompt.
    run.host.keyboard.press('n')
        .checkpoint([&] {
            EXPECT_EQ(pathField(run), "C:\\DATA.BIN         ") << "back in the field";
            EXPECT_EQ(run.ctx().screen.windowDepth(), 1);
        })
        .press(keycode::Esc)
        .checkpoint([&] { EXPECT_TRUE(menuShown(run)); });
    run.run();
    // Read from the disk after the run, to show that the refusal changed nothing there.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST(Load, AttributeThatCannotBeClearedCancelsTheLoad) {
    ProgramRun run;
    const fs::path path = run.host.writeFile('C', "DATA.BIN", "abc");
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
    run.host.setCommandTail("C:\\DATA.BIN");
    // The 'y' alone does not touch the file. The attribute is cleared only after Enter at the
    // start prompt, so a fault set between the two keys still hits it.
    run.host.keyboard.press('y')
        .checkpoint([&] {
            run.host.files().faults().fail(FileOp::SetAttr, FileError::PermissionDenied,
                                           FaultInjector::Repeat::UntilCleared);
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.text(18, 19, 53),
                      "DISK NOT READY OR IS WRITE PROTECTED - PLEASE CORRECT");
        })
        .press(keycode::Esc)
        .checkpoint([&] {
            // Esc here drops the whole load and leads to the menu, not back to the path field.
            EXPECT_TRUE(menuShown(run));
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            EXPECT_FALSE(run.ctx().viewing.viewedFile.has_value());
        });
    run.run();
}

// A picked file's length comes from the listing: the file is not opened before the start prompt.
TEST(Load, PickedFileTakesItsLengthFromTheListing) {
    ProgramRun run;
    const fs::path path = run.host.writeFile('C', "DATA.BIN", countingBytes(120));
    run.host.keyboard.pressScan(scan::F1)
        .pressScan(scan::F1)
        .press('c')
        .checkpoint([&] {
            // The listing has been read by now. From here on an open would fail, so reaching the
            // start prompt proves that none was tried.
            run.host.files().faults().fail(FileOp::Open, FileError::NotReady,
                                           FaultInjector::Repeat::UntilCleared);
        })
        .press('a')
        .checkpoint([&] {
            EXPECT_TRUE(startPromptShown(run));
            EXPECT_TRUE(run.ctx().names.pickedFromList);
            EXPECT_EQ(run.ctx().viewing.fileLength, 120);
            EXPECT_EQ(run.text(12, 46, 9), "      119");
            // Enter at the start prompt does open the file, so the fault has to go first.
            run.host.files().faults().clear();
            // The file grows from 120 to 170 bytes behind the listing. The temporary stream is
            // closed at the end of the statement, so the bytes are on disk before the next key.
            std::ofstream(path, std::ios::app) << std::string(50, 'x');
        })
        .type("100")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.ctx().viewing.pageStart, 100);
            // The page starts at 100, so offsets 100 to 119 fill cells 1 to 20 and the mark
            // follows in cell 21. With 170 bytes the page would be full.
            EXPECT_EQ(cellValue(run, 21), "EOF") << "the length is the listing's";
        })
        .pressScan(scan::End)
        .press('y')
        .pressScan(scan::F1)
        .checkpoint([&] { EXPECT_EQ(pathField(run), "C:\\DATA.BIN         "); });
    run.run();
}

TEST(Load, CommandLineNameIsLoadedOnce) {
    ProgramRun run;
    run.host.writeFile('C', "DATA.BIN", "abc");
    // The blanks around the name are dropped and its letters turned into capitals.
    run.host.setCommandTail("  c:\\data.bin  ");
    run.host.keyboard
        .checkpoint([&] {
            EXPECT_TRUE(startPromptShown(run));
            EXPECT_EQ(run.ctx().names.fileName, "C:\\DATA.BIN");
        })
        .press(keycode::Enter)
        .pressScan(scan::End)
        .checkpoint([&] {
            EXPECT_EQ(run.text(13, 24, 32), " SURE YOU WISH TO QUIT (Y/N)?   ");
            EXPECT_EQ(run.text(12, 23, 1), "╔");
        })
        .press(keycode::Esc)
        .press('n')
        .checkpoint([&] {
            // Neither Esc nor 'n' ends the viewing.
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            EXPECT_EQ(cellValue(run, 1), "097") << "still viewing";
        })
        .pressScan(scan::End)
        .press('Y')
        .checkpoint([&] {
            EXPECT_TRUE(menuShown(run));
            EXPECT_FALSE(run.ctx().shell.commandLinePending);
            EXPECT_FALSE(run.ctx().viewing.viewedFile.has_value());
            EXPECT_EQ(run.text(10, 25, 3), "   ") << "the menu over the empty frame";
            EXPECT_EQ(run.text(4, 1, 8), "FILE =  ");
        })
        .press(keycode::Esc)
        .press('y');
    EXPECT_EQ(run.run(), 0);
}

TEST(Load, LeavingAfterCreateOrExtractCutsTheNameToItsDirectory) {
    const std::pair<NamePurpose, const char*> cases[] = {
        {NamePurpose::Load, "C:\\SUB\\DATA.BIN"},
        {NamePurpose::Create, "C:\\SUB\\"},
        {NamePurpose::Extract, "C:\\SUB\\"},
    };
    // The purpose is set by hand during the viewing, in place of a real create or extract. On
    // leaving, the name is then cut behind its last backslash, which stays.
    for (const auto& [purpose, name] : cases) {
        ProgramRun run;
        run.host.writeFile('C', "SUB/DATA.BIN", "abc");
        run.host.setCommandTail("C:\\SUB\\DATA.BIN");
        // The init captures are there because a structured binding cannot be captured by a plain
        // [&] before C++20.
        run.host.keyboard.press(keycode::Enter)
            .checkpoint([&, purpose = purpose] { run.ctx().names.namePurpose = purpose; })
            .pressScan(scan::End)
            .press('y')
            .checkpoint([&, name = name] { EXPECT_EQ(run.ctx().names.fileName, name); });
        run.run();
    }
}

TEST(Load, ModeLastUsedStaysForTheMenuAndTheNextFile) {
    ProgramRun run;
    // The first byte 'a' is 097 in ASCII mode and 61 in HEX, so the last check tells the modes
    // apart.
    run.host.writeFile('C', "DATA.BIN", "abc");
    run.host.setCommandTail("C:\\DATA.BIN");
    run.host.keyboard.press(keycode::Enter)
        .pressScan(scan::F8)
        .pressScan(scan::End)
        .press('y')
        .checkpoint([&] {
            EXPECT_EQ(run.text(23, 1, 12), " MODE=HEX   ");
            EXPECT_EQ(run.text(7, 13, 8), "│BYTE #│");
        })
        .pressScan(scan::F1)
        .press(keycode::Enter)
        .checkpoint([&] {
            // The Enter before this took the name still standing in the path field. The start
            // position is now offered as a hex pair.
            EXPECT_EQ(run.text(11, 11, 52), " ENTER STARTING BYTE POSITION WITHIN FILE: 00       ");
        })
        .press(keycode::Enter)
        .checkpoint([&] { EXPECT_EQ(cellValue(run, 1), "61"); });
    run.run();
}

}  // namespace
}  // namespace zephyra
