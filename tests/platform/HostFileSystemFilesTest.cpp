/*
 * Exercises a FileSystem against a scratch host directory and checks both what its calls return
 * and what the host directory holds afterwards. Tests put files under root with the fixture's
 * make, call files with DOS paths on drive C, and then look at the host side through contents,
 * modeOf or std::filesystem. Failures come either from real host conditions, such as modes, links,
 * pipes, a descriptor limit or a mount, or from a fault set through files->faults() just before
 * the call that should meet it. The parts that need another user or a private mount run in a
 * forked child, which hands its verdict back as an exit code.
 */
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>

#include "HostFilesFixture.h"

namespace zephyra {
namespace {

using HostFiles = HostFilesTest;

// The span points into the caller's characters without copying them, so it is good only while they
// live; the string literals passed in these tests last for the whole run. The closing zero of a
// literal is not part of the span.
std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Makes a single read from the file's current position and returns what it gave, at most 64 bytes,
// which is the whole rest of the small files used here. The position moves on, and the error is
// not looked at, so a test about failures has to call read itself.
std::string readAll(FileSystem& files, FileHandle file) {
    std::array<std::uint8_t, 64> buffer{};
    const FileResult<std::size_t> got = files.read(file, buffer);
    return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.value)};
}

// Each entry of /proc/self/fd is one open descriptor of this process. The iterator that walks the
// directory holds one itself and is counted too, the same in every call, so only the difference
// between two counts has a meaning.
std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

// Writing "EY" at position 1 turns "hello" into "hEYlo"; the "!" written at position 5, just past
// the last byte, then makes the file grow to six bytes. A ReadWrite open that emptied the file
// would already show in the length of 5.
TEST_F(HostFiles, ReadWriteNeverTruncatesAndOutputEmpties) {
    make("DATA.BIN", "hello");
    FileResult<FileHandle> f = files->open("C:\\DATA.BIN", OpenMode::ReadWrite);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(files->length(f.value).value, 5u);
    ASSERT_EQ(files->seek(f.value, 1), FileError::None);
    ASSERT_EQ(files->write(f.value, bytes("EY")), FileError::None);
    ASSERT_EQ(files->seek(f.value, 5), FileError::None);
    ASSERT_EQ(files->write(f.value, bytes("!")), FileError::None);
    files->close(f.value);
    EXPECT_EQ(contents("DATA.BIN"), "hEYlo!");

    f = files->open("C:\\DATA.BIN", OpenMode::Output);
    ASSERT_TRUE(f.ok());
    // The length is taken before anything is written, so it is the open alone that emptied the
    // file.
    EXPECT_EQ(files->length(f.value).value, 0u);
    files->close(f.value);
    EXPECT_EQ(contents("DATA.BIN"), "");

    // ReadWrite on a name that reaches nothing makes the file, unlike Read, which reports such a
    // name as NotFound.
    f = files->open("C:\\FRESH.BIN", OpenMode::ReadWrite);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(files->length(f.value).value, 0u);
    files->close(f.value);
    EXPECT_TRUE(std::filesystem::exists(root / "FRESH.BIN"));
}

// A new file is made only where the name reaches nothing: an existing file (under its own name
// or a lower-case host name), a directory or a link is left exactly as it was.
TEST_F(HostFiles, CreateNewNeverTouchesWhatTheNameReaches) {
    make("TAKEN.BIN", "keep");
    make("lower.bin", "mine");
    makeDir("SUB");
    std::filesystem::create_symlink(root / "TAKEN.BIN", root / "LINK.BIN");
    for (const char* name : {"C:\\TAKEN.BIN", "C:\\LOWER.BIN", "C:\\SUB", "C:\\LINK.BIN"})
        EXPECT_EQ(files->open(name, OpenMode::CreateNew).error, FileError::FileExists) << name;
    EXPECT_EQ(contents("TAKEN.BIN"), "keep");
    EXPECT_EQ(contents("lower.bin"), "mine");
    // On a host that tells case apart, LOWER.BIN could be created next to lower.bin without any
    // clash. The refusal therefore has to come from looking the DOS name up, not from the host's
    // own check for an existing file.
    EXPECT_FALSE(std::filesystem::exists(root / "LOWER.BIN"));

    const FileResult<FileHandle> f = files->open("C:\\NEW.BIN", OpenMode::CreateNew);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(files->length(f.value).value, 0u);
    ASSERT_EQ(files->write(f.value, bytes("ab")), FileError::None);
    files->close(f.value);
    EXPECT_EQ(contents("NEW.BIN"), "ab");
    // The call that succeeded above is refused now, because the file it made counts as an existing
    // one from then on.
    EXPECT_EQ(files->open("C:\\NEW.BIN", OpenMode::CreateNew).error, FileError::FileExists);
    EXPECT_EQ(files->open("C:\\NODIR\\NEW.BIN", OpenMode::CreateNew).error,
              FileError::PathNotFound);
}

