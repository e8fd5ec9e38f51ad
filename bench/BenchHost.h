#pragma once

// What the in-process benchmarks share: a host that never waits, rings or changes its time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace zephyra::bench {

using Steady = std::chrono::steady_clock;

inline double millisBetween(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The CPU time this thread has used.
inline double threadCpuMicros() {
    std::timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1e6 + static_cast<double>(used.tv_nsec) / 1e3;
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

// Counts the cells each presented frame changed.
class CountingDisplay final : public Display {
  public:
    std::vector<int> changedCells;
    void present(const VideoMemory& cells, const CursorState&) override {
        int changed = 0;
        for (std::size_t i = 0; i < cells.size(); ++i)
            changed += cells[i] == last_[i] ? 0 : 1;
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

// A file of varied bytes throughout, so that every page differs from the one before.
inline void writeVariedFile(const std::filesystem::path& path, std::uintmax_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    std::string block(1 << 16, '\0');
    for (std::uintmax_t written = 0; written < size; written += block.size()) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((written + i) * 2654435761u >> 13);
        std::fwrite(block.data(), 1, std::min<std::uintmax_t>(block.size(), size - written), out);
    }
    std::fclose(out);
}

// Random bytes of every value (lines of about 256 bytes for grep), without the string given.
inline void writeRandomFile(const std::filesystem::path& path, std::size_t size,
                            std::string_view absent) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() % 256);
    for (std::size_t at = bytes.find(absent); at != std::string::npos; at = bytes.find(absent))
        bytes[at] = '.';
    std::ofstream(path, std::ios::binary) << bytes;
}

// Points with "0123456789abcdef" at 50 and every 100 bytes after it.
inline void writeMatchEvery100(const std::filesystem::path& path, std::size_t size) {
    std::string bytes(size, '.');
    for (std::size_t at = 50; at + 16 <= size; at += 100)
        bytes.replace(at, 16, "0123456789abcdef");
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace zephyra::bench
