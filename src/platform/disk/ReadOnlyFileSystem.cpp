/*
 * Stands in front of another file system and sorts its operations into two groups. Opening for
 * reading, lengths, seeks, reads, identities and data ranges go straight to inner_, and its answer
 * comes back as it is. Calls that would change a file or its attributes are answered here with a
 * fixed error, without looking at their arguments. Handles are those of inner_, with no table in
 * between, so one from open can be given to the other calls unchanged. Only findEntry alters a
 * result on its way back.
 */
#include "platform/disk/ReadOnlyFileSystem.h"

namespace zephyra {

// Takes ownership of inner, which must not be null: the forwarding methods use it without a check.
ReadOnlyFileSystem::ReadOnlyFileSystem(std::unique_ptr<FileSystem> inner)
    : inner_(std::move(inner)) {}

FindStatus ReadOnlyFileSystem::findEntry(std::string_view searchPath, int searchAttr,
                                         DirEntry& entry) {
    const FindStatus status = inner_->findEntry(searchPath, searchAttr, entry);
    // The entry is touched only after a find that succeeded. A directory keeps its read-only bit,
    // and a file loses that bit alone: one marked read-only and hidden is listed as hidden.
    if (status == FindStatus::Found && (entry.attributes & attr::Directory) == 0)
        entry.attributes &= static_cast<std::uint8_t>(~attr::ReadOnly);
    return status;
}

DosError ReadOnlyFileSystem::setFileAttributes(std::string_view, int) {
    return DosError::AccessDenied;
}

DosError ReadOnlyFileSystem::setFileAttributes(std::string_view, int, const FileIdentity&) {
    return DosError::AccessDenied;
}

DosError ReadOnlyFileSystem::setFileAttributes(FileHandle, int) {
    return DosError::AccessDenied;
}

FileError ReadOnlyFileSystem::deleteFile(std::string_view) {
    return FileError::PermissionDenied;
}

FileError ReadOnlyFileSystem::replaceWithEmptyFile(std::string_view, const FileIdentity&) {
    return FileError::PermissionDenied;
}

FileResult<FileHandle> ReadOnlyFileSystem::open(std::string_view name, OpenMode mode) {
    // Tested before inner_ is asked, so even a name that does not exist gets PermissionDenied
    // here. The 0 beside the error is no handle to use or close.
    if (mode != OpenMode::Read) return {0, FileError::PermissionDenied};
    return inner_->open(name, mode);
}

// Has no mode to test. A handle from here cannot be turned into a writing one later, because
// allowWriting refuses.
FileResult<FileHandle> ReadOnlyFileSystem::open(std::string_view name,
                                                const FileIdentity& expected) {
    return inner_->open(name, expected);
}

FileError ReadOnlyFileSystem::allowWriting(FileHandle) {
    return FileError::PermissionDenied;
}

FileResult<std::uint64_t> ReadOnlyFileSystem::length(FileHandle file) {
    return inner_->length(file);
}

FileError ReadOnlyFileSystem::seek(FileHandle file, std::uint64_t offset) {
    return inner_->seek(file, offset);
}

FileResult<std::size_t> ReadOnlyFileSystem::read(FileHandle file, std::span<std::uint8_t> buffer) {
    return inner_->read(file, buffer);
}

FileResult<std::size_t> ReadOnlyFileSystem::readAt(FileHandle file, std::uint64_t offset,
                                                   std::span<std::uint8_t> buffer) {
    return inner_->readAt(file, offset, buffer);
}

FileError ReadOnlyFileSystem::write(FileHandle, std::span<const std::uint8_t>) {
    return FileError::PermissionDenied;
}

// Every file here is open for reading only: there is nothing to put on the disk.
FileError ReadOnlyFileSystem::flush(FileHandle) {
    return FileError::None;
}

void ReadOnlyFileSystem::close(FileHandle file) {
    inner_->close(file);
}

std::optional<FileIdentity> ReadOnlyFileSystem::identify(std::string_view name) {
    return inner_->identify(name);
}

std::optional<FileIdentity> ReadOnlyFileSystem::identify(FileHandle file) {
    return inner_->identify(file);
}

FileResult<FileHandle> ReadOnlyFileSystem::openUnnamed(std::string_view) {
    return {0, FileError::PermissionDenied};
}

// No file here was made by openUnnamed, so there is none to name.
FileError ReadOnlyFileSystem::nameFile(FileHandle) {
    return FileError::PermissionDenied;
}

FileResult<DataRange> ReadOnlyFileSystem::dataFrom(FileHandle file, std::uint64_t offset) {
    return inner_->dataFrom(file, offset);
}

FileError ReadOnlyFileSystem::setLength(FileHandle, std::uint64_t) {
    return FileError::PermissionDenied;
}

}  // namespace zephyra