// Two files are kept open together to show that each handle has its own position. Handle one is
// moved to 4, asked for its length, and must still read "456" from there; that leaves it at 7, so
// readAll gives "789" even though the other file was read in between.
TEST_F(HostFiles, LengthKeepsThePositionAndReadsAreShortOnlyAtTheEnd) {
    make("ONE.BIN", "0123456789");
    make("TWO.BIN", "abcdef");
    const FileHandle one = files->open("C:\\ONE.BIN", OpenMode::Read).value;
    const FileHandle two = files->open("C:\\TWO.BIN", OpenMode::ReadWrite).value;
    ASSERT_NE(one, two);
    ASSERT_EQ(files->seek(one, 4), FileError::None);
    ASSERT_EQ(files->seek(two, 2), FileError::None);
    EXPECT_EQ(files->length(one).value, 10u);
    std::array<std::uint8_t, 3> three{};
    FileResult<std::size_t> got = files->read(one, three);
    EXPECT_EQ(got.value, 3u);
    EXPECT_EQ(std::string(three.begin(), three.end()), "456");
    EXPECT_EQ(readAll(*files, two), "cdef");
    EXPECT_EQ(readAll(*files, one), "789");
    // At the end of the file a read succeeds with zero bytes. Callers recognise the end by the
    // count, not by an error.
    got = files->read(one, three);
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.value, 0u);
    files->close(one);
    files->close(two);
}

