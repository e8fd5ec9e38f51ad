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
#include <stdexcept>
#include <unordered_set>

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

struct NameHash {
    std::size_t operator()(const DosName& name) const { return name.hash(); }
};

// The short name the aliases of a host name are made from, "STEM.EXT": names that share it are
// numbered together.
DosName shortName(const AliasParts& parts) {
    ShortText base = parts.stem;
    base.append(".");
    base.append(parts.extension.view());
    return DosName(base.view());
}

bool isTaken(const std::vector<DosName>& taken, const DosName& name) {
    return std::binary_search(taken.begin(), taken.end(), name);
}

// The aliases of one short name in number order, skipping the valid names that are taken.
class AliasNumbers {
  public:
    AliasNumbers(const AliasParts& parts, const std::vector<DosName>& taken)
        : parts_(parts), taken_(taken) {}
    // The next alias; nothing once the numbers run out (at ten million).
    std::optional<DosName> next() {
        for (;;) {
            const std::optional<DosName> name = alias(parts_, number_);
            if (!name) return std::nullopt;
            highest_ = number_++;
            if (!isTaken(taken_, *name)) return name;
        }
    }
    unsigned highest() const { return highest_; }

  private:
    AliasParts parts_;
    const std::vector<DosName>& taken_;
    unsigned number_ = 1, highest_ = 0;
};

constexpr unsigned lastAliasNumber = 9'999'999;

// The runs of entries that share one short name, each as [first, end).
template <class Visit>
void forEachGroup(const std::vector<NamedEntry>& entries, std::size_t from, Visit visit) {
    for (std::size_t first = from, end = from; first < entries.size(); first = end) {
        while (end < entries.size() && entries[end].dos == entries[first].dos)
            ++end;
        visit(first, end);
    }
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
        const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(name[i]));
        words_[i / 4] |= byte << (24 - 8 * (i % 4));
    }
}

std::string DosName::text() const {
    std::string out;
    for (std::size_t i = 0; i < maxNameLength; ++i) {
        const auto c = static_cast<char>((words_[i / 4] >> (24 - 8 * (i % 4))) & 0xff);
        if (c == 0) break;
        out += c;
    }
    return out;
}

std::size_t DosName::hash() const {
    const std::uint64_t high = std::uint64_t{words_[0]} << 32 | words_[1];
    return std::hash<std::uint64_t>()(high * 0x9e3779b97f4a7c15u ^ words_[2]);
}

bool HostNames::fits(std::size_t length) const {
    if (length + 1 > blockSize) return false;
    const bool newBlock = blocks_.empty() || blocks_.back().used + length + 1 > blockSize;
    return !newBlock || blocks_.size() < (std::size_t{1} << (31 - blockBits));
}

HostNames::Id HostNames::add(std::string_view name) {
    if (!fits(name.size())) throw std::length_error("too many host names");
    if (blocks_.empty() || blocks_.back().used + name.size() + 1 > blockSize)
        blocks_.push_back({std::make_unique_for_overwrite<char[]>(blockSize), 0});
    Block& block = blocks_.back();
    char* at = block.chars.get() + block.used;
    std::copy(name.begin(), name.end(), at);
    at[name.size()] = '\0';
    const auto id = static_cast<Id>((blocks_.size() - 1) << blockBits | block.used);
    block.used += name.size() + 1;
    ++count_;
    return id;
}

std::string_view HostNames::operator[](Id id) const {
    return blocks_[id >> blockBits].chars.get() + (id & (blockSize - 1));
}

Listing::~Listing() {
    if (dirFd >= 0) ::close(dirFd);
}

