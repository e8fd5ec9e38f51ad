/*
 * Turns the names of a host directory into unique 8.3 names and finds either name from the other.
 * listDirectory fills a Listing's HostNames first and, once the whole read has succeeded,
 * nameEntries lets valid names claim their DOS names before aliases are numbered around them. The
 * resulting entries are indices into that same HostNames, so the two belong together, and their
 * sorted order is what Listing::hostName searches by. Wildcard matching stands apart and compares
 * blank-padded text instead of packed DosName keys.
 */
#include "platform/host/DosNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <unordered_map>

#include "platform/DosNameCharacters.h"

namespace zephyra::dosNames {

namespace {

// Six stem characters leave room for "~" and one digit in the eight.
constexpr std::size_t stemLength = 8, extensionLength = 3, aliasStemLength = 6;

// The name and extension of a name padded to 8 + 3, as DOS compares them.
std::string padded(std::string_view name) {
    std::string out(stemLength + extensionLength, ' ');
    // Split at its first point, ".." would lose its stem and "." would become all blanks.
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
    // Without a point the extension stays blank, so "*" matches just the names that have none,
    // while "*.*" gives eleven "?".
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
        // The room is not checked here: callers keep the total within 12 characters.
        for (const char c : text)
            chars[size++] = c;
    }
};

char upperChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The host name in upper case when that is a valid DOS name.
std::optional<DosName> validName(std::string_view host) {
    // The length is tested before the copy because the buffer holds no more than this.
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

// Leading points are skipped and the last remaining one splits the name: ".bashrc" gives the stem
// BASHRC, and "archive.tar.gz" gives ARCHIV and GZ.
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
    // With the stem LONGFI, number 1 gives LONGFI~1 and 12 gives LONGF~12; seven digits leave no
    // stem at all, and eight are refused above.
    out.append(parts.stem.view().substr(0, stemLength - 1 - digits.size()));
    out.append("~");
    out.append(digits);
    if (parts.extension.size > 0) {
        out.append(".");
        out.append(parts.extension.view());
    }
    return DosName(out.view());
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
    // "NAME." is refused, since padded it would equal "NAME" while being a different key.
    if (point != std::string_view::npos && ext.empty()) return false;
    return std::all_of(stem.begin(), stem.end(), isDosNameCharacter) &&
           std::all_of(ext.begin(), ext.end(), isDosNameCharacter);
}

bool hasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// Case is not folded here, so both sides must come in the same case. A "?" also accepts padding:
// "A?.TXT" matches "A.TXT".
bool matches(std::string_view pattern, std::string_view name) {
    const std::string p = paddedPattern(pattern), n = padded(name);
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '?' && p[i] != n[i]) return false;
    }
    return true;
}

// The first character goes into the top byte of high_ and the ninth into the top byte of low_, so
// comparing the words as numbers compares the names byte by byte. Unused bytes stay zero, which
// puts "AB" before "ABC"; characters past the twelfth are dropped.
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

// A name ends where the next one starts: after adding "ab" and "cde" the starts are 0 and 2, and
// the last name runs to the end of the buffer. The view holds until the next add, which may move
// the buffer.
std::string_view HostNames::operator[](std::size_t i) const {
    const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : chars_.size();
    return std::string_view(chars_).substr(starts_[i], end - starts_[i]);
}

std::vector<NamedEntry> nameEntries(const HostNames& hosts) {
    // Each DOS name with the host name that has it.
    std::unordered_map<DosName, std::uint32_t, NameHash> owner;
    owner.reserve(hosts.size());
    std::vector<std::pair<std::string_view, std::uint32_t>> needAlias;
    for (std::uint32_t i = 0; i < hosts.size(); ++i) {
        const std::optional<DosName> name = validName(hosts[i]);
        if (!name) {
            needAlias.emplace_back(hosts[i], i);
            continue;
        }
        // Of the names differing only in case, the first in host-name order keeps it.
        const auto [claim, claimed] = owner.try_emplace(*name, i);
        if (claimed) continue;
        // With "Foo" at 0 and "FOO" at 1, "FOO" sorts first, so it takes over the claim and "Foo"
        // goes to the aliases. The order in which the directory was read thus makes no difference.
        std::uint32_t other = i;
        if (hosts[other] < hosts[claim->second]) std::swap(other, claim->second);
        needAlias.emplace_back(hosts[other], other);
    }
    std::sort(needAlias.begin(), needAlias.end());

    // Where the numbering of each stem and extension goes on, so that many similar long names
    // cost one probe each.
    std::unordered_map<DosName, unsigned, NameHash> nextNumber;
    for (const auto& [host, i] : needAlias) {
        const AliasParts parts = aliasParts(host);
        // The key keeps its point even without an extension and is at most 6 + 1 + 3 characters,
        // so it fits a DosName uncut.
        ShortText base = parts.stem;
        base.append(".");
        base.append(parts.extension.view());
        unsigned& number = nextNumber.try_emplace(DosName(base.view()), 1).first->second;
        for (;; ++number) {
            const std::optional<DosName> name = alias(parts, number);
            if (!name) break;  // a million similar names: the rest stay out of sight
            // The probe can fail on a real LONGFI~1.TXT, which sends longfilename.txt on to
            // LONGFI~2.TXT, or on another stem's alias, as LONGFI and LONGFA both shorten to
            // LONGF~10.
            if (owner.try_emplace(*name, i).second) {
                // The break skips the loop's own increment, and the next name with this base must
                // start past the number just used.
                ++number;
                break;
            }
        }
    }
    std::vector<NamedEntry> named;
    named.reserve(owner.size());
    for (const auto& [name, i] : owner)
        named.push_back({name, i});
    std::sort(named.begin(), named.end(),
              [](const NamedEntry& a, const NamedEntry& b) { return a.dos < b.dos; });
    return named;
}

std::optional<std::string_view> Listing::hostName(std::string_view dosName) const {
    // A longer name would be cut to 12 characters by DosName and could find the wrong entry.
    if (dosName.size() > maxNameLength) return std::nullopt;
    const DosName wanted(dosName);
    const auto found =
        std::lower_bound(entries.begin(), entries.end(), wanted,
                         [](const NamedEntry& e, const DosName& name) { return e.dos < name; });
    if (found == entries.end() || found->dos != wanted) return std::nullopt;
    return hosts[found->host];
}

// The entries are not in host-name order, so this scans them; the host name must match exactly,
// case included.
std::optional<std::string> Listing::dosName(std::string_view hostName) const {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const NamedEntry& e) { return hosts[e.host] == hostName; });
    if (found == entries.end()) return std::nullopt;
    return found->dos.text();
}

int readHostNames(int dirFd, HostNames& hosts) {
    // closedir closes the descriptor it was given, so a duplicate is handed over. The duplicate
    // shares its read position with dirFd, hence the rewind before reading.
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
        // readdir returns null both at the end and on failure, and errno alone tells them apart.
        // After a failure the names read so far stay in hosts.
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

// Names are appended to listing.hosts, so the listing should come in empty; on an error its
// entries are left untouched.
int listDirectory(const std::filesystem::path& dir, Listing& listing) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = readHostNames(fd, listing.hosts);
    ::close(fd);
    if (error == 0) listing.entries = nameEntries(listing.hosts);
    return error;
}

}  // namespace zephyra::dosNames
