#include "platform/disk/DosNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <unordered_map>

#include "platform/DosNameCharacters.h"

namespace zephyra::dosNames {

namespace {

constexpr std::size_t stemLength = 8, extensionLength = 3, aliasStemLength = 6;

// The name and extension of a name padded to 8 + 3, as DOS compares them.
std::string padded(std::string_view name) {
    std::string out(stemLength + extensionLength, ' ');
    if (name == "." || name == "..") {
        std::copy(name.begin(), name.end(), out.begin());
        return out;
    }
    const std::size_t point = name.find('.');
    const std::string_view stem = name.substr(0, point);
    std::copy_n(stem.begin(), std::min(stem.size(), stemLength), out.begin());
    if (point != std::string_view::npos) {
        const std::string_view ext = name.substr(point + 1);
        std::copy_n(ext.begin(), std::min(ext.size(), extensionLength), out.begin() + stemLength);
    }
    return out;
}

// Like padded, with each "*" turned into "?" up to the end of its part.
std::string paddedPattern(std::string_view pattern) {
    std::string out(stemLength + extensionLength, ' ');
    const auto fill = [&out](std::string_view part, std::size_t from, std::size_t width) {
        for (std::size_t i = 0; i < width && i < part.size(); ++i) {
            if (part[i] == '*') {
                std::fill(out.begin() + static_cast<std::ptrdiff_t>(from + i),
                          out.begin() + static_cast<std::ptrdiff_t>(from + width), '?');
                return;
            }
            out[from + i] = part[i];
        }
    };
    const std::size_t point = pattern.find('.');
    fill(pattern.substr(0, point), 0, stemLength);
    if (point != std::string_view::npos) {
        fill(pattern.substr(point + 1), stemLength, extensionLength);
    }
    return out;
}

struct NameHash {
    std::size_t operator()(const DosName& name) const { return name.hash(); }
};

constexpr std::size_t maxNameLength = stemLength + 1 + extensionLength;

// A short text in a fixed buffer, so that naming many entries allocates nothing.
struct ShortText {
    std::array<char, maxNameLength> chars{};
    std::size_t size = 0;
    std::string_view view() const { return {chars.data(), size}; }
    void append(std::string_view text) {
        for (const char c : text)
            chars[size++] = c;
    }
};

char upperChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The host name in upper case when that is a valid DOS name.
std::optional<DosName> validName(std::string_view host) {
    if (host.size() > maxNameLength) return std::nullopt;
    ShortText name;
    for (const char c : host)
        name.chars[name.size++] = upperChar(c);
    if (!isValid(name.view())) return std::nullopt;
    return DosName(name.view());
}

// The first count valid characters of text, upper-cased.
ShortText validCharacters(std::string_view text, std::size_t count) {
    ShortText out;
    for (const char c : text) {
        if (out.size == count) break;
        if (isDosNameCharacter(upperChar(c))) out.chars[out.size++] = upperChar(c);
    }
    return out;
}

struct AliasParts {
    ShortText stem, extension;
};

AliasParts aliasParts(std::string_view host) {
    const std::size_t first = host.find_first_not_of('.');
    const std::string_view rest = first == std::string_view::npos ? "" : host.substr(first);
    const std::size_t point = rest.rfind('.');
    if (point == std::string_view::npos) return {validCharacters(rest, aliasStemLength), {}};
    return {validCharacters(rest.substr(0, point), aliasStemLength),
            validCharacters(rest.substr(point + 1), extensionLength)};
}

// The stem shortened so that "~" and the number still fit in eight characters.
std::optional<DosName> alias(const AliasParts& parts, unsigned number) {
    const std::string digits = std::to_string(number);
    if (digits.size() + 1 > stemLength) return std::nullopt;
    ShortText out;
    out.append(parts.stem.view().substr(0, stemLength - 1 - digits.size()));
    out.append("~");
    out.append(digits);
    if (parts.extension.size > 0) {
        out.append(".");
        out.append(parts.extension.view());
    }
    return DosName(out.view());
}

using NameOwners = std::unordered_map<DosName, std::uint32_t, NameHash>;

// Host names that need an alias and share one short name.
struct AliasGroup {
    AliasParts parts;
    std::vector<std::uint32_t> members;
    std::vector<DosName> aliases;  // the group's aliases in number order
    unsigned highest = 0;          // the highest number they use
};

// Each valid DOS name with the host name that has it, in owner; the host names that need an alias
// are returned.
std::vector<std::uint32_t> claimValidNames(const HostNames& hosts, NameOwners& owner) {
    owner.reserve(hosts.size());
    std::vector<std::uint32_t> needAlias;
    for (std::uint32_t i = 0; i < hosts.size(); ++i) {
        const std::optional<DosName> name = validName(hosts[i]);
        if (!name) {
            needAlias.push_back(i);
            continue;
        }
        // Of the names differing only in case, the first in host-name order keeps it, so that a
        // host name in upper case is always the DOS name of its entry and is found without a
        // listing.
        const auto [claim, claimed] = owner.try_emplace(*name, i);
        if (claimed) continue;
        std::uint32_t other = i;
        if (hosts[other] < hosts[claim->second]) std::swap(other, claim->second);
        needAlias.push_back(other);
    }
    return needAlias;
}

// The names that need an alias, grouped by the short name they share.
std::vector<AliasGroup> groupByShortName(const HostNames& hosts,
                                         const std::vector<std::uint32_t>& needAlias) {
    std::vector<AliasGroup> groups;
    std::unordered_map<DosName, std::uint32_t, NameHash> groupOf;
    for (const std::uint32_t i : needAlias) {
        AliasParts parts = aliasParts(hosts[i]);
        ShortText base = parts.stem;
        base.append(".");
        base.append(parts.extension.view());
        const auto [found, added] =
            groupOf.try_emplace(DosName(base.view()), static_cast<std::uint32_t>(groups.size()));
        if (added) groups.push_back({parts, {}, {}, 0});
        groups[found->second].members.push_back(i);
    }
    return groups;
}

// Numbers each group on its own, skipping the valid names; true when two groups meet. They can
// meet only where longer numbers shorten their stems to the same text; the groups are independent
// when none do within the numbers they use.
bool numberAliases(std::vector<AliasGroup>& groups, const NameOwners& owner) {
    bool groupsMeet = false;
    std::unordered_map<DosName, std::uint32_t, NameHash> shortenedStems;
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        AliasGroup& group = groups[g];
        unsigned number = 1;
        while (group.aliases.size() < group.members.size()) {
            const std::optional<DosName> name = alias(group.parts, number);
            if (!name) break;  // a million similar names: the rest stay out of sight
            if (!owner.contains(*name)) group.aliases.push_back(*name);
            group.highest = number++;
        }
        // The stem each count of digits beyond one leaves, with that count.
        for (unsigned digits = 2, first = 10; first <= group.highest; ++digits, first *= 10) {
            const std::optional<DosName> shortened = alias(group.parts, first);
            if (!shortened) break;
            if (!shortenedStems.try_emplace(*shortened, g).second) groupsMeet = true;
        }
    }
    return groupsMeet;
}

// Rare: where groups meet, all aliases are numbered at once, in the order their files were made
// (needAlias is in that order), each group going on from its last number.
void nameInBirthOrder(const std::vector<std::uint32_t>& needAlias,
                      const std::vector<AliasGroup>& groups, std::size_t hostCount,
                      NameOwners& owner, std::vector<NamedEntry>& named) {
    std::vector<std::uint32_t> groupIndex(hostCount);
    for (std::uint32_t g = 0; g < groups.size(); ++g)
        for (const std::uint32_t i : groups[g].members)
            groupIndex[i] = g;
    std::vector<unsigned> nextNumber(groups.size(), 1);
    for (const std::uint32_t i : needAlias) {
        const std::uint32_t g = groupIndex[i];
        for (unsigned& number = nextNumber[g];; ++number) {
            const std::optional<DosName> name = alias(groups[g].parts, number);
            if (!name) break;
            if (owner.try_emplace(*name, i).second) {
                named.push_back({*name, i});
                ++number;
                break;
            }
        }
    }
}

// Where groups do not meet, each group's aliases go in number order: the alias of a lone name to
// that name, the aliases of a larger group to its ranks, whose names are looked up only when one
// is needed. The members of each larger group are returned, in the order of the group numbers
// given to the ranks.
std::vector<std::vector<std::uint32_t>> nameByGroup(std::vector<AliasGroup>& groups,
                                                    std::vector<NamedEntry>& named) {
    std::vector<std::vector<std::uint32_t>> ranked;
    for (AliasGroup& group : groups) {
        if (group.members.size() == 1) {
            if (!group.aliases.empty()) named.push_back({group.aliases[0], group.members[0]});
            continue;
        }
        const auto g = static_cast<std::uint32_t>(ranked.size());
        for (std::uint32_t rank = 0; rank < group.aliases.size(); ++rank)
            named.push_back({group.aliases[rank], rank, g});
        ranked.push_back(std::move(group.members));
    }
    return ranked;
}

}  // namespace

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upperChar);
    return out;
}