TEST_F(HostFiles, PositionedReadsAreShortOnlyAtTheEndAndFailAsTheirHalvesWould) {
    make("ONE.BIN", "0123456789");
    const FileHandle one = files->open("C:\\ONE.BIN", OpenMode::Read).value;
    std::array<std::uint8_t, 4> four{};
    // Cuts the text at the count returned, because the buffer is shared by all the calls and keeps
    // bytes of earlier reads behind that point.
    const auto readAt = [&](std::uint64_t offset) {
        const FileResult<std::size_t> got = files->readAt(one, offset, four);
        return got.ok() ? std::string(four.begin(), four.begin() + got.value) : "failed";
    };
    EXPECT_EQ(readAt(3), "3456");
    EXPECT_EQ(readAt(8), "89");
    EXPECT_EQ(readAt(10), "");
    // 4,000,000,000 is more than a signed 32-bit number can hold (2,147,483,647), so an offset
    // narrowed on its way would turn negative here instead of giving an empty read.
    EXPECT_EQ(readAt(4'000'000'000), "");
    // A positioned read leaves the file's position where it was.
    ASSERT_EQ(files->seek(one, 1), FileError::None);
    EXPECT_EQ(readAt(0), "0123");
    EXPECT_EQ(readAll(*files, one), "123456789");
    // A positioned read meets a fault set for either the seek or the read. The fault is used up by
    // the call that reports it, so the next positioned read in the same round goes through.
    for (const FileOp op : {FileOp::Seek, FileOp::Read}) {
        files->faults().fail(op, FileError::NotReady);
        EXPECT_EQ(files->readAt(one, 0, four).error, FileError::NotReady);
        EXPECT_EQ(readAt(6), "6789");
    }
    files->close(one);
}

// Three handles are left open on purpose, two of them on the same file, and B.BIN is made by its
// open. The count taken before them is what must come back when the file system goes.
TEST_F(HostFiles, HandlesStillOpenAreClosedWithTheFileSystem) {
    make("A.BIN");
    const std::size_t before = openDescriptors();
    for (const char* name : {"C:\\A.BIN", "C:\\B.BIN", "C:\\A.BIN"}) {
        ASSERT_TRUE(files->open(name, OpenMode::ReadWrite).ok());
    }
    DirEntry entry;
    // The search is left after its first entry, so that whatever it still holds open has to be
    // released with the file system as well.
    ASSERT_EQ(files->findEntry("C:\\*.*", 0x17, entry), FindStatus::Found);
    EXPECT_GT(openDescriptors(), before);
    // After this, files holds nothing, and no later line of the test may use it.
    files.reset();
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(HostFiles, ReadOnlyHoldsForEveryUserAndComesBackExactly) {
    const std::filesystem::path path = make("LOCKED.BIN", "keep");
    // None of these modes has a write bit for anyone. The refusals must also hold when the tests
    // run as root, whom the host would let write in spite of the mode, so the mode itself has to
    // be examined.
    for (const unsigned mode : {0444u, 0440u, 0400u, 0550u, 0500u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_EQ(files->open("C:\\LOCKED.BIN", OpenMode::ReadWrite).error, FileError::AccessError);
        EXPECT_EQ(files->open("C:\\LOCKED.BIN", OpenMode::Output).error, FileError::AccessError);
        EXPECT_EQ(files->deleteFile("C:\\LOCKED.BIN"), FileError::AccessError);
        EXPECT_EQ(contents("LOCKED.BIN"), "keep");
        const FileResult<FileHandle> reading = files->open("C:\\LOCKED.BIN", OpenMode::Read);
        EXPECT_TRUE(reading.ok());
        files->close(reading.value);

        ASSERT_EQ(files->setFileAttributes("C:\\LOCKED.BIN", 0), DosError::None);
        // Clearing the attribute adds the owner's write bit and nothing else: 0440 becomes 0640
        // and 0550 becomes 0750.
        EXPECT_EQ(modeOf(path), mode | 0200);
        const FileResult<FileHandle> writing = files->open("C:\\LOCKED.BIN", OpenMode::ReadWrite);
        EXPECT_TRUE(writing.ok());
        files->close(writing.value);
        // Archive is passed along to show that it leaves the mode alone. Setting ReadOnly takes
        // the 0200 away again, so that 0640 is back at 0440.
        ASSERT_EQ(files->setFileAttributes("C:\\LOCKED.BIN", attr::ReadOnly | attr::Archive),
                  DosError::None);
        EXPECT_EQ(modeOf(path), mode);
    }
    // A file that was never cleared loses only its owner's write permission.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(files->setFileAttributes("C:\\LOCKED.BIN", attr::ReadOnly), DosError::None);
    // 0666 without 0200 is 0466: the write bits of the group and of others stay in place.
    EXPECT_EQ(modeOf(path), 0466u);
}

TEST_F(HostFiles, AttributeChangesReportDosStatuses) {
    makeDir("SUB");
    ASSERT_EQ(mkfifo((root / "PIPE").c_str(), 0644), 0);
    // A missing last part gives FileNotFound, while a missing directory or an unknown drive gives
    // PathNotFound. Something that exists but is no ordinary file, here a directory and a pipe,
    // gives AccessDenied.
    const std::pair<const char*, DosError> cases[] = {
        {"C:\\NOSUCH.BIN", DosError::FileNotFound}, {"C:\\NODIR\\A.BIN", DosError::PathNotFound},
        {"Q:\\A.BIN", DosError::PathNotFound},      {"C:\\SUB", DosError::AccessDenied},
        {"C:\\PIPE", DosError::AccessDenied},
    };
    for (const auto& [name, status] : cases) {
        EXPECT_EQ(files->setFileAttributes(name, 0), status) << name;
    }
    make("A.BIN");
    // Two different file errors end in AccessDenied, so the DOS status alone does not tell a
    // read-only file from a host that refused.
    const std::pair<FileError, DosError> injected[] = {
        {FileError::PermissionDenied, DosError::AccessDenied},
        {FileError::AccessError, DosError::AccessDenied},
        {FileError::PathNotFound, DosError::PathNotFound},
        {FileError::NotFound, DosError::FileNotFound},
        {FileError::NotReady, DosError::NotReady},
    };
    for (const auto& [kind, status] : injected) {
        files->faults().fail(FileOp::SetAttr, kind);
        EXPECT_EQ(files->setFileAttributes("C:\\A.BIN", attr::ReadOnly), status);
        // The owner's write bit must still be set after every round: a failed change reports its
        // status and leaves the mode as it was.
        EXPECT_EQ(modeOf(root / "A.BIN") & 0200, 0200u);
    }
}

TEST_F(HostFiles, OnlyOrdinaryFilesAreDeleted) {
    make("PLAIN.BIN");
    make(".hidden");
    makeDir("SUB");
    ASSERT_EQ(mkfifo((root / "PIPE").c_str(), 0644), 0);
    std::filesystem::create_symlink(root / "nowhere", root / "DANGLING");
    // Deletion answers NotFound for names that do reach something, as long as it is no ordinary
    // visible file, where changing the attributes of a directory or pipe answers AccessDenied.
    // HIDDEN~1 is the alias of .hidden. Only a missing directory or drive gives PathNotFound.
    const std::pair<const char*, FileError> cases[] = {
        {"C:\\HIDDEN~1", FileError::NotFound},
        {"C:\\SUB", FileError::NotFound},
        {"C:\\PIPE", FileError::NotFound},
        {"C:\\DANGLING", FileError::NotFound},
        {"C:\\NOSUCH.BIN", FileError::NotFound},
        {"C:\\", FileError::NotFound},
        {"C:\\NODIR\\A.BIN", FileError::PathNotFound},
        {"Q:\\A.BIN", FileError::PathNotFound},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(files->deleteFile(name), kind) << name;
    // All five things made above are still there: the plain file, the hidden one, the directory,
    // the pipe and the dangling link. The root of a drive has no dot entries that would add to the
    // count.
    EXPECT_EQ(list("C:\\*.*").entries.size(), 5u);
    EXPECT_EQ(files->deleteFile("c:\\plain.bin"), FileError::None);
    EXPECT_FALSE(std::filesystem::exists(root / "PLAIN.BIN"));
}

// A replacement puts an empty new file under the host name the DOS name reaches, and only in the
// place of the file expected: another file there, a read-only one, or anything but an ordinary
// file is left as it was. Other names of the old file keep it, a link is replaced as a link is
// deleted, and nothing else is left in the directory.
TEST_F(HostFiles, ReplacementMakesANewFileInThePlaceOfTheOneExpected) {
    make("OLD.BIN", "old");
    // A second name for the same host file. It shows later that the old file was taken out of its
    // place and not emptied, since emptying it would empty SECOND.BIN too.
    std::filesystem::create_hard_link(root / "OLD.BIN", root / "SECOND.BIN");
    // The two names differ only in case. Twin.bin sorts first, because capitals come before small
    // letters, and gets TWIN.BIN; twin.bin is left with TWIN~1.BIN.
    make("Twin.bin", "own");
    make("twin.bin", "twin");
    make("LOCKED.BIN", "locked");
    ::chmod((root / "LOCKED.BIN").c_str(), 0444);
    make("TARGET.BIN", "target");
    std::filesystem::create_symlink("TARGET.BIN", root / "ALIAS.BIN");
    makeDir("SUB");
    // Both identities are taken before any replacement, and the names must exist, since the
    // results are used without being tested first. The old identity also serves below where the
    // name is meant to fail by itself.
    const FileIdentity old = *files->identify("C:\\OLD.BIN");
    const FileIdentity twin = *files->identify("C:\\TWIN~1.BIN");
    ASSERT_NE(twin, *files->identify("C:\\TWIN.BIN"));

    // OLD.BIN is there, but the identity passed belongs to another file. The mismatch is reported
    // as a missing file, not as an access error.
    EXPECT_EQ(files->replaceWithEmptyFile("C:\\OLD.BIN", twin), FileError::NotFound);
    // Name and identity agree here, so it is the mode 0444 alone that refuses the replacement.
    EXPECT_EQ(files->replaceWithEmptyFile("C:\\LOCKED.BIN", *files->identify("C:\\LOCKED.BIN")),
              FileError::AccessError);
    EXPECT_EQ(files->replaceWithEmptyFile("C:\\NOSUCH.BIN", old), FileError::NotFound);
    EXPECT_EQ(files->replaceWithEmptyFile("C:\\SUB", old), FileError::NotFound);
    EXPECT_EQ(files->replaceWithEmptyFile("C:\\NODIR\\A.BIN", old), FileError::PathNotFound);
    EXPECT_EQ(contents("OLD.BIN"), "old");
    EXPECT_EQ(contents("LOCKED.BIN"), "locked");

    EXPECT_EQ(files->replaceWithEmptyFile("C:\\OLD.BIN", old), FileError::None);
    EXPECT_EQ(contents("OLD.BIN"), "");
    // SECOND.BIN keeps the old file alive, so the host cannot give its inode number to the new one
    // and make the two look alike by chance.
    EXPECT_NE(files->identify("C:\\OLD.BIN"), old);
    EXPECT_EQ(contents("SECOND.BIN"), "old");
    EXPECT_EQ(files->replaceWithEmptyFile("C:\\TWIN.BIN", *files->identify("C:\\TWIN.BIN")),
              FileError::None);
    EXPECT_EQ(contents("Twin.bin"), "");
    EXPECT_EQ(contents("twin.bin"), "twin");
    // Identifying a link gives its target's identity, which is why TARGET.BIN's identity fits
    // ALIAS.BIN. What is replaced is the link itself: it turns into an ordinary file, and the
    // target keeps its text.
    EXPECT_EQ(files->replaceWithEmptyFile("C:\\ALIAS.BIN", *files->identify("C:\\TARGET.BIN")),
              FileError::None);
    EXPECT_FALSE(std::filesystem::is_symlink(root / "ALIAS.BIN"));
    EXPECT_EQ(contents("TARGET.BIN"), "target");

    // The directory is read straight from the host, because a left-over temporary file might be
    // missing from a DOS listing or appear there under an alias.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison; capitals come first, which puts Twin.bin ahead of twin.bin.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ALIAS.BIN", "LOCKED.BIN", "OLD.BIN", "SECOND.BIN",
                                               "SUB", "TARGET.BIN", "Twin.bin", "twin.bin"}));
}

TEST_F(HostFiles, OpenFailuresHaveTheirKinds) {
    makeDir("SUB");
    make("SUB/FILE.BIN");
    ASSERT_EQ(mkfifo((root / "PIPE").c_str(), 0644), 0);
    std::filesystem::create_symlink(temp.path() / "escaped.bin", root / "DANGLING");
    // A file used as a directory, as in SUB\FILE.BIN\A.BIN, counts as a missing path. Names that
    // reach something that cannot be opened as a file, the root included, give AccessError. The
    // pipe has to be refused without an ordinary open for reading, which would wait for a writer
    // and hang the test.
    const std::tuple<const char*, OpenMode, FileError> cases[] = {
        {"C:\\NOSUCH.BIN", OpenMode::Read, FileError::NotFound},
        {"C:\\NODIR\\A.BIN", OpenMode::Read, FileError::PathNotFound},
        {"C:\\NODIR\\A.BIN", OpenMode::Output, FileError::PathNotFound},
        {"C:\\SUB\\FILE.BIN\\A.BIN", OpenMode::ReadWrite, FileError::PathNotFound},
        {"Q:\\A.BIN", OpenMode::Read, FileError::PathNotFound},
        {"Q:\\A.BIN", OpenMode::Output, FileError::PathNotFound},
        {"C:\\SUB", OpenMode::Read, FileError::AccessError},
        {"C:\\SUB", OpenMode::ReadWrite, FileError::AccessError},
        {"C:\\", OpenMode::Read, FileError::AccessError},
        {"C:\\SUB\\", OpenMode::Output, FileError::AccessError},
        {"C:\\PIPE", OpenMode::Read, FileError::AccessError},
        {"C:\\DANGLING", OpenMode::Output, FileError::AccessError},
    };
    for (const auto& [name, mode, kind] : cases) {
        EXPECT_EQ(files->open(name, mode).error, kind) << name << " " << static_cast<int>(mode);
    }
    // A dangling link is never followed to create a file outside the tree.
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "escaped.bin"));
}

