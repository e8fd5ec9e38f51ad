/*
 * Runs the viewer's extract command against scripted keys and real files in a host directory, and
 * checks how the target file is named, looked at, accepted or refused. Each test first queues keys
 * and checkpoints on run.host.keyboard; they take effect in runWholeScript, so values such as the
 * grid's dump are taken inside a checkpoint and the variables they refer to must live until that
 * call. Checkpoints compare screen text by row and column, the depth of the window stack and the
 * bytes on the host. The recurring rules are that the current file is never a target and keeps its
 * bytes, and that leaving the extraction gives the grid back as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "extract/ExtractFixture.h"
#include "platform/scripted/FaultInjector.h"

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

bool nameFieldShown(ProgramRun& run) {
    return shownAt(run, 7, 12, " ENTER NAME OF EXTRACT FILE AND PRESS ◄─┘ ") ==
           " ENTER NAME OF EXTRACT FILE AND PRESS ◄─┘ ";
}

// The arrow of the Enter sign takes several bytes a character, so the text goes through shownAt,
// which counts screen cells; its length in bytes would read too far along the row.
bool pathPromptShown(ProgramRun& run) {
    constexpr std::string_view text =
        "    ENTER PATH OF EXTRACT FILE AND PRESS ◄─┘ OR PRESS F1 FOR SELECTION";
    return shownAt(run, 12, 4, text) == text;
}

// Both texts are plain ASCII, so the widths 44 and 26 are simply their lengths. Also used negated,
// to show that the window has gone.
bool sameFileShown(ProgramRun& run) {
    return run.text(17, 20, 44) == "CURRENT AND EXTRACT FILES CANNOT BE THE SAME" &&
           run.text(18, 29, 26) == "PRESS ANY KEY TO TRY AGAIN";
}

// Goes forward to the path prompt, back with Esc, and forward again with a changed name. The
// second pass shows that the name field keeps its text and stays editable after the return.
TEST(ExtractTarget, NameThenPathPromptStartingOnTheRootOfC) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(100));
    run.host.keyboard.pressScan(scan::F9)
        .checkpoint([&] {
            EXPECT_TRUE(nameFieldShown(run));
            EXPECT_EQ(run.text(8, 19, 27), "OR PRESS 'F1' FOR SELECTION");
        })
        .type("OUT.BIN")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(pathPromptShown(run));
            // The blank in the fourth cell shows that the field holds the root alone, with no file
            // name behind it.
            EXPECT_EQ(run.text(14, 10, 4), "C:\\ ");
        })
        // Esc in the path prompt goes back to the name as it was typed.
        .press(keycode::Esc)
        .checkpoint([&] {
            EXPECT_FALSE(pathPromptShown(run));
            EXPECT_EQ(run.text(10, 27, 12), "OUT.BIN     ");
            // The name field starts at column 27 and OUT.BIN has seven characters, so the cursor
            // stands at 34, ready to go on typing.
            EXPECT_EQ(run.ctx().screen.cursor().column, 34);
        })
        .press(keycode::Backspace)
        .type("X")
        .press(keycode::Enter)
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(extractionWindowShown(run));
            EXPECT_EQ(run.ctx().extract.extractTarget, "C:\\OUT.BIX");
            EXPECT_TRUE(fs::exists(run.host.driveRoot('C') / "OUT.BIX"));
        });
    run.runWholeScript();
}

TEST(ExtractTarget, EscInTheNameFieldLeavesTheGridAsItWas) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(100));
    std::string grid;
    // The screen to compare with is taken by the script itself, just before F9, when the page is
    // already drawn.
    run.host.keyboard.checkpoint([&] { grid = run.dump(); })
        .pressScan(scan::F9)
        .press(keycode::Esc)
        .checkpoint([&] {
            EXPECT_EQ(run.dump(), grid);
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            EXPECT_EQ(run.ctx().names.fileName, "C:\\DATA.BIN");
        })
        // Leaving the viewer after an extraction offers the directory at the next load.
        .pressScan(scan::End)
        .press('y')
        .pressScan(scan::F1)
        .checkpoint([&] { EXPECT_EQ(run.text(14, 10, 4), "C:\\ "); });
    run.runWholeScript();
}

TEST(ExtractTarget, ExistingTargetIsAppendedToOrOverwritten) {
    // One row for each way the look at an existing target can end. before and after are the
    // target's whole contents, so a row also shows whether the old bytes were kept in front of the
    // new ones.
    struct Case {
        const char* name;
        std::string before;
        std::string answer;  // keys at the question, none when there is none
        bool copies;
        std::string after;
    };
    // Both ends of a range are included: the fields 0 and 4 used below copy five bytes.
    const std::string range = countingBytes(100).substr(0, 5);
    const Case cases[] = {
        {"Enter appends", "old", "\r", true, "old" + range},
        {"F1 overwrites", "old", "F1", true, range},
        {"Esc cancels", "old", "\x1b", false, "old"},
        {"an empty file is used without the question", "", "", true, range},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        loadFromCommandLine(run, countingBytes(100));
        const fs::path target = run.host.writeFile('C', "OLD.BIN", c.before);
        std::string grid;
        run.host.keyboard.checkpoint([&] { grid = run.dump(); });
        typeTarget(run, "OLD.BIN");
        // An empty answer means that no question is expected. The extraction window must then come
        // straight after the path, since the script has no key for a question.
        if (!c.answer.empty()) {
            run.host.keyboard.checkpoint([&] {
                EXPECT_EQ(shownAt(run, 17, 20, "FILE ALREADY EXISTS - PRESS ◄─┘ TO APPEND TO IT,"),
                          "FILE ALREADY EXISTS - PRESS ◄─┘ TO APPEND TO IT,")
                    << c.name;
                EXPECT_EQ(run.text(18, 22, 44), "'F1' TO OVERWRITE OR 'Esc' TO CANCEL EXTRACT");
                EXPECT_EQ(run.text(19, 69, 1), "╝");
            });
            // "F1" is a marker in the table, not text to type: the key has no character and needs
            // pressScan. The other answers, "\r" and "\x1b", are single characters that type can
            // send. The extra checkpoint shows that the old bytes are gone right after F1, before
            // anything has been copied.
            if (c.answer == "F1")
                run.host.keyboard.pressScan(scan::F1).checkpoint(
                    [&] { EXPECT_EQ(hostBytes(target), "") << c.name; });
            else
                run.host.keyboard.type(c.answer);
        }
        // Only the rows that copy reach the range fields. The empty first entry keeps the field's
        // 0, and the n answers the question whether to continue, which ends the extraction.
        if (c.copies) {
            run.host.keyboard.checkpoint(
                [&] { EXPECT_TRUE(extractionWindowShown(run)) << c.name; });
            typeRange(run, "", "4");
            run.host.keyboard.press('n');
        }
        // Reached by every row, cancelled or copied: the windows are gone and the page looks as it
        // did before F9.
        run.host.keyboard.checkpoint([&] {
            EXPECT_EQ(hostBytes(target), c.after) << c.name;
            EXPECT_EQ(run.dump(), grid) << c.name;
        });
        run.runWholeScript();
    }
}

// The overwrite takes effect at F1, not at the copy. Esc in the extraction window that follows
// neither brings back the nine old bytes nor removes the new, empty file.
TEST(ExtractTarget, OverwriteThenEscLeavesTheTargetEmpty) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(100));
    const fs::path target = run.host.writeFile('C', "OLD.BIN", "old bytes");
    typeTarget(run, "OLD.BIN");
    run.host.keyboard.pressScan(scan::F1).press(keycode::Esc).checkpoint([&] {
        EXPECT_TRUE(fs::exists(target));
        EXPECT_EQ(hostBytes(target), "");
    });
    run.runWholeScript();
}

// The current file named again, as typed or through another name of the same host file, is
// refused before anything is opened; the next key starts again with an empty name field.
TEST(ExtractTarget, CurrentFileIsRefusedByNameAndByIdentity) {
    struct Case {
        const char* name;
        const char* typedName;
        std::string pathKeys;
    };
    const Case cases[] = {
        {"the same text", "DATA.BIN", ""},
        {"a symbolic link", "LINK.BIN", ""},
        {"a hard link in a subdirectory", "HARD.BIN", "SUB"},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        const std::string bytes = countingBytes(100);
        const fs::path data = loadFromCommandLine(run, bytes);
        const fs::path root = run.host.driveRoot('C');
        // Only the first row repeats the current name. The other two reach the same host file
        // under a different DOS name, so comparing the texts would let them through; the file's
        // identity has to be compared.
        fs::create_symlink(data, root / "LINK.BIN");
        fs::create_directory(root / "SUB");
        fs::create_hard_link(data, root / "SUB" / "HARD.BIN");
        typeTarget(run, c.typedName, c.pathKeys);
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_TRUE(sameFileShown(run)) << c.name << "\n" << run.dump();
                // The frame's corners: the 44 characters of text fill columns 20 to 63, with one
                // blank on either side and the border at 18 and 65.
                EXPECT_EQ(run.text(16, 18, 1), "╔");
                EXPECT_EQ(run.text(19, 65, 1), "╝");
            })
            .press('x')
            .checkpoint([&] {
                EXPECT_TRUE(nameFieldShown(run)) << c.name;
                EXPECT_EQ(run.text(10, 27, 12), std::string(12, ' ')) << c.name;
                // One window is left, the name field's: the message and the path prompt have both
                // been closed by the key.
                EXPECT_EQ(run.ctx().screen.windowDepth(), 1) << c.name;
            })
            // Overwriting is never offered for the current file, which keeps its bytes.
            .press(keycode::Esc)
            .checkpoint([&] { EXPECT_EQ(hostBytes(data), bytes) << c.name; });
        run.runWholeScript();
    }
}

// Overwriting deletes the file agreed to; a host name differing only in case then takes the name.
// When that is the current file, it is refused as the current file always is, and keeps its
// bytes; any other is asked about anew.
TEST(ExtractTarget, FileThatTakesTheNameOfTheOneOverwrittenIsLookedAtAnew) {
    // Needs a host file system that tells upper from lower case. Without that the second writeFile
    // below would replace the first file, and there would be no other file to take over the name.
    struct Case {
        const char* name;
        bool viewedTakesTheName;
    };
    for (const Case c : {Case{"the current file", true}, Case{"another file", false}}) {
        ProgramRun run;
        const std::string bytes = countingBytes(100);
        const fs::path upper = run.host.writeFile('C', "CASE.BIN", "upper");
        const fs::path lower = run.host.writeFile('C', "case.bin", bytes);
        if (c.viewedTakesTheName) {
            // CASE.BIN reaches the upper-case file while both exist, so the lower-case one is
            // opened for viewing by its short name. The current name and the typed target then
            // differ as texts, and only the identity can show that they have become the same file.
            run.host.setCommandTail("C:\\CASE~1.BIN");
            run.host.keyboard.press(keycode::Enter);
        } else {
            loadFromCommandLine(run, bytes);
        }
        typeTarget(run, "CASE.BIN");
        // F1 deletes the upper-case file, after which CASE.BIN leads to case.bin. The consent
        // given by F1 was for the deleted file and must not carry over: the name gets the
        // same-file window or a fresh question, depending on which file it now reaches.
        run.host.keyboard.pressScan(scan::F1).checkpoint([&] {
            EXPECT_FALSE(fs::exists(upper)) << c.name;
            if (c.viewedTakesTheName) {
                EXPECT_TRUE(sameFileShown(run)) << c.name << "\n" << run.dump();
            } else {
                EXPECT_EQ(shownAt(run, 17, 20, "FILE ALREADY EXISTS - PRESS ◄─┘ TO APPEND TO IT,"),
                          "FILE ALREADY EXISTS - PRESS ◄─┘ TO APPEND TO IT,")
                    << c.name << "\n"
                    << run.dump();
            }
        });
        if (c.viewedTakesTheName) {
            // Any key, and F1 above all, is no overwrite of the current file.
            run.host.keyboard.pressScan(scan::F1).checkpoint(
                [&] { EXPECT_TRUE(nameFieldShown(run)) << c.name; });
        }
        // Esc leaves from the name field in the first case and answers the second question in the
        // other. In both, the lower-case file must come through with its bytes unchanged.
        run.host.keyboard.press(keycode::Esc).checkpoint([&] {
            EXPECT_EQ(hostBytes(lower), bytes) << c.name;
        });
        run.runWholeScript();
    }
}

// Another program makes the target's name a hard or a symbolic link to the current file at some
// moment after the target was chosen (ln -f, ln -sf). The file opened for the target is the one
// checked against the current file and the one written: a link met by that open is refused as
// the current file always is, and one made once the target is open does not reach the file
// written. The current file never changes.
TEST(ExtractTarget, TargetNameMadeALinkToTheCurrentFile) {
    // Which of the two is expected depends on whether the target was already open when its name
    // was changed: an open made afterwards meets the link, an earlier one still holds the old
    // file.
    enum class Outcome {
        SameFile,    // the same-file window, then the name field again
        CopyWindow,  // the file opened is written, and cannot be flushed under the name
    };
    struct Case {
        const char* name;
        std::string before;  // OUT.BIN's bytes, when it is there before F9
        // Gets the relinking as a function, so that each case can queue it at its own moment
        // between two keys or hang it on a file operation.
        std::function<void(ProgramRun&, const std::function<void()>&)> keys;  // up to the outcome
        Outcome outcome;
    };
    // For a typed name this window means that the target is open already; for a picked one it is
    // not opened until the first copy. The last case below rests on that difference.
    const auto target = [](ProgramRun& run) {
        run.host.keyboard.checkpoint([&run] { EXPECT_TRUE(extractionWindowShown(run)); });
    };
    const Case cases[] = {
        {"before the look opens the name", "",
         [](ProgramRun& run, const std::function<void()>& relink) {
             // relink is captured by copy: the parameter refers to a std::function made for the
             // call of keys alone, which is gone by the time the script runs. The "OUT" argument
             // ties the action to the target's name, so that opening another file does not set it
             // off.
             run.host.keyboard.checkpoint([&run, relink] {
                 run.host.files().faults().actBefore(FileOp::Open, relink, "OUT");
             });
             typeTarget(run, "OUT.BIN");
         },
         Outcome::SameFile},
        {"at the question, then Enter appends", "old",
         [&](ProgramRun& run, const std::function<void()>& relink) {
             typeTarget(run, "OUT.BIN");
             // The file was opened for the look, so Enter goes on with that file although its name
             // now leads elsewhere. Bytes 0 to 9 are added to the old file, which by then is
             // called KEPT.BIN.
             run.host.keyboard.checkpoint(relink).press(keycode::Enter);
             target(run);
             typeRange(run, "", "9");
         },
         Outcome::CopyWindow},
        {"at the question, then F1 overwrites", "old",
         [](ProgramRun& run, const std::function<void()>& relink) {
             typeTarget(run, "OUT.BIN");
             // The same moment as in the case before, but an overwrite has to go by the name
             // again, and the name now leads to the current file.
             run.host.keyboard.checkpoint(relink).pressScan(scan::F1);
         },
         Outcome::SameFile},
        {"between the delete of F1 and the open that makes the file anew", "old",
         [](ProgramRun& run, const std::function<void()>& relink) {
             typeTarget(run, "OUT.BIN");
             run.host.keyboard
                 .checkpoint([&run, relink] {
                     // Set up only at the question, when the first open is over, so the next open
                     // of the name is the one after the delete. OUT.BIN does not exist at that
                     // moment, and the relinking has no old file to keep.
                     run.host.files().faults().actBefore(FileOp::Open, relink, "OUT");
                 })
                 .pressScan(scan::F1);
         },
         Outcome::SameFile},
        {"while the range is typed", "",
         [&](ProgramRun& run, const std::function<void()>& relink) {
             typeTarget(run, "OUT.BIN");
             target(run);
             // "\r" accepts the first field's 0 and 9 fills the second. The last Enter is queued
             // separately so that the name changes after the target was opened and before the copy
             // begins.
             run.host.keyboard.type("\r9").checkpoint(relink).press(keycode::Enter);
         },
         Outcome::CopyWindow},
        {"between two ranges", "",
         [](ProgramRun& run, const std::function<void()>& relink) {
             typeTarget(run, "OUT.BIN");
             typeRange(run, "", "9");
             // The first range is copied under the true name; y asks for another, and the name
             // changes before its fields are filled. The second copy must go to the same file as
             // the first, which then holds the range twice.
             run.host.keyboard.press('y').checkpoint(relink);
             typeRange(run, "", "9");
         },
         Outcome::CopyWindow},
        {"while the look's failure waits, then Enter looks again", "",
         [](ProgramRun& run, const std::function<void()>& relink) {
             run.host.keyboard.checkpoint([&run] {
                 // The failure happens once and leaves no file open. The name is changed while the
                 // error window waits, so the look repeated by Enter is the first to open
                 // anything, and it meets the link.
                 run.host.files().faults().fail(FileOp::Open, FileError::NotReady,
                                                FaultInjector::Repeat::Once, "OUT");
             });
             typeTarget(run, "OUT.BIN");
             run.host.keyboard.checkpoint(relink).press(keycode::Enter);
         },
         Outcome::SameFile},
        {"picked, before the first copy opens it", "old",
         [&](ProgramRun& run, const std::function<void()>& relink) {
             // After F9 and F1, c chooses the drive and b the second file in the list, OUT.BIN
             // behind DATA.BIN. The relinking comes at the same point of the typing as in "while
             // the range is typed", but here no file is open yet, so the open of the first copy
             // finds the current file and refuses it.
             run.host.keyboard.pressScan(scan::F9).pressScan(scan::F1).press('c').press('b');
             target(run);
             run.host.keyboard.type("\r9").checkpoint(relink).press(keycode::Enter);
         },
         Outcome::SameFile},
    };
    for (const Case& c : cases) {
        // Each case runs with both kinds of link, 16 runs in all. A hard link is a second name of
        // the very same file, while a symbolic link is a file of its own that has to be followed
        // to the current one; the refusal must work for both.
        for (const bool symbolic : {false, true}) {
            const std::string name = std::string(c.name) + (symbolic ? ", ln -sf" : ", ln -f");
            ProgramRun run;
            const std::string bytes = countingBytes(100);
            const fs::path data = loadFromCommandLine(run, bytes);
            const fs::path root = run.host.driveRoot('C');
            const fs::path out = root / "OUT.BIN", kept = root / "KEPT.BIN";
            if (!c.before.empty()) run.host.writeFile('C', "OUT.BIN", c.before);
            // The file the name reached keeps a name of its own, to be read afterwards.
            const auto relink = [&] {
                // False when the target has not been made yet, or has just been deleted by F1:
                // then only the link is created. Otherwise the old name must be removed first,
                // since neither call below replaces an existing file. The hard link made before
                // the removal keeps the old file readable as KEPT.BIN.
                if (fs::exists(out)) {
                    fs::create_hard_link(out, kept);
                    fs::remove(out);
                }
                if (symbolic)
                    fs::create_symlink(data, out);
                else
                    fs::create_hard_link(data, out);
            };
            c.keys(run, relink);
            if (c.outcome == Outcome::SameFile) {
                run.host.keyboard
                    .checkpoint([&] {
                        EXPECT_TRUE(sameFileShown(run)) << name << "\n" << run.dump();
                    })
                    .press('x')
                    .checkpoint([&] { EXPECT_TRUE(nameFieldShown(run)) << name; });
            } else {
                run.host.keyboard.checkpoint([&] {
                    // The error window appears although the bytes were written, because the flush
                    // goes by the name. KEPT.BIN shows where they went: 13 bytes after "old" and
                    // one range, 20 after two ranges on a new file.
                    EXPECT_TRUE(copyErrorShown(run)) << name << "\n" << run.dump();
                    const std::string range = bytes.substr(0, 10);
                    EXPECT_EQ(
                        hostBytes(kept),
                        c.before + range +
                            (std::string(c.name) == "between two ranges" ? range : std::string()))
                        << name;
                });
            }
            // One Esc is enough in both outcomes, from the name field or from the copy error
            // window. An empty extract.target shows that the target's file has been let go, and
            // the length of 100 that the viewing's own state was not touched.
            run.host.keyboard.press(keycode::Esc).checkpoint([&] {
                EXPECT_EQ(run.ctx().screen.windowDepth(), 0) << name;
                EXPECT_EQ(run.ctx().viewing.fileLength, 100) << name;
                EXPECT_FALSE(run.ctx().extract.target) << name;
            });
            run.runWholeScript();
            // Read after the program has ended, so that bytes written while files are closed would
            // be noticed too.
            EXPECT_TRUE(hostBytes(data) == bytes) << name << ": the current file changed";
        }
    }
}

// One run goes through three refusals in a row, each starting from the field the one before it led
// back to. A wrong name empties the name field; a wrong path keeps the name and returns to the
// path field.
TEST(ExtractTarget, ErrorsOfTheLookAtTheTarget) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(100));
    const fs::path root = run.host.driveRoot('C');
    fs::create_directory(root / "DIR.BIN");
    run.host.writeFile('C', "RO.BIN", "ro");
    fs::permissions(root / "RO.BIN", fs::perms::owner_read);
    // A directory by the name: Enter starts again with an empty name field.
    typeTarget(run, "DIR.BIN");
    run.host.keyboard
        .checkpoint([&] {
            EXPECT_EQ(run.text(17, 12, 62),
                      "FILE IS READ ONLY OR EXISTING DIRECTORY WITH SAME NAME AS FILE");
            EXPECT_EQ(
                shownAt(run, 18, 14, "PRESS ◄─┘ TO REENTER FILE NAME OR 'Esc' TO CANCEL EXTRACT"),
                "PRESS ◄─┘ TO REENTER FILE NAME OR 'Esc' TO CANCEL EXTRACT");
            EXPECT_EQ(run.text(19, 75, 1), "╝");
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(nameFieldShown(run));
            EXPECT_EQ(run.ctx().screen.windowDepth(), 1);
            // The file line still names the file being viewed, although another name has been
            // entered in the meantime.
            EXPECT_EQ(run.text(4, 1, 20), "FILE = C:\\DATA.BIN  ");
        })
        // A read-only file gives the same window.
        .type("RO.BIN")
        .press(keycode::Enter)
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.text(17, 12, 62),
                      "FILE IS READ ONLY OR EXISTING DIRECTORY WITH SAME NAME AS FILE");
        })
        .press(keycode::Enter)
        // A path that is not there: Enter puts the path back in the field to be corrected.
        .type("OUT.BIN")
        .press(keycode::Enter)
        .type("NOPE")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(shownAt(run, 17, 22, "INVALID DRIVE/PATH - PRESS ◄─┘ TO REENTER"),
                      "INVALID DRIVE/PATH - PRESS ◄─┘ TO REENTER");
            EXPECT_EQ(run.text(18, 29, 26), "OR 'Esc' TO CANCEL EXTRACT");
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(pathPromptShown(run));
            EXPECT_EQ(run.text(14, 10, 9), "C:\\NOPE\\ ");
            EXPECT_EQ(run.ctx().screen.cursor().column, 18);
        })
        .type("\b\b\b\b\b")
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(extractionWindowShown(run));
            // OUT.BIN was not typed again: the name entered before the failed path is still in
            // use.
            EXPECT_EQ(run.ctx().extract.extractTarget, "C:\\OUT.BIN");
        });
    run.runWholeScript();
}

TEST(ExtractTarget, DiskFailuresOfTheLook) {
    {
        // Not ready: Enter looks again.
        ProgramRun run;
        loadFromCommandLine(run, countingBytes(100));
        // The failure is set up from a checkpoint, with the viewed file already open; set up at
        // once, it would hit the opening of that file instead. It strikes a single time, so the
        // second look succeeds.
        run.host.keyboard.checkpoint(
            [&] { run.host.files().faults().fail(FileOp::Open, FileError::NotReady); });
        typeTarget(run, "OUT.BIN");
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_EQ(run.text(17, 22, 41), "DISK NOT READY OR DISK IS WRITE PROTECTED");
                EXPECT_EQ(shownAt(run, 18, 12,
                                  "CORRECT AND PRESS ◄─┘ TO TRY AGAIN OR 'Esc' TO CANCEL EXTRACT"),
                          "CORRECT AND PRESS ◄─┘ TO TRY AGAIN OR 'Esc' TO CANCEL EXTRACT");
            })
            .press(keycode::Enter)
            .checkpoint([&] { EXPECT_TRUE(extractionWindowShown(run)); });
        run.runWholeScript();
    }
    {
        // The delete of an overwrite fails: Enter deletes again, then looks again.
        ProgramRun run;
        loadFromCommandLine(run, countingBytes(100));
        const fs::path target = run.host.writeFile('C', "OLD.BIN", "old");
        typeTarget(run, "OLD.BIN");
        run.host.keyboard
            .checkpoint(
                [&] { run.host.files().faults().fail(FileOp::Delete, FileError::NotReady); })
            .pressScan(scan::F1)
            .checkpoint([&] {
                EXPECT_EQ(run.text(17, 22, 41), "DISK NOT READY OR DISK IS WRITE PROTECTED");
                // The failed delete has left the old bytes alone. Enter then repeats the delete,
                // and since the look after it finds no file, the question is not asked a second
                // time.
                EXPECT_EQ(hostBytes(target), "old");
            })
            .press(keycode::Enter)
            .checkpoint([&] {
                EXPECT_TRUE(extractionWindowShown(run));
                EXPECT_EQ(hostBytes(target), "");
            });
        run.runWholeScript();
    }
    {
        // A full disk ends the extraction at the next key.
        ProgramRun run;
        loadFromCommandLine(run, countingBytes(100));
        std::string grid;
        run.host.keyboard.checkpoint([&] {
            grid = run.dump();
            // Unlike a drive that is not ready, a full disk offers no second try: the next key,
            // whichever it is, closes all windows and shows the page again.
            run.host.files().faults().fail(FileOp::Open, FileError::DiskFull);
        });
        typeTarget(run, "OUT.BIN");
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_EQ(run.text(17, 12, 62),
                          "DISK FULL - CANNOT PERFORM EXTRACT - PRESS ANY KEY TO CONTINUE");
                EXPECT_EQ(run.text(18, 74, 1), "╝");
            })
            .press('x')
            .checkpoint([&] { EXPECT_EQ(run.dump(), grid); });
        run.runWholeScript();
    }
}

// Esc at each level of the target's choice steps back one level (browser, drive box, path prompt
// to the name field) and from a message window ends the extraction at once; every way out leaves
// the grid, the file line and the current name as they were.
TEST(ExtractTarget, EscStepsBackOrEndsFromEveryWindow) {
    // rest and depths run side by side: depths[k] is the number of open windows after rest[k]. A
    // step back lowers it by one, as in 2, 1, 0, while the end of the extraction drops it to 0 at
    // once.
    struct Case {
        const char* name;
        std::vector<Key> keys;  // up to the window the case begins in
        int depth;              // the window stack there
        std::vector<Key> rest;
        std::vector<int> depths;  // the window stack after each key of rest
        bool notReady = false;    // the look at the target finds the drive not ready
    };
    const auto chars = [](std::string_view text) {
        std::vector<Key> keys;
        for (const char c : text)
            keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
        return keys;
    };
    const auto plus = [](std::vector<Key> a, const std::vector<Key>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Key f9 = Key::extended(scan::F9), f1 = Key::extended(scan::F1),
              enter = Key::character(keycode::Enter), esc = Key::character(keycode::Esc),
              driveC = Key::character('c');
    // F9, the name and Enter, which leaves the path prompt over the name field, two windows deep.
    // Several rows add their own keys to this start.
    const std::vector<Key> named = plus({f9}, plus(chars("OUT.BIN"), {enter}));
    // In the row of the read-only file the first c chooses the drive and the second picks the
    // list's third entry, RO.BIN. Its message is the fourth window, over the name field, the drive
    // box and the browser. The path that is not found appears twice: Esc at its message ends
    // everything, while Enter first goes back to the path field, from where Esc goes one step at a
    // time.
    const Case cases[] = {
        {"the path prompt", named, 2, {esc, esc}, {1, 0}},
        {"the drive box", {f9, f1}, 2, {esc, esc}, {1, 0}},
        {"the browser", {f9, f1, driveC}, 3, {esc, esc, esc}, {2, 1, 0}},
        {"the read-only picked file", {f9, f1, driveC, Key::character('c')}, 4, {esc}, {0}},
        {"the directory by the name",
         plus({f9}, plus(chars("DIR.BIN"), {enter, enter})),
         3,
         {esc},
         {0}},
        {"the path not found", plus(named, plus(chars("NOPE"), {enter})), 3, {esc}, {0}},
        {"the path not found, back in the path field",
         plus(named, plus(chars("NOPE"), {enter})),
         3,
         {enter, esc, esc},
         {2, 1, 0}},
        {"the drive not ready", plus(named, {enter}), 3, {esc}, {0}, true},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        loadFromCommandLine(run, countingBytes(100));
        const fs::path root = run.host.driveRoot('C');
        // Made for every row, although only two rows use them, so that the browser's list and its
        // letters are the same throughout.
        fs::create_directory(root / "DIR.BIN");
        run.host.writeFile('C', "RO.BIN", "ro");
        fs::permissions(root / "RO.BIN", fs::perms::owner_read);
        std::string grid;
        run.host.keyboard.checkpoint([&] {
            grid = run.dump();
            // Limited to the target's name and to one failure. The row needs the error window once
            // and then leaves it with Esc.
            if (c.notReady)
                run.host.files().faults().fail(FileOp::Open, FileError::NotReady,
                                               FaultInjector::Repeat::Once, "OUT");
        });
        for (const Key& key : c.keys)
            run.host.keyboard.press(key);
        run.host.keyboard.checkpoint(
            [&] { EXPECT_EQ(run.ctx().screen.windowDepth(), c.depth) << c.name; });
        // k is captured by value: the checkpoints run after this loop has ended, when a reference
        // would no longer give the index of its own step.
        for (std::size_t k = 0; k < c.rest.size(); ++k)
            run.host.keyboard.press(c.rest[k]).checkpoint([&, k] {
                EXPECT_EQ(run.ctx().screen.windowDepth(), c.depths[k]) << c.name << " key " << k;
            });
        run.host.keyboard.checkpoint([&] {
            // The target must not have been created on any of these ways out, not even where its
            // name and path were both entered before the Esc.
            EXPECT_EQ(run.dump(), grid) << c.name;
            EXPECT_EQ(run.ctx().names.fileName, "C:\\DATA.BIN") << c.name;
            EXPECT_FALSE(fs::exists(root / "OUT.BIN")) << c.name;
        });
        run.runWholeScript();
    }
}

// F1 in the name field: the drive box, then the browser in file mode on the chosen drive.
TEST(ExtractTarget, PickedTargets) {
    ProgramRun run;
    run.host.mount('D');
    const std::string bytes = countingBytes(100);
    loadFromCommandLine(run, bytes);
    const fs::path old = run.host.writeFile('D', "OLD.BIN", "old");
    run.host.writeFile('D', "RO.BIN", "ro");
    fs::permissions(run.host.driveRoot('D') / "RO.BIN", fs::perms::owner_read);
    // The current file is the only file on C:.
    run.host.keyboard.pressScan(scan::F9)
        .pressScan(scan::F1)
        .press('c')
        .checkpoint([&] { EXPECT_EQ(run.text(6, 48, 32), "║  Highlight Extract File Or   ║"); })
        .press('a')
        .checkpoint([&] { EXPECT_TRUE(sameFileShown(run)) << run.dump(); })
        .press('x')
        .checkpoint([&] {
            // Back in the browser with the same list, not in an empty name field as after a typed
            // name.
            EXPECT_FALSE(sameFileShown(run));
            EXPECT_EQ(run.text(11, 52, 14), "  DATA.BIN    ");
        })
        // Back to the drive box, and on to D:.
        .press(keycode::Esc)
        .press('d')
        .checkpoint([&] {
            // The order of the list gives the letters used next: a for OLD.BIN and b for RO.BIN.
            const std::string first = run.text(11, 52, 14), second = run.text(12, 52, 14);
            EXPECT_EQ(first, "  OLD.BIN     ");
            EXPECT_EQ(second, "  RO.BIN      ");
        })
        .press('b')
        .checkpoint([&] {
            EXPECT_EQ(run.text(20, 21, 42), "FILE IS READ ONLY - CANNOT USE FOR EXTRACT");
            EXPECT_EQ(
                shownAt(run, 21, 15, "PRESS ◄─┘ TO SELECT ANOTHER OR 'Esc' TO CANCEL EXTRACT"),
                "PRESS ◄─┘ TO SELECT ANOTHER OR 'Esc' TO CANCEL EXTRACT");
        })
        .press(keycode::Enter)
        // A picked file with bytes is appended to without the question.
        .press('a')
        .checkpoint([&] {
            EXPECT_TRUE(extractionWindowShown(run));
            EXPECT_EQ(run.text(10, 7, 21), "To File - D:\\OLD.BIN ");
        });
    // First byte 0 as the field has it, last byte 2: three bytes, added behind "old".
    typeRange(run, "", "2");
    run.host.keyboard.press('n').checkpoint([&] {
        EXPECT_EQ(hostBytes(old), "old" + bytes.substr(0, 3));
        EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
        EXPECT_EQ(run.ctx().names.fileName, "C:\\DATA.BIN");
    });
    run.runWholeScript();
}

// The name is typed and only the directory is picked. Enter on the highlighted SUB joins the two
// to C:\SUB\OUT.BIN and goes straight on to the extraction window, without passing through the
// path field again.
TEST(ExtractTarget, PathPickedInTheBrowser) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(100));
    fs::create_directory(run.host.driveRoot('C') / "SUB");
    run.host.keyboard.pressScan(scan::F9)
        .type("OUT.BIN")
        .press(keycode::Enter)
        .pressScan(scan::F1)
        .press('c')
        .checkpoint([&] { EXPECT_EQ(run.text(12, 52, 14), "  SUB         "); })
        .pressScan(scan::Down)
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_TRUE(extractionWindowShown(run)) << run.dump();
            EXPECT_EQ(run.ctx().extract.extractTarget, "C:\\SUB\\OUT.BIN");
            EXPECT_TRUE(fs::exists(run.host.driveRoot('C') / "SUB" / "OUT.BIN"));
        });
    run.runWholeScript();
}

}  // namespace
}  // namespace zephyra
