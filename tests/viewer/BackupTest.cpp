#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "platform/HostSignal.h"
#include "platform/scripted/FaultInjector.h"
#include "viewer/Backup.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;
using scripted::namesIn;
namespace fs = std::filesystem;

// Reads through std::ifstream and not through the program's file layer, so armed faults do not
// reach it. A file that cannot be opened gives an empty string, just like an empty file.
std::string onDisk(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

FaultInjector& faults(ProgramRun& run) {
    return run.host.files().faults();
}

// Another program puts a new file of its own under a name, in place of whatever is there.
void putInPlace(const fs::path& path, std::string_view content) {
    const fs::path made = path.parent_path() / "another-program.tmp";
    std::ofstream(made, std::ios::binary) << content;
    fs::rename(made, path);
}

// Loads C:\DATA.BIN (or the name given) and presses F1 and the answer to the backup question,
// with the faults armed just before the answer.
fs::path loadAndAnswer(
    ProgramRun& run, std::string_view content, std::uint8_t answer, const char* name = "DATA.BIN",
    std::function<void()> arm = [] {}) {
    const fs::path path = run.host.writeFile('C', name, content);
    std::string dosName = std::string("C:\\") + name;
    std::replace(dosName.begin(), dosName.end(), '/', '\\');
    run.host.setCommandTail(dosName);
    // A file longer than the viewer handles is said to be so first.
    if (content.size() > static_cast<std::size_t>(Viewing::maxLength))
        run.host.keyboard.press(keycode::Enter);
    run.host.keyboard.press(keycode::Enter)
        .pressScan(scan::F1)
        .checkpoint(std::move(arm))
        .press(answer);
    return path;
}

// Edit mode has to agree in three places: the flag in the Context, no window left open, and the
// warning on row 5, whose nine columns are blank when the mode is off.
void expectEditOn(ProgramRun& run, bool on, const std::string& label = {}) {
    EXPECT_EQ(run.ctx().edit.editOn, on) << label;
    EXPECT_EQ(run.ctx().screen.windowDepth(), 0) << label;
    EXPECT_EQ(run.text(5, 15, 9), on ? "WARNING -" : "         ") << label;
}

TEST(Backup, NameIsTheFileNameWithTheExtensionKvb) {
    // Only a dot after the last backslash starts an extension, so C:\V1.0\NOTES gains .KVB. Of
    // several dots the last one counts, and trailing blanks are dropped. DATA.KVB maps to itself,
    // the case in which a copy would overwrite its own source.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\WORK\\DATA.BIN", "C:\\WORK\\DATA.KVB"},
        {"C:\\WORK\\README", "C:\\WORK\\README.KVB"},
        {"C:\\V1.0\\NOTES", "C:\\V1.0\\NOTES.KVB"},
        {"C:\\WORK\\DATA.KVB", "C:\\WORK\\DATA.KVB"},
        {"C:NAME", "C:NAME.KVB"},
        {"C:\\A.B.C", "C:\\A.B.KVB"},
        {"C:\\X.BIN   ", "C:\\X.KVB"},
    };
    for (const auto& [name, backup] : cases)
        EXPECT_EQ(backupNameOf(name), backup) << name;
}

// The copy is the file byte for byte, whatever its size, in chunks or not; an older backup
// of another length is replaced, and the bytes beyond what the viewer shows are copied too.
TEST(Backup, CopyIsByteIdentical) {
    // The sizes lie just below, at and just above 5000, at twice that, and on both sides of ten
    // million. Size 0 must still produce a backup, an empty one.
    for (const std::size_t size : {0u, 4999u, 5000u, 5001u, 10000u, 9'999'999u, 10'000'005u}) {
        ProgramRun run;
        std::string content(size, '\0');
        // The pattern differs from one 5000-byte stretch to the next, so a chunk written twice or
        // in the wrong place shows up. For i = 1 the shifted product is 324027, whose low byte is
        // 187.
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 2654435761u) >> 13);
        // At 20000 bytes the old backup is longer than the five small sizes and shorter than the
        // two large ones, so a tail of 'o' bytes left behind would be noticed.
        run.host.writeFile('C', "DATA.KVB", std::string(20000, 'o'));
        loadAndAnswer(run, content, 'y');
        run.host.keyboard.checkpoint([&] {
            const std::string label = "size " + std::to_string(size);
            expectEditOn(run, true, label);
            EXPECT_TRUE(run.ctx().edit.backupDone) << label;
            // Comparing inside EXPECT_TRUE keeps a failure from printing both contents, which can
            // be ten million bytes each.
            EXPECT_TRUE(onDisk(run.host.driveRoot('C') / "DATA.KVB") == content) << label;
            // For size 0 the comparison above would also hold if there were no file, because
            // onDisk then returns an empty string; file_size throws in that case.
            EXPECT_EQ(fs::file_size(run.host.driveRoot('C') / "DATA.KVB"), size) << label;
        });
        run.run();
    }
}