// A file this user may read but not write (another owner's) opens as on a write-protected disk:
// it reads, and every write is refused with 70, leaving it as it was.
TEST_F(HostFiles, FileTheUserMayNotWriteOpensWriteProtected) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    make("OTHERS.BIN", "abc");
    // The child looks the file up by its path as another user, so both directories must let others
    // pass through; 0755 does that.
    for (const auto& dir : {temp.path(), root})
        ::chmod(dir.c_str(), 0755);
    // Root's rights cannot be taken back once given up, so that step is left to a child, and the
    // parent keeps them for the clean-up and for later tests.
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The group has to change first: after setuid the process is no longer root and may not
        // change its group any more.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(10);
        // The open succeeds although it asks for writing, and the refusal comes later from write.
        // The child reports through exit codes, because an assertion that failed in its copy of
        // the test would not reach the parent; _exit also skips the destructors, so the child does
        // not clean up the parent's directory.
        const FileResult<FileHandle> opened = files->open("C:\\OTHERS.BIN", OpenMode::ReadWrite);
        if (!opened.ok()) ::_exit(11);
        std::array<std::uint8_t, 3> buffer{};
        const FileResult<std::size_t> got = files->read(opened.value, buffer);
        if (!got.ok() || got.value != 3 || buffer[0] != 'a') ::_exit(12);
        const std::array<std::uint8_t, 1> byte{'z'};
        if (files->write(opened.value, byte) != FileError::PermissionDenied) ::_exit(13);
        // Output would have to empty the file at once, so here the refusal cannot wait for the
        // first write and comes from the open.
        if (files->open("C:\\OTHERS.BIN", OpenMode::Output).error != FileError::PermissionDenied)
            ::_exit(14);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this has to hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 open, 12 read, 13 write, 14 output";
    EXPECT_EQ(contents("OTHERS.BIN"), "abc");
}