bool isValid(std::string_view name) {
    const std::size_t point = name.find('.');
    const std::string_view stem = name.substr(0, point);
    const std::string_view ext =
        point == std::string_view::npos ? std::string_view() : name.substr(point + 1);
    if (stem.empty() || stem.size() > stemLength || ext.size() > extensionLength) return false;
    if (point != std::string_view::npos && ext.empty()) return false;
    return std::all_of(stem.begin(), stem.end(), isDosNameCharacter) &&
           std::all_of(ext.begin(), ext.end(), isDosNameCharacter);
}

bool hasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool matches(std::string_view pattern, std::string_view name) {
    const std::string p = paddedPattern(pattern), n = padded(name);
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '?' && p[i] != n[i]) return false;
    }
    return true;
}

DosName::DosName(std::string_view name) {
    for (std::size_t i = 0; i < name.size() && i < maxNameLength; ++i) {
        const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(name[i]));
        (i < 8 ? high_ : low_) |= byte << (56 - 8 * (i % 8));
    }
}

std::string DosName::text() const {
    std::string out;
    for (std::size_t i = 0; i < maxNameLength; ++i) {
        const auto c = static_cast<char>(((i < 8 ? high_ : low_) >> (56 - 8 * (i % 8))) & 0xff);
        if (c == 0) break;
        out += c;
    }
    return out;
}

