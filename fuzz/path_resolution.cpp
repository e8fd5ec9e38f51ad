// DOS paths through the host file system, on a small tree with links of every kind: inside,
// outside (absolute and relative), to the root, upwards, to itself, dangling. Whatever the path
// and the operation, nothing outside a drive's directory is opened, created, changed or deleted,
// and every name a search gives is a DOS name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "FuzzCheck.h"
#include "platform/disk/DosNames.h"
#include "platform/disk/HostFileSystem.h"

namespace fs = std::filesystem;
using namespace zephyra;

namespace {

// A scratch directory holding three siblings: what C: maps to, a part no drive may reach, and the
// current directory. D: is laid over the SUB directory of C:, so one file can be inside one drive
// and outside the other.
struct Tree {
    fs::path top, drive, outside, current;

    Tree() {
        // mkdtemp writes the unique name over the X's in place, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zephyra-fuzz-XXXXXX";
        top = ::mkdtemp(pattern);
        drive = top / "c";
        outside = top / "outside";
        current = top / "cwd";
        build();
    }
    ~Tree() {
        std::error_code error;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        // remove_all deletes links themselves without following them, which matters with ROOTLINK
        // pointing at "/".
        fs::remove_all(top, error);
    }

    static void write(const fs::path& path, std::string_view content) {
        std::ofstream(path, std::ios::binary) << content;
    }

    // Runs from the constructor and again after an input that changed the drive, so it must work
    // both with and without an earlier tree in place.
    void build() {
        std::error_code error;
        for (const fs::path& dir : {drive, outside, current}) {
            // Removing entries needs write and search permission on their directory. On the first
            // build the directories don't exist yet, and the error is ignored.
            fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, error);
            fs::remove_all(dir, error);
        }
        fs::create_directories(outside / "DIR");
        write(outside / "SECRET.BIN", "outside");
        fs::create_directories(drive / "SUB" / "DEEP");
        fs::create_directories(current);
        write(drive / "FILE.BIN", "file");
        write(drive / "lower.txt", "lower");
        write(drive / "long host name.data", "long");
        write(drive / "SUB" / "IN.BIN", "in");
        write(drive / "SUB" / "DEEP" / "X", "x");
        write(drive / "RO.BIN", "read-only");
        fs::permissions(drive / "RO.BIN", fs::perms(0444));
        write(current / "DIRMAINC.CLR", "MONO");
        fs::create_symlink(outside, drive / "ABSOUT");
        fs::create_symlink("../outside", drive / "RELOUT");
        fs::create_symlink("../outside/SECRET.BIN", drive / "FILEOUT.BIN");
        // NEW.BIN does not exist outside, so a create that followed this link would show up as a
        // new entry in the outside snapshot.
        fs::create_symlink("../outside/NEW.BIN", drive / "NEWOUT.BIN");
        fs::create_symlink("SUB", drive / "INLINK");
        fs::create_symlink("SUB/IN.BIN", drive / "INFILE.BIN");
        fs::create_symlink("LOOP", drive / "LOOP");
        fs::create_symlink("nowhere", drive / "DANGLE");
        fs::create_symlink("/", drive / "ROOTLINK");
        fs::create_symlink("..", drive / "UP");
        fs::create_symlink("../..", drive / "SUB" / "BACK");
        fs::create_symlink(".", drive / "SUB" / "SELF");
        fs::create_symlink("..", drive / "SUB" / "UPC");  // inside C: but above D:
        fs::create_symlink("../FILE.BIN", drive / "SUB" / "CFILE.BIN");
    }

    // Every entry below dir, links not followed: its kind, permissions, size and content.
    using Snapshot = std::map<std::string, std::tuple<unsigned, std::uintmax_t, std::string>>;
    static Snapshot snapshot(const fs::path& dir) {
        Snapshot out;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(dir, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            struct stat st {};
            // lstat describes the link and not its target, so a replaced or retargeted link counts
            // as a change, and dangling and looping links are recorded too.
            if (::lstat(it->path().c_str(), &st) != 0) continue;
            std::string content;
            if (S_ISREG(st.st_mode)) {
                std::ifstream in(it->path(), std::ios::binary);
                content.assign(std::istreambuf_iterator<char>(in), {});
            } else if (S_ISLNK(st.st_mode)) {
                content = fs::read_symlink(it->path(), error).string();
            }
            // st_mode carries both kind and permissions. Times are left out, so merely reading a
            // file is no change.
            out[it->path().string()] = {st.st_mode, static_cast<std::uintmax_t>(st.st_size),
                                        content};
        }
        return out;
    }

