/*
 * Checks directory searches made through files->findEntry against real files in the host directory
 * that stands for drive C:. A call with a path starts a search, and a call with an empty path goes
 * on with the one last started, so the position is kept in the files object and the order of calls
 * matters. The list() helper makes this loop and keeps the first status other than Found. Tests
 * that change something between two steps call findEntry themselves.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HostFilesFixture.h"

namespace zephyra {
namespace {

using Names = std::vector<std::string>;
using HostSearch = HostFilesTest;

TEST_F(HostSearch, EmptyRootEndsAtOnceAndEmptySubdirectoryHasItsDots) {
    Listing empty = list("C:\\*.*");
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_EQ(empty.status, FindStatus::NoMoreEntries);

    makeDir("EMPTY");
    const Listing sub = list("C:\\EMPTY\\*.*");
    EXPECT_EQ(sub.names(), (Names{".", ".."}));
    for (const DirEntry& e : sub.entries)
        EXPECT_EQ(e.attributes, attr::Directory);
    EXPECT_EQ(sub.status, FindStatus::NoMoreEntries);
    DirEntry entry;
    // Asking again after the end gives the end again, not an error or a restart.
    EXPECT_EQ(files->findEntry("", 0x17, entry), FindStatus::NoMoreEntries);
}

TEST_F(HostSearch, EntriesComeInDosNameOrderWithTheirAttributes) {
    make("b.txt", "bb");
    make("A.TXT", "a");
    make("abcdefgh.txt", "twelve chars");
    make(".hidden", "h");
    makeDir("sub");
    makeDir(".git");
    chmod(make("locked.bin", "ro").c_str(), 0444);
    const Listing all = list("C:\\*.*");
    EXPECT_EQ(all.names(),
              (Names{"A.TXT", "ABCDEFGH.TXT", "B.TXT", "GIT~1", "HIDDEN~1", "LOCKED.BIN", "SUB"}));
    // Bits add up: 0x20 archive, 0x10 directory, 0x02 hidden, 0x01 read-only. A leading dot on the
    // host means hidden, so .git is 0x10 + 0x02 = 0x12 and .hidden is 0x20 + 0x02 = 0x22; mode
    // 0444 makes LOCKED.BIN 0x21.
    const std::vector<std::uint8_t> attributes = {0x20, 0x20, 0x20, 0x12, 0x22, 0x21, 0x10};
    const std::vector<std::uint32_t> sizes = {1, 12, 2, 0, 1, 2, 0};
    // Must stop the test on a mismatch, as the loop below indexes both lists by this count.
    ASSERT_EQ(all.entries.size(), attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        EXPECT_EQ(all.entries[i].attributes, attributes[i]) << all.entries[i].name;
        EXPECT_EQ(all.entries[i].size, sizes[i]) << all.entries[i].name;
    }
    EXPECT_EQ(all.status, FindStatus::NoMoreEntries);

    // Hidden, system and directory entries only when asked for; read-only files always.
    EXPECT_EQ(list("C:\\*.*", 0).names(), (Names{"A.TXT", "ABCDEFGH.TXT", "B.TXT", "LOCKED.BIN"}));
    // GIT~1 is missing here and in the Hidden search below: it is both hidden and a directory, and
    // one of the two bits is not enough.
    EXPECT_EQ(list("C:\\*.*", attr::Directory).names(),
              (Names{"A.TXT", "ABCDEFGH.TXT", "B.TXT", "LOCKED.BIN", "SUB"}));
    EXPECT_EQ(list("C:\\*.*", attr::Hidden).names(),
              (Names{"A.TXT", "ABCDEFGH.TXT", "B.TXT", "HIDDEN~1", "LOCKED.BIN"}));
    EXPECT_EQ(list("C:\\*.TXT").names(), (Names{"A.TXT", "ABCDEFGH.TXT", "B.TXT"}));
    EXPECT_EQ(list("c:\\?.txt").names(), (Names{"A.TXT", "B.TXT"}));
    EXPECT_EQ(list("C:\\*.*").names(), all.names());
}

TEST_F(HostSearch, AnythingButFilesAndDirectoriesIsASystemEntry) {
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink(root / "nowhere", root / "dangling");
    make("target.bin", "12345");
    std::filesystem::create_symlink("target.bin", root / "link.bin");
    // The target does not exist yet; what counts is what the link leads to when the directory is
    // listed.
    std::filesystem::create_symlink("sub", root / "linkdir");
    makeDir("sub");
    const Listing all = list("C:\\*.*");
    EXPECT_EQ(all.names(), (Names{"DANGLING", "LINK.BIN", "LINKDIR", "PIPE", "SUB", "TARGET.BIN"}));
    ASSERT_EQ(all.entries.size(), 6u);
    EXPECT_EQ(all.entries[0].attributes, attr::System);
    EXPECT_EQ(all.entries[1].attributes, attr::Archive);
    // The size is that of the link's target, "12345", not of the link.
    EXPECT_EQ(all.entries[1].size, 5u);
    EXPECT_EQ(all.entries[2].attributes, attr::Directory);
    EXPECT_EQ(all.entries[3].attributes, attr::System);
    EXPECT_EQ(list("C:\\*.*", attr::Directory).names(),
              (Names{"LINK.BIN", "LINKDIR", "SUB", "TARGET.BIN"}));
}

TEST_F(HostSearch, SizesBeyondThirtyTwoBitsAreTheLargestOne) {
    const int fd = ::open(make("huge.bin").c_str(), O_WRONLY);
    // 5 << 30 is 5368709120, above the 32-bit limit of 4294967295; merely cutting off the high
    // bits would give 1073741824. The off_t operand keeps the shift itself from overflowing an
    // int.
    ASSERT_EQ(::ftruncate(fd, off_t{5} << 30), 0);
    ::close(fd);
    const Listing all = list("C:\\*.*");
    ASSERT_EQ(all.entries.size(), 1u);
    EXPECT_EQ(all.entries[0].size, 4294967295u);
}

TEST_F(HostSearch, OneNameFindsJustThatEntry) {
    make("DATA/Report.txt", "report");
    make("DATA/other.txt");
    DirEntry entry;
    // 23 is 0x17: directory, system, hidden and read-only.
    ASSERT_EQ(files->findEntry("C:\\DATA\\REPORT.TXT", 23, entry), FindStatus::Found);
    EXPECT_EQ(entry.name, "REPORT.TXT");
    EXPECT_EQ(entry.attributes, attr::Archive);
    EXPECT_EQ(entry.size, 6u);
    EXPECT_EQ(files->findEntry("", 23, entry), FindStatus::NoMoreEntries);
    ASSERT_EQ(files->findEntry("C:\\DATA", 23, entry), FindStatus::Found);
    EXPECT_EQ(entry.attributes, attr::Directory);
    // The directory exists, but without its bit in the search attributes it counts as not found.
    EXPECT_EQ(files->findEntry("C:\\DATA", 0, entry), FindStatus::FileNotFound);
}

TEST_F(HostSearch, FailuresHaveTheirStatusAndLeaveTheEntryAlone) {
    make("A.TXT");
    // A missing last name is FileNotFound; a directory part that is missing or is a plain file is
    // PathNotFound. The fixture gives only C: a root, so the other drives are NotReady.
    const std::pair<const char*, FindStatus> cases[] = {
        {"C:\\NOSUCH.TXT", FindStatus::FileNotFound},
        {"C:\\NODIR\\*.*", FindStatus::PathNotFound},
        {"C:\\A.TXT\\*.*", FindStatus::PathNotFound},
        {"C:\\NODIR\\DEEPER\\*.*", FindStatus::PathNotFound},
        {"Q:\\*.*", FindStatus::NotReady},
        {"B:\\*.*", FindStatus::NotReady},
    };
    for (const auto& [searchPath, status] : cases) {
        // Recognisable values show whether a failed search wrote to the caller's entry.
        DirEntry entry{"UNTOUCHED", 0x3f, 77, {}};
        EXPECT_EQ(files->findEntry(searchPath, 0x17, entry), status) << searchPath;
        EXPECT_EQ(entry.name, "UNTOUCHED");
        EXPECT_EQ(entry.size, 77u);
    }
}

TEST_F(HostSearch, ANewSearchReplacesTheOldOne) {
    make("ONE");
    make("TWO");
    make("SUB/INNER");
    DirEntry entry;
    ASSERT_EQ(files->findEntry("C:\\*.*", 0x17, entry), FindStatus::Found);
    EXPECT_EQ(entry.name, "ONE");
    ASSERT_EQ(files->findEntry("C:\\SUB\\*.*", 0x17, entry), FindStatus::Found);
    EXPECT_EQ(entry.name, ".");
    // The first search still had SUB and TWO to give; getting ".." shows that its position was
    // dropped.
    ASSERT_EQ(files->findEntry("", 0x17, entry), FindStatus::Found);
    EXPECT_EQ(entry.name, "..");
    ASSERT_EQ(files->findEntry("", 0x17, entry), FindStatus::Found);
    EXPECT_EQ(entry.name, "INNER");
    EXPECT_EQ(files->findEntry("", 0x17, entry), FindStatus::NoMoreEntries);
}

TEST_F(HostSearch, EntriesGoneSinceTheFirstReadAreSkipped) {
    make("A");
    make("B");
    make("C");
    DirEntry entry;
    ASSERT_EQ(files->findEntry("C:\\*.*", 0x17, entry), FindStatus::Found);
    // B goes after the search has begun but before its turn, so the next call must pass over it
    // and return C.
    std::filesystem::remove(root / "B");
    ASSERT_EQ(files->findEntry("", 0x17, entry), FindStatus::Found);
    EXPECT_EQ(entry.name, "C");
}

TEST_F(HostSearch, AFailedReadCanBeRepeatedWithoutLosingAnEntry) {
    make("A");
    make("B");
    const std::pair<FileError, FindStatus> kinds[] = {
        {FileError::NotReady, FindStatus::NotReady},
        {FileError::PathNotFound, FindStatus::PathNotFound},
        {FileError::NotFound, FindStatus::FileNotFound},
        {FileError::PermissionDenied, FindStatus::NotReady},
    };
    for (const auto& [kind, status] : kinds) {
        DirEntry entry;
        // The fault hits one read only: the same call made again succeeds.
        files->faults().fail(FileOp::DirRead, kind);
        EXPECT_EQ(files->findEntry("C:\\*.*", 0x17, entry), status);
        ASSERT_EQ(files->findEntry("C:\\*.*", 0x17, entry), FindStatus::Found);
        EXPECT_EQ(entry.name, "A");
        // Now the fault hits a continuation. The position must stay before B, or the repeated call
        // would report the end instead.
        files->faults().fail(FileOp::DirRead, kind);
        EXPECT_EQ(files->findEntry("", 0x17, entry), status);
        ASSERT_EQ(files->findEntry("", 0x17, entry), FindStatus::Found);
        EXPECT_EQ(entry.name, "B");
    }
}

}  // namespace
}  // namespace zephyra