std::size_t DosName::hash() const {
    return std::hash<std::uint64_t>()(high_ * 0x9e3779b97f4a7c15u ^ low_);
}

void HostNames::add(std::string_view name) {
    starts_.push_back(chars_.size());
    chars_ += name;
}

std::string_view HostNames::operator[](std::size_t i) const {
    const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : chars_.size();
    return std::string_view(chars_).substr(starts_[i], end - starts_[i]);
}

Listing::~Listing() {
    if (dirFd >= 0) ::close(dirFd);
}

Birth Listing::birth(std::uint32_t host) const {
    if (dirFd < 0) return {};
    const std::string name(hosts[host]);
    struct statx sx {};
    if (::statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                STATX_BTIME | STATX_INO, &sx) != 0) {
        // Gone since the names were read: last of all.
        return {std::numeric_limits<std::int64_t>::max(), 0,
                std::numeric_limits<std::uint64_t>::max()};
    }
    Birth b;
    b.inode = sx.stx_ino;
    if ((sx.stx_mask & STATX_BTIME) != 0) {
        b.seconds = sx.stx_btime.tv_sec;
        b.nanoseconds = sx.stx_btime.tv_nsec;
    }
    return b;
}

void Listing::orderByBirth(std::vector<std::uint32_t>& members) const {
    std::vector<std::pair<Birth, std::uint32_t>> born;
    born.reserve(members.size());
    for (const std::uint32_t host : members)
        born.emplace_back(birth(host), host);
    std::sort(born.begin(), born.end(), [this](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : hosts[a.second] < hosts[b.second];
    });
    for (std::size_t i = 0; i < born.size(); ++i)
        members[i] = born[i].second;
}