    // The regular files below dir, by identity.
    static std::set<std::pair<std::uint64_t, std::uint64_t>> filesBelow(const fs::path& dir) {
        // Device and inode name the file itself, whatever path or link led to it.
        std::set<std::pair<std::uint64_t, std::uint64_t>> out;
        for (const auto& [path, entry] : snapshot(dir)) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                out.emplace(st.st_dev, st.st_ino);
        }
        return out;
    }
};

// Built at the first call and shared by all inputs of the process. A broken property ends in
// abort, which runs no destructors, so the directory then stays on disk.
Tree& tree() {
    static Tree instance;
    return instance;
}

bool isSearchName(std::string_view name) {
    return name == "." || name == ".." || dosNames::isValid(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the operation and the rest is the path, which may be empty. Returning
    // -1 tells libFuzzer to keep the input out of its corpus.
    if (size < 1 || size > 300) return -1;
    Tree& t = tree();
    // Both snapshots are taken once, at the first accepted input, before any operation has touched
    // the tree.
    static const Tree::Snapshot outsideBefore = Tree::snapshot(t.outside);
    static const Tree::Snapshot driveBefore = Tree::snapshot(t.drive);

    DriveMap drives;
    drives.roots['C' - 'A'] = t.drive;
    drives.roots['D' - 'A'] = t.drive / "SUB";
    drives.currentDirectory = t.current;
    const std::string_view path(reinterpret_cast<const char*>(data + 1), size - 1);
    // The directory the path's drive stands for, which nothing it reaches may lie outside.
    fs::path reach = t.current;
    // A path without a drive, or with a letter other than C or D, keeps the current directory as
    // its limit.
    if (path.size() >= 2 && path[1] == ':') {
        if (path[0] == 'c' || path[0] == 'C') reach = t.drive;
        if (path[0] == 'd' || path[0] == 'D') reach = t.drive / "SUB";
    }
    {
        // The inner scope destroys the file system before the snapshots below are compared.
        HostFileSystem files(std::move(drives));
        const auto checkOpened = [&](FileResult<FileHandle> opened) {
            if (!opened.ok()) return;
            const std::optional<FileIdentity> id = files.identify(opened.value);
            FUZZ_CHECK(id.has_value());
            // The set is gathered after the open, so a file just created is in it. For
            // "D:CFILE.BIN" the limit is SUB, and an open that reached FILE.BIN in C: would fail
            // here.
            FUZZ_CHECK(Tree::filesBelow(reach).contains({id->device, id->inode}));
            std::uint8_t byte = 0;
            [[maybe_unused]] const auto got = files.read(opened.value, std::span(&byte, 1));
            files.close(opened.value);
        };
        // A first byte of 10 gives 10 % 7 = 3, the attribute case. Attribute changes and deletions
        // have no check of their own here; the snapshots at the end judge them.
        switch (data[0] % 7) {
            case 0:
                checkOpened(files.open(path, OpenMode::Read));
                break;
            case 1:
                checkOpened(files.open(path, OpenMode::ReadWrite));
                break;
            case 2:
                checkOpened(files.open(path, OpenMode::Output));
                break;
            case 3:
                // Cleared and given back, as for viewing a read-only file.
                if (files.setFileAttributes(path, 0) == DosError::None)
                    files.setFileAttributes(path, attr::ReadOnly);
                break;
            case 4:
                files.deleteFile(path);
                break;
            case 5: {
                DirEntry entry;
                FindStatus status = files.findEntry(path, 0x17, entry);
                // The first call takes the pattern and later ones an empty path to go on with the
                // same search. The count bounds the loop however many names come back.
                for (int count = 0; status == FindStatus::Found && count < 100; ++count) {
                    FUZZ_CHECK(isSearchName(entry.name));
                    status = files.findEntry("", 0x17, entry);
                }
                break;
            }
            case 6: {
                // A copy made without a name, then named in place of what the name reaches.
                const FileResult<FileHandle> made = files.openUnnamed(path);
                // When naming fails the file has no directory entry to be found by, so it is
                // closed without the check. When openUnnamed itself fails, nameFile is skipped and
                // checkOpened returns at once.
                if (made.ok() && files.nameFile(made.value) != FileError::None) {
                    files.close(made.value);
                    break;
                }
                checkOpened(made);
                break;
            }
        }
        // Asked after every operation, with the result dropped: a lookup by name must also leave
        // the outside tree as it was.
        const std::optional<FileIdentity> named = files.identify(path);
        (void)named;
    }
    FUZZ_CHECK(Tree::snapshot(t.outside) == outsideBefore);
    // Rebuilding only after a change saves work on the many inputs that are refused or only read,
    // and gives the next input the same starting tree.
    if (Tree::snapshot(t.drive) != driveBefore) t.build();
    return 0;
}