TEST_F(HostFiles, TooManyOpenFilesIsKind67) {
    make("A.BIN");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The lowest free descriptor becomes the limit, so the next open has none left.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = saved;
    // The limit is one more than the highest descriptor allowed. If the lowest free one is 5, a
    // limit of 5 allows 0 to 4, which are all in use. Only the soft limit is lowered, so it can be
    // raised again without special rights.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The result is kept and judged after the limit is back, so that nothing else in the test runs
    // short of descriptors.
    const FileResult<FileHandle> opened = files->open("C:\\A.BIN", OpenMode::Read);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(opened.error, FileError::TooManyFiles);
}

TEST_F(HostFiles, InjectedFaultsFailTheOperationWithTheirKind) {
    make("A.BIN", "abc");
    const FileHandle file = files->open("C:\\A.BIN", OpenMode::ReadWrite).value;
    std::array<std::uint8_t, 2> buffer{};
    // Each operation meets each kind in turn, which shows that the kind comes out as it was put
    // in. A fault is set right before the one call that uses it up, so none is left over for the
    // next operation.
    for (const FileError kind : {FileError::NotReady, FileError::DiskFull,
                                 FileError::PermissionDenied, FileError::TooManyFiles}) {
        files->faults().fail(FileOp::Open, kind);
        EXPECT_EQ(files->open("C:\\A.BIN", OpenMode::Read).error, kind);
        files->faults().fail(FileOp::Read, kind);
        EXPECT_EQ(files->read(file, buffer).error, kind);
        files->faults().fail(FileOp::Write, kind);
        EXPECT_EQ(files->write(file, bytes("zz")), kind);
        files->faults().fail(FileOp::Length, kind);
        EXPECT_EQ(files->length(file).error, kind);
        files->faults().fail(FileOp::Seek, kind);
        EXPECT_EQ(files->seek(file, 0), kind);
        files->faults().fail(FileOp::Delete, kind);
        EXPECT_EQ(files->deleteFile("C:\\A.BIN"), kind);
    }
    files->close(file);
    // The text is whole after four refused writes of "zz" and four refused deletions: an injected
    // fault stops the operation before it touches the file.
    EXPECT_EQ(contents("A.BIN"), "abc");
}

TEST_F(HostFiles, FaultsLastOnceOrUntilClearedAndCanBeLimitedToAName) {
    make("VIEWED.BIN");
    make("TARGET.BIN");
    // The name is limited by "target", in small letters and without an extension, and still holds
    // for TARGET.BIN: a part of the name is enough, and case does not count.
    files->faults().fail(FileOp::Open, FileError::NotReady, FaultInjector::Repeat::UntilCleared,
                         "target");
    // Repeating the pair shows that the fault is not used up, and that opening another file in
    // between neither fails nor ends it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(files->open("C:\\TARGET.BIN", OpenMode::Read).error, FileError::NotReady);
        EXPECT_TRUE(files->open("C:\\VIEWED.BIN", OpenMode::Read).ok());
    }
    files->faults().clear();
    EXPECT_TRUE(files->open("C:\\TARGET.BIN", OpenMode::Read).ok());

    // Without a repeat argument a fault strikes once. NotFound for a file that plainly exists
    // shows that the error is the injected one.
    files->faults().fail(FileOp::Open, FileError::NotFound);
    EXPECT_EQ(files->open("C:\\VIEWED.BIN", OpenMode::Read).error, FileError::NotFound);
    EXPECT_TRUE(files->open("C:\\VIEWED.BIN", OpenMode::Read).ok());
}

