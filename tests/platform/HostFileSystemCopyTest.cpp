#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostFilesFixture.h"
#include "platform/disk/UnnamedFile.h"

namespace zephyra {
namespace {

namespace fs = std::filesystem;
using HostCopies = HostFilesTest;
using scripted::namesIn;

std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

ino_t inodeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// An unnamed file is in no directory until it is named, whatever is written to it; closed before
// that, it is gone.
TEST_F(HostCopies, UnnamedFileHasNoNameUntilItIsNamed) {
    make("OLD.KVB", "earlier");
    const ino_t earlier = inodeOf(root / "OLD.KVB");
    for (const char* name : {"C:\\NEW.KVB", "C:\\OLD.KVB"}) {
        const FileResult<FileHandle> given = files->openUnnamed(name);
        ASSERT_TRUE(given.ok()) << name;
        ASSERT_EQ(files->write(given.value, bytes("copy")), FileError::None);
        EXPECT_EQ(files->length(given.value).value, 4u);
        EXPECT_EQ(namesIn(root), std::vector<std::string>{"OLD.KVB"}) << name;
        files->close(given.value);
        EXPECT_EQ(namesIn(root), std::vector<std::string>{"OLD.KVB"}) << name;
        EXPECT_EQ(contents("OLD.KVB"), "earlier");
    }
    for (const char* name : {"C:\\NEW.KVB", "C:\\OLD.KVB"}) {
        const FileHandle file = files->openUnnamed(name).value;
        ASSERT_EQ(files->write(file, bytes("whole copy")), FileError::None);
        EXPECT_EQ(files->nameFile(file), FileError::None) << name;
        // Still the same open file, now under its name.
        EXPECT_EQ(files->identify(file), files->identify(name));
        files->close(file);
    }
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"NEW.KVB", "OLD.KVB"}));
    EXPECT_EQ(contents("NEW.KVB"), "whole copy");
    EXPECT_EQ(contents("OLD.KVB"), "whole copy");
    EXPECT_NE(inodeOf(root / "OLD.KVB"), earlier);
}

// Naming takes the name from a link or a second name of another file; that file keeps its bytes.
// A lower-case host name that the DOS name reaches is the one replaced.
TEST_F(HostCopies, NamingReplacesLinksWithoutTouchingTheirFiles) {
    make("FILE.BIN", "the file");
    fs::create_symlink("FILE.BIN", root / "SOFT.KVB");
    fs::create_hard_link(root / "FILE.BIN", root / "HARD.KVB");
    make("lower.kvb", "lower");
    for (const char* name : {"C:\\SOFT.KVB", "C:\\HARD.KVB", "C:\\LOWER.KVB"}) {
        const FileHandle file = files->openUnnamed(name).value;
        ASSERT_EQ(files->write(file, bytes("backup")), FileError::None);
        EXPECT_EQ(files->nameFile(file), FileError::None) << name;
        files->close(file);
    }
    EXPECT_EQ(namesIn(root),
              (std::vector<std::string>{"FILE.BIN", "HARD.KVB", "SOFT.KVB", "lower.kvb"}));
    for (const char* host : {"SOFT.KVB", "HARD.KVB", "lower.kvb"}) {
        EXPECT_FALSE(fs::is_symlink(root / host)) << host;
        EXPECT_EQ(contents(host), "backup") << host;
    }
    EXPECT_EQ(contents("FILE.BIN"), "the file");
    EXPECT_EQ(fs::hard_link_count(root / "FILE.BIN"), 1u);
}

// What no file may replace is refused before anything is made, and again at the naming when it
// came meanwhile; nothing is touched either way.
TEST_F(HostCopies, NamesNoFileCanTakeAreRefused) {
    make("elsewhere.bin", "outside");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"DIR.KVB", [&] { makeDir("DIR.KVB"); }},
        {"PIPE.KVB", [&] { ::mkfifo((root / "PIPE.KVB").c_str(), 0644); }},
        {"OUT.KVB", [&] { fs::create_symlink(temp.path() / "outside.bin", root / "OUT.KVB"); }},
        {"GONE.KVB", [&] { fs::create_symlink("nowhere", root / "GONE.KVB"); }},
        {"LOCKED.KVB",
         [&] {
             make("LOCKED.KVB", "read-only");
             ::chmod((root / "LOCKED.KVB").c_str(), 0444);
         }},
    };
    std::ofstream(temp.path() / "outside.bin") << "outside";
    for (const bool meanwhile : {false, true}) {
        for (const auto& [host, put] : cases) {
            const std::string name = std::string("C:\\") + host;
            const FileError expected = std::string(host) == "LOCKED.KVB"
                                           ? FileError::PermissionDenied
                                           : FileError::FileExists;
            std::optional<FileHandle> file;
            if (meanwhile) file = files->openUnnamed(name).value;
            put();
            const std::vector<std::string> before = namesIn(root);
            if (meanwhile) {
                EXPECT_EQ(files->nameFile(*file), expected) << name;
                files->close(*file);
            } else {
                EXPECT_EQ(files->openUnnamed(name).error, expected) << name;
            }
            EXPECT_EQ(namesIn(root), before) << name;
            fs::remove_all(root / host);
        }
    }
    EXPECT_EQ(contents("elsewhere.bin"), "outside");
}

