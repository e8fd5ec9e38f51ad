// How fast the directory browser opens a directory of 100,000 entries to its first page, and what
// one Down at the bottom row costs, next to the find next it has to make for it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "context/Context.h"
#include "files/DirectoryBrowser.h"
#include "platform/host/HostFileSystem.h"
#include "shell/ColourSettings.h"

namespace {

using namespace zephyra;
using namespace zephyra::bench;

constexpr int entryCount = 100'000;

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
void fill(const std::filesystem::path& dir) {
    for (int i = 0; i < entryCount; ++i) {
        const std::string name = i % 2 == 0 ? "long file name " + std::to_string(i) + ".data"
                                            : "f" + std::to_string(i) + ".bin";
        std::ofstream(dir / name) << 'x';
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

}  // namespace

int main() {
    const auto made = makeTempDirectory();
    if (!made) return 1;
    const std::filesystem::path dir = *made;
    fill(dir);
    DriveMap drives;
    drives.roots['C' - 'A'] = dir;
    drives.currentDirectory = dir;
    HostFileSystem files(drives);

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
    while (nexts < scrolls && files.findEntry("", 0x17, entry) == findStatus::Found)
        ++nexts;
    const double findNextMs = millisBetween(start, Steady::now()) / std::max(1, nexts);

    // Directory mode reads on until it finds a directory: among 100,000 files, none.
    const Run directories = browse(files, BrowserMode::Directories, {});

    std::printf("directory of %d entries\n", entryCount);
    std::printf("file mode, open to the first page: %.1f ms (target < 200 ms)\n",
                first.firstPageMs);
    std::printf(
        "Down at the bottom row: %.2f us mean, %.2f us median, %.2f us max over %zu "
        "(find next alone: %.2f us)\n",
        total * 1000.0 / static_cast<double>(bottom.size()), bottom[bottom.size() / 2] * 1000.0,
        bottom.back() * 1000.0, bottom.size(), findNextMs * 1000.0);
    std::printf(
        "directory mode at a root without subdirectories, open to the first page: %.1f ms\n",
        directories.firstPageMs);

    std::filesystem::remove_all(dir);
    return first.firstPageMs < 200.0 ? 0 : 1;
}
