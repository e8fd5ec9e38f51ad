#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephyra::dosNames {

// Characters a DOS name holds besides its point (upper case only).
bool isNameCharacter(char c);
// ASCII letters folded to upper case; every other byte kept.
std::string upper(std::string_view text);
// One to eight name characters, optionally a point and one to three more.
bool isValid(std::string_view name);
bool hasWildcard(std::string_view name);
// DOS wildcard matching of one name against a pattern: "*" fills the rest of the name or the
// extension, "?" matches any character or none at the end; "*.*" matches every name.
bool matches(std::string_view pattern, std::string_view name);

struct Entry {
    std::string host;
    std::string dos;
};

// Gives every host name (but "." and "..") its one DOS name: the name itself in upper case when
// that is valid and not taken by an entry earlier in host-name order, else an alias such as
// LONGFI~1.TXT numbered in host-name order. Valid names are never taken by an alias. The result is
// in DOS-name order.
std::vector<Entry> nameEntries(std::vector<std::string> hostNames);

// The names in the open directory dirFd (which stays open). Returns 0 or an errno value.
int readHostNames(int dirFd, std::vector<std::string>& names);
// The DOS names of the entries of a host directory. Returns 0 or an errno value.
int listDirectory(const std::filesystem::path& dir, std::vector<Entry>& entries);
// The DOS name of one entry of a host directory.
std::optional<std::string> dosNameOf(const std::filesystem::path& dir, std::string_view hostName);

}  // namespace zephyra::dosNames