TEST_F(HostFiles, FlushKeepsTheFileOpenAndReportsAFailure) {
    const FileHandle file = files->open("C:\\OUT.BIN", OpenMode::Output).value;
    EXPECT_EQ(files->write(file, bytes("abc")), FileError::None);
    EXPECT_EQ(files->flush(file), FileError::None);
    files->faults().fail(FileOp::Flush, FileError::NotReady);
    EXPECT_EQ(files->flush(file), FileError::NotReady);
    // The failed flush cost neither the handle nor its position: "d" is written right behind
    // "abc".
    EXPECT_EQ(files->write(file, bytes("d")), FileError::None);
    files->close(file);
    // The injected fault was used up by the flush above, so this NotReady comes from the closed
    // handle.
    EXPECT_EQ(files->flush(file), FileError::NotReady) << "a closed handle";
    EXPECT_EQ(contents("OUT.BIN"), "abcd");
}

TEST_F(HostFiles, AShortWriteWritesItsPartAndReportsDiskFull) {
    const FileHandle file = files->open("C:\\OUT.BIN", OpenMode::Output).value;
    // Of the six bytes, three reach the file before DiskFull is reported. The position stands
    // behind them, so the next write, which is not cut short, puts "XY" at 3 and the file ends as
    // "abcXY".
    files->faults().shortWrite(3);
    EXPECT_EQ(files->write(file, bytes("abcdef")), FileError::DiskFull);
    EXPECT_EQ(files->length(file).value, 3u);
    EXPECT_EQ(files->write(file, bytes("XY")), FileError::None);
    files->close(file);
    EXPECT_EQ(contents("OUT.BIN"), "abcXY");
}

// A bad spot fails every positioned read that asks for its byte, after the bytes before it, as a
// damaged disk does; a read that stops short of it, or starts after it, goes through.
TEST_F(HostFiles, ABadSpotFailsThePositionedReadsThatReachIt) {
    make("ONE.BIN", "0123456789");
    const FileHandle one = files->open("C:\\ONE.BIN", OpenMode::Read).value;
    std::array<std::uint8_t, 4> four{};
    // Returns the bytes that arrived even when the read failed, so the count in a failed result
    // has to be right as well. Inside the lambda the local named bytes hides the helper of that
    // name.
    const auto readAt = [&](std::uint64_t offset) {
        const FileResult<std::size_t> got = files->readAt(one, offset, four);
        const std::string bytes(four.begin(),
                                four.begin() + static_cast<std::ptrdiff_t>(got.value));
        return got.ok() ? bytes : bytes + " failed";
    };
    // With byte 6 bad and four bytes asked for, a read at 4 covers 4 to 7 and gives "45" before it
    // fails, and one at 6 fails with nothing. A read at 2 ends at 5 and one at 7 starts behind the
    // spot, so both go through.
    files->faults().badSpot(6, FileError::NotReady);
    EXPECT_EQ(readAt(4), "45 failed");
    EXPECT_EQ(readAt(6), " failed");
    EXPECT_EQ(readAt(4), "45 failed") << "every time";
    EXPECT_EQ(readAt(2), "2345");
    EXPECT_EQ(readAt(7), "789");
    // Three reads failed, at 4, at 6 and at 4 again; the two that went through are not counted.
    EXPECT_EQ(files->faults().taken(FileOp::Read), 3);
    files->faults().clear();
    EXPECT_EQ(readAt(4), "4567");
    files->close(one);
}

// Every name that reaches one host file gives its identity: an alias, a second drive, a symbolic
// link, an open handle and the directory listing alike.
TEST_F(HostFiles, NamesHandlesAndEntriesOfOneFileShareItsIdentity) {
    make("longfilename.txt", "x");
    make("OTHER.BIN", "y");
    std::filesystem::create_symlink(root / "longfilename.txt", root / "LINK.TXT");
    const std::optional<FileIdentity> viaAlias = files->identify("C:\\LONGFI~1.TXT");
    ASSERT_TRUE(viaAlias.has_value());
    EXPECT_EQ(files->identify("C:\\LINK.TXT"), viaAlias);
    EXPECT_NE(files->identify("C:\\OTHER.BIN"), viaAlias);
    EXPECT_FALSE(files->identify("C:\\MISSING.BIN").has_value());
    // The root of a drive gives no identity, just as a missing file gives none, so callers have to
    // test the result before using it.
    EXPECT_FALSE(files->identify("C:\\").has_value());

    const FileHandle file = files->open("C:\\LINK.TXT", OpenMode::Read).value;
    EXPECT_EQ(files->identify(file), viaAlias);
    files->close(file);
    EXPECT_FALSE(files->identify(file).has_value()) << "a closed handle is no file";

    const Listing listing = list("C:\\LONGFI~1.TXT");
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].identity, *viaAlias);
}

