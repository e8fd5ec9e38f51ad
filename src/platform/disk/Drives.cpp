#include "platform/disk/Drives.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/disk/DosNames.h"

namespace zephyra {

namespace fs = std::filesystem;

namespace {

char driveLetter(char c) {
    return dosNames::upper(std::string_view(&c, 1))[0];
}

bool isDriveLetter(char c) {
    const char letter = driveLetter(c);
    return letter >= 'A' && letter <= 'Z';
}

std::size_t driveIndex(char letter) {
    return static_cast<std::size_t>(letter - 'A');
}

// An absolute path without "." and ".." and without a separator at the end.
fs::path normalised(const fs::path& path) {
    std::error_code error;
    fs::path out = fs::absolute(path, error).lexically_normal();
    if (out.has_relative_path() && out.filename().empty()) out = out.parent_path();
    return out;
}

std::size_t depth(const fs::path& path) {
    return static_cast<std::size_t>(std::distance(path.begin(), path.end()));
}

bool contains(const fs::path& dir, const fs::path& file) {
    if (depth(file) <= depth(dir)) return false;
    return std::mismatch(dir.begin(), dir.end(), file.begin()).first == dir.end();
}

// The same path and, when symbolic links make it differ, the one without links.
std::vector<fs::path> spellings(const fs::path& path) {
    std::vector<fs::path> out{path};
    std::optional<fs::path> real = dosNames::resolvedPath(path);
    if (real && *real != path) out.push_back(std::move(*real));
    return out;
}

// The DOS path of file below a drive's root, each component by its 8.3 name; the last one by leaf
// when it is given (a name that names nothing, which no listing holds).
std::string dosPath(char letter, const fs::path& root, const fs::path& file,
                    const std::optional<std::string>& leaf) {
    std::string out{letter, ':'};
    fs::path dir = root;
    const fs::path relative = file.lexically_relative(root);
    for (auto component = relative.begin(); component != relative.end(); ++component) {
        std::optional<std::string> name;
        if (leaf && std::next(component) == relative.end()) {
            name = leaf;
        } else {
            dosNames::Listing listing;
            if (dosNames::listDirectory(dir, listing) != 0) return {};
            name = listing.dosName(component->native());
        }
        if (!name) return {};
        out += '\\';
        out += *name;
        dir /= *component;
    }
    return out;
}

// The DOS path of the host entry file (spelled also as in spelled): on the mounted drive with the
// deepest root that holds it, which gives the shortest path, or else on the first free letter from
// D: upwards, which is then mounted on the entry's directory. Empty when no drive can name it.
std::string pathOnADrive(DriveMap& drives, const fs::path& file,
                         const std::vector<fs::path>& spelled,
                         const std::optional<std::string>& leaf) {
    constexpr std::size_t pathFieldWidth = 60;
    char bestLetter = 0;
    fs::path bestRoot, bestFile;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (!drives.mounted(letter)) continue;
        for (const fs::path& root : spellings(*drives.roots[driveIndex(letter)])) {
            for (const fs::path& spelling : spelled) {
                if (contains(root, spelling) &&
                    (bestLetter == 0 || depth(root) > depth(bestRoot))) {
                    bestLetter = letter;
                    bestRoot = root;
                    bestFile = spelling;
                }
            }
        }
    }
    if (bestLetter != 0) {
        std::string dos = dosPath(bestLetter, bestRoot, bestFile, leaf);
        if (dos.empty()) return {};
        // A name too long for the 60-character path field is reached through a drive on its
        // own directory instead, so that it can still be loaded.
        if (dos.size() <= pathFieldWidth) return dos;
    }
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if (drives.mounted(letter)) continue;
        std::string dos = dosPath(letter, file.parent_path(), file, leaf);
        if (dos.empty() || dos.size() > pathFieldWidth) return {};
        drives.roots[driveIndex(letter)] = file.parent_path();
        return dos;
    }
    return {};
}

