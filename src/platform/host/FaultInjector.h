#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace zephyra {

// The file operations a test can make fail.
enum class FileOp { Open, Read, Write, Delete, DirRead, SetAttr, Length, Seek, Flush };
inline constexpr std::size_t fileOpCount = 9;

// Armed by tests to make the host file system fail on purpose, so that every error window can be
// reached without a broken disk. The program itself never arms it.
class FaultInjector {
  public:
    enum class Repeat { Once, UntilCleared };

    // The next call of op (every call with UntilCleared) fails with kind. A non-empty nameContains
    // limits the fault to DOS names containing it (case-insensitive).
    void fail(FileOp op, FileError kind, Repeat repeat = Repeat::Once,
              std::string nameContains = {});
    // The next write writes only the first bytesWritten bytes of its buffer and reports DiskFull.
    void shortWrite(std::size_t bytesWritten, std::string nameContains = {});
    void clear();
    // Whether a fault for op is still waiting to be taken: a test's way to see that the program
    // did (or did not) reach an operation.
    bool pending(FileOp op) const;
    // How many times op has failed on purpose so far: a test's way to see that a failure was
    // met, when a fault that stays until cleared cannot show it by going.
    int taken(FileOp op) const { return taken_[static_cast<std::size_t>(op)]; }

    // Called by the file system before it does op on name: the kind to fail with, if any.
    std::optional<FileError> take(FileOp op, std::string_view name);
    // Called by the file system before a write: how many bytes it may really write.
    std::optional<std::size_t> takeShortWrite(std::string_view name);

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
    std::vector<Fault> faults_;
    std::optional<ShortWrite> shortWrite_;
    std::array<int, fileOpCount> taken_{};
};

}  // namespace zephyra