Birth Listing::birth(std::uint32_t host) const {
    if (dirFd < 0) return {};
    struct statx sx {};
    if (::statx(dirFd, hosts[host].data(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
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

// The names are given in steps over one array of entries, which holds nothing but a packed key and
// a host id each: every valid name as its own DOS name, then the names that need an alias grouped
// by their short name and numbered, then all in DOS-name order.
void Listing::nameEntries() {
    entries.clear();
    entries.reserve(hosts.size());
    // An empty key marks a name that needs an alias.
    hosts.forEach([this](HostNames::Id id, std::string_view host) {
        entries.push_back({validName(host).value_or(DosName()), id});
    });
    const auto needsAlias = [](const NamedEntry& e) { return e.dos == DosName(); };
    const auto valid = std::partition(entries.begin(), entries.end(),
                                      [&](const NamedEntry& e) { return !needsAlias(e); });
    // Of the names differing only in case, the first in host-name order keeps it, so that a host
    // name in upper case is always the DOS name of its entry and is found without a listing.
    std::sort(entries.begin(), valid, [this](const NamedEntry& a, const NamedEntry& b) {
        return a.dos != b.dos ? a.dos < b.dos : hosts[a.host] < hosts[b.host];
    });
    std::vector<std::uint32_t> twins;
    auto kept = entries.begin();
    for (auto e = entries.begin(); e != valid; ++e) {
        if (kept != entries.begin() && (kept - 1)->dos == e->dos)
            twins.push_back(e->host);
        else
            *kept++ = *e;
    }
    const auto firstAlias = static_cast<std::size_t>(kept - entries.begin());
    for (const std::uint32_t host : twins)
        *kept++ = {DosName(), host};

    taken_.clear();
    for (std::size_t i = 0; i < firstAlias; ++i)
        if (hosts[entries[i].host].find('~') != std::string_view::npos)
            taken_.push_back(entries[i].dos);
    for (std::size_t i = firstAlias; i < entries.size(); ++i)
        entries[i].dos = shortName(aliasParts(hosts[entries[i].host]));
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(firstAlias), entries.end(),
              [](const NamedEntry& a, const NamedEntry& b) { return a.dos < b.dos; });

    // Groups are numbered each on its own, unless two of them meet: that can happen only where
    // longer numbers shorten their stems to the same text.
    std::vector<DosName> shortened;
    forEachGroup(entries, firstAlias, [&](std::size_t first, std::size_t end) {
        const AliasParts parts = aliasParts(hosts[entries[first].host]);
        unsigned highest =
            static_cast<unsigned>(std::min<std::size_t>(end - first, lastAliasNumber));
        if (!taken_.empty()) {
            AliasNumbers numbers(parts, taken_);
            for (std::size_t k = first; k < end; ++k)
                if (!numbers.next()) break;
            highest = numbers.highest();
        }
        // The stem each count of digits beyond one leaves.
        for (unsigned number = 10; number <= highest; number *= 10) {
            const std::optional<DosName> stem = alias(parts, number);
            if (!stem) break;
            shortened.push_back(*stem);
        }
    });
    std::sort(shortened.begin(), shortened.end());
    if (std::adjacent_find(shortened.begin(), shortened.end()) != shortened.end())
        nameInBirthOrder(firstAlias);
    else
        nameGroups(firstAlias);

    // A name left without an alias (a million similar names) stays out of sight.
    entries.erase(std::remove_if(entries.begin(), entries.end(), needsAlias), entries.end());
    std::sort(entries.begin(), entries.end(),
              [](const NamedEntry& a, const NamedEntry& b) { return a.dos < b.dos; });
}

// Where groups do not meet, each group's aliases go in number order: the alias of a lone name to
// that name, the aliases of a larger group to its entries, which hold the group's names in some
// order until one of them is needed.
void Listing::nameGroups(std::size_t firstAlias) {
    forEachGroup(entries, firstAlias, [&](std::size_t first, std::size_t end) {
        const AliasParts parts = aliasParts(hosts[entries[first].host]);
        AliasNumbers numbers(parts, taken_);
        const std::uint32_t group = end - first == 1 ? 0 : NamedEntry::grouped;
        bool ranOut = false;
        for (std::size_t k = first; k < end; ++k) {
            const std::optional<DosName> name = numbers.next();
            ranOut = ranOut || !name;
            entries[k] = {name.value_or(DosName()), group | entries[k].host};
        }
        if (!ranOut || group == 0) return;
        // A million similar names and more: the names made last stay out of sight, so the group
        // is ordered now.
        std::vector<std::uint32_t> members;
        for (std::size_t k = first; k < end; ++k)
            members.push_back(entries[k].host & ~NamedEntry::grouped);
        orderByBirth(members);
        AliasNumbers again(parts, taken_);
        for (std::size_t k = first; k < end; ++k)
            entries[k] = {again.next().value_or(DosName()), members[k - first]};
    });
}

// Rare: where groups meet, all aliases are numbered at once, in the order their files were made,
// each group going on from its last number.
void Listing::nameInBirthOrder(std::size_t firstAlias) {
    struct Pending {
        Birth birth;
        std::uint32_t at, group;
    };
    std::vector<Pending> pending;
    std::vector<AliasParts> parts;
    forEachGroup(entries, firstAlias, [&](std::size_t first, std::size_t end) {
        for (std::size_t k = first; k < end; ++k)
            pending.push_back({birth(entries[k].host), static_cast<std::uint32_t>(k),
                               static_cast<std::uint32_t>(parts.size())});
        parts.push_back(aliasParts(hosts[entries[first].host]));
    });
    std::sort(pending.begin(), pending.end(), [this](const Pending& a, const Pending& b) {
        return a.birth != b.birth ? a.birth < b.birth
                                  : hosts[entries[a.at].host] < hosts[entries[b.at].host];
    });
    std::unordered_set<DosName, NameHash> owned(taken_.begin(), taken_.end());
    std::vector<unsigned> nextNumber(parts.size(), 1);
    for (const Pending& p : pending) {
        NamedEntry& entry = entries[p.at];
        entry.dos = DosName();
        for (unsigned& number = nextNumber[p.group];; ++number) {
            const std::optional<DosName> name = alias(parts[p.group], number);
            if (!name) break;
            if (owned.insert(*name).second) {
                entry.dos = *name;
                ++number;
                break;
            }
        }
    }
}

// Gives the aliases of the group of member to its names, in the order their files were made: the
// group's entries are its aliases in number order.
void Listing::settleGroup(std::uint32_t member) {
    const AliasParts parts = aliasParts(hosts[member]);
    const DosName group = shortName(parts);
    AliasNumbers numbers(parts, taken_);
    std::vector<NamedEntry*> places;
    std::vector<std::uint32_t> members;
    // The group's numbers go on until an alias is not there or, where a smaller group's numbers
    // would shorten its stem, is another group's.
    while (const std::optional<DosName> name = numbers.next()) {
        const auto found = std::lower_bound(
            entries.begin(), entries.end(), *name,
            [](const NamedEntry& e, const DosName& wanted) { return e.dos < wanted; });
        if (found == entries.end() || found->dos != *name) break;
        const std::uint32_t host = found->host & ~NamedEntry::grouped;
        if (found->host == host || shortName(aliasParts(hosts[host])) != group) break;
        places.push_back(&*found);
        members.push_back(host);
    }
    orderByBirth(members);
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i]->host = members[i];
}

std::uint32_t Listing::hostIndex(const NamedEntry& entry) {
    if ((entry.host & NamedEntry::grouped) == 0) return entry.host;
    const DosName dos = entry.dos;
    settleGroup(entry.host & ~NamedEntry::grouped);
    return std::lower_bound(
               entries.begin(), entries.end(), dos,
               [](const NamedEntry& e, const DosName& wanted) { return e.dos < wanted; })
        ->host;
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
        const std::uint32_t host = e.host & ~NamedEntry::grouped;
        if (hosts[host] != hostName) continue;
        if (host == e.host) return e.dos.text();
        // An alias of a group: only the group holding the name is settled.
        settleGroup(host);
        for (const NamedEntry& settled : entries)
            if (settled.host == host) return settled.dos.text();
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
        if (name == "." || name == "..") continue;
        if (!hosts.fits(name.size())) {
            error = EOVERFLOW;
            break;
        }
        hosts.add(name);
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
