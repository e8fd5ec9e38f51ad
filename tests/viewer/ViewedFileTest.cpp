/*
 * Checks what happens to a file under view when an operation on it fails, when it changes on disk,
 * and when the viewing ends. Most tests load a file from the command line, set a fault or alter
 * the file inside a checkpoint, and press the key that makes the program touch it. The operation
 * noted in viewing.fileOp links the parts: the error window repeats it after Enter, and with none
 * noted the program stops. Faults are set right before the key they are meant for, since loading
 * reads the file as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/HostSignal.h"
#include "platform/scripted/FaultInjector.h"
#include "shell/MainMenu.h"
#include "viewer/NumberFormats.h"
#include "viewer/ViewedFile.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Both texts are compared as the beginning of a line, so the blanks that follow them on the screen
// are not spelled out.
constexpr const char* notReadyText = "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE";
constexpr const char* protectedText =
    " DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE";

void expectErrorWindow(ProgramRun& run, const char* text) {
    // rfind with position 0 tests only the start of the string, which makes this a "starts with"
    // check. The line itself is printed on failure.
    EXPECT_EQ(run.text(12, 7, 65).rfind(text, 0), 0u) << run.text(12, 7, 65);
    EXPECT_EQ(run.text(13, 7, 43), std::string(20, ' ') + "(PRESS 'Esc' TO CANCEL)");
    EXPECT_EQ(run.text(11, 6, 1), "╔");
    EXPECT_EQ(run.text(14, 72, 1), "╝");
}

bool menuShown(ProgramRun& run) {
    return run.text(9, 32, 26) == "  F1 = View/Edit/Extract  ";
}

TEST(ViewedFile, ReadFailureIsRetriedAfterReopeningAndShowsTheSamePage) {
    struct Case {
        FileOp op;
        FileError kind;
        const char* text;
    };
    // Only a denied permission is reported as write protection; the other two kinds share the text
    // for a disk that is not ready.
    const Case cases[] = {
        {FileOp::Read, FileError::NotReady, notReadyText},
        {FileOp::Read, FileError::PermissionDenied, protectedText},
        {FileOp::Seek, FileError::AccessError, notReadyText},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        const std::string bytes = countingBytes(300);
        loadFromCommandLine(run, bytes);
        run.host.keyboard
            .checkpoint([&] {
                // The fault stays until cleared, so the first Enter fails again and only the
                // second can succeed. The tones are emptied to count just the one of the error
                // window.
                run.host.files().faults().fail(c.op, c.kind, FaultInjector::Repeat::UntilCleared);
                run.host.speaker.tones.clear();
            })
            .pressScan(scan::PgDn)
            .checkpoint([&] {
                expectErrorWindow(run, c.text);
                EXPECT_EQ(run.host.speaker.tones, (std::vector<scripted::Tone>{refusalTone}));
                EXPECT_FALSE(run.ctx().screen.cursor().visible);
            })
            .press('x')
            .press(keycode::Enter)
            .checkpoint([&] {
                // The 'x' was ignored and the Enter tried again. The depth of 1 shows that the new
                // window replaced the old one and was not stacked on it.
                EXPECT_EQ(run.ctx().screen.windowDepth(), 1) << "failed again: the window again";
                run.host.files().faults().clear();
            })
            .press(keycode::Enter)
            .checkpoint([&] {
                // Three attempts at one PgDn move the page once, by 50, and not once for each
                // attempt.
                EXPECT_EQ(run.ctx().viewing.pageStart, 50);
                EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
                EXPECT_EQ(cellValue(run, 1), "050");
                EXPECT_EQ(rowLabel(run, 1), "       50");
                EXPECT_EQ(run.text(12, 7, 10), "       │  ") << "the window is gone";
                EXPECT_TRUE(run.ctx().viewing.viewedFile.has_value());
                // The noted operation is withdrawn after success, so a later failure is not taken
                // for this one.
                EXPECT_EQ(run.ctx().viewing.fileOp, ViewedFileOp::None);
            })
            .pressScan(scan::Down)
            .checkpoint([&] { EXPECT_EQ(cellValue(run, 50), decimalValueText(109)); });
        // Down moves by one row of ten cells to start 60, so cell 50 holds offset 60 + 49 = 109:
        // the reopened file reads on as before.
        run.run();
    }
}

// A retried read finishes the move that needed it exactly as an undisturbed run does: a one-row
// scroll moves its screen block once, a mode switch or a reposition draws its page once.
TEST(ViewedFile, RetriedReadLeavesTheMoveAsWithoutTheFailure) {
    const Key f3 = Key::extended(scan::F3);
    // The last key of each move is the one that needs the read; those before it only fill in the
    // position. The digits 0173 suit both modes, as 173 in decimal and 371 in hex are both within
    // the 500 bytes.
    const std::vector<Key> moves[] = {
        {Key::extended(scan::Down)},
        {Key::extended(scan::Up)},
        {Key::extended(scan::F8)},
        {f3, Key::character('0'), Key::character('1'), Key::character('7'), Key::character('3'),
         Key::character(keycode::Enter)},
    };
    // Holds copies, because the run they are taken from is gone by the time two results are
    // compared.
    struct Result {
        std::string screen;
        VideoMemory cells;
        PageState page;
        long long pageStart;
    };
    for (const bool hex : {false, true}) {
        for (const std::vector<Key>& move : moves) {
            const auto viewAndMove = [&](bool failing) {
                ProgramRun run;
                // Starting at 100 leaves rows above and below the page, so both Up and Down have
                // something to read.
                loadFromCommandLine(run, countingBytes(500), "100");
                if (hex) run.host.keyboard.pressScan(scan::F8);
                // Presses all keys but the last. Written as i + 1 < size, the condition cannot
                // wrap around as size - 1 would for an empty list.
                for (std::size_t i = 0; i + 1 < move.size(); ++i)
                    run.host.keyboard.press(move[i]);
                if (failing) {
                    run.host.keyboard
                        .checkpoint([&] {
                            // Set just before the last key, so that the load and the switch to HEX
                            // are not hit. Without a repeat argument the fault is over after one
                            // failure, and the Enter below succeeds.
                            run.host.files().faults().fail(FileOp::Read, FileError::NotReady);
                        })
                        .press(move.back())
                        .checkpoint([&] { expectErrorWindow(run, notReadyText); })
                        .press(keycode::Enter);
                } else {
                    run.host.keyboard.press(move.back());
                }
                Result result{};
                // The callback fills the result while run() is working, so the result must be
                // declared before it and returned only after it.
                run.host.keyboard.checkpoint([&] {
                    EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
                    result = {run.dump(), run.cells(), run.ctx().page, run.ctx().viewing.pageStart};
                });
                run.run();
                return result;
            };
            // The same keys twice, with and without the failure; the first run is the standard for
            // the second.
            const Result undisturbed = viewAndMove(false);
            const Result retried = viewAndMove(true);
            const std::string label =
                std::string(hex ? "HEX" : "ASCII") + ", key " + std::to_string(move.front().code());
            EXPECT_EQ(retried.screen, undisturbed.screen) << label;
            // The text has been compared already, so a difference only here lies in the
            // attributes.
            EXPECT_TRUE(retried.cells == undisturbed.cells) << label << ": attributes";
            EXPECT_EQ(retried.pageStart, undisturbed.pageStart) << label;
            EXPECT_EQ(retried.page.pageBytes, undisturbed.page.pageBytes) << label;
            // A repeated read must not take the wrong bytes as the state to go back to.
            EXPECT_EQ(retried.page.undoBytes, undisturbed.page.undoBytes) << label;
            EXPECT_EQ(retried.page.eofCell, undisturbed.page.eofCell) << label;
        }
    }
}

TEST(ViewedFile, EscInTheErrorWindowGivesUpTheViewing) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(300));
    run.host.keyboard
        .checkpoint([&] { run.host.files().faults().fail(FileOp::Read, FileError::NotReady); })
        .pressScan(scan::Down)
        .press(keycode::Esc)
        .checkpoint([&] {
            EXPECT_TRUE(menuShown(run));
            EXPECT_FALSE(run.ctx().viewing.viewedFile.has_value());
            EXPECT_EQ(run.text(10, 25, 3), "   ") << "the empty frame under the menu";
            // The name outlives the viewing, although the file itself is closed.
            EXPECT_EQ(run.ctx().names.fileName, "C:\\DATA.BIN");
        });
    run.run();
}

// Each kind of failure and its text, for the operations the error handler repeats.
struct Failure {
    FileError kind;
    const char* text;
};
constexpr Failure failures[] = {
    {FileError::NotReady, notReadyText},
    {FileError::PermissionDenied, protectedText},
};

TEST(ViewedFile, OpenFailureIsRetried) {
    for (const Failure& failure : failures) {
        ProgramRun run;
        run.host.writeFile('C', "DATA.BIN", "xyz");
        run.host.setCommandTail("C:\\DATA.BIN");
        // The start prompt is already up, so the load has got past its own check of the file. The
        // fault hits the open that follows Enter.
        run.host.keyboard
            .checkpoint([&] { run.host.files().faults().fail(FileOp::Open, failure.kind); })
            .press(keycode::Enter)
            .checkpoint([&] {
                expectErrorWindow(run, failure.text);
                EXPECT_EQ(run.text(4, 1, 18), "FILE = C:\\DATA.BIN") << "over the view screen";
                // This tells the error handler that it is the open that has to be repeated.
                EXPECT_EQ(run.ctx().viewing.fileOp, ViewedFileOp::Open);
            })
            .press(keycode::Enter)
            .checkpoint([&] {
                // The last of the three bytes, 'z', is 122, and the end mark comes right after it.
                EXPECT_EQ(cellValue(run, 3), "122");
                EXPECT_EQ(cellValue(run, 4), "EOF");
                EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            });
        run.run();
    }
}

// A file deleted while its error window is open is not made again by the retry.
TEST(ViewedFile, VanishedFileIsNotRecreatedByTheRetry) {
    ProgramRun run;
    const fs::path path = loadFromCommandLine(run, countingBytes(300));
    // The read fails first and the file is deleted while the window is open. Enter then reopens
    // before it reads, and it is this open that fails.
    run.host.keyboard
        .checkpoint([&] { run.host.files().faults().fail(FileOp::Read, FileError::NotReady); })
        .pressScan(scan::PgDn)
        .checkpoint([&] { fs::remove(path); })
        .press(keycode::Enter)
        .checkpoint([&] {
            expectErrorWindow(run, notReadyText);
            // The operation noted has changed from the read to the open, so the window now stands
            // for the missing file.
            EXPECT_EQ(run.ctx().viewing.fileOp, ViewedFileOp::Open);
        })
        .press(keycode::Esc)
        .checkpoint([&] { EXPECT_TRUE(menuShown(run)); });
    run.run();
    // A retry that opened the file with leave to create it would have left an empty one here.
    EXPECT_FALSE(fs::exists(path));
}

TEST(ViewedFile, WriteByteIsRepeatedAfterReopening) {
    // A write first goes to its offset, so a failing seek has to lead to the same retry as a
    // failing write.
    for (const FileOp op : {FileOp::Write, FileOp::Seek}) {
        for (const Failure& failure : failures) {
            ProgramRun run;
            const fs::path path = run.host.writeFile('C', "DATA.BIN", "abcdef");
            // The keys are queued before the calls below, because the error window opens inside
            // writeByte and waits for one there.
            run.host.keyboard
                .checkpoint([&] {
                    expectErrorWindow(run, failure.text);
                    EXPECT_EQ(run.ctx().viewing.fileOp, ViewedFileOp::WriteByte);
                })
                .press(keycode::Enter);
            // Calls the functions directly, without menu or prompts. The order matters: startUp
            // first, then the name, which openViewedFile needs.
            run.runPart([&](Context& ctx) {
                startUp(ctx);
                ctx.names.fileName = "C:\\DATA.BIN";
                openViewedFile(ctx);
                // Set after the open and over after one failure, so only the first writeByte meets
                // it and the reopening goes through.
                run.host.files().faults().fail(op, failure.kind);
                // Offset 2 of "abcdef" holds 'c', the old byte passed along with the new one; the
                // append below has no old byte to give.
                writeByte(ctx, 2, 'Z', 'c');
                writeByte(ctx, 6, '!', std::nullopt);  // at the length: appended
                closeViewedFile(ctx);
            });
            std::ifstream in(path, std::ios::binary);
            // Offset 2 is changed and offset 6 added, one time each, in spite of the repeated
            // attempt.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abZdef!");
            // A write tried again is the same change: the journal has it once.
            EXPECT_EQ(run.host.journal.entries.size(), 2u);
            EXPECT_EQ(run.ctx().viewing.fileOp, ViewedFileOp::None);
            EXPECT_FALSE(run.ctx().viewing.viewedFile.has_value());
        }
    }
}

TEST(ViewedFile, FailureOutsideTheKnownOperationsEndsTheProgram) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(300));
    run.host.keyboard
        .checkpoint([&] {
            // The handler is called by hand while no operation is noted. With nothing to repeat,
            // Enter in its window leads to the stop message, and one more key ends the program.
            ASSERT_EQ(run.ctx().viewing.fileOp, ViewedFileOp::None);
            viewedFileFailed(run.ctx(), FileError::NotReady);
        })
        .press(keycode::Enter)
        .checkpoint([&] { run.host.clock.setTime("23:59:58"); })
        .idle()
        .checkpoint([&] {
            // The time was changed and an idle turn given, which would have redrawn a clock that
            // was still running.
            EXPECT_EQ(run.row(2), std::string(80, ' ')) << "no clock on the cleared screen";
            EXPECT_EQ(run.row(10).substr(0, 73),
                      "PROGRAM MALFUNCTION - CONTACT THE TORVANE COMPANY - PRESS ANY KEY TO EXIT");
            EXPECT_EQ(run.attr(10, 1), 0x07);
            EXPECT_EQ(run.text(2, 22, 9), "         ") << "the screen was cleared";
        })
        .press('q');
    // A fatal stop gives exit code 1, and the message is wiped from the screen on the way out.
    EXPECT_EQ(run.run(), 1);
    EXPECT_EQ(run.row(10), std::string(80, ' '));
    EXPECT_FALSE(run.ctx().viewing.viewedFile.has_value());
}

TEST(ViewedFile, FileChangedBehindTheViewerIsShownAsItIs) {
    {
        ProgramRun run;
        const std::string bytes = countingBytes(100);
        const fs::path path = loadFromCommandLine(run, bytes);
        // Cut to 30 bytes while the first page is on the screen. Down moves to start 10, so
        // offsets 10 to 29 fill cells 1 to 20 and the mark comes in cell 21.
        run.host.keyboard.checkpoint([&] { fs::resize_file(path, 30); })
            .pressScan(scan::Down)
            .checkpoint([&] {
                EXPECT_EQ(run.ctx().viewing.pageStart, 10);
                EXPECT_EQ(cellValue(run, 20), "029");
                EXPECT_EQ(cellValue(run, 21), "EOF") << "where the data ends now";
                for (int i = 22; i <= 50; ++i)
                    ASSERT_EQ(cellValue(run, i), "   ") << "no stale byte in cell " << i;
                EXPECT_EQ(cellChar(run, 25), ' ');
                run.host.speaker.tones.clear();
            })
            .pressScan(scan::Down)
            .checkpoint([&] { EXPECT_EQ(run.host.speaker.tones.size(), 1u); });
        run.run();
    }
    {
        ProgramRun run;
        // PgDn goes to start 50, so the last byte, offset 94, lies in cell 45. The appended bytes
        // stay out of sight because the length was taken at the load.
        const fs::path path = loadFromCommandLine(run, countingBytes(95));
        run.host.keyboard
            .checkpoint([&] { std::ofstream(path, std::ios::app) << std::string(100, 'G'); })
            .pressScan(scan::PgDn)
            .checkpoint([&] {
                EXPECT_EQ(cellValue(run, 45), "094");
                EXPECT_EQ(cellValue(run, 46), "EOF") << "the length is the one loaded";
            });
        run.run();
    }
    {
        ProgramRun run;
        const fs::path path = loadFromCommandLine(run, countingBytes(300), "50");
        // Opening for output empties the same file and fills it anew, so the viewer's open file
        // sees the new bytes.
        run.host.keyboard
            .checkpoint([&] { std::ofstream(path, std::ios::binary) << std::string(300, 'Z'); })
            .pressScan(scan::Up)
            .checkpoint([&] {
                // All 50 cells show 'Z', which is 90, and not only the row that Up brought in: the
                // rows already on the page are read afresh too.
                for (int i = 1; i <= 50; ++i)
                    ASSERT_EQ(cellValue(run, i), "090") << "rewritten byte in cell " << i;
            });
        run.run();
    }
    {
        // Nothing is left to read before or after the scroll, but the end mark has moved.
        ProgramRun run;
        const fs::path path = loadFromCommandLine(run, countingBytes(300));
        run.host.keyboard.checkpoint([&] { fs::resize_file(path, 0); })
            .pressScan(scan::PgDn)
            .pressScan(scan::Up)
            .checkpoint([&] {
                // PgDn went to 50 and Up back by ten, although the file was empty by then.
                EXPECT_EQ(run.ctx().viewing.pageStart, 40);
                EXPECT_EQ(cellValue(run, 1), "EOF");
                for (int i = 2; i <= 50; ++i)
                    ASSERT_EQ(cellValue(run, i), "   ") << "no second end mark in cell " << i;
            });
        run.run();
    }
    {
        ProgramRun run;
        const fs::path path = loadFromCommandLine(run, countingBytes(300));
        // On a POSIX system a removed file keeps its data as long as it is open. No reopening
        // takes place here, unlike after a failed read.
        run.host.keyboard.checkpoint([&] { fs::remove(path); })
            .pressScan(scan::PgDn)
            .checkpoint(
                [&] { EXPECT_EQ(cellValue(run, 1), "050") << "the open file is still read"; });
        run.run();
    }
}

// A read-only file cleared for the viewing gets its attribute back however the viewing ends:
// Ctrl-C at the notice of a terminal too small ends the program too, as the quit question's yes.
TEST(ViewedFile, ClearedReadOnlyAttributeIsRestoredOnEveryWayOut) {
    // The first two ways lead back to the menu; the other three end the program.
    enum class Exit { EndAndYes, EscInErrorWindow, FatalStop, HostSignal, QuitAtNotice };
    for (const Exit exit : {Exit::EndAndYes, Exit::EscInErrorWindow, Exit::FatalStop,
                            Exit::HostSignal, Exit::QuitAtNotice}) {
        const std::string label = "exit " + std::to_string(static_cast<int>(exit));
        ProgramRun run;
        const fs::path path = run.host.writeFile('C', "DATA.BIN", countingBytes(100));
        fs::permissions(path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        // Asks the disk at the time of the call, so the same lambda serves during the viewing and
        // after the run.
        const auto writable = [&] {
            return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
        };
        run.host.setCommandTail("C:\\DATA.BIN");
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_EQ(run.text(17, 25, 49),
                          "FILE IS READ ONLY - OK TO CHANGE ATTRIBUTE (Y/N)?");
            })
            .press('y')
            .press(keycode::Enter)
            .checkpoint([&] {
                EXPECT_TRUE(writable()) << label << ": cleared while viewed";
                EXPECT_EQ(cellValue(run, 2), "001");
                // Set only now, after the attribute has been cleared, so that the fault hits the
                // restore and not the clearing.
                if (exit == Exit::EndAndYes || exit == Exit::EscInErrorWindow)
                    run.host.files().faults().fail(FileOp::SetAttr, FileError::NotReady);
            });
        switch (exit) {
            case Exit::EndAndYes:
                run.host.keyboard.pressScan(scan::End).press('Y');
                break;
            case Exit::EscInErrorWindow:
                run.host.keyboard
                    .checkpoint(
                        [&] { run.host.files().faults().fail(FileOp::Read, FileError::NotReady); })
                    .pressScan(scan::PgDn)
                    .press(keycode::Esc);
                break;
            case Exit::FatalStop:
                run.host.keyboard
                    .checkpoint([&] { viewedFileFailed(run.ctx(), FileError::NotReady); })
                    .press(keycode::Enter)
                    .press(' ');
                break;
            case Exit::HostSignal:
                // Thrown out of the wait for a key, the signal passes up through the program's
                // calls, and the restore has to happen on that way.
                run.host.keyboard.checkpoint([] { throw HostSignal{15}; });
                break;
            case Exit::QuitAtNotice:
                run.host.keyboard.checkpoint([] { throw HostSignal{HostSignal::userQuit}; });
                break;
        }
        const bool viewingOver = exit == Exit::EndAndYes || exit == Exit::EscInErrorWindow;
        if (viewingOver) {
            // The program goes on, so a failing restore asks until it succeeds.
            run.host.keyboard
                .checkpoint([&] {
                    EXPECT_EQ(run.text(18, 6, 20), "DISK NOT READY OR IS") << label;
                    // Still writable: the failed attempt changed nothing, and the window asks for
                    // another.
                    EXPECT_TRUE(writable()) << label << ": the restore failed once";
                })
                .press(keycode::Enter)
                .checkpoint([&] {
                    EXPECT_TRUE(menuShown(run)) << label;
                    EXPECT_FALSE(writable()) << label;
                });
        }
        // An ordinary signal goes on to the caller after the cleanup, while the user's quit is
        // turned into a normal end with code 0.
        if (exit == Exit::HostSignal) {
            EXPECT_THROW(run.run(), HostSignal);
        } else if (exit == Exit::QuitAtNotice) {
            EXPECT_EQ(run.run(), 0) << label;
            for (const Cell& cell : run.cells())
                ASSERT_EQ(cell, (Cell{' ', 0x07})) << "screen cleared as by the quit question";
        } else {
            // Only the fatal stop gives a code. The two ways back to the menu run out of keys with
            // the program still going, which yields no value.
            EXPECT_EQ(run.run(), exit == Exit::FatalStop ? std::optional<int>(1) : std::nullopt)
                << label;
        }
        // Checked after each of the five ways: the disk has its attribute back, the file is
        // closed, and no restore is left to do.
        EXPECT_FALSE(writable()) << label;
        EXPECT_FALSE(run.ctx().viewing.viewedFile.has_value()) << label;
        EXPECT_FALSE(run.ctx().viewing.attributeCleared) << label;
    }
}

}  // namespace
}  // namespace zephyra
