#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zephyra {

// The file error kinds every file-handling screen chooses its messages by.
enum class FileError : int {
    None = 0,
    NotFound = 53,
    DiskFull = 61,
    TooManyFiles = 67,
    PermissionDenied = 70,  // also a write-protected disk
    NotReady = 71,
    AccessError = 75,  // read-only file, a directory, an unusable path
    PathNotFound = 76,
    FileExists = 80,  // a file to be made anew exists already
};

// DOS attribute bits.
namespace attr {
inline constexpr std::uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04, Volume = 0x08,
                              Directory = 0x10, Archive = 0x20;
}

// What a directory search gives: an entry found, or the DOS error code of why not.
enum class FindStatus : int {
    Found = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    AccessDenied = 5,
    NoMoreEntries = 18,
    NotReady = 21,  // the disk cannot be read
};

// What an attribute change gives: no error, or its DOS error code.
enum class DosError : int {
    None = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    AccessDenied = 5,
    NotReady = 21,  // the disk cannot be read
};

// Which host file an entry, a name or an open file is: one device and inode are one file,
// whatever name reaches it.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct DirEntry {
    std::string name;  // 8.3 DOS name, at most 12 characters
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    FileIdentity identity;  // the host file the entry was listed from ("." and ".." have none)
};

template <class T>
struct FileResult {
    T value{};
    FileError error = FileError::None;
    bool ok() const { return error == FileError::None; }
};

using FileHandle = int;

enum class OpenMode {
    Read,       // existing file, reading only
    ReadWrite,  // byte-level reading and writing, created empty when missing, never truncated
    Output,     // created, or emptied when it exists
    CreateNew,  // created empty for reading and writing; FileExists when the name is taken
};

// The DOS file services on whatever the host has. Names are DOS paths ("C:\DIR\FILE.EXT").
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Starts a new search when searchPath is not empty (a directory followed by "\*.*", or one
    // name), continues the last one when it is empty; entry is set on Found.
    virtual FindStatus findEntry(std::string_view searchPath, int searchAttr, DirEntry& entry) = 0;
    virtual DosError setFileAttributes(std::string_view name, int attributes) = 0;
    // The same for the file expected only: a name that no longer reaches it is file not found,
    // and nothing else is changed.
    virtual DosError setFileAttributes(std::string_view name, int attributes,
                                       const FileIdentity& expected) = 0;
    // The same through an open file, whatever its name reaches meanwhile.
    virtual DosError setFileAttributes(FileHandle file, int attributes) = 0;
    virtual FileError deleteFile(std::string_view name) = 0;

    // Only ordinary files open; nothing that is opened can make the program wait.
    virtual FileResult<FileHandle> open(std::string_view name, OpenMode mode) = 0;
    // Opens name for reading when it still reaches the file expected; anything else there now
    // (another file, a directory, a pipe, nothing) is NotFound.
    virtual FileResult<FileHandle> open(std::string_view name, const FileIdentity& expected) = 0;
    // Lets an open file be written from now on: the same file is opened again for writing behind
    // the same handle. A file the host will not let this user write (another owner's, a
    // read-only mount, a running program) or one that is read-only is PermissionDenied, as a
    // write-protected disk is.
    virtual FileError allowWriting(FileHandle file) = 0;
    virtual FileResult<std::uint64_t> length(FileHandle file) = 0;
    virtual FileError seek(FileHandle file, std::uint64_t offset) = 0;
    // Fewer bytes than asked only at the end of the file.
    virtual FileResult<std::size_t> read(FileHandle file, std::span<std::uint8_t> buffer) = 0;
    // A read from offset, as a seek and a read together; where the file's position is left is
    // not said.
    virtual FileResult<std::size_t> readAt(FileHandle file, std::uint64_t offset,
                                           std::span<std::uint8_t> buffer) {
        if (const FileError error = seek(file, offset); error != FileError::None) return {0, error};
        return read(file, buffer);
    }
    // Writing fewer bytes than given counts as DiskFull.
    virtual FileError write(FileHandle file, std::span<const std::uint8_t> bytes) = 0;
    // Puts what was written to the file on the disk, and the file's directory entry with it, so
    // that neither is lost when the machine stops.
    virtual FileError flush(FileHandle file) = 0;
    // Always succeeds from the caller's point of view.
    virtual void close(FileHandle file) = 0;

    // The host file a name reaches now (symbolic links followed), or nothing when it reaches none.
    virtual std::optional<FileIdentity> identify(std::string_view name) = 0;
    virtual std::optional<FileIdentity> identify(FileHandle file) = 0;
};

}  // namespace zephyra
