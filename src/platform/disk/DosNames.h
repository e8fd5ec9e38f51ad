#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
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

// A name of at most 12 characters packed into two words, so that a large directory's names are
// compared, hashed and sorted cheaply; keys are ordered as their names.
class DosName {
  public:
    DosName() = default;
    explicit DosName(std::string_view name);
    std::string text() const;
    std::size_t hash() const;
    auto operator<=>(const DosName&) const = default;

  private:
    std::uint64_t high_ = 0, low_ = 0;
};

// The names of one host directory, "." and ".." left out, in one buffer.
class HostNames {
  public:
    void add(std::string_view name);
    std::size_t size() const { return starts_.size(); }
    std::string_view operator[](std::size_t i) const;

  private:
    std::string chars_;
    std::vector<std::size_t> starts_;
};

struct NamedEntry {
    static constexpr std::uint32_t noGroup = 0xffffffff;
    DosName dos;
    // The index of its host name; for an alias of a group of names sharing one short name, its
    // rank among the aliases of that group.
    std::uint32_t host;
    std::uint32_t group = noGroup;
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
    struct Group {
        std::vector<std::uint32_t> members;  // host indices
        bool ordered = false;                // members are in the order their files were made
    };
    Birth birth(std::uint32_t host) const;
    void orderByBirth(std::vector<std::uint32_t>& members) const;
    std::vector<Group> groups_;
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