// The data stretches of a host file, as the kernel reports them.
std::vector<std::pair<off_t, off_t>> dataStretches(const fs::path& path) {
    std::vector<std::pair<off_t, off_t>> stretches;
    const int fd = ::open(path.c_str(), O_RDONLY);
    for (off_t at = 0;;) {
        const off_t start = ::lseek(fd, at, SEEK_DATA);
        if (start < 0) break;
        at = ::lseek(fd, start, SEEK_HOLE);
        stretches.emplace_back(start, at);
    }
    ::close(fd);
    return stretches;
}

std::string bytesAt(const fs::path& path, off_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    bytes.resize(
        static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(fd, bytes.data(), count, offset))));
    ::close(fd);
    return bytes;
}

// A file of holes is copied as one: the backup holds the same bytes in the same stretches, takes
// no more room than they do, and is made without reading the holes.
TEST(Backup, SparseFileGivesASparseBackup) {
    constexpr off_t gib = off_t{1} << 30;
    const std::pair<off_t, std::string_view> written[] = {
        {0, "start"}, {gib / 2 + 1, "middle"}, {gib - 4, "end!"}};
    for (const bool endsInAHole : {false, true}) {
        ProgramRun run;
        const fs::path path = run.host.writeFile('C', "DATA.BIN", "");
        fs::resize_file(path, static_cast<std::uintmax_t>(gib + (endsInAHole ? gib : 0)));
        {
            std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
            for (const auto& [at, text] : written) {
                out.seekp(at);
                out << text;
            }
        }
        run.host.setCommandTail("C:\\DATA.BIN");
        // Enter past the notice that the file is longer than the viewer handles, then the start.
        run.host.keyboard.press(keycode::Enter)
            .press(keycode::Enter)
            .pressScan(scan::F1)
            .press('y');
        run.host.keyboard.checkpoint([&] {
            expectEditOn(run, true);
            EXPECT_TRUE(run.ctx().edit.backupDone);
        });
        run.runWholeScript();
        const fs::path backup = run.host.driveRoot('C') / "DATA.KVB";
        struct stat original {
        }, copy{};
        ASSERT_EQ(::stat(path.c_str(), &original), 0);
        ASSERT_EQ(::stat(backup.c_str(), &copy), 0);
        EXPECT_EQ(copy.st_size, original.st_size);
        EXPECT_LE(copy.st_blocks, original.st_blocks);
        EXPECT_LT(copy.st_blocks, 1024) << "no more than the data's blocks";
        EXPECT_EQ(dataStretches(backup), dataStretches(path));
        for (const auto& [start, end] : dataStretches(path))
            EXPECT_TRUE(bytesAt(backup, start, static_cast<std::size_t>(end - start)) ==
                        bytesAt(path, start, static_cast<std::size_t>(end - start)));
        for (const auto& [at, text] : written)
            EXPECT_EQ(bytesAt(backup, at, text.size()), text);
    }
}

