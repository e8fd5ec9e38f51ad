// How fast the directory search gives the first page of a directory of 100,000 entries: the
// browser shows its first page after a find first and six find next calls.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchHost.h"
#include "platform/disk/HostFileSystem.h"

namespace {

using zephyra::DirEntry;
using zephyra::FindStatus::Found;
using Clock = std::chrono::steady_clock;

constexpr int entryCount = 100'000;
constexpr int firstPageNextCalls = 6;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Half long names that need aliases sharing one stem (the worst case for numbering them), half
// lower-case names that are valid 8.3 names.
void fill(const std::filesystem::path& dir) {
    for (int i = 0; i < entryCount; ++i) {
        const std::string name = i % 2 == 0 ? "long file name " + std::to_string(i) + ".data"
                                            : "f" + std::to_string(i) + ".bin";
        std::ofstream(dir / name) << 'x';
    }
}

}  // namespace

int main() {
    const auto made = zephyra::bench::makeTempDirectory();
    if (!made) return 1;
    const std::filesystem::path& dir = *made;
    fill(dir);

    zephyra::DriveMap drives;
    drives.roots['C' - 'A'] = dir;
    drives.currentDirectory = dir;
    zephyra::HostFileSystem files(drives);
    DirEntry entry;

    Clock::time_point start = Clock::now();
    zephyra::FindStatus status = files.findEntry("C:\\*.*", 0x17, entry);
    for (int i = 0; i < firstPageNextCalls && status == Found; ++i) {
        status = files.findEntry("", 0x17, entry);
    }
    const double firstPage = millisSince(start);

    int next = 0;
    start = Clock::now();
    while (files.findEntry("", 0x17, entry) == Found)
        ++next;
    const double rest = millisSince(start);

    start = Clock::now();
    const auto opened = files.open("C:\\LONGFI~9.DAT", zephyra::OpenMode::Read);
    const double aliasOpen = millisSince(start);
    files.close(opened.value);

    std::printf("directory of %d entries\n", entryCount);
    std::printf("find first + %d find next: %.1f ms (target < 200 ms)\n", firstPageNextCalls,
                firstPage);
    std::printf("find next: %.2f us each over %d entries\n", next > 0 ? rest * 1000.0 / next : 0.0,
                next);
    std::printf("open by an alias: %.1f ms%s\n", aliasOpen, opened.ok() ? "" : " (not found)");

    std::filesystem::remove_all(dir);
    return firstPage < 200.0 ? 0 : 1;
}
