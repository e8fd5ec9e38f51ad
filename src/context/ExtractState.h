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
    bool targetOpen = false;  // the copy has taken the target: its end is known
    // The target's file, opened once (by the look at a typed target, by the first copy for a
    // picked one) and held until the extraction ends: the file checked is the file written.
    std::optional<FileHandle> target;
    long long targetEnd = 0;  // where the next block is written
    // A write of the block at targetEnd failed, and may have left part of it there.
    bool partialBlock = false;
    long long extractTotal = 0;
    long long rangeBegin = 0;
    long long rangeEnd = 0;
};

}  // namespace zephyra