// Where the file system makes no files without a name, the file has a hidden name of its own
// that nothing else has, gone once it is named or given up; a file that took that name meanwhile
// is never removed in its place.
TEST_F(HostCopies, FilesOfTheirOwnNameWhereTheFileSystemHasNoUnnamedOnes) {
    using namespace unnamedFiles;
    make("OLD.KVB", "earlier");
    for (const bool replace : {false, true}) {
        const std::size_t before = namesIn(root).size();
        Made made = create(root, Way::OwnName);
        ASSERT_GE(made.fd, 0);
        ASSERT_TRUE(made.ownName);
        EXPECT_EQ(made.ownName->parent_path(), root);
        EXPECT_EQ(made.ownName->filename().string().front(), '.');
        EXPECT_EQ(namesIn(root).size(), before + 1);
        ASSERT_EQ(::write(made.fd, "new", 3), 3);
        const fs::path target = root / (replace ? "OLD.KVB" : "NEW.KVB");
        if (!replace) {
            make("NEW.KVB", "came meanwhile");
            EXPECT_EQ(giveName(made.fd, made.ownName, target, false), EEXIST);
            EXPECT_EQ(contents("NEW.KVB"), "came meanwhile");
            fs::remove(target);
        }
        EXPECT_EQ(giveName(made.fd, made.ownName, target, replace), 0);
        EXPECT_FALSE(made.ownName);
        ::close(made.fd);
        EXPECT_EQ(contents(target.filename()), "new");
    }
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"NEW.KVB", "OLD.KVB"}));

    Made made = create(root, Way::OwnName);
    const fs::path own = *made.ownName;
    forget(made.fd, made.ownName);
    EXPECT_FALSE(fs::exists(own));
    made.ownName = own;
    std::ofstream(own) << "someone's";
    forget(made.fd, made.ownName);
    ::close(made.fd);
    EXPECT_TRUE(fs::exists(own));
}

// The stretches of data in a file with holes, and the holes a longer length leaves.
TEST_F(HostCopies, DataStretchesSkipTheHoles) {
    constexpr std::uint64_t mib = 1 << 20;
    const fs::path path = make("SPARSE.BIN");
    fs::resize_file(path, 10 * mib);
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(4 * mib);
        out << "abc";
        out.seekp(8 * mib);
        out << "def";
    }
    const FileHandle file = files->open("C:\\SPARSE.BIN", OpenMode::Read).value;
    std::vector<DataRange> stretches;
    for (std::uint64_t at = 0;;) {
        const FileResult<DataRange> found = files->dataFrom(file, at);
        ASSERT_TRUE(found.ok());
        if (found.value.start == 10 * mib) break;
        ASSERT_LT(found.value.start, found.value.end);
        stretches.push_back(found.value);
        at = found.value.end;
    }
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_LE(stretches[0].start, 4 * mib);
    EXPECT_GE(stretches[0].end, 4 * mib + 3);
    EXPECT_LT(stretches[0].end, 8 * mib);
    EXPECT_LE(stretches[1].start, 8 * mib);
    EXPECT_GE(stretches[1].end, 8 * mib + 3);
    EXPECT_EQ(files->dataFrom(file, 20 * mib).value.start, 10 * mib);
    files->faults().fail(FileOp::Seek, FileError::NotReady);
    EXPECT_EQ(files->dataFrom(file, 0).error, FileError::NotReady);
    EXPECT_EQ(files->setLength(file, 0), FileError::PermissionDenied) << "opened for reading";
    files->close(file);

    const FileHandle grown = files->openUnnamed("C:\\GROWN.KVB").value;
    ASSERT_EQ(files->write(grown, bytes("x")), FileError::None);
    ASSERT_EQ(files->setLength(grown, 64 * mib), FileError::None);
    ASSERT_EQ(files->nameFile(grown), FileError::None);
    files->close(grown);
    struct stat st {};
    ASSERT_EQ(::stat((root / "GROWN.KVB").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(64 * mib));
    EXPECT_LT(st.st_blocks, 64) << "a hole takes no room";
}

// A Rename fault leaves the file unnamed; an action armed for a moment runs once, just before the
// operation.
TEST_F(HostCopies, NamingFaultsAndActionsAtAMoment) {
    const FileHandle file = files->openUnnamed("C:\\NEW.KVB").value;
    int acted = 0;
    files->faults().actBefore(FileOp::Rename, [&] {
        ++acted;
        EXPECT_FALSE(fs::exists(root / "NEW.KVB"));
    });
    files->faults().fail(FileOp::Rename, FileError::NotReady);
    EXPECT_EQ(files->nameFile(file), FileError::NotReady);
    EXPECT_TRUE(namesIn(root).empty());
    EXPECT_EQ(files->nameFile(file), FileError::None);
    EXPECT_EQ(acted, 1);
    files->close(file);
    EXPECT_EQ(namesIn(root), std::vector<std::string>{"NEW.KVB"});
}

}  // namespace
}  // namespace zephyra
