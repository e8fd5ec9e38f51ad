#pragma once

#include <memory>

#include "platform/FileSystem.h"

namespace zephyra {

// The file services of the read-only run: the disks are as write-protected disks. Every
// operation that would write, create, delete or change an attribute is refused as a
// write-protected disk refuses it, before the file system underneath is asked, so that each
// screen meets its own write-protection message and nothing is ever opened for writing. Reading,
// searching and telling files apart go through. A read-only file is listed without its read-only
// attribute, as on a write-protected disk, where it could not be cleared: it is viewed at once
// instead of asking for a change that must fail.
class ReadOnlyFileSystem final : public FileSystem {
  public:
    explicit ReadOnlyFileSystem(std::unique_ptr<FileSystem> inner);

    FindStatus findEntry(std::string_view searchPath, int searchAttr, DirEntry& entry) override;
    DosError setFileAttributes(std::string_view name, int attributes) override;
    DosError setFileAttributes(std::string_view name, int attributes,
                               const FileIdentity& expected) override;
    DosError setFileAttributes(FileHandle file, int attributes) override;
    FileError deleteFile(std::string_view name) override;
    FileError replaceWithEmptyFile(std::string_view name, const FileIdentity& expected) override;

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

    FileResult<FileHandle> openUnnamed(std::string_view name) override;
    FileError nameFile(FileHandle file) override;
    FileResult<DataRange> dataFrom(FileHandle file, std::uint64_t offset) override;
    FileError setLength(FileHandle file, std::uint64_t length) override;

  private:
    std::unique_ptr<FileSystem> inner_;
};

}  // namespace zephyra
