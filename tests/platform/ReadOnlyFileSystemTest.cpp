/*
 * Puts a ReadOnlyFileSystem over a HostFileSystem whose drive C is a temporary directory, asks it
 * for each kind of change, then reads and lists through the same object. The host directory is
 * recorded before the first request and compared after the last, so a call that returned the right
 * error but still touched the disk would fail too.
 */
#include "platform/disk/ReadOnlyFileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/disk/HostFileSystem.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "support/DirectorySnapshot.h"

namespace zephyra {
namespace {

namespace fs = std::filesystem;
using testing_support::snapshot;

// Whatever is asked, nothing is written, created, deleted or changed, even where the host would
// allow it; every refusal is the write-protected disk's. Reading, searching and identifying go on
// as on the host, and a read-only file is listed without its attribute.
TEST(ReadOnlyFileSystem, RefusesEveryChangeAndReadsAsTheHost) {
    scripted::TempDir temp;
    const fs::path& root = temp.path();
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // snapshot is taken.
    std::ofstream(root / "DATA.BIN") << "abc";
    std::ofstream(root / "LOCKED.BIN") << "locked";
    ::chmod((root / "LOCKED.BIN").c_str(), 0444);
    fs::create_directory(root / "SUB");
    DriveMap drives;
    drives.roots['C' - 'A'] = root;
    drives.currentDirectory = root;
    ReadOnlyFileSystem files(std::make_unique<HostFileSystem>(drives));
    const auto before = snapshot(root);
    const FileIdentity data = *files.identify("C:\\DATA.BIN");

    // The names cover an existing file, a new one in the root and a new one in a subdirectory.
    // CreateNew on the existing DATA.BIN must also give PermissionDenied, not an error about the
    // name being taken.
    for (const OpenMode mode : {OpenMode::ReadWrite, OpenMode::Output, OpenMode::CreateNew}) {
        for (const char* name : {"C:\\DATA.BIN", "C:\\NEW.BIN", "C:\\SUB\\NEW.BIN"})
            EXPECT_EQ(files.open(name, mode).error, FileError::PermissionDenied) << name;
    }
    EXPECT_EQ(files.deleteFile("C:\\DATA.BIN"), FileError::PermissionDenied);
    EXPECT_EQ(files.replaceWithEmptyFile("C:\\DATA.BIN", data), FileError::PermissionDenied);
    // Attribute 0 would make LOCKED.BIN writable and ReadOnly would lock DATA.BIN, so a real
    // change is asked for in both directions.
    for (const char* name : {"C:\\DATA.BIN", "C:\\LOCKED.BIN"}) {
        EXPECT_EQ(files.setFileAttributes(name, 0), DosError::AccessDenied) << name;
        EXPECT_EQ(files.setFileAttributes(name, attr::ReadOnly, *files.identify(name)),
                  DosError::AccessDenied)
            << name;
    }

    const FileResult<FileHandle> opened = files.open("C:\\DATA.BIN", data);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(files.setFileAttributes(opened.value, attr::ReadOnly), DosError::AccessDenied);
    EXPECT_EQ(files.allowWriting(opened.value), FileError::PermissionDenied);
    const std::array<std::uint8_t, 1> byte{'z'};
    EXPECT_EQ(files.write(opened.value, byte), FileError::PermissionDenied);
    EXPECT_EQ(files.flush(opened.value), FileError::None);
    std::array<std::uint8_t, 8> buffer{};
    // From offset 1 of "abc" two bytes are left, so the eight-byte buffer receives 2 and starts
    // with 'b'.
    EXPECT_EQ(files.seek(opened.value, 1), FileError::None);
    const FileResult<std::size_t> got = files.read(opened.value, buffer);
    EXPECT_EQ(got.value, 2u);
    EXPECT_EQ(buffer[0], 'b');
    EXPECT_EQ(files.length(opened.value).value, 3u);
    EXPECT_EQ(files.identify(opened.value), data);
    files.close(opened.value);
    const FileResult<FileHandle> typed = files.open("C:\\LOCKED.BIN", OpenMode::Read);
    EXPECT_TRUE(typed.ok());
    files.close(typed.value);

    // Keyed by name, so the order in which the host lists the directory does not matter.
    std::map<std::string, std::uint8_t> attributes;
    DirEntry entry;
    for (FindStatus status = files.findEntry("C:\\*.*", 0x17, entry); status == FindStatus::Found;
         status = files.findEntry("", 0x17, entry))
        attributes[entry.name] = entry.attributes;
    EXPECT_EQ(attributes, (std::map<std::string, std::uint8_t>{{"DATA.BIN", attr::Archive},
                                                               {"LOCKED.BIN", attr::Archive},
                                                               {"SUB", attr::Directory}}));
    EXPECT_EQ(snapshot(root), before);
    // Asks the host itself, so the refused attribute changes are known to have left the mode
    // alone.
    EXPECT_EQ(fs::status(root / "LOCKED.BIN").permissions(), fs::perms(0444));
}

}  // namespace
}  // namespace zephyra
