#pragma once

#include <filesystem>
#include <optional>

namespace zephyra::unnamedFiles {

// How a file without a name is made: by the file system itself, or, where it has no such files,
// as a file of the program's own under a hidden name that nothing else has.
enum class Way { Unnamed, OwnName };

struct Made {
    int fd = -1;
    int error = 0;  // the errno value when nothing was made
    // Made the second way: the name it has until it is given its own.
    std::optional<std::filesystem::path> ownName;
};

// A new, empty file for reading and writing in dir: the first way when asked for and the file
// system has it, else the second.
Made create(const std::filesystem::path& dir, Way way);

// Gives the file open as fd the name target, in place of whatever is there when replace, else
// only where nothing is (EEXIST otherwise). 0 or the errno value; once named, the file has no
// name of its own left.
int giveName(int fd, std::optional<std::filesystem::path>& ownName,
             const std::filesystem::path& target, bool replace);

// Takes the file's own name away while it is still the file's; nothing else is touched. The
// descriptor stays open.
void forget(int fd, std::optional<std::filesystem::path>& ownName);

}  // namespace zephyra::unnamedFiles
