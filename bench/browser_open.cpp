// How fast the directory browser opens a directory of 100,000 and of 1,000,000 entries to its
// first page and the memory it takes for it, next to the floor of any sorted listing (every name
// read with readdir and sorted) in the same run; and in the smaller directory what one Down at the
// bottom row costs, next to the find next it has to make for it.
// Usage: bench_browser_open [entries]... (100000 and 1000000 unless given)

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "context/Context.h"
#include "files/DirectoryBrowser.h"
#include "platform/disk/HostFileSystem.h"
#include "shell/ColourSettings.h"

namespace {

using namespace zephyra;
using namespace zephyra::bench;

// Hands out its keys and notes when each was asked for: the time between two polls is what the
// browser spent on the key before.
class TimedKeyboard final : public Keyboard {
  public:
    std::deque<Key> keys;
    std::vector<Steady::time_point> polls;

    Key poll() override {
        polls.push_back(Steady::now());
        if (keys.empty()) throw KeysRanOut{};
        const Key key = keys.front();
        keys.pop_front();
        return key;
    }
    void waitForKey(int) override {}
};

class NoDisplay final : public Display {
  public:
    void present(const VideoMemory&, const CursorState&) override {}
};

// Half long names that need aliases, half valid 8.3 names, as the directory search benchmark.
void fill(const std::filesystem::path& dir, int entries) {
    for (int i = 0; i < entries; ++i) {
        const std::string name = i % 2 == 0 ? "long file name " + std::to_string(i) + ".data"
                                            : "f" + std::to_string(i) + ".bin";
        const int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "x", 1) != 1) std::perror(name.c_str());
        if (fd >= 0) ::close(fd);
    }
}

struct Run {
    double firstPageMs = 0;
    std::vector<double> keyMs;  // one per key, in order
};

Run browse(HostFileSystem& files, BrowserMode mode, std::deque<Key> keys) {
    NoDisplay display;
    FixedClock clock;
    SilentSpeaker speaker;
    ColourEquipment equipment;
    TimedKeyboard keyboard;
    keyboard.keys = std::move(keys);
    Platform platform{display, keyboard, clock, speaker, equipment, files, ""};
    Context ctx(platform);
    applyColourNumbers(ctx.colours, 30, 14, 9);

    const Steady::time_point start = Steady::now();
    try {
        openBrowser(ctx, mode, 'C');
    } catch (const KeysRanOut&) {
    }
    Run run;
    run.firstPageMs = millisBetween(start, keyboard.polls.front());
    for (std::size_t i = 1; i < keyboard.polls.size(); ++i)
        run.keyMs.push_back(millisBetween(keyboard.polls[i - 1], keyboard.polls[i]));
    return run;
}

// Every name of the directory read and sorted: what any listing in name order has to do.
void readAndSort(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(listing))
            names.emplace_back(entry->d_name);
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
}

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field))
            return std::atol(line.c_str() + std::string_view(field).size());
    return 0;
}

struct Cost {
    double ms = 0;
    long kb = 0;  // the most resident memory added on the way
};

// The work in a child process of its own, so that nothing it keeps or caches is there from an
// earlier run: its time and the resident memory it added at its peak.
template <typename Work>
Cost inChild(Work work) {
    int results[2];
    if (::pipe(results) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(results[0]);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const long before = statusKb("VmRSS:");
        const Steady::time_point start = Steady::now();
        work();
        Cost cost{millisBetween(start, Steady::now()), statusKb("VmHWM:") - before};
        const bool sent = ::write(results[1], &cost, sizeof cost) == sizeof cost;
        ::_exit(sent ? 0 : 1);
    }
    ::close(results[1]);
    Cost cost;
    if (::read(results[0], &cost, sizeof cost) != sizeof cost) cost = {};
    ::close(results[0]);
    ::waitpid(child, nullptr, 0);
    return cost;
}

