#include <gtest/gtest.h>

#include <algorithm>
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
namespace fs = std::filesystem;

std::string onDisk(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names of the files in a host directory, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

FaultInjector& faults(ProgramRun& run) {
    return run.host.files().faults();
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
    run.host.keyboard.press(keycode::Enter)
        .pressScan(scan::F1)
        .checkpoint(std::move(arm))
        .press(answer);
    return path;
}

void expectEditOn(ProgramRun& run, bool on, const std::string& label = {}) {
    EXPECT_EQ(run.ctx().edit.editOn, on) << label;
    EXPECT_EQ(run.ctx().screen.windowDepth(), 0) << label;
    EXPECT_EQ(run.text(5, 15, 9), on ? "WARNING -" : "         ") << label;
}

TEST(Backup, NameIsTheFileNameWithTheExtensionKvb) {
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
    for (const std::size_t size : {0u, 4999u, 5000u, 5001u, 10000u, 9'999'999u, 10'000'005u}) {
        ProgramRun run;
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 2654435761u) >> 13);
        run.host.writeFile('C', "DATA.KVB", std::string(20000, 'o'));
        loadAndAnswer(run, content, 'y');
        run.host.keyboard.checkpoint([&] {
            const std::string label = "size " + std::to_string(size);
            expectEditOn(run, true, label);
            EXPECT_TRUE(run.ctx().edit.backupDone) << label;
            EXPECT_TRUE(onDisk(run.host.driveRoot('C') / "DATA.KVB") == content) << label;
            EXPECT_EQ(fs::file_size(run.host.driveRoot('C') / "DATA.KVB"), size) << label;
        });
        run.run();
    }
}

