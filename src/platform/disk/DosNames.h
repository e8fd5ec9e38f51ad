#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephyra::dosNames {

// ASCII letters folded to upper case; every other byte kept.
std::string upper(std::string_view text);
// One to eight name characters, optionally a point and one to three more.
bool isValid(std::string_view name);
bool hasWildcard(std::string_view name);
// DOS wildcard matching of one name against a pattern: "*" fills the rest of the name or the
// extension, "?" matches any character or none at the end; "*.*" matches every name.
bool matches(std::string_view pattern, std::string_view name);

// A name of at most 12 characters packed into three words, so that a large directory's names are
// compared and sorted cheaply; keys are ordered as their names.
class DosName {
  public:
    DosName() = default;
    explicit DosName(std::string_view name);
    std::string text() const;
    std::size_t hash() const;
    auto operator<=>(const DosName&) const = default;

  private:
    std::uint32_t words_[3] = {};
};

// The names of one host directory, "." and ".." left out. Each is kept once, with a NUL after it,
// in blocks that never move, so that a large directory's names take little more than their
// characters; a name is known by an id that add gives.
class HostNames {
  public:
    using Id = std::uint32_t;
    // Whether a name of this length still fits: the ids of all names stay below 2^31.
    bool fits(std::size_t length) const;
    Id add(std::string_view name);
    std::size_t size() const { return count_; }
    // The name, with a NUL after it.
    std::string_view operator[](Id id) const;
    // Calls visit(id, name) for each name in the order they were added.
    template <class Visit>
    void forEach(Visit visit) const {
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            for (std::size_t at = 0; at < blocks_[b].used;) {
                const auto id = static_cast<Id>(b << blockBits | at);
                const std::string_view name = (*this)[id];
                visit(id, name);
                at += name.size() + 1;
            }
        }
    }

  private:
    static constexpr std::size_t blockBits = 16, blockSize = std::size_t{1} << blockBits;
    struct Block {
        std::unique_ptr<char[]> chars;
        std::size_t used = 0;
    };
    std::vector<Block> blocks_;
    std::size_t count_ = 0;
};

struct NamedEntry {
    // Set in host while the aliases of a group of names sharing one short name are not yet given
    // to their names: the group's entries hold its names' ids in some order until then.
    static constexpr std::uint32_t grouped = 0x80000000;
    DosName dos;
    std::uint32_t host;  // the id of its host name
};

// When a host file came into being, as far as the host records it: its birth time where the file
// system keeps one (zero where it does not), then its inode number.
struct Birth {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const Birth&) const = default;
};

// A host directory's names with their DOS names.
//
// Every host name gets one DOS name: the name itself in upper case when that is valid (of names
// differing only in case, the first in host-name order keeps it), else an alias such as
// LONGFI~1.TXT. Valid names are never taken by an alias. Names sharing one short name are
// numbered in the order their files were made (birth time, then inode number, then name), so
// that a file made later never takes over the alias of one that was already there. Which file of
// such a group has which alias is looked up only when one of them is needed, so that listing a
// large directory reads no more than its names.
class Listing {
  public:
    Listing() = default;
    ~Listing();
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    HostNames hosts;
    std::vector<NamedEntry> entries;  // in DOS-name order, once named
    // The directory the names were read from, owned by the listing; -1 for names without one,
    // which count as made in host-name order.
    int dirFd = -1;

    // Gives the names in hosts their DOS names.
    void nameEntries();
    std::uint32_t hostIndex(const NamedEntry& entry);
    std::optional<std::string_view> hostName(std::string_view dosName);
    std::optional<std::string> dosName(std::string_view hostName);

  private:
    Birth birth(std::uint32_t host) const;
    void orderByBirth(std::vector<std::uint32_t>& members) const;
    void nameGroups(std::size_t firstAlias);
    void nameInBirthOrder(std::size_t firstAlias);
    void settleGroup(std::uint32_t member);
    // The valid names that an alias could be: those holding "~".
    std::vector<DosName> taken_;
};

// The names in the open directory dirFd (which stays open). Returns 0 or an errno value.
int readHostNames(int dirFd, HostNames& hosts);
// Reads and names a whole host directory, keeping it open in the listing. Returns 0 or an errno
// value.
int listDirectory(const std::filesystem::path& dir, Listing& listing);

// An existing file's path with every symbolic link followed and no "." or ".." left; nothing
// when the file cannot be reached.
std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path);

}  // namespace zephyra::dosNames
