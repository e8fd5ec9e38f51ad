#pragma once

#include <array>
#include <filesystem>
#include <optional>

namespace zephyra {

// Which host directory each drive letter A: to Z: stands for.
struct DriveMap {
    std::array<std::optional<std::filesystem::path>, 26> roots;
    // Where names without a drive (the settings file) are looked up.
    std::filesystem::path currentDirectory;

    bool mounted(char letter) const {
        return roots[static_cast<std::size_t>(letter - 'A')].has_value();
    }
    // Two diskette drives exactly when B: is mounted, so that B: is otherwise refused.
    int diskDrives() const { return mounted('B') ? 2 : 1; }
};

}  // namespace zephyra
