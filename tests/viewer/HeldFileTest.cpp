#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/scripted/FaultInjector.h"
#include "shell/MainMenu.h"
#include "viewer/ViewedFile.h"
#include "viewer/ViewerFixture.h"

// The file a user chose is the file that is viewed, written and given back its attribute, whatever
// its name reaches meanwhile.

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr const char* notReadyText = "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE";
constexpr const char* protectedText =
    " DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE";

bool errorWindowShown(ProgramRun& run, const char* text) {
    return run.text(12, 7, 65).rfind(text, 0) == 0 &&
           run.text(13, 27, 23) == "(PRESS 'Esc' TO CANCEL)";
}
bool menuShown(ProgramRun& run) {
    return run.text(9, 32, 26) == "  F1 = View/Edit/Extract  ";
}
bool startPromptShown(ProgramRun& run) {
    return run.text(11, 11, 43) == " ENTER STARTING BYTE POSITION WITHIN FILE: ";
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
unsigned modeOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The descriptors this process holds on the file at path, by whether each may write.
struct Descriptors {
    int reading = 0, writing = 0;
};
Descriptors descriptorsOn(const fs::path& path) {
    Descriptors found;
    struct stat wanted {};
    ::stat(path.c_str(), &wanted);
    for (const auto& link : fs::directory_iterator("/proc/self/fd")) {
        struct stat st {};
        if (::stat(link.path().c_str(), &st) != 0 || st.st_dev != wanted.st_dev ||
            st.st_ino != wanted.st_ino)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + link.path().filename().string());
        std::string key;
        std::string flags;
        while (info >> key >> flags && key != "flags:") {
        }
        ((std::stoul(flags, nullptr, 8) & O_ACCMODE) == O_RDONLY ? found.reading : found.writing)++;
    }
    return found;
}

// What takes the place of a file's name while the program holds it.
struct Replacement {
    const char* label;
    std::function<void(const fs::path& name, const fs::path& outside)> apply;
};

void moveAside(const fs::path& name) {
    fs::rename(name, name.parent_path() / "KEPT.BIN");
}

const Replacement replacements[] = {
    {"another file saved over it",
     [](const fs::path& name, const fs::path&) {
         const fs::path fresh = name.parent_path() / "FRESH.TMP";
         std::ofstream(fresh) << "newcomer";
         fs::create_hard_link(name, name.parent_path() / "KEPT.BIN");
         fs::rename(fresh, name);
     }},
    {"a link to a file outside the drives",
     [](const fs::path& name, const fs::path& outside) {
         moveAside(name);
         fs::create_symlink(outside, name);
     }},
    {"a directory",
     [](const fs::path& name, const fs::path&) {
         moveAside(name);
         fs::create_directory(name);
     }},
    {"a pipe",
     [](const fs::path& name, const fs::path&) {
         moveAside(name);
         ::mkfifo(name.c_str(), 0644);
     }},
    {"a link to a device",
     [](const fs::path& name, const fs::path&) {
         moveAside(name);
         fs::create_symlink("/dev/null", name);
     }},
};

// A file outside every drive, for links to point at.
struct Outside {
    scripted::TempDir dir;
    fs::path file = dir.path() / "outside.bin";
    Outside() { std::ofstream(file) << "outside"; }
};

// Between choosing a file and its first page, its name is given to something else: the viewing
// does not start on whatever the name reaches now, but fails as a missing file does, in the
// viewer's open error window, which Esc leaves.
TEST(HeldFile, NameTakenOverBeforeTheFirstPageFailsTheOpen) {
    for (const bool picked : {true, false}) {
        for (const Replacement& replacement : replacements) {
            const std::string label =
                std::string(picked ? "picked, " : "typed, ") + replacement.label;
            Outside outside;
            ProgramRun run;
            const fs::path path = run.host.writeFile('C', "DATA.BIN", countingBytes(60));
            if (picked) {
                run.host.keyboard.pressScan(scan::F1).pressScan(scan::F1).press('c').press('a');
            } else {
                run.host.setCommandTail("C:\\DATA.BIN");
            }
            run.host.keyboard
                .checkpoint([&] {
                    ASSERT_TRUE(startPromptShown(run)) << label;
                    replacement.apply(path, outside.file);
                })
                .press(keycode::Enter)
                .checkpoint([&] {
                    EXPECT_TRUE(errorWindowShown(run, notReadyText)) << label;
                    EXPECT_EQ(run.ctx().viewing.fileOp, ViewedFileOp::Open) << label;
                })
                .press(keycode::Enter)
                .checkpoint([&] {
                    EXPECT_TRUE(errorWindowShown(run, notReadyText)) << label << ": again";
                    EXPECT_FALSE(run.ctx().viewing.viewedFile.has_value()) << label;
                })
                .press(keycode::Esc)
                .checkpoint([&] { EXPECT_TRUE(menuShown(run)) << label; });
            run.run();
            EXPECT_EQ(contents(outside.file), "outside");
        }
    }
}

