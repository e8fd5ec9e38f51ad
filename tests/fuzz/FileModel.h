#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zephyra::keyfuzz {

// The bytes a file is expected to hold. Most are held whole; a file made as a hole (the files at
// the size limit) holds zeros after its explicit bytes, with the bytes written there on top, so
// that a session does not copy ten megabytes for every byte typed.
class Content {
  public:
    Content() = default;
    explicit Content(std::string bytes);
    static Content zeros(long long length);

    long long size() const { return length_; }
    char at(long long position) const;
    // position at most size(): a byte past the end is appended.
    void set(long long position, char value);
    // Up to count bytes from position, fewer where the content ends.
    std::string slice(long long position, long long count) const;
    // Where needle first occurs at or after from, the whole of it before end.
    std::optional<long long> find(const std::string& needle, long long from, long long end) const;
    bool startsWith(const Content& prefix) const;
    // The first count bytes.
    Content prefix(long long count) const;
    // The bytes this content holds after prefix's (which it must start with).
    std::string after(const Content& prefix) const;
    bool operator==(const Content& other) const;

    // Whether a file on the disk holds exactly these bytes, or the first of them.
    bool matchesFile(const std::filesystem::path& path) const;
    bool startsFile(const std::filesystem::path& path) const;
    // The bytes written over the hole, with their positions: the places a quick look compares.
    std::vector<long long> writtenPositions() const;
    bool large() const { return !whole_; }

  private:
    std::string bytes_;
    long long length_ = 0;
    bool whole_ = true;
    std::map<long long, char> written_;  // over the zeros, at or after bytes_.size()
};

// Reads a whole file, or the byte at one position (nothing when the file is shorter).
std::string readWhole(const std::filesystem::path& path);
std::optional<char> readByteAt(const std::filesystem::path& path, long long position);

// One entry of the tree as the host shows it.
struct Entry {
    enum class Kind { File, Directory, Other };  // Other: a link, a pipe, a device
    Kind kind = Kind::File;
    std::string linkTarget;  // a symbolic link's
    unsigned mode = 0;       // permission bits
    long long size = 0;
    long long modified = 0;  // nanoseconds
    unsigned long long device = 0, inode = 0;
    unsigned long long reached = 0;  // the inode a symbolic link leads to, 0 for none

    bool file() const { return kind == Kind::File; }
};

using Tree = std::map<std::string, Entry>;

// Every entry below the roots (symbolic links not followed).
Tree scanTree(const std::vector<std::filesystem::path>& roots);

}  // namespace zephyra::keyfuzz