void Listing::nameEntries() {
    NameOwners owner;
    std::vector<std::uint32_t> needAlias = claimValidNames(hosts, owner);
    std::vector<AliasGroup> groups = groupByShortName(hosts, needAlias);
    const bool groupsMeet = numberAliases(groups, owner);
    groups_.clear();
    std::vector<NamedEntry> named;
    named.reserve(hosts.size());
    for (const auto& [name, i] : owner)
        named.push_back({name, i});
    if (groupsMeet) {
        orderByBirth(needAlias);
        nameInBirthOrder(needAlias, groups, hosts.size(), owner, named);
    } else {
        for (std::vector<std::uint32_t>& members : nameByGroup(groups, named))
            groups_.push_back({std::move(members), false});
    }
    std::sort(named.begin(), named.end(),
              [](const NamedEntry& a, const NamedEntry& b) { return a.dos < b.dos; });
    entries = std::move(named);
}

std::uint32_t Listing::hostIndex(const NamedEntry& entry) {
    if (entry.group == NamedEntry::noGroup) return entry.host;
    Group& group = groups_[entry.group];
    if (!group.ordered) {
        orderByBirth(group.members);
        group.ordered = true;
    }
    return group.members[entry.host];
}

std::optional<std::string_view> Listing::hostName(std::string_view dosName) {
    if (dosName.size() > maxNameLength) return std::nullopt;
    const DosName wanted(dosName);
    const auto found =
        std::lower_bound(entries.begin(), entries.end(), wanted,
                         [](const NamedEntry& e, const DosName& name) { return e.dos < name; });
    if (found == entries.end() || found->dos != wanted) return std::nullopt;
    return hosts[hostIndex(*found)];
}

std::optional<std::string> Listing::dosName(std::string_view hostName) {
    for (const NamedEntry& e : entries) {
        if (e.group == NamedEntry::noGroup && hosts[e.host] == hostName) return e.dos.text();
    }
    // An alias of a group: only the group holding the name is ordered.
    for (std::uint32_t g = 0; g < groups_.size(); ++g) {
        const std::vector<std::uint32_t>& members = groups_[g].members;
        if (std::none_of(members.begin(), members.end(),
                         [&](std::uint32_t i) { return hosts[i] == hostName; }))
            continue;
        for (const NamedEntry& e : entries) {
            if (e.group == g && hosts[hostIndex(e)] == hostName) return e.dos.text();
        }
        return std::nullopt;
    }
    return std::nullopt;
}

int readHostNames(int dirFd, HostNames& hosts) {
    const int own = ::dup(dirFd);
    if (own < 0) return errno;
    DIR* dir = ::fdopendir(own);
    if (dir == nullptr) {
        const int error = errno;
        ::close(own);
        return error;
    }
    ::rewinddir(dir);
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") hosts.add(name);
    }
    ::closedir(dir);
    return error;
}

int listDirectory(const std::filesystem::path& dir, Listing& listing) {
    listing.dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing.dirFd < 0) return errno;
    const int error = readHostNames(listing.dirFd, listing.hosts);
    if (error == 0) listing.nameEntries();
    return error;
}

std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (resolved == nullptr) return std::nullopt;
    return std::filesystem::path(resolved.get());
}

}  // namespace zephyra::dosNames
