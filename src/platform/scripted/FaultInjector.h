#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"

namespace zephyra {

// The file operations a test can make fail.
// Rename is the naming of a file made without a name.
enum class FileOp { Open, Read, Write, Delete, DirRead, SetAttr, Length, Seek, Flush, Rename };
inline constexpr std::size_t fileOpCount = 10;

// Armed by tests to make the file system fail on purpose, so that every error window can be
// reached without a broken disk.
class FaultInjector {
  public:
    enum class Repeat { Once, UntilCleared };

    // The next call of op (every call with UntilCleared) fails with kind. A non-empty nameContains
    // limits the fault to DOS names containing it (case-insensitive).
    void fail(FileOp op, FileError kind, Repeat repeat = Repeat::Once,
              std::string nameContains = {});
    // The next write writes only the first bytesWritten bytes of its buffer and reports DiskFull.
    void shortWrite(std::size_t bytesWritten, std::string nameContains = {});
    // Another program acting at a given moment: action runs once, just before the next call of
    // op (on a DOS name containing nameContains, when given) is carried out or failed.
    void actBefore(FileOp op, std::function<void()> action, std::string nameContains = {});
    // Every positioned read that asks for the byte at offset reads the bytes before it and fails
    // with kind, until cleared: a bad spot on the disk.
    void badSpot(std::uint64_t offset, FileError kind, std::string nameContains = {});
    // Takes back every fault, short write, action, size limit and bad spot armed.
    void clear();
    // Whether a fault for op is still waiting to be taken: a test's way to see that the program
    // did (or did not) reach an operation.
    bool pending(FileOp op) const;
    // How many times op has failed on purpose so far: a test's way to see that a failure was
    // met, when a fault that stays until cleared cannot show it by going.
    int taken(FileOp op) const { return taken_[static_cast<std::size_t>(op)]; }

    // Until cleared, every write stops at limit bytes from the start of its file, as under a
    // file-size limit (ulimit -f): the bytes below the limit are written, and the write fails as
    // DiskFull, as EFBIG is answered.
    void limitFileSize(std::uint64_t limit) { sizeLimit_ = limit; }
    const std::optional<std::uint64_t>& sizeLimit() const { return sizeLimit_; }
    // A write that met the size limit: counted as a write failed on purpose.
    void takeSizeLimit() {
        ++taken_[static_cast<std::size_t>(FileOp::Write)];
        ++sizeLimitsMet_;
    }
    int sizeLimitsMet() const { return sizeLimitsMet_; }

    // Before op on name: runs the action waiting for it, then gives the kind to fail with, if any.
    std::optional<FileError> take(FileOp op, std::string_view name);
    // Before a write: how many bytes it may really write.
    std::optional<std::size_t> takeShortWrite(std::string_view name);
    // Before a positioned read of size bytes from offset: how many of them it may read, and the
    // kind it then fails with, when it reaches the bad spot.
    std::optional<std::pair<std::size_t, FileError>> takeBadSpot(std::string_view name,
                                                                 std::uint64_t offset,
                                                                 std::size_t size);

  private:
    struct Fault {
        FileOp op;
        FileError kind;
        Repeat repeat;
        std::string nameContains;
    };
    struct ShortWrite {
        std::size_t bytes;
        std::string nameContains;
    };
    struct Action {
        FileOp op;
        std::function<void()> action;
        std::string nameContains;
    };
    struct BadSpot {
        std::uint64_t offset;
        FileError kind;
        std::string nameContains;
    };
    std::vector<Fault> faults_;
    std::vector<Action> actions_;
    std::optional<ShortWrite> shortWrite_;
    std::optional<std::uint64_t> sizeLimit_;
    int sizeLimitsMet_ = 0;
    std::optional<BadSpot> badSpot_;
    std::array<int, fileOpCount> taken_{};
};

// A file system around another that fails where its fault injector says, before the other is
// asked; everything else the other does. Faults are matched by the DOS name a file was opened by.
class FaultInjectingFileSystem final : public FileSystem {
  public:
    explicit FaultInjectingFileSystem(std::unique_ptr<FileSystem> inner);

    FaultInjector& faults() { return faults_; }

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

    // Open faults fail the unnamed file's making, Rename faults its naming; dataFrom takes Seek
    // faults and setLength Write faults.
    FileResult<FileHandle> openUnnamed(std::string_view name) override;
    FileError nameFile(FileHandle file) override;
    FileResult<DataRange> dataFrom(FileHandle file, std::uint64_t offset) override;
    FileError setLength(FileHandle file, std::uint64_t length) override;

  private:
    struct OpenFile {
        std::string name;
        // Opened for writing, or allowed to write since: only then does a write take a short
        // write, and only before then does allowing it take an open fault.
        bool writable;
        std::uint64_t position = 0;  // where the next read or write begins, for the size limit
    };

    // The fault for op on an open file; none for a handle that is not open, which the other file
    // system refuses on its own.
    std::optional<FileError> take(FileOp op, FileHandle file);
    FileResult<FileHandle> opened(std::string_view name, FileResult<FileHandle> result,
                                  bool writable);

    std::unique_ptr<FileSystem> inner_;
    FaultInjector faults_;
    std::map<FileHandle, OpenFile> files_;
    // The search that a find with no path goes on with: one that found an entry or ran out.
    std::optional<std::string> searchPath_;
};

}  // namespace zephyra