// The medians of a few runs of each, in turn.
std::pair<Cost, Cost> sideBySide(const std::function<void()>& mine,
                                 const std::function<void()>& floor) {
    constexpr int runs = 5;
    std::vector<Cost> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(inChild(mine));
        b.push_back(inChild(floor));
    }
    const auto median = [](const std::vector<Cost>& costs) {
        std::vector<double> ms;
        std::vector<long> kb;
        for (const Cost& cost : costs) {
            ms.push_back(cost.ms);
            kb.push_back(cost.kb);
        }
        std::sort(ms.begin(), ms.end());
        std::sort(kb.begin(), kb.end());
        return Cost{ms[ms.size() / 2], kb[kb.size() / 2]};
    };
    return {median(a), median(b)};
}

DriveMap drivesOn(const std::filesystem::path& dir) {
    DriveMap drives;
    drives.roots['C' - 'A'] = dir;
    drives.currentDirectory = dir;
    return drives;
}

// The first page in a fresh process against reading and sorting every name.
void firstPage(const std::filesystem::path& dir, int entries) {
    const DriveMap drives = drivesOn(dir);
    const auto [browser, floor] = sideBySide(
        [&] {
            HostFileSystem fresh(drives);
            browse(fresh, BrowserMode::Files, {});
        },
        [&] { readAndSort(dir); });
    const double perEntry = static_cast<double>(browser.kb) * 1024 / entries;
    const double ratio = floor.ms > 0 ? browser.ms / floor.ms : 0.0;
    std::printf(
        "%d entries, first page in a fresh process: %.1f ms, %.1f MB added at the peak (%.1f B "
        "an entry) | readdir + sort: %.1f ms, %.1f MB | %.2fx the time (target 1.0x at most, and "
        "40 B an entry: %s)\n",
        entries, browser.ms, static_cast<double>(browser.kb) / 1024, perEntry, floor.ms,
        static_cast<double>(floor.kb) / 1024, ratio,
        ratio <= 1.0 && perEntry <= 40 ? "kept" : "missed");
}

// Down at the bottom row, next to the find next it makes, and directory mode on a directory of
// files only.
void keys(const std::filesystem::path& dir, int entries) {
    HostFileSystem files(drivesOn(dir));
    // Five Downs reach the bottom row; every further one scrolls and reads one entry, up to the
    // 500th.
    constexpr int toBottom = 5, scrolls = BrowserState::maxEntries - 6;
    const Run first = browse(files, BrowserMode::Files, {});
    const Run scrolled = browse(files, BrowserMode::Files,
                                std::deque<Key>(toBottom + scrolls, Key::extended(scan::Down)));
    std::vector<double> bottom(scrolled.keyMs.begin() + toBottom, scrolled.keyMs.end());
    double total = 0;
    for (const double ms : bottom)
        total += ms;
    std::sort(bottom.begin(), bottom.end());

    DirEntry entry;
    files.findEntry("C:\\*.*", 0x17, entry);
    int nexts = 0;
    const Steady::time_point start = Steady::now();
    while (nexts < scrolls && files.findEntry("", 0x17, entry) == FindStatus::Found)
        ++nexts;
    const double findNextMs = millisBetween(start, Steady::now()) / std::max(1, nexts);

    // Directory mode reads on until it finds a directory: among these files, none.
    const Run directories = browse(files, BrowserMode::Directories, {});

    std::printf("%d entries, file mode, open to the first page: %.1f ms\n", entries,
                first.firstPageMs);
    std::printf(
        "Down at the bottom row: %.2f us mean, %.2f us median, %.2f us max over %zu "
        "(find next alone: %.2f us)\n",
        total * 1000.0 / static_cast<double>(bottom.size()), bottom[bottom.size() / 2] * 1000.0,
        bottom.back() * 1000.0, bottom.size(), findNextMs * 1000.0);
    std::printf(
        "directory mode at a root without subdirectories, open to the first page: %.1f ms\n",
        directories.firstPageMs);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {100'000, 1'000'000};
    for (const int entries : sizes) {
        const auto made = makeTempDirectory();
        if (!made) return 1;
        fill(*made, entries);
        firstPage(*made, entries);
        if (entries == sizes.front()) keys(*made, entries);
        std::filesystem::remove_all(*made);
    }
    return 0;
}