// The text by which a host name that names nothing in dir is given to the load: its upper case,
// which the load then reports as a missing file. Nothing when that text would reach an entry of
// dir after all (a name differing only in case, an alias) or cannot stand in the path field as it
// is (a control or non-ASCII character, a separator, a blank at its end, which the field drops).
std::optional<std::string> missingName(const fs::path& dir, std::string_view host) {
    if (host.empty() || host.back() == ' ') return std::nullopt;
    for (const char c : host) {
        if (c < ' ' || c > '~' || c == '\\') return std::nullopt;
    }
    std::string name = dosNames::upper(host);
    // Only a valid 8.3 name reaches an entry; others are missing whatever the directory holds.
    if (dosNames::isValid(name)) {
        std::error_code error;
        if (fs::exists(fs::symlink_status(dir / name, error))) return std::nullopt;
        dosNames::Listing listing;
        if (dosNames::listDirectory(dir, listing) == 0 && listing.hostName(name))
            return std::nullopt;
    }
    return name;
}

FileArgument refusedFile(std::string_view argument, std::string_view reason) {
    return {{}, "'" + argumentExcerpt(argument) + "': " + std::string(reason)};
}

std::string systemMessage(std::errc error) {
    return std::make_error_code(error).message();
}

}  // namespace

std::string argumentExcerpt(std::string_view argument) {
    constexpr std::size_t shown = 80;
    std::size_t cut = argument.size();
    if (cut > shown) {
        // A cut never splits a UTF-8 sequence: it backs off to the start of the character.
        cut = shown;
        while (cut > 0 && (static_cast<unsigned char>(argument[cut]) & 0xC0) == 0x80)
            --cut;
    }
    std::string excerpt(argument.substr(0, cut));
    // Control characters would break the one line or reach the terminal as commands.
    for (char& c : excerpt) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return cut < argument.size() ? excerpt + "..." : excerpt;
}

std::string mountDriveOption(DriveMap& drives, std::string_view option) {
    const std::string prefix = "--drive " + argumentExcerpt(option) + ": ";
    if (option.size() < 3 || option[1] != '=') return prefix + "expected X=DIR";
    if (!isDriveLetter(option[0])) return prefix + "the drive letter must be one of A to Z";
    const char letter = driveLetter(option[0]);
    if (drives.mounted(letter)) return prefix + "drive " + letter + ": is given twice";
    const fs::path dir = normalised(fs::path(option.substr(2)));
    std::error_code error;
    if (!fs::is_directory(dir, error)) return prefix + "no such directory";
    drives.roots[driveIndex(letter)] = dir;
    return {};
}

void mountDefaultDrives(DriveMap& drives) {
    std::error_code error;
    const fs::path here = fs::current_path(error);
    if (!drives.mounted('C')) drives.roots[driveIndex('C')] = here;
    if (drives.currentDirectory.empty()) drives.currentDirectory = here;
}

FileArgument translateFileArgument(DriveMap& drives, std::string_view argument) {
    if (argument.size() >= 3 && isDriveLetter(argument[0]) && argument[1] == ':' &&
        argument[2] == '\\') {
        return {std::string(argument), {}};
    }
    const std::string missing = systemMessage(std::errc::no_such_file_or_directory);
    if (argument.empty()) return refusedFile(argument, missing);
    std::error_code error;
    const fs::file_status entry = fs::symlink_status(fs::path(argument), error);
    if (error && entry.type() != fs::file_type::not_found)
        return refusedFile(argument, error.message());
    const fs::path file = normalised(fs::path(argument));

    // A name that names nothing is loaded from its directory all the same, so that the load says
    // it does not exist and the name can be put right in the path field.
    if (!fs::exists(entry)) {
        const fs::path dir = file.parent_path();
        const fs::file_status dirStatus = fs::status(dir, error);
        if (!fs::exists(dirStatus)) return refusedFile(argument, missing);
        if (!fs::is_directory(dirStatus))
            return refusedFile(argument, systemMessage(std::errc::not_a_directory));
        const std::optional<std::string> leaf = missingName(dir, file.filename().native());
        std::vector<fs::path> spelled;
        for (const fs::path& spelling : spellings(dir))
            spelled.push_back(spelling / file.filename());
        const std::string dos = leaf ? pathOnADrive(drives, file, spelled, leaf) : std::string();
        if (dos.empty()) return refusedFile(argument, missing);
        return {dos, {}};
    }
    // Anything else there, a directory, a pipe or a device included, is loaded by its DOS path,
    // and the load refuses it as it refuses such a name typed.
    const std::string dos = pathOnADrive(drives, file, spellings(file), std::nullopt);
    if (dos.empty())
        return refusedFile(argument, fs::is_directory(entry)
                                         ? systemMessage(std::errc::is_a_directory)
                                         : std::string("no drive can reach it"));
    return {dos, {}};
}

}  // namespace zephyra
