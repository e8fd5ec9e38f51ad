#include "platform/host/DosNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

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

// The first count valid characters of text, upper-cased.
std::string validCharacters(std::string_view text, std::size_t count) {
    std::string out;
    for (const char c : upper(text)) {
        if (out.size() == count) break;
        if (isNameCharacter(c)) out += c;
    }
    return out;
}

struct AliasParts {
    std::string stem, extension;
};

AliasParts aliasParts(std::string_view host) {
    const std::size_t first = host.find_first_not_of('.');
    const std::string_view rest = first == std::string_view::npos ? "" : host.substr(first);
    const std::size_t point = rest.rfind('.');
    if (point == std::string_view::npos) return {validCharacters(rest, aliasStemLength), ""};
    return {validCharacters(rest.substr(0, point), aliasStemLength),
            validCharacters(rest.substr(point + 1), extensionLength)};
}

// The stem shortened so that "~" and the number still fit in eight characters.
std::optional<std::string> alias(const AliasParts& parts, unsigned number) {
    const std::string digits = std::to_string(number);
    if (digits.size() + 1 > stemLength) return std::nullopt;
    std::string out = parts.stem.substr(0, stemLength - 1 - digits.size()) + "~" + digits;
    if (!parts.extension.empty()) out += "." + parts.extension;
    return out;
}

}  // namespace

bool isNameCharacter(char c) {
    if ((c >= '0' && c <= '9') || (c >= '@' && c <= 'Z')) return true;
    return std::string_view("!#$%&'`()-_{}~").find(c) != std::string_view::npos;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool isValid(std::string_view name) {
    const std::size_t point = name.find('.');
    const std::string_view stem = name.substr(0, point);
    const std::string_view ext =
        point == std::string_view::npos ? std::string_view() : name.substr(point + 1);
    if (stem.empty() || stem.size() > stemLength || ext.size() > extensionLength) return false;
    if (point != std::string_view::npos && ext.empty()) return false;
    return std::all_of(stem.begin(), stem.end(), isNameCharacter) &&
           std::all_of(ext.begin(), ext.end(), isNameCharacter);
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

std::vector<Entry> nameEntries(std::vector<std::string> hostNames) {
    std::sort(hostNames.begin(), hostNames.end());
    std::vector<Entry> entries;
    entries.reserve(hostNames.size());
    std::unordered_set<std::string> taken;
    taken.reserve(hostNames.size());
    std::vector<std::string*> needAlias;
    for (std::string& host : hostNames) {
        if (host == "." || host == "..") continue;
        std::string dos = upper(host);
        if (isValid(dos) && taken.insert(dos).second) {
            entries.push_back({std::move(host), std::move(dos)});
        } else {
            needAlias.push_back(&host);
        }
    }
    // Where the numbering of each stem and extension goes on, so that many similar long names
    // cost one probe each.
    std::unordered_map<std::string, unsigned> nextNumber;
    for (std::string* host : needAlias) {
        const AliasParts parts = aliasParts(*host);
        unsigned& number =
            nextNumber.try_emplace(parts.stem + "." + parts.extension, 1).first->second;
        for (;; ++number) {
            std::optional<std::string> dos = alias(parts, number);
            if (!dos) break;  // a million similar names: the rest stay out of sight
            if (taken.insert(*dos).second) {
                entries.push_back({std::move(*host), std::move(*dos)});
                ++number;
                break;
            }
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.dos < b.dos; });
    return entries;
}

int readHostNames(int dirFd, std::vector<std::string>& names) {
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
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return error;
}

int listDirectory(const std::filesystem::path& dir, std::vector<Entry>& entries) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    std::vector<std::string> names;
    const int error = readHostNames(fd, names);
    ::close(fd);
    if (error == 0) entries = nameEntries(std::move(names));
    return error;
}

std::optional<std::string> dosNameOf(const std::filesystem::path& dir, std::string_view hostName) {
    std::vector<Entry> entries;
    if (listDirectory(dir, entries) != 0) return std::nullopt;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [hostName](const Entry& e) { return e.host == hostName; });
    if (found == entries.end()) return std::nullopt;
    return found->dos;
}

}  // namespace zephyra::dosNames
