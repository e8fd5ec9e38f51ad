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
    DosName dos;
    std::uint32_t host;  // the index of its host name
};

// Gives every host name its one DOS name: the name itself in upper case when that is valid and
// not taken by an entry earlier in host-name order, else an alias such as LONGFI~1.TXT numbered in
// host-name order. Valid names are never taken by an alias. The result is in DOS-name order.
std::vector<NamedEntry> nameEntries(const HostNames& hosts);

// A host directory's names with their DOS names.
struct Listing {
    HostNames hosts;
    std::vector<NamedEntry> entries;  // in DOS-name order

    std::optional<std::string_view> hostName(std::string_view dosName) const;
    std::optional<std::string> dosName(std::string_view hostName) const;
};

// The names in the open directory dirFd (which stays open). Returns 0 or an errno value.
int readHostNames(int dirFd, HostNames& hosts);
// Reads and names a whole host directory. Returns 0 or an errno value.
int listDirectory(const std::filesystem::path& dir, Listing& listing);

}  // namespace zephyra::dosNames