// A read-only file cleared for its viewing, whose name is given to something else meanwhile: the
// protection goes back to the file that was viewed, nothing at the name is touched, and no retry
// window waits for a change that can never succeed.
TEST(HeldFile, AttributeGoesBackToTheViewedFileWhateverHasItsName) {
    enum class Exit { EndAndYes, EscAfterAFailedRead };
    for (const Exit exit : {Exit::EndAndYes, Exit::EscAfterAFailedRead}) {
        for (const Replacement& replacement : replacements) {
            const std::string label =
                std::string(exit == Exit::EndAndYes ? "End, " : "Esc, ") + replacement.label;
            Outside outside;
            const unsigned outsideMode = modeOf(outside.file);
            ProgramRun run;
            const fs::path path = run.host.writeFile('C', "DATA.BIN", countingBytes(300));
            const fs::path kept = path.parent_path() / "KEPT.BIN";
            ::chmod(path.c_str(), 0444);
            unsigned newcomerMode = 0;
            run.host.setCommandTail("C:\\DATA.BIN");
            run.host.keyboard.press('y').press(keycode::Enter).checkpoint([&] {
                ASSERT_EQ(cellValue(run, 2), "001") << label;
                ASSERT_EQ(modeOf(path), 0644u) << label << ": cleared while viewed";
                replacement.apply(path, outside.file);
                newcomerMode = modeOf(path);
            });
            if (exit == Exit::EndAndYes) {
                run.host.keyboard.pressScan(scan::End).press('y');
            } else {
                run.host.keyboard
                    .checkpoint(
                        [&] { run.host.files().faults().fail(FileOp::Read, FileError::NotReady); })
                    .pressScan(scan::PgDn)
                    .press(keycode::Esc);
            }
            run.host.keyboard.checkpoint([&] {
                EXPECT_TRUE(menuShown(run)) << label;
                EXPECT_EQ(run.ctx().screen.windowDepth(), 0) << label;
            });
            run.run();
            EXPECT_EQ(modeOf(kept), 0444u) << label;
            EXPECT_EQ(modeOf(path), newcomerMode) << label << ": the newcomer is left alone";
            EXPECT_EQ(modeOf(outside.file), outsideMode) << label;
        }
    }
}

// A viewing opens its file for reading only; the first write opens the same file for writing,
// even when its name reaches another file by then.
TEST(HeldFile, WritingOpensTheViewedFileAtTheFirstWrite) {
    ProgramRun run;
    const fs::path path = run.host.writeFile('C', "DATA.BIN", "abcdef");
    const fs::path kept = path.parent_path() / "KEPT.BIN";
    fs::create_hard_link(path, kept);
    EXPECT_TRUE(run.runPart([&](Context& ctx) {
        startUp(ctx);
        ctx.names.fileName = "C:\\DATA.BIN";
        openViewedFile(ctx);
        EXPECT_EQ(readBytes(ctx, 0, 6), "abcdef");
        EXPECT_EQ(descriptorsOn(path).reading, 1);
        EXPECT_EQ(descriptorsOn(path).writing, 0) << "a viewing that writes nothing";
        std::ofstream(path.parent_path() / "FRESH.TMP") << "newcomer";
        fs::rename(path.parent_path() / "FRESH.TMP", path);
        writeByte(ctx, 2, 'Z', 'c');
        EXPECT_EQ(descriptorsOn(kept).writing, 1);
        writeByte(ctx, 6, '!', std::nullopt);
        EXPECT_EQ(readBytes(ctx, 0, 7), "abZdef!");
        closeViewedFile(ctx);
    }));
    EXPECT_EQ(contents(kept), "abZdef!");
    EXPECT_EQ(contents(path), "newcomer");
    EXPECT_EQ(descriptorsOn(kept).writing + descriptorsOn(kept).reading, 0);
}