// The copy asks between its chunks whether the host wants the run to end; when it does, the
// viewing ends as it would at a key wait (the read-only attribute given back, the file closed) and
// the copy, never named, is gone: an earlier backup is left as it was.
TEST(Backup, EndingSignalDuringTheCopyLeavesNoBackup) {
    ProgramRun quiet;
    loadAndAnswer(quiet, countingBytes(30000), 'y');
    quiet.host.keyboard.checkpoint([&] {
        expectEditOn(quiet, true);
        EXPECT_GE(quiet.host.keyboard.endSignalChecks(), 6) << "once a chunk";
    });
    quiet.runWholeScript();

    for (const int checks : {0, 3}) {
        ProgramRun run;
        const fs::path earlier = run.host.writeFile('C', "DATA.KVB", "earlier backup");
        const fs::path path = run.host.writeFile('C', "DATA.BIN", countingBytes(30000));
        ::chmod(path.c_str(), 0444);
        run.host.setCommandTail("C:\\DATA.BIN");
        run.host.keyboard.press('y')
            .press(keycode::Enter)
            .pressScan(scan::F1)
            .checkpoint([&] { run.host.keyboard.endSignalAfterChecks(SIGTERM, checks); })
            .press('y')
            .checkpoint([&] { ADD_FAILURE() << "the copy went on to a key wait"; });
        try {
            run.run();
            ADD_FAILURE() << "the run was not ended";
        } catch (const HostSignal& signal) {
            EXPECT_EQ(signal.signalNumber, SIGTERM);
        }
        EXPECT_EQ(namesIn(run.host.driveRoot('C')),
                  (std::vector<std::string>{"DATA.BIN", "DATA.KVB"}));
        EXPECT_EQ(onDisk(earlier), "earlier backup");
        EXPECT_EQ(onDisk(path), countingBytes(30000));
        struct stat st {};
        ::stat(path.c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, 0444u) << "the attribute given back";
        EXPECT_FALSE(run.ctx().viewing.viewedFile) << "the file closed";
    }
}

// A failed step of the copy is done again after Enter, and the copy goes on from there.
TEST(Backup, FailedStepIsRetriedAndTheCopyGoesOn) {
    const char* const notReady = "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE";
    const char* const writeProtected =
        "DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE";
    struct Case {
        FileOp op;
        FileError kind;
        const char* nameContains;
        const char* line1;
    };
    const Case cases[] = {
        {FileOp::Open, FileError::NotReady, "KVB", notReady},
        {FileOp::Write, FileError::PermissionDenied, "KVB", writeProtected},
        {FileOp::Read, FileError::NotReady, "DATA.BIN", notReady},
        {FileOp::Seek, FileError::NotReady, "KVB", notReady},
        {FileOp::Flush, FileError::NotReady, "KVB", notReady},
        {FileOp::Seek, FileError::NotReady, "DATA.BIN", notReady},
        {FileOp::Rename, FileError::NotReady, "KVB", notReady},
        {FileOp::Rename, FileError::PermissionDenied, "KVB", writeProtected},
    };
    const std::string content = countingBytes(12000);
    for (const Case& c : cases) {
        const std::string label = c.line1 + std::string(" on ") + c.nameContains;
        ProgramRun run;
        loadAndAnswer(run, content, 'y', "DATA.BIN", [&] {
            faults(run).fail(c.op, c.kind, FaultInjector::Repeat::Once, c.nameContains);
        });
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_EQ(run.text(14, 8, 63).rfind(c.line1, 0), 0u) << label;
                EXPECT_EQ(run.text(15, 8, 47),
                          std::string(15, ' ') + "(PRESS 'Esc' TO CANCEL THE EDIT)");
                EXPECT_EQ(run.text(13, 6, 1), "╔");
                EXPECT_EQ(run.text(16, 72, 1), "╝");
                EXPECT_EQ(run.text(12, 13, 20), " DO YOU WISH TO BACK") << "over the question";
                EXPECT_FALSE(run.ctx().edit.editOn) << "not before the copy is on the disk";
            })
            .press('x')
            .press(keycode::Enter)
            .checkpoint([&] {
                expectEditOn(run, true, label);
                EXPECT_TRUE(onDisk(run.host.driveRoot('C') / "DATA.KVB") == content) << label;
            });
        run.run();
    }
}

