/*
 * Models file contents in memory and compares them with files on disk, and records what a
 * directory tree holds. Content keeps an explicit run of leading bytes plus a map of single bytes
 * written further on; what neither covers reads as zero up to the length, so a huge file of zeros
 * costs little memory. Most comparisons go through slice(), which joins the two stores. scanTree()
 * works apart from this and describes entries by their metadata.
 */
#include "fuzz/FileModel.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace zephyra::keyfuzz {

namespace fs = std::filesystem;

// The length is read from the member, as the parameter has been moved from by then; this relies on
// bytes_ being declared before length_.
Content::Content(std::string bytes)
    : bytes_(std::move(bytes)), length_(static_cast<long long>(bytes_.size())) {}

// Stores the length alone and marks the content as not whole, so that later writes go to the map.
Content Content::zeros(long long length) {
    Content c;
    c.length_ = length;
    c.whole_ = false;
    return c;
}

// Does not check against the length: a position past the end also gives a zero byte. It must not
// be negative.
char Content::at(long long position) const {
    if (position < static_cast<long long>(bytes_.size()))
        return bytes_[static_cast<std::size_t>(position)];
    const auto found = written_.find(position);
    return found == written_.end() ? '\0' : found->second;
}

void Content::set(long long position, char value) {
    if (whole_) {
        // Whole content can grow only by one byte at its end. A position beyond the length would
        // index outside the string, whereas sparse content takes it and the gap reads as zeros.
        if (position == length_) {
            bytes_.push_back(value);
        } else {
            bytes_[static_cast<std::size_t>(position)] = value;
        }
    } else if (position < static_cast<long long>(bytes_.size())) {
        bytes_[static_cast<std::size_t>(position)] = value;
    } else {
        written_[position] = value;
    }
    length_ = std::max(length_, position + 1);
}

std::string Content::slice(long long position, long long count) const {
    // Cuts the range at the end of the content: with 10 bytes, a slice of 4 from position 8
    // returns 2. A start at or past the end, or a negative count, gives an empty string.
    const long long end = std::min(length_, position + count);
    if (position >= end) return {};
    if (whole_)
        return bytes_.substr(static_cast<std::size_t>(position),
                             static_cast<std::size_t>(end - position));
    std::string out(static_cast<std::size_t>(end - position), '\0');
    const auto explicitEnd = std::min(end, static_cast<long long>(bytes_.size()));
    if (position < explicitEnd)
        bytes_.copy(out.data(), static_cast<std::size_t>(explicitEnd - position),
                    static_cast<std::size_t>(position));
    // Starts at the first written byte in range, so the cost depends on the writes there and not
    // on the whole map.
    for (auto it = written_.lower_bound(position); it != written_.end() && it->first < end; ++it)
        out[static_cast<std::size_t>(it->first - position)] = it->second;
    return out;
}

// The match has to lie completely before end, and the result counts from the start of the content,
// not from the search start.
std::optional<long long> Content::find(const std::string& needle, long long from,
                                       long long end) const {
    if (needle.empty() || from < 0) return std::nullopt;
    const std::string haystack = slice(from, end - from);
    const std::size_t found = haystack.find(needle);
    if (found == std::string::npos) return std::nullopt;
    return from + static_cast<long long>(found);
}

// Works on a copy and trims both stores, so bytes beyond the cut cannot reappear if the copy is
// extended later.
Content Content::prefix(long long count) const {
    Content c = *this;
    c.length_ = std::min(count, length_);
    if (static_cast<long long>(c.bytes_.size()) > c.length_)
        c.bytes_.resize(static_cast<std::size_t>(c.length_));
    c.written_.erase(c.written_.lower_bound(c.length_), c.written_.end());
    return c;
}

bool Content::startsWith(const Content& prefix) const {
    if (prefix.size() > size()) return false;
    if (whole_ && prefix.whole_) return bytes_.compare(0, prefix.bytes_.size(), prefix.bytes_) == 0;
    return slice(0, prefix.size()) == prefix.slice(0, prefix.size());
}

// Uses only the length of the prefix and does not compare its bytes; that is the job of
// startsWith().
std::string Content::after(const Content& prefix) const {
    return slice(prefix.size(), size() - prefix.size());
}

