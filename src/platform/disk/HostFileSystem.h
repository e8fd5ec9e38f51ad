#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/DriveMap.h"
#include "platform/FileSystem.h"

namespace zephyra {

// Told of each file whose read-only attribute the file system clears for the run, and of each one
// given back or deleted, so that a crash can still give the attribute back: the crash guard's
// armReadOnly and disarmReadOnly in the program. Without them nothing is told.
struct ReadOnlyCrashHooks {
    void (*arm)(const std::filesystem::path& file, std::uint64_t device, std::uint64_t inode,
                mode_t savedMode) = nullptr;
    void (*disarm)(std::uint64_t device, std::uint64_t inode) = nullptr;
};

// The DOS file services on the host's file system: drive letters mounted on host directories,
// 8.3 names (with generated aliases) over host names, DOS attributes from host permissions.
class HostFileSystem final : public FileSystem {
  public:
    explicit HostFileSystem(DriveMap drives, ReadOnlyCrashHooks crashHooks = {});
    ~HostFileSystem() override;
    HostFileSystem(const HostFileSystem&) = delete;
    HostFileSystem& operator=(const HostFileSystem&) = delete;

    FindStatus findEntry(std::string_view searchPath, int searchAttr, DirEntry& entry) override;
    DosError setFileAttributes(std::string_view name, int attributes) override;
    DosError setFileAttributes(std::string_view name, int attributes,
                               const FileIdentity& expected) override;
    DosError setFileAttributes(FileHandle file, int attributes) override;
    FileError deleteFile(std::string_view name) override;

    FileResult<FileHandle> open(std::string_view name, OpenMode mode) override;
    FileResult<FileHandle> open(std::string_view name, const FileIdentity& expected) override;
    FileError allowWriting(FileHandle file) override;
    FileResult<std::uint64_t> length(FileHandle file) override;
    FileError seek(FileHandle file, std::uint64_t offset) override;
    FileResult<std::size_t> read(FileHandle file, std::span<std::uint8_t> buffer) override;
    FileResult<std::size_t> readAt(FileHandle file, std::uint64_t offset,
                                   std::span<std::uint8_t> buffer) override;
    FileError write(FileHandle file, std::span<const std::uint8_t> bytes) override;
    FileError flush(FileHandle file) override;
    void close(FileHandle file) override;

    std::optional<FileIdentity> identify(std::string_view name) override;
    std::optional<FileIdentity> identify(FileHandle file) override;

  private:
    struct OpenFile {
        int fd;
        std::filesystem::path dir;   // the host directory that holds it, flushed with it
        std::filesystem::path path;  // its host path when it was opened
        // Opened for reading only (asked so, or because the host refused writing): every write
        // fails as on a write-protected disk until allowWriting succeeds.
        bool writable = false;
    };
    struct FileId {
        std::uint64_t device, inode;
        auto operator<=>(const FileId&) const = default;
    };

    struct Search;

    const OpenFile* openFile(FileHandle file) const;
    FileHandle addOpenFile(OpenFile file);
    // The attribute change on the file at path, when it is the file expected.
    DosError changeCheckedAttributes(const std::filesystem::path& path, int attributes,
                                     const FileIdentity& expected);
    // The attribute change on the file open as fd (a path-only descriptor will do), whose
    // identity and permission bits are given.
    DosError changeAttributes(int fd, FileId id, std::uint32_t permissions, int attributes);
    FindStatus nextSearchEntry(DirEntry& entry);
    void disarm(FileId id) const;

    DriveMap drives_;
    ReadOnlyCrashHooks crashHooks_;
    std::unique_ptr<Search> search_;  // the one directory search in progress
    std::map<FileHandle, OpenFile> files_;
    FileHandle nextHandle_ = 5;  // after the five standard handles, as DOS numbers them
    // The permission bits a file had when its read-only attribute was cleared, to give back.
    std::map<FileId, std::uint32_t> clearedModes_;
};

}  // namespace zephyra
