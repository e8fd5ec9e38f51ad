/*
 * Checks how host directories become DOS drives and how file arguments become DOS paths. The
 * fixture puts one temporary directory on C and leaves a second one unmounted; the tests then
 * mount by option, by default or through an argument, and look at the roots of the DriveMap.
 * Translating an argument may itself mount a drive, so the map carries state from one call to the
 * next and the order of calls within a test matters. Some results are opened through
 * HostFileSystem to see what the path reaches.
 */
#include "platform/disk/Drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/disk/HostFileSystem.h"
#include "platform/host/CommandLine.h"
#include "platform/scripted/ScriptedPlatform.h"

namespace zephyra {
namespace {

namespace fs = std::filesystem;

// Only a capital gives a drive's slot: 'C' gives 2, while 'c' would give 34.
std::size_t index(char letter) {
    return static_cast<std::size_t>(letter - 'A');
}

// Runs the test in a directory of its own and goes back afterwards.
class InDirectory {
  public:
    explicit InDirectory(const fs::path& dir) : saved_(fs::current_path()) {
        fs::current_path(dir);
    }
    ~InDirectory() { fs::current_path(saved_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

  private:
    fs::path saved_;
};

class Drives : public ::testing::Test {
  protected:
    Drives() {
        fs::create_directories(c);
        fs::create_directories(other);
        drives.roots[index('C')] = c;
    }
    fs::path make(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path;
    }

    // Declared first because c and other are built from its path, and members are initialised in
    // the order of their declaration.
    scripted::TempDir temp;
    const fs::path c = temp.path() / "c";
    const fs::path other = temp.path() / "other";
    DriveMap drives;
};

// The DOS path an argument becomes, when it is one.
std::string translated(DriveMap& drives, std::string_view argument) {
    const FileArgument file = translateFileArgument(drives, argument);
    EXPECT_EQ(file.error, "") << argument;
    return file.dosPath;
}

TEST_F(Drives, DriveOptionsMountExistingDirectoriesOnce) {
    EXPECT_EQ(mountDriveOption(drives, "D=" + other.string()), "");
    EXPECT_EQ(drives.roots[index('D')], other);
    EXPECT_EQ(mountDriveOption(drives, "e=" + other.string() + "/"), "");
    EXPECT_EQ(drives.roots[index('E')], other);
    EXPECT_EQ(mountDriveOption(drives, "F=" + (other / "." / ".." / "other").string()), "");
    EXPECT_EQ(drives.roots[index('F')], other);

    const DriveMap before = drives;
    make(other / "FILE.BIN");
    const std::string dir = other.string();
    // In turn: a digit, two letters, no letter, no equals sign, no directory, C and D already
    // taken (D asked for in lower case), a directory that does not exist and a plain file.
    for (const std::string& bad : std::vector<std::string>{
             "1=" + dir, "CC=" + dir, "=" + dir, "G", "G=", "C=" + dir, "d=" + dir,
             "G=" + (other / "missing").string(), "G=" + (other / "FILE.BIN").string()}) {
        const std::string message = mountDriveOption(drives, bad);
        EXPECT_NE(message, "") << bad;
        EXPECT_EQ(message.find('\n'), std::string::npos);
        EXPECT_EQ(drives.roots, before.roots) << bad;
    }
}

TEST_F(Drives, DefaultsPutCAndTheCurrentDirectoryWhereTheProcessRuns) {
    const InDirectory here(other);
    DriveMap fresh;
    mountDefaultDrives(fresh);
    EXPECT_EQ(fresh.roots[index('C')], fs::current_path());
    EXPECT_EQ(fresh.currentDirectory, fs::current_path());
    // This map has C already, so the default leaves it at c although the process runs in other.
    mountDefaultDrives(drives);
    EXPECT_EQ(drives.roots[index('C')], c);
}

TEST_F(Drives, FileArgumentsBecomeDosPaths) {
    make(c / "data.bin");
    make(c / "Sub Dir" / "Long Name.bin");
    make(other / "x.bin");
    const InDirectory here(c);
    EXPECT_EQ(translated(drives, "./data.bin"), "C:\\DATA.BIN");
    EXPECT_EQ(translated(drives, "data.bin"), "C:\\DATA.BIN");
    // A long name loses its space and is cut to six characters before ~1, so "Sub Dir" gives
    // SUBDIR~1 and "Long Name" gives LONGNA~1.
    EXPECT_EQ(translated(drives, (c / "Sub Dir" / "Long Name.bin").string()),
              "C:\\SUBDIR~1\\LONGNA~1.BIN");
    EXPECT_EQ(translated(drives, "Sub Dir/../data.bin"), "C:\\DATA.BIN");
    for (const char* kept : {"c:\\data\\x.bin", "C:\\NOSUCH.BIN"}) {
        EXPECT_EQ(translated(drives, kept), kept);
    }
    for (char letter = 'D'; letter <= 'Z'; ++letter)
        EXPECT_FALSE(drives.mounted(letter));

    // No drive reaches other yet, so the file's directory is mounted on D, the first free letter
    // after C; the relative name below then uses the same D.
    EXPECT_EQ(translated(drives, (other / "x.bin").string()), "D:\\X.BIN");
    EXPECT_EQ(drives.roots[index('D')], other);
    EXPECT_EQ(translated(drives, "../other/x.bin"), "D:\\X.BIN");
}

// A FILE that names no regular file is loaded all the same whenever a drive can reach its
// directory, so that the load says what it says of such a name typed; its DOS name is never one
// that reaches another file. Without even its directory, the command line is refused with one
// line, and nothing is mounted.
TEST_F(Drives, AFileArgumentThatNamesNoFileIsLoadedOrRefused) {
    make(c / "TWIN.BIN");
    make(c / "Long Name.bin");
    make(c / "plain.bin");
    make(c / "a" / "b");
    fs::create_directories(c / "sub");
    // Opening a pipe for reading normally waits for a writer, so the open at the end of the loop
    // could hang here if pipes were not turned away.
    ASSERT_EQ(::mkfifo((c / "pipe").c_str(), 0600), 0);
    fs::create_symlink(c / "gone", c / "dangle");
    const InDirectory here(c);
    const std::string missing = "No such file or directory";
    struct Case {
        std::string argument, tail, error;
    };
    // Some refused names would reach something else as DOS names: twin.bin would open TWIN.BIN,
    // longna~1.bin would open Long Name.bin through its short name, and a\b would lead into
    // directory a.
    const Case cases[] = {
        {"typo.bin", "C:\\TYPO.BIN", ""},
        {"./sub/Typo.Bin", "C:\\SUB\\TYPO.BIN", ""},
        {"my typo.binary", "C:\\MY TYPO.BINARY", ""},
        {(other / "typo.bin").string(), "D:\\TYPO.BIN", ""},
        {"sub", "C:\\SUB", ""},
        {"sub/", "C:\\SUB", ""},
        {"pipe", "C:\\PIPE", ""},
        {"dangle", "C:\\DANGLE", ""},
        {"twin.bin", "", "zephyra: 'twin.bin': " + missing},
        {"longna~1.bin", "", "zephyra: 'longna~1.bin': " + missing},
        {"a\\b", "", "zephyra: 'a\\b': " + missing},
        {"typo ", "", "zephyra: 'typo ': " + missing},
        {"caf\xc3\xa9.bin", "", "zephyra: 'caf\xc3\xa9.bin': " + missing},
        {"nodir/typo.bin", "", "zephyra: 'nodir/typo.bin': " + missing},
        {"plain.bin/typo", "", "zephyra: 'plain.bin/typo': Not a directory"},
        {"", "", "zephyra: '': " + missing},
    };
    for (const Case& k : cases) {
        DriveMap fresh;
        fresh.roots[index('C')] = c;
        // A value no case expects, so that a refusal is seen to empty the tail and not just to
        // leave it alone.
        std::string tail = "unchanged";
        const std::string_view arguments[] = {"--", k.argument};
        EXPECT_EQ(prepareDrives(parseCommandLine(arguments), fresh, tail), k.error) << k.argument;
        EXPECT_EQ(tail, k.tail) << k.argument;
        for (char letter = 'E'; letter <= 'Z'; ++letter)
            EXPECT_FALSE(fresh.mounted(letter)) << k.argument;
        EXPECT_EQ(fresh.mounted('D'), k.tail.starts_with("D:")) << k.argument;
        if (k.tail.empty()) continue;
        // What the load will find there: nothing, or no file.
        HostFileSystem files(fresh);
        const FileResult<FileHandle> opened = files.open(k.tail, OpenMode::Read);
        EXPECT_FALSE(opened.ok()) << k.argument;
    }
}

TEST_F(Drives, TheDeepestDriveHoldingTheFileGivesItsPath) {
    make(c / "inner" / "deep.bin");
    // Both C and D now hold the file; D starts one level further down and wins. Once D is gone, C
    // wins over E for the same reason, as E starts above it.
    drives.roots[index('D')] = c / "inner";
    EXPECT_EQ(translated(drives, (c / "inner" / "deep.bin").string()), "D:\\DEEP.BIN");
    drives.roots[index('D')].reset();
    drives.roots[index('E')] = temp.path();
    EXPECT_EQ(translated(drives, (c / "inner" / "deep.bin").string()), "C:\\INNER\\DEEP.BIN");
}

TEST_F(Drives, ANameTooLongForThePathFieldGetsADriveOfItsOwn) {
    const std::filesystem::path dir = c / "level one" / "level two" / "level three" / "level four" /
                                      "level five" / "level six" / "level seven";
    // On C the name would take 74 characters: 3 for the drive, seven short directory names of 8
    // with a backslash each, and 8 for DEEP.BIN. Mounted on its own directory it takes 11.
    make(dir / "deep.bin");
    EXPECT_EQ(translated(drives, (dir / "deep.bin").string()), "D:\\DEEP.BIN");
    EXPECT_EQ(drives.roots[index('D')], dir);
    make(c / "level one" / "near.bin");
    EXPECT_EQ(translated(drives, (c / "level one" / "near.bin").string()),
              "C:\\LEVELO~1\\NEAR.BIN");
}

TEST_F(Drives, ATranslatedNameOpensTheSameFile) {
    // The leading dot is dropped before the name is cut, and the extension keeps three letters, so
    // .json becomes .JSO.
    make(c / ".config" / "Settings File.json");
    const std::string dos = translated(drives, (c / ".config" / "Settings File.json").string());
    EXPECT_EQ(dos, "C:\\CONFIG~1\\SETTIN~1.JSO");
    HostFileSystem files(drives);
    const FileResult<FileHandle> opened = files.open(dos, OpenMode::Read);
    EXPECT_TRUE(opened.ok());
    files.close(opened.value);
}

}  // namespace
}  // namespace zephyra