// A read-only earlier backup is not replaced, as a read-only file is never deleted: the disk is
// reported write-protected, before the copy and whenever it turns read-only during it, and once the
// user has put it right Enter goes on.
TEST(Backup, ReadOnlyEarlierBackupIsReplacedOnlyOnceWritable) {
    for (const bool meanwhile : {false, true}) {
        ProgramRun run;
        const fs::path old = run.host.writeFile('C', "DATA.KVB", "old backup");
        const auto lock = [&] { fs::permissions(old, fs::perms(0444)); };
        if (!meanwhile) lock();
        loadAndAnswer(run, countingBytes(12000), 'y', "DATA.BIN", [&] {
            if (meanwhile) faults(run).actBefore(FileOp::Write, lock, "KVB");
        });
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_EQ(run.text(14, 8, 63),
                          "DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE");
                EXPECT_EQ(onDisk(old), "old backup");
                EXPECT_EQ(namesIn(run.host.driveRoot('C')),
                          (std::vector<std::string>{"DATA.BIN", "DATA.KVB"}));
            })
            .press(keycode::Enter)
            .checkpoint([&] {
                EXPECT_EQ(run.text(14, 8, 20), "DISK WRITE PROTECTED") << "still read-only";
                fs::permissions(old, fs::perms::owner_write, fs::perm_options::add);
            })
            .press(keycode::Enter)
            .checkpoint([&] {
                expectEditOn(run, true);
                EXPECT_TRUE(run.ctx().edit.backupDone);
                EXPECT_TRUE(onDisk(old) == countingBytes(12000));
            });
        run.run();
    }
}

// Only the host file the backup's DOS name reaches is replaced, never another that differs from
// it only in case.
TEST(Backup, HostNameDifferingOnlyInCaseIsNeverTouched) {
    ProgramRun run;
    run.host.writeFile('C', "DATA.KVB", "old backup");
    const fs::path other = run.host.writeFile('C', "data.kvb", "someone else's");
    loadAndAnswer(run, "abc", 'y');
    run.host.keyboard.checkpoint([&] {
        expectEditOn(run, true);
        EXPECT_EQ(namesIn(run.host.driveRoot('C')),
                  (std::vector<std::string>{"DATA.BIN", "DATA.KVB", "data.kvb"}));
        EXPECT_EQ(onDisk(run.host.driveRoot('C') / "DATA.KVB"), "abc");
        EXPECT_EQ(onDisk(other), "someone else's");
    });
    run.run();
}

// The copy has no name until it is whole: while a failure waits, and after the backup is given
// up (a key after a full disk, Esc) or the host ends the run there, the directory holds what it
// held before, an earlier backup included, and a file another program put under the backup's
// name meanwhile is never deleted in its place.
TEST(Backup, CopyGivenUpLeavesTheDirectoryAsItWas) {
    enum class End { AfterFullDisk, Esc, HostSignal };
    for (const End end : {End::AfterFullDisk, End::Esc, End::HostSignal}) {
        for (const char* before : {"", "earlier backup", "another program's"}) {
            const std::string label = std::to_string(static_cast<int>(end)) + " " + before;
            ProgramRun run;
            const fs::path root = run.host.driveRoot('C');
            const bool earlier = std::string(before) == "earlier backup";
            const bool intruder = std::string(before) == "another program's";
            if (earlier) run.host.writeFile('C', "DATA.KVB", before);
            const fs::path path = loadAndAnswer(run, countingBytes(12000), 'Y', "DATA.BIN", [&] {
                if (intruder)
                    faults(run).actBefore(
                        FileOp::Write, [&] { putInPlace(root / "DATA.KVB", before); }, "KVB");
                if (end == End::AfterFullDisk)
                    faults(run).shortWrite(100, "KVB");
                else
                    faults(run).fail(FileOp::Write, FileError::NotReady,
                                     FaultInjector::Repeat::Once, "KVB");
            });
            const std::vector<std::string> names =
                *before != '\0' ? std::vector<std::string>{"DATA.BIN", "DATA.KVB"}
                                : std::vector<std::string>{"DATA.BIN"};
            const auto unchanged = [&] {
                EXPECT_EQ(namesIn(root), names) << label;
                if (*before != '\0') {
                    EXPECT_EQ(onDisk(root / "DATA.KVB"), before) << label;
                }
                EXPECT_EQ(onDisk(path), countingBytes(12000)) << label;
            };
            run.host.keyboard.checkpoint([&] {
                EXPECT_EQ(run.text(14, 8, 16),
                          end == End::AfterFullDisk ? "  DISK FULL - CA" : "  DISK NOT READY")
                    << label;
                unchanged();
                if (end == End::HostSignal) throw HostSignal{15};
            });
            run.host.keyboard.press(end == End::AfterFullDisk ? 'q' : keycode::Esc).checkpoint([&] {
                expectEditOn(run, false, label);
                EXPECT_FALSE(run.ctx().edit.backupDone);
            });
            if (end == End::HostSignal) {
                EXPECT_THROW(run.run(), HostSignal);
            } else {
                run.runWholeScript();
            }
            unchanged();
        }
    }
}

