#pragma once

#include <optional>
#include <string>

#include "platform/FileSystem.h"

namespace zephyra {

// One extraction, from F9 until the viewer is resumed.
struct ExtractState {
    static constexpr long long extractBlockSize = 4000;

    std::string savedName;  // the current file's name at F9, given back to fileName at the end
    std::string extractTarget;
    bool targetOpen = false;
    std::optional<FileHandle> target;  // open while targetOpen
    long long targetEnd = 0;           // where the next block is written
    // A write of the block at targetEnd failed, and may have left part of it there.
    bool partialBlock = false;
    long long extractTotal = 0;
    long long rangeBegin = 0;
    long long rangeEnd = 0;
};

}  // namespace zephyra