// Opened by its identity, a name opens only the file it reached when that was taken: whatever
// has the name since is refused as a missing file, and never waited on.
TEST_F(HostFiles, OpenByIdentityOpensOnlyThatFile) {
    // Each case changes what has the name between taking the identity and opening with it. The
    // label tells the one case that must succeed from the others.
    const std::pair<const char*, std::function<void(const std::filesystem::path&)>> cases[] = {
        {"kept", [](const std::filesystem::path&) {}},
        {"removed", [](const std::filesystem::path& p) { std::filesystem::remove(p); }},
        {"saved over",
         [](const std::filesystem::path& p) {
             // The new text goes to a second file that is then renamed over the first. Both exist
             // together for a moment, so they are certain to be different host files. The unnamed
             // stream is closed at the end of this statement, before the rename.
             std::ofstream(p.string() + ".new") << "new";
             std::filesystem::rename(p.string() + ".new", p);
         }},
        {"a pipe",
         [](const std::filesystem::path& p) {
             // Once the file is removed, the host may give its inode number to the pipe, so a
             // comparison of that number alone might not tell them apart. A blocking open would
             // hang here, as nobody writes to the pipe.
             std::filesystem::remove(p);
             ::mkfifo(p.c_str(), 0644);
         }},
        {"a directory",
         [](const std::filesystem::path& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }},
    };
    for (const auto& [label, change] : cases) {
        const std::filesystem::path path = make("DATA.BIN", "abc");
        const FileIdentity identity = *files->identify("C:\\DATA.BIN");
        change(path);
        const FileResult<FileHandle> opened = files->open("C:\\DATA.BIN", identity);
        // The label is a plain pointer, so it is wrapped to compare the text and not the address.
        if (std::string_view(label) == "kept") {
            ASSERT_TRUE(opened.ok());
            EXPECT_EQ(readAll(*files, opened.value), "abc");
            files->close(opened.value);
        } else {
            EXPECT_EQ(opened.error, FileError::NotFound) << label;
        }
        // By now the path may be a file, a pipe, a directory or nothing at all; remove_all copes
        // with each of them and frees the name for the next round.
        std::filesystem::remove_all(path);
    }
    // A missing directory is reported as such before any identity comes into play.
    EXPECT_EQ(files->open("C:\\NODIR\\DATA.BIN", FileIdentity{}).error, FileError::PathNotFound);
}

// A file opened for reading is written only after allowWriting, which opens the same file again
// even when its name has gone to another; read-only holds for every user.
TEST_F(HostFiles, WritingIsAllowedOnTheSameFileOnly) {
    const std::filesystem::path path = make("DATA.BIN", "abc");
    // Opening by identity gives a handle for reading, which is why the first write below is
    // refused although the file's mode would allow it.
    const FileHandle file = files->open("C:\\DATA.BIN", *files->identify("C:\\DATA.BIN")).value;
    EXPECT_EQ(files->write(file, bytes("x")), FileError::PermissionDenied);
    // The extra link keeps a name on the opened file, so that its text can still be checked after
    // NEW.BIN has been renamed over DATA.BIN.
    std::filesystem::create_hard_link(path, root / "KEPT.BIN");
    make("NEW.BIN", "new");
    std::filesystem::rename(root / "NEW.BIN", path);
    // The position is set before writing is allowed and must survive that step: "Z" lands on byte
    // 1 and turns "abc" into "aZc".
    ASSERT_EQ(files->seek(file, 1), FileError::None);
    ASSERT_EQ(files->allowWriting(file), FileError::None);
    EXPECT_EQ(files->write(file, bytes("Z")), FileError::None) << "at the position it had";
    // Asking again for a handle that may already write is no error.
    EXPECT_EQ(files->allowWriting(file), FileError::None);
    files->close(file);
    EXPECT_EQ(contents("KEPT.BIN"), "aZc");
    EXPECT_EQ(contents("DATA.BIN"), "new");

    ::chmod(path.c_str(), 0444);
    const FileHandle locked = files->open("C:\\DATA.BIN", OpenMode::Read).value;
    // Mode 0444 refuses writing here even to root. The kind is PermissionDenied, where opening
    // such a file with ReadWrite gives AccessError.
    EXPECT_EQ(files->allowWriting(locked), FileError::PermissionDenied);
    files->close(locked);
    EXPECT_EQ(contents("DATA.BIN"), "new");
}

// Attribute changes held to a file leave alone whatever has its name since, and through an open
// file they reach it wherever it went.
TEST_F(HostFiles, AttributeChangesHeldToAFileTouchNothingElse) {
    const std::filesystem::path path = make("DATA.BIN", "abc");
    ::chmod(path.c_str(), 0444);
    const FileIdentity identity = *files->identify("C:\\DATA.BIN");
    // The identity still fits the name, so the change is made, and 0444 becomes 0644.
    ASSERT_EQ(files->setFileAttributes("C:\\DATA.BIN", 0, identity), DosError::None);
    EXPECT_EQ(modeOf(path), 0644u);
    const FileHandle file = files->open("C:\\DATA.BIN", identity).value;
    std::filesystem::rename(path, root / "KEPT.BIN");
    make("DATA.BIN", "new");
    // DATA.BIN is another file by now. The mismatch is answered with FileNotFound, and the new
    // file's mode stays as it was.
    EXPECT_EQ(files->setFileAttributes("C:\\DATA.BIN", attr::ReadOnly, identity),
              DosError::FileNotFound);
    EXPECT_EQ(modeOf(path), 0644u) << "the newcomer keeps its mode";
    // The handle needs no name, so the change follows the file to KEPT.BIN, whose mode goes from
    // 0644 back to 0444.
    EXPECT_EQ(files->setFileAttributes(file, attr::ReadOnly), DosError::None);
    EXPECT_EQ(modeOf(root / "KEPT.BIN"), 0444u);
    files->close(file);
    EXPECT_EQ(files->setFileAttributes(file, attr::ReadOnly), DosError::FileNotFound);
    std::filesystem::remove(path);
    // Without an identity a pipe is answered with AccessDenied; with one that belongs to another
    // file it counts as missing.
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(files->setFileAttributes("C:\\DATA.BIN", 0, identity), DosError::FileNotFound);
}

