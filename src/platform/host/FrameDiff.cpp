/*
 * Compares two video memories cell by cell and gathers neighbouring changes into runs.
 */
#include "platform/host/FrameDiff.h"

namespace zephyra {

std::vector<CellRun> changedRuns(const VideoMemory& before, const VideoMemory& after) {
    std::vector<CellRun> runs;
    for (int row = 0; row < screenRows; ++row) {
        const int rowStart = row * screenColumns;
        for (int column = 0; column < screenColumns; ++column) {
            const auto at = static_cast<std::size_t>(rowStart + column);
            if (before[at] == after[at]) continue;
            // The column test stops a run at the end of its row: changed cells 79 and 80 give
            // {79,1} and {80,1}.
            if (!runs.empty() && runs.back().index + runs.back().count == rowStart + column &&
                column > 0) {
                ++runs.back().count;
            } else {
                runs.push_back({rowStart + column, 1});
            }
        }
    }
    return runs;
}

}  // namespace zephyra