// A name no file can replace (a directory, a pipe, a link that leads out of the drive or nowhere)
// never takes a backup: the backup cannot be made, said before the copy or when the name was taken
// during it; Enter goes on to edit without one once the file is known to take writes, Esc leaves
// edit mode off. Nothing there is touched.
TEST(Backup, NameNoFileCanTakeGetsNoBackup) {
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> names = {
        {"directory", [](const fs::path& p) { fs::create_directory(p); }},
        {"pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }},
        {"link out of the drive",
         [](const fs::path& p) { fs::create_symlink(p.parent_path().parent_path(), p); }},
        {"dangling link", [](const fs::path& p) { fs::create_symlink("nowhere", p); }},
    };
    for (const auto& name : names) {
        const auto& put = name.second;
        for (const bool meanwhile : {false, true}) {
            for (const bool goOn : {true, false}) {
                const std::string label = std::string(name.first) +
                                          (meanwhile ? " during the copy" : "") +
                                          (goOn ? "" : " Esc");
                ProgramRun run;
                const fs::path backup = run.host.driveRoot('C') / "DATA.KVB";
                if (!meanwhile) put(backup);
                const fs::path path =
                    loadAndAnswer(run, countingBytes(12000), 'y', "DATA.BIN", [&] {
                        run.host.speaker.tones.clear();
                        if (meanwhile) faults(run).actBefore(FileOp::Rename, [&] { put(backup); });
                    });
                run.host.keyboard
                    .checkpoint([&] {
                        EXPECT_EQ(run.text(14, 18, 51),
                                  "UNABLE TO BACKUP FILE - BACKUP WOULD HAVE SAME NAME")
                            << label;
                        EXPECT_EQ(run.host.speaker.tones, (std::vector<scripted::Tone>{{600, 27}}));
                        EXPECT_EQ(namesIn(run.host.driveRoot('C')),
                                  (std::vector<std::string>{"DATA.BIN", "DATA.KVB"}));
                    })
                    .press(goOn ? keycode::Enter : keycode::Esc)
                    .press('Q')
                    .checkpoint([&] {
                        expectEditOn(run, goOn, label);
                        EXPECT_FALSE(run.ctx().edit.backupDone) << label;
                        EXPECT_EQ(onDisk(path)[0], goOn ? 'Q' : '\0') << label;
                        EXPECT_EQ(namesIn(run.host.driveRoot('C')),
                                  (std::vector<std::string>{"DATA.BIN", "DATA.KVB"}))
                            << label;
                        EXPECT_TRUE(fs::is_symlink(backup) || fs::is_directory(backup) ||
                                    fs::is_fifo(backup))
                            << label;
                    });
                run.runWholeScript();
            }
        }
    }
}

// Editing a KVB file itself: its backup would have its own name, so none is made.
TEST(Backup, BackupUnderTheFilesOwnNameIsNotMade) {
    for (const bool goOn : {true, false}) {
        ProgramRun run;
        const fs::path path = run.host.writeFile('C', "DATA.KVB", "abc");
        run.host.setCommandTail("C:\\DATA.KVB");
        run.host.keyboard.press(keycode::Enter)
            .pressScan(scan::F1)
            .checkpoint([&] { run.host.speaker.tones.clear(); })
            .press('y')
            .checkpoint([&] {
                EXPECT_EQ(run.text(14, 18, 51),
                          "UNABLE TO BACKUP FILE - BACKUP WOULD HAVE SAME NAME");
                EXPECT_EQ(run.text(15, 21, 45), "PRESS ◄─┘ TO CONTINUE EDIT OR 'Esc' TO CANCEL");
                EXPECT_EQ(run.text(13, 16, 1), "╔");
                EXPECT_EQ(run.text(16, 70, 1), "╝");
                EXPECT_EQ(run.host.speaker.tones, (std::vector<scripted::Tone>{{600, 27}}));
            })
            .press('y')
            .press(goOn ? keycode::Enter : keycode::Esc)
            .checkpoint([&] {
                expectEditOn(run, goOn);
                EXPECT_FALSE(run.ctx().edit.backupDone);
                EXPECT_EQ(onDisk(path), "abc");
                EXPECT_EQ(namesIn(run.host.driveRoot('C')), std::vector<std::string>{"DATA.KVB"});
            });
        run.runWholeScript();
    }
}

// A NAME.KVB that is a second name of the file (a symbolic or a hard link) is a name like any
// other: the backup takes it, and the file keeps its bytes under its own name.
TEST(Backup, LinkToTheFileUnderTheBackupsNameIsReplacedByTheBackup) {
    for (const bool hard : {false, true}) {
        ProgramRun run;
        const fs::path path = run.host.writeFile('C', "DATA", "abc");
        const fs::path backup = run.host.driveRoot('C') / "DATA.KVB";
        if (hard)
            fs::create_hard_link(path, backup);
        else
            fs::create_symlink("DATA", backup);
        run.host.setCommandTail("C:\\DATA");
        run.host.keyboard.press(keycode::Enter)
            .pressScan(scan::F1)
            .press('y')
            .press('Q')
            .checkpoint([&] {
                expectEditOn(run, true);
                EXPECT_TRUE(run.ctx().edit.backupDone);
                EXPECT_EQ(onDisk(path), "Qbc");
                EXPECT_FALSE(fs::is_symlink(backup));
                EXPECT_EQ(onDisk(backup), "abc");
                EXPECT_EQ(fs::hard_link_count(path), 1u);
            });
        run.runWholeScript();
    }
}

// N asks the file itself: nothing is made beside it, so a file named $$$$$$$$.$$$ there is
// never touched and a directory where no new file could be made does not stand in the way.
TEST(Backup, WriteTestMakesNoFile) {
    ProgramRun run;
    const fs::path taken = run.host.writeFile('C', "SUB/$$$$$$$$.$$$", "someone's");
    loadAndAnswer(run, "abc", 'n', "SUB/DATA.BIN", [&] {
        faults(run).fail(FileOp::Open, FileError::DiskFull, FaultInjector::Repeat::UntilCleared,
                         "$");
    });
    run.host.keyboard.press('Q').checkpoint([&] {
        expectEditOn(run, true);
        EXPECT_FALSE(run.ctx().edit.backupDone);
        EXPECT_EQ(namesIn(taken.parent_path()),
                  (std::vector<std::string>{"$$$$$$$$.$$$", "DATA.BIN"}));
        EXPECT_EQ(onDisk(taken), "someone's");
        EXPECT_EQ(onDisk(taken.parent_path() / "DATA.BIN"), "Qbc");
        EXPECT_EQ(namesIn(run.host.driveRoot('C')), std::vector<std::string>{"SUB"});
    });
    run.runWholeScript();
}

// A file that does not take writes is reported before any byte can be typed, with the disk's
// messages; Esc leaves edit mode off and the file untouched, Enter tries again.
TEST(Backup, WriteTestFailureIsReportedBeforeEditing) {
    const std::pair<FileError, const char*> cases[] = {
        {FileError::PermissionDenied,
         " DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
        {FileError::NotReady, "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
    };
    for (const auto& writeCase : cases) {
        const FileError kind = writeCase.first;
        const char* const line1 = writeCase.second;
        for (const bool retry : {true, false}) {
            ProgramRun run;
            const fs::path path = loadAndAnswer(run, "abc", 'n', "SUB/DATA.BIN", [&] {
                faults(run).fail(FileOp::Open, kind, FaultInjector::Repeat::Once, "SUB\\DATA.BIN");
            });
            run.host.keyboard
                .checkpoint([&] {
                    EXPECT_EQ(run.text(12, 7, 65).rfind(line1, 0), 0u) << run.text(12, 7, 65);
                    EXPECT_EQ(run.text(13, 7, 43),
                              std::string(20, ' ') + "(PRESS 'Esc' TO CANCEL)");
                    EXPECT_EQ(run.text(11, 6, 1), "╔");
                    EXPECT_FALSE(run.ctx().edit.editOn);
                })
                .press('x')
                .press(retry ? keycode::Enter : keycode::Esc)
                .press('Q')
                .checkpoint([&] {
                    expectEditOn(run, retry);
                    EXPECT_EQ(onDisk(path), retry ? "Qbc" : "abc");
                    EXPECT_EQ(namesIn(path.parent_path()), std::vector<std::string>{"DATA.BIN"});
                });
            run.runWholeScript();
        }
    }
}

// A backup says nothing of the file itself: the file must take writes after a backup too, and each
// time edit mode comes on once the backup is made; the question is not asked again.
TEST(Backup, FileThatTakesNoWritesIsReportedAfterTheBackupToo) {
    ProgramRun run;
    const fs::path path = run.host.writeFile('C', "DATA.BIN", "abc");
    run.host.setCommandTail("C:\\DATA.BIN");
    const auto writeProtected = [&] {
        EXPECT_EQ(run.text(12, 7, 64),
                  " DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE");
        EXPECT_FALSE(run.ctx().edit.editOn);
    };
    run.host.keyboard.press(keycode::Enter)
        .pressScan(scan::F1)
        .checkpoint([&] {
            faults(run).fail(FileOp::Open, FileError::PermissionDenied,
                             FaultInjector::Repeat::UntilCleared, "DATA.BIN");
        })
        .press('y')
        .checkpoint(writeProtected)
        .press(keycode::Esc)
        .checkpoint([&] {
            EXPECT_TRUE(run.ctx().edit.backupDone);
            EXPECT_FALSE(run.ctx().edit.editOn);
            EXPECT_EQ(onDisk(run.host.driveRoot('C') / "DATA.KVB"), "abc");
        })
        .pressScan(scan::F1)
        .checkpoint(writeProtected)
        .checkpoint([&] { faults(run).clear(); })
        .press(keycode::Enter)
        .press('Q')
        .checkpoint([&] {
            expectEditOn(run, true);
            EXPECT_EQ(onDisk(path), "Qbc");
        });
    run.runWholeScript();
}

// On a disk with no room for one more file, N lets the file be edited where it takes writes, and
// only the backup, which needs a new file, is refused.
TEST(Backup, WriteTestPassesWhereNoNewFileFits) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    ProgramRun run;
    const fs::path root = run.host.driveRoot('C');
    const pid_t child = ::fork();
    if (child == 0) {
        // A drive of the child's own, gone with it, whose root and one file take all its inodes.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", root.c_str(), "tmpfs", 0, "nr_inodes=2") != 0)
            ::_exit(77);
        int failed = 0;
        const fs::path path = loadAndAnswer(run, "abc", 'y');
        run.host.keyboard
            .checkpoint([&] {
                if (run.text(14, 8, 16) != "  DISK FULL - CA") failed |= 1;
            })
            .press('q')
            .pressScan(scan::F1)
            .press('n')
            .press('Q')
            .checkpoint([&] {
                if (!run.ctx().edit.editOn || run.ctx().edit.backupDone) failed |= 2;
            });
        run.run();
        if (onDisk(path) != "Qbc" || namesIn(root) != std::vector<std::string>{"DATA.BIN"})
            failed |= 4;
        ::_exit(failed);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 the backup not refused, 2 edit mode, 4 the files";
}

}  // namespace
}  // namespace zephyra
