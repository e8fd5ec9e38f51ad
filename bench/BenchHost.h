#pragma once

// What the in-process benchmarks share: a host that never waits, rings or changes its time.

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/host/FrameDiff.h"

namespace zephyra::bench {

using Steady = std::chrono::steady_clock;

inline double millisBetween(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Thrown by a benchmark's keyboard when its keys have run out.
struct KeysRanOut {};

class FixedClock final : public Clock {
  public:
    std::string dateText() override { return "01-01-1990"; }
    std::string timeText() override { return "12:00:00"; }
    int millisToNextSecond() override { return 1000; }
};

class SilentSpeaker final : public Speaker {
  public:
    void tone(int, int) override {}
};

class ColourEquipment final : public Equipment {
  public:
    int videoMode() override { return 3; }
    std::uint16_t equipmentWord() override { return 0x20; }
};

// Counts the cells each presented frame changed, as the terminal display would send them.
class CountingDisplay final : public Display {
  public:
    std::vector<int> changedCells;
    void present(const VideoMemory& cells, const CursorState&) override {
        int changed = 0;
        for (const CellRun& run : changedRuns(last_, cells))
            changed += run.count;
        changedCells.push_back(changed);
        last_ = cells;
    }

  private:
    VideoMemory last_{};
};

// A fresh directory under the system's temporary directory, or nothing (with a message).
inline std::optional<std::filesystem::path> makeTempDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zephyra-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return std::nullopt;
    }
    return std::filesystem::path(pattern);
}

}  // namespace zephyra::bench