// A failed step of the copy is done again after Enter, and the copy goes on from there.
TEST(Backup, FailedStepIsRetriedAndTheCopyGoesOn) {
    struct Case {
        FileOp op;
        FileError kind;
        const char* nameContains;
        const char* line1;
    };
    const Case cases[] = {
        {FileOp::Open, FileError::NotReady, "KVB",
         "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
        {FileOp::Write, FileError::PermissionDenied, "KVB",
         "DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
        {FileOp::Read, FileError::NotReady, "DATA.BIN",
         "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
        {FileOp::Seek, FileError::NotReady, "KVB",
         "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
        {FileOp::Flush, FileError::NotReady, "KVB",
         "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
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

// An earlier backup that cannot be replaced is reported; once the user has put it right, Enter
// replaces it.
TEST(Backup, EarlierBackupPutRightIsReplacedOnRetry) {
    ProgramRun run;
    const fs::path old = run.host.writeFile('C', "DATA.KVB", "old backup");
    fs::permissions(old, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    loadAndAnswer(run, "abc", 'y');
    run.host.keyboard
        .checkpoint([&] {
            EXPECT_EQ(run.text(14, 8, 59),
                      "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE");
            EXPECT_EQ(onDisk(old), "old backup");
            fs::permissions(old, fs::perms::owner_write, fs::perm_options::add);
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            expectEditOn(run, true);
            EXPECT_TRUE(run.ctx().edit.backupDone);
            EXPECT_EQ(onDisk(old), "abc");
        });
    run.run();
}

// A retry deletes only the earlier backup itself, never a file that took its name once it was
// gone (a host name differing only in case).
TEST(Backup, RetryNeverDeletesAFileThatTookTheBackupsName) {
    ProgramRun run;
    run.host.writeFile('C', "DATA.KVB", "old backup");
    const fs::path other = run.host.writeFile('C', "data.kvb", "someone else's");
    loadAndAnswer(run, "abc", 'y');
    run.host.keyboard.press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.text(14, 8, 16), "  DISK NOT READY");
            EXPECT_EQ(onDisk(other), "someone else's");
        })
        .press(keycode::Esc)
        .checkpoint([&] {
            expectEditOn(run, false);
            EXPECT_EQ(namesIn(run.host.driveRoot('C')),
                      (std::vector<std::string>{"DATA.BIN", "data.kvb"}));
            EXPECT_EQ(onDisk(other), "someone else's");
        });
    run.run();
}

// A backup given up, or stopped by a full disk, leaves no file of the backup's name.
TEST(Backup, GivenUpCopyLeavesNoBackup) {
    for (const bool full : {true, false}) {
        ProgramRun run;
        run.host.keyboard.checkpoint([&] {
            if (full)
                faults(run).shortWrite(100, "KVB");
            else
                faults(run).fail(FileOp::Write, FileError::NotReady, FaultInjector::Repeat::Once,
                                 "KVB");
        });
        const fs::path path = loadAndAnswer(run, countingBytes(12000), 'Y');
        run.host.keyboard
            .checkpoint([&] {
                if (full) {
                    EXPECT_EQ(run.text(14, 8, 59),
                              "  DISK FULL - CANNOT PROCEED - PRESS ANY KEY TO CANCEL EDIT");
                    EXPECT_EQ(run.text(15, 8, 64), std::string(64, ' '));
                }
                EXPECT_TRUE(fs::exists(run.host.driveRoot('C') / "DATA.KVB"));
            })
            .press(full ? 'q' : keycode::Esc)
            .checkpoint([&] {
                expectEditOn(run, false);
                EXPECT_FALSE(run.ctx().edit.backupDone);
                EXPECT_EQ(namesIn(run.host.driveRoot('C')), std::vector<std::string>{"DATA.BIN"});
                EXPECT_EQ(onDisk(path), countingBytes(12000));
            });
        run.run();
    }
}

// The host ending the run while a copy failure waits for its key leaves no partial backup.
TEST(Backup, CopyEndedByTheHostLeavesNoBackup) {
    ProgramRun run;
    run.host.keyboard.checkpoint([&] { faults(run).shortWrite(100, "KVB"); });
    loadAndAnswer(run, countingBytes(12000), 'Y');
    run.host.keyboard.checkpoint([&] {
        EXPECT_TRUE(fs::exists(run.host.driveRoot('C') / "DATA.KVB"));
        throw HostSignal{1};
    });
    EXPECT_THROW(run.run(), HostSignal);
    EXPECT_EQ(namesIn(run.host.driveRoot('C')), std::vector<std::string>{"DATA.BIN"});
}

// A backup that would be the file itself, by its name or through a link, is never made.
TEST(Backup, BackupThatWouldBeTheFileItselfIsNotMade) {
    for (const bool link : {false, true}) {
        for (const bool goOn : {true, false}) {
            ProgramRun run;
            const fs::path path = link ? run.host.writeFile('C', "DATA", "abc")
                                       : run.host.writeFile('C', "DATA.KVB", "abc");
            if (link) fs::create_symlink(path, run.host.driveRoot('C') / "DATA.KVB");
            run.host.setCommandTail(link ? "C:\\DATA" : "C:\\DATA.KVB");
            run.host.keyboard.press(keycode::Enter)
                .pressScan(scan::F1)
                .checkpoint([&] { run.host.speaker.tones.clear(); })
                .press('y')
                .checkpoint([&] {
                    EXPECT_EQ(run.text(14, 18, 51),
                              "UNABLE TO BACKUP FILE - BACKUP WOULD HAVE SAME NAME");
                    EXPECT_EQ(run.text(15, 21, 45),
                              "PRESS ◄─┘ TO CONTINUE EDIT OR 'Esc' TO CANCEL");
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
                    const std::vector<std::string> names =
                        link ? std::vector<std::string>{"DATA", "DATA.KVB"}
                             : std::vector<std::string>{"DATA.KVB"};
                    EXPECT_EQ(namesIn(run.host.driveRoot('C')), names);
                });
            run.run();
        }
    }
}

// N: a probe file is made and deleted beside the file, and never at the cost of a file that was
// there already.
TEST(Backup, WriteProbeLeavesEveryFileAsItWas) {
    for (const bool taken : {false, true}) {
        ProgramRun run;
        if (taken) run.host.writeFile('C', "SUB/$$$$$$$$.$$$", "someone's");
        const fs::path path = loadAndAnswer(run, "abc", 'n', "SUB/DATA.BIN");
        run.host.keyboard.checkpoint([&] {
            expectEditOn(run, true);
            EXPECT_FALSE(run.ctx().edit.backupDone);
            EXPECT_EQ(namesIn(path.parent_path()),
                      taken ? (std::vector<std::string>{"$$$$$$$$.$$$", "DATA.BIN"})
                            : std::vector<std::string>{"DATA.BIN"});
            if (taken) {
                EXPECT_EQ(onDisk(path.parent_path() / "$$$$$$$$.$$$"), "someone's");
            }
            EXPECT_EQ(namesIn(run.host.driveRoot('C')), std::vector<std::string>{"SUB"});
        });
        run.run();
    }
}

// A write-protected disk is reported before any byte can be typed; Esc leaves edit mode off and
// the file untouched, Enter tries again.
TEST(Backup, WriteProbeFailureIsReportedBeforeEditing) {
    struct Case {
        FileOp op;
        FileError kind;
        const char* line1;
    };
    const Case cases[] = {
        {FileOp::Open, FileError::PermissionDenied,
         " DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
        {FileOp::Open, FileError::NotReady,
         "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
        {FileOp::Delete, FileError::NotReady,
         "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
    };
    for (const Case& c : cases) {
        for (const bool retry : {true, false}) {
            ProgramRun run;
            run.host.keyboard.checkpoint([&] {
                faults(run).fail(c.op, c.kind, FaultInjector::Repeat::Once, "SUB\\$$$$$$$$.$$$");
            });
            const fs::path path = loadAndAnswer(run, "abc", 'n', "SUB/DATA.BIN");
            run.host.keyboard
                .checkpoint([&] {
                    EXPECT_EQ(run.text(12, 7, 65).rfind(c.line1, 0), 0u) << run.text(12, 7, 65);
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
            run.run();
        }
    }
}

}  // namespace
}  // namespace zephyra