// A program that is running can be viewed; writing it meets the write-protected window, as the
// host refuses that write.
TEST(HeldFile, RunningProgramIsViewedAndWritingItIsWriteProtected) {
    ProgramRun run;
    const fs::path program = run.host.driveRoot('C') / "CAT.BIN";
    fs::copy_file("/usr/bin/cat", program);
    ::chmod(program.c_str(), 0755);
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);

    run.host.keyboard
        .checkpoint([&] {
            EXPECT_TRUE(errorWindowShown(run, protectedText));
            EXPECT_EQ(run.ctx().viewing.fileOp, ViewedFileOp::WriteByte);
        })
        .press(keycode::Esc);
    bool abandoned = false;
    run.runPart([&](Context& ctx) {
        startUp(ctx);
        ctx.names.fileName = "C:\\CAT.BIN";
        openViewedFile(ctx);
        EXPECT_EQ(readBytes(ctx, 0, 4),
                  "\x7f"
                  "ELF");
        try {
            writeByte(ctx, 0, 'x', 0x7f);
        } catch (const ViewingAbandoned&) {
            abandoned = true;
        }
    });
    ::close(input[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(abandoned);
    EXPECT_EQ(contents(program).substr(0, 4),
              "\x7f"
              "ELF");
}

// Entries that are not files are refused without ever being waited on: typed ones as missing
// files, picked ones in the viewer's open error window.
TEST(HeldFile, EntriesThatAreNotFilesAreRefusedWithoutWaiting) {
    for (const bool picked : {true, false}) {
        for (const char* kind : {"pipe", "device link", "dangling link"}) {
            const std::string label = std::string(picked ? "picked " : "typed ") + kind;
            ProgramRun run;
            const fs::path name = run.host.driveRoot('C') / "ODD";
            if (kind == std::string("pipe")) ::mkfifo(name.c_str(), 0644);
            if (kind == std::string("device link")) fs::create_symlink("/dev/zero", name);
            if (kind == std::string("dangling link")) fs::create_symlink("nowhere", name);
            if (picked) {
                run.host.keyboard.pressScan(scan::F1).pressScan(scan::F1).press('c').press('a');
                run.host.keyboard.press(keycode::Enter).checkpoint([&] {
                    EXPECT_TRUE(errorWindowShown(run, notReadyText)) << label;
                });
            } else {
                run.host.setCommandTail("C:\\ODD");
                run.host.keyboard.checkpoint([&] {
                    EXPECT_EQ(run.text(11, 21, 38), "  FILE DOES NOT EXIST - PRESS ◄─┘ TO  ")
                        << label;
                });
            }
            run.host.keyboard.press(keycode::Esc).checkpoint([&] {
                EXPECT_TRUE(menuShown(run)) << label;
            });
            run.run();
        }
    }
}

// A file made beside a picked read-only one while the start position is asked for, under a host
// name that comes first, takes neither its alias nor its attribute: the picked file is the one
// shown, and the one made read-only again when the viewer is left.
TEST(HeldFile, NewFileBesideThePickedOneLeavesItsAliasAlone) {
    ProgramRun run;
    const fs::path picked = run.host.writeFile('C', "longfilename.txt", "picked");
    const fs::path newcomer = picked.parent_path() / "longfile2.txt";
    ::chmod(picked.c_str(), 0444);
    run.host.keyboard.pressScan(scan::F1)
        .pressScan(scan::F1)
        .press('c')
        .checkpoint([&] { EXPECT_EQ(run.text(11, 54, 12), "LONGFI~1.TXT"); })
        .press('a')
        .press('y')
        .checkpoint([&] {
            ASSERT_TRUE(startPromptShown(run));
            scripted::writeFileBornAfter(newcomer, "newcomer", {picked});
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.text(4, 1, 22), "FILE = C:\\LONGFI~1.TXT");
            EXPECT_EQ(cellValue(run, 1), "112") << "p of picked";
            EXPECT_EQ(cellValue(run, 7), "EOF");
            EXPECT_EQ(modeOf(picked), 0644u);
        })
        .pressScan(scan::End)
        .press('y')
        .checkpoint([&] { EXPECT_TRUE(menuShown(run)); });
    run.run();
    EXPECT_EQ(modeOf(picked), 0444u);
    EXPECT_EQ(modeOf(newcomer), 0644u);
}

}  // namespace
}  // namespace zephyra
