#pragma once

#include <vector>

#include "platform/VideoMemory.h"

namespace zephyra {

// A stretch of cells on one row that differ between two frames.
struct CellRun {
    int index = 0;  // cell index of the first cell
    int count = 0;
    friend constexpr bool operator==(const CellRun&, const CellRun&) = default;
};

// The runs of cells that changed from one presented frame to the next, row by row.
std::vector<CellRun> changedRuns(const VideoMemory& before, const VideoMemory& after);

}  // namespace zephyra