// Seen by a user who cannot change it (another owner's file), a file without write permission
// is not reported read-only: it is viewed as on a write-protected disk, and writing it is
// refused. The user's own such file keeps its read-only attribute.
TEST_F(HostFiles, ReadOnlyIsReportedOnlyWhereTheUserCanChangeIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    constexpr uid_t nobody = 65534;
    make("OTHERS.BIN", "abc");
    make("OTHERS.RW", "abc");
    // OWN.BIN and OTHERS.BIN end up with the same mode, 0444, and differ in their owner, so only
    // the owner can explain why one is reported read-only and the other is not.
    const std::filesystem::path own = make("OWN.BIN", "abc");
    ::chmod((root / "OTHERS.BIN").c_str(), 0444);
    ::chmod(own.c_str(), 0444);
    ASSERT_EQ(::chown(own.c_str(), nobody, nobody), 0);
    for (const auto& dir : {temp.path(), root})
        ::chmod(dir.c_str(), 0755);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(10);
        DirEntry entry;
        if (files->findEntry("C:\\OTHERS.BIN", 0x17, entry) != FindStatus::Found ||
            (entry.attributes & attr::ReadOnly) != 0)
            ::_exit(11);
        if (files->findEntry("C:\\OWN.BIN", 0x17, entry) != FindStatus::Found ||
            (entry.attributes & attr::ReadOnly) == 0)
            ::_exit(12);
        for (const char* name : {"C:\\OTHERS.BIN", "C:\\OTHERS.RW"}) {
            // This open asks for reading only, so it succeeds for both files. The refusal comes
            // from allowWriting, whether or not the owner's write bit is set.
            const FileResult<FileHandle> opened = files->open(name, *files->identify(name));
            if (!opened.ok() || readAll(*files, opened.value) != "abc") ::_exit(13);
            if (files->allowWriting(opened.value) != FileError::PermissionDenied) ::_exit(14);
        }
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10 setuid, 11 others' read-only, 12 own read-only, 13 open, 14 writing";
    // The parent asks about the same file as root and does see the attribute: the answer depends
    // on who is asking, not on the mode alone.
    DirEntry entry;
    ASSERT_EQ(files->findEntry("C:\\OTHERS.BIN", 0x17, entry), FindStatus::Found);
    EXPECT_NE(entry.attributes & attr::ReadOnly, 0) << "the superuser may change it";
    EXPECT_EQ(contents("OTHERS.RW"), "abc");
}

// On a read-only mount nobody can clear a read-only attribute, the superuser included: such a
// file is not reported read-only, and every file there opens for viewing and refuses writing.
TEST_F(HostFiles, FilesOnAReadOnlyMountAreViewedWriteProtected) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    const pid_t child = ::fork();
    // The child takes a mount namespace of its own and makes all mounts in it private before
    // adding one. Without the second step the tmpfs could spread to the parent wherever mounts are
    // shared.
    if (child == 0) {
        // A mount of the child's own, gone with it.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", root.c_str(), "tmpfs", 0, nullptr) != 0)
            ::_exit(77);
        // The files have to be made between the two mounts: earlier ones would be hidden under the
        // tmpfs, and later ones could not be made on a read-only mount.
        make("LOCKED.BIN", "abc");
        make("PLAIN.BIN", "abc");
        ::chmod((root / "LOCKED.BIN").c_str(), 0444);
        // From here on the host refuses every change below root, to the superuser as well. Code 77
        // stands apart from the codes 11 to 15 of the checks, so the parent can tell a set-up that
        // was not possible from a check that failed.
        if (::mount(nullptr, root.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            ::_exit(77);
        DirEntry entry;
        if (files->findEntry("C:\\LOCKED.BIN", 0x17, entry) != FindStatus::Found ||
            (entry.attributes & attr::ReadOnly) != 0)
            ::_exit(11);
        for (const char* name : {"C:\\LOCKED.BIN", "C:\\PLAIN.BIN"}) {
            const FileResult<FileHandle> opened = files->open(name, *files->identify(name));
            if (!opened.ok() || readAll(*files, opened.value) != "abc") ::_exit(12);
            if (files->allowWriting(opened.value) != FileError::PermissionDenied) ::_exit(13);
        }
        // PLAIN.BIN has its write bit and the identity fits, so nothing but the mount can refuse
        // the replacement.
        if (files->replaceWithEmptyFile("C:\\PLAIN.BIN", *files->identify("C:\\PLAIN.BIN")) !=
            FileError::PermissionDenied)
            ::_exit(14);
        if (files->openUnnamed("C:\\PLAIN.KVB").error != FileError::PermissionDenied) ::_exit(15);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Even root may be kept from mounting, for instance inside a container; that skips the test
    // instead of failing it.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "11 read-only shown, 12 open, 13 writing, 14 replacing, 15 unnamed file";
}

}  // namespace
}  // namespace zephyra
