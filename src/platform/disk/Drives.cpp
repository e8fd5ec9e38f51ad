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

// The DOS path of file below a drive's root, each component by its 8.3 name.
std::string dosPath(char letter, const fs::path& root, const fs::path& file) {
    std::string out{letter, ':'};
    fs::path dir = root;
    for (const fs::path& component : file.lexically_relative(root)) {
        dosNames::Listing listing;
        if (dosNames::listDirectory(dir, listing) != 0) return {};
        const std::optional<std::string> name = listing.dosName(component.native());
        if (!name) return {};
        out += '\\';
        out += *name;
        dir /= component;
    }
    return out;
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

std::string translateFileArgument(DriveMap& drives, std::string_view argument) {
    constexpr std::size_t pathFieldWidth = 60;
    const std::string unchanged(argument);
    if (argument.size() >= 3 && isDriveLetter(argument[0]) && argument[1] == ':' &&
        argument[2] == '\\') {
        return unchanged;
    }
    std::error_code error;
    if (argument.empty() || !fs::exists(fs::path(argument), error) ||
        fs::is_directory(fs::path(argument), error)) {
        return unchanged;
    }
    const fs::path file = normalised(fs::path(argument));

    // The drive with the deepest root that holds the file gives the shortest DOS path.
    char bestLetter = 0;
    fs::path bestRoot, bestFile;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (!drives.mounted(letter)) continue;
        for (const fs::path& root : spellings(*drives.roots[driveIndex(letter)])) {
            for (const fs::path& spelling : spellings(file)) {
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
        std::string dos = dosPath(bestLetter, bestRoot, bestFile);
        if (dos.empty()) return unchanged;
        // A name too long for the 60-character path field is reached through a drive on its
        // own directory instead, so that it can still be loaded.
        if (dos.size() <= pathFieldWidth) return dos;
    }
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if (drives.mounted(letter)) continue;
        std::string dos = dosPath(letter, file.parent_path(), file);
        if (dos.empty()) return unchanged;
        drives.roots[driveIndex(letter)] = file.parent_path();
        return dos;
    }
    return unchanged;
}

}  // namespace zephyra