bool Content::operator==(const Content& other) const {
    if (size() != other.size()) return false;
    if (whole_ && other.whole_) return bytes_ == other.bytes_;
    // Compares a mebibyte at a time, so sparse contents are not expanded in full.
    constexpr long long step = 1 << 20;
    for (long long p = 0; p < size(); p += step) {
        if (slice(p, step) != other.slice(p, step)) return false;
    }
    return true;
}

bool Content::matchesFile(const fs::path& path) const {
    if (whole_) {
        std::error_code error;
        const auto size = fs::file_size(path, error);
        // The size is compared first, so a file of the wrong length is not read.
        return !error && static_cast<long long>(size) == length_ && readWhole(path) == bytes_;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    constexpr long long step = 1 << 20;
    std::string buffer(static_cast<std::size_t>(step), '\0');
    for (long long p = 0;; p += step) {
        in.read(buffer.data(), step);
        const auto got = static_cast<long long>(in.gcount());
        if (buffer.compare(0, static_cast<std::size_t>(got), slice(p, step)) != 0) return false;
        // A short read marks the end of the file. A file of exactly one block needs a second pass,
        // which reads nothing and then compares the total with the length.
        if (got < step) return p + got == length_;
    }
}

// Tests whether the file is a leading part of this content, the reverse of what startsWith() asks.
// An empty file passes.
bool Content::startsFile(const fs::path& path) const {
    std::error_code error;
    const auto size = static_cast<long long>(fs::file_size(path, error));
    if (error || size > length_) return false;
    std::ifstream in(path, std::ios::binary);
    constexpr long long step = 1 << 20;
    std::string buffer(static_cast<std::size_t>(step), '\0');
    for (long long p = 0; p < size; p += step) {
        in.read(buffer.data(), step);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (buffer.compare(0, got, slice(p, static_cast<long long>(got))) != 0) return false;
    }
    return true;
}

// Lists positions in rising order, and only those held in the map; bytes in the leading run are
// not reported.
std::vector<long long> Content::writtenPositions() const {
    std::vector<long long> positions;
    for (const auto& [position, value] : written_)
        positions.push_back(position);
    return positions;
}

std::string readWhole(const fs::path& path) {
    std::string bytes;
    std::ifstream in(path, std::ios::binary);
    char buffer[1 << 16];
    // The last read usually comes up short and fails, yet still delivers bytes, so the count is
    // tested too. A file that cannot be opened gives an empty string, just like an empty one.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Gives no value when the file cannot be opened or the position is at or past its end.
std::optional<char> readByteAt(const fs::path& path, long long position) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(position);
    char c = 0;
    if (!in.get(c)) return std::nullopt;
    return c;
}

Tree scanTree(const std::vector<fs::path>& roots) {
    Tree tree;
    for (const fs::path& top : roots) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(top, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            struct stat st {};
            // lstat describes a link itself and not its target, so links count as Other. An entry
            // that cannot be examined is left out.
            if (::lstat(it->path().c_str(), &st) != 0) continue;
            Entry entry;
            entry.kind = S_ISREG(st.st_mode)   ? Entry::Kind::File
                         : S_ISDIR(st.st_mode) ? Entry::Kind::Directory
                                               : Entry::Kind::Other;
            entry.mode = static_cast<unsigned>(st.st_mode & 07777);
            entry.size = static_cast<long long>(st.st_size);
            entry.modified = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
            entry.device = static_cast<unsigned long long>(st.st_dev);
            entry.inode = static_cast<unsigned long long>(st.st_ino);
            if (S_ISLNK(st.st_mode)) {
                entry.linkTarget = fs::read_symlink(it->path(), error).string();
                struct stat to {};
                // Follows the link this time to note the inode it leads to; for a dangling link
                // the field keeps its default.
                if (::stat(it->path().c_str(), &to) == 0)
                    entry.reached = static_cast<unsigned long long>(to.st_ino);
            }
            tree[it->path().string()] = std::move(entry);
        }
    }
    return tree;
}

}  // namespace zephyra::keyfuzz
