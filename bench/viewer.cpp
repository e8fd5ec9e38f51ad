// What the viewer costs on a file of 9,999,999 bytes: start-up through the start prompt to the
// first page, and the CPU time and the screen cells changed for one Down, one PgDn and one F8.
// Then, on a pseudo-terminal, the bytes the real program writes to the terminal for Down and
// PgDn and for a byte typed in edit mode (when the program is found next to this benchmark's
// directory, as in a build tree).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "BenchHost.h"
#include "PtyProgram.h"
#include "context/Context.h"
#include "platform/disk/HostFileSystem.h"
#include "shell/MainMenu.h"

namespace {

using namespace zephyra;
namespace fs = std::filesystem;
using namespace zephyra::bench;

constexpr std::uintmax_t fileSize = 9'999'999;
constexpr int startRuns = 20;
constexpr int keyRepeats = 2000;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Hands out one key, then one empty poll so that the program presents its screen, then the next
// key. The CPU time from handing out a key to the empty poll is what the key cost.
class TimedKeyboard final : public Keyboard {
  public:
    struct Timed {
        Key key;
        double cpuMicros = 0;
    };
    std::deque<Key> keys;
    std::vector<Timed> handled;
    Steady::time_point firstIdle{};

    Key poll() override {
        const double now = threadCpuMicros();
        if (pendingSince_ >= 0) {
            handled.back().cpuMicros = now - pendingSince_;
            pendingSince_ = -1;
            if (firstIdle == Steady::time_point{}) firstIdle = Steady::now();
            return Key{};
        }
        if (keys.empty()) throw KeysRanOut{};
        handled.push_back({keys.front()});
        keys.pop_front();
        pendingSince_ = threadCpuMicros();
        return handled.back().key;
    }
    void waitForKey(int) override {}

  private:
    double pendingSince_ = -1;
};

struct Run {
    TimedKeyboard keyboard;
    CountingDisplay display;
    double startMillis = 0;
};

// The whole program on the file named on the command line, with the keys given after the Enter
// that accepts the start position 0.
void runProgramWith(const fs::path& dir, const std::vector<Key>& keys, Run& run) {
    DriveMap drives;
    drives.roots['C' - 'A'] = dir;
    drives.currentDirectory = dir;
    HostFileSystem files(drives);
    FixedClock clock;
    SilentSpeaker speaker;
    ColourEquipment equipment;
    Platform platform{run.display, run.keyboard, clock, speaker, equipment, files, "C:\\BIG.BIN"};
    Context ctx(platform);
    run.keyboard.keys.push_back(Key::character(keycode::Enter));
    run.keyboard.keys.insert(run.keyboard.keys.end(), keys.begin(), keys.end());
    const auto begun = Steady::now();
    try {
        runProgram(ctx);
    } catch (const KeysRanOut&) {
    }
    run.startMillis =
        std::chrono::duration<double, std::milli>(run.keyboard.firstIdle - begun).count();
}

struct KeyFigures {
    double cpuMicros;
    int changedCells;
};

// Every second key is the one measured; the ones between bring the page back.
KeyFigures measure(const fs::path& dir, Key key, Key back) {
    std::vector<Key> keys;
    for (int i = 0; i < keyRepeats; ++i) {
        keys.push_back(key);
        keys.push_back(back);
    }
    Run run;
    runProgramWith(dir, keys, run);
    std::vector<double> cpu;
    std::vector<double> cells;
    // One present after each key: the first page after the Enter, then one for every key.
    for (std::size_t i = 1; i < run.keyboard.handled.size(); i += 2) {
        cpu.push_back(run.keyboard.handled[i].cpuMicros);
        cells.push_back(run.display.changedCells[i]);
    }
    return {median(cpu), static_cast<int>(median(cells))};
}

void terminalBytes(const fs::path& program, const fs::path& dir) {
    PtyProgram session(program, dir, {"BIG.BIN"});
    if (!session.started()) return;
    session.press("");
    session.press("\r");  // the start position 0, then the first page
    std::vector<double> down, pgdn;
    for (int i = 0; i < 5; ++i) {
        down.push_back(static_cast<double>(session.press("\x1b[B").size()));
        session.press("\x1b[A");
        pgdn.push_back(static_cast<double>(session.press("\x1b[6~").size()));
        session.press("\x1b[5~");
    }
    std::printf(
        "  terminal bytes for one Down:         %.0f (pseudo-terminal, TERM=xterm-256color)\n",
        median(down));
    std::printf("  terminal bytes for one PgDn:         %.0f\n", median(pgdn));
    // Edit mode on (F1, N to the backup question), then A and B typed in turn on cell 1.
    session.press("\x1bOP");
    session.press("n");
    std::vector<double> typed;
    typed.reserve(10);
    for (int i = 0; i < 10; ++i)
        typed.push_back(static_cast<double>(session.press(i % 2 == 0 ? "A" : "B").size()));
    std::printf("  terminal bytes for one typed byte:   %.0f (edit mode, ASCII)\n", median(typed));
}

}  // namespace

int main() {
    const auto made = makeTempDirectory();
    if (!made) return 1;
    const fs::path& dir = *made;
    writeVariedFile(dir / "BIG.BIN", fileSize);

    std::vector<double> starts;
    for (int i = 0; i < startRuns; ++i) {
        Run run;
        runProgramWith(dir, {}, run);
        starts.push_back(run.startMillis);
    }
    const KeyFigures down = measure(dir, Key::extended(scan::Down), Key::extended(scan::Up));
    const KeyFigures pgdn = measure(dir, Key::extended(scan::PgDn), Key::extended(scan::PgUp));
    const KeyFigures f8 = measure(dir, Key::extended(scan::F8), Key::extended(scan::F8));

    std::printf("viewer on a file of 9,999,999 bytes (medians)\n");
    std::printf("  start-up through the start prompt to the first page: %.2f ms (%d runs)\n",
                median(starts), startRuns);
    std::printf("  one Down: %6.1f us CPU, %4d cells changed\n", down.cpuMicros, down.changedCells);
    std::printf("  one PgDn: %6.1f us CPU, %4d cells changed\n", pgdn.cpuMicros, pgdn.changedCells);
    std::printf("  one F8:   %6.1f us CPU, %4d cells changed\n", f8.cpuMicros, f8.changedCells);

    const fs::path program =
        fs::canonical("/proc/self/exe").parent_path().parent_path() / "zephyra";
    if (fs::exists(program)) terminalBytes(program, dir);
    fs::remove_all(dir);
    return 0;
}
