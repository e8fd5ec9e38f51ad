// What editing costs on a file of 9,999,999 bytes: the backup copy made before edit mode comes
// on, against cp of the same file in the same run; and one typed byte: the file operations it
// makes and the screen cells it changes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "context/Context.h"
#include "platform/disk/HostFileSystem.h"
#include "shell/MainMenu.h"

namespace {

using namespace zephyra;
using namespace zephyra::bench;
namespace fs = std::filesystem;

constexpr std::uintmax_t fileSize = 9'999'999;
constexpr int copyRuns = 7;
constexpr int typedBytes = 400;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Hands out one key, then one empty poll so that the program presents its screen; around each
// key it calls the hooks.
class StepKeyboard final : public Keyboard {
  public:
    std::deque<Key> keys;
    std::function<void()> beforeKey = [] {};
    std::function<void()> afterKey = [] {};

    Key poll() override {
        if (pending_) {
            pending_ = false;
            afterKey();
            return Key{};
        }
        if (keys.empty()) throw KeysRanOut{};
        beforeKey();
        pending_ = true;
        const Key key = keys.front();
        keys.pop_front();
        return key;
    }
    void waitForKey(int) override {}

  private:
    bool pending_ = false;
};

// The host file system, counting what the program asks of it and timing the flushes.
class CountingFiles final : public FileSystem {
  public:
    struct Counts {
        int opens = 0, seeks = 0, reads = 0, writes = 0, flushes = 0;
        std::size_t bytesWritten = 0;
        double flushMillis = 0;
    };
    explicit CountingFiles(FileSystem& inner) : inner_(inner) {}
    Counts counts;

    FindStatus findEntry(std::string_view path, int attr, DirEntry& entry) override {
        return inner_.findEntry(path, attr, entry);
    }
    DosError setFileAttributes(std::string_view name, int attributes) override {
        return inner_.setFileAttributes(name, attributes);
    }
    DosError setFileAttributes(std::string_view name, int attributes,
                               const FileIdentity& expected) override {
        return inner_.setFileAttributes(name, attributes, expected);
    }
    DosError setFileAttributes(FileHandle file, int attributes) override {
        return inner_.setFileAttributes(file, attributes);
    }
    FileError deleteFile(std::string_view name) override { return inner_.deleteFile(name); }
    FileResult<FileHandle> open(std::string_view name, OpenMode mode) override {
        ++counts.opens;
        return inner_.open(name, mode);
    }
    FileResult<FileHandle> open(std::string_view name, const FileIdentity& expected) override {
        ++counts.opens;
        return inner_.open(name, expected);
    }
    FileError allowWriting(FileHandle file) override { return inner_.allowWriting(file); }
    FileResult<std::uint64_t> length(FileHandle file) override { return inner_.length(file); }
    FileError seek(FileHandle file, std::uint64_t offset) override {
        ++counts.seeks;
        return inner_.seek(file, offset);
    }
    FileResult<std::size_t> read(FileHandle file, std::span<std::uint8_t> buffer) override {
        ++counts.reads;
        return inner_.read(file, buffer);
    }
    FileError write(FileHandle file, std::span<const std::uint8_t> bytes) override {
        ++counts.writes;
        counts.bytesWritten += bytes.size();
        return inner_.write(file, bytes);
    }
    FileError flush(FileHandle file) override {
        ++counts.flushes;
        const auto begun = Steady::now();
        const FileError error = inner_.flush(file);
        counts.flushMillis += millisBetween(begun, Steady::now());
        return error;
    }
    void close(FileHandle file) override { inner_.close(file); }
    std::optional<FileIdentity> identify(std::string_view name) override {
        return inner_.identify(name);
    }
    std::optional<FileIdentity> identify(FileHandle file) override { return inner_.identify(file); }

  private:
    FileSystem& inner_;
};

// The program on C:\BIG.BIN with the keys given after the Enter that accepts start position 0;
// measure is called with the file counts once the program is set up.
void runProgramWith(
    const fs::path& dir, const std::vector<Key>& keys,
    const std::function<void(StepKeyboard&, CountingFiles&, CountingDisplay&)>& measure) {
    DriveMap drives;
    drives.roots['C' - 'A'] = dir;
    drives.currentDirectory = dir;
    HostFileSystem host(drives);
    CountingFiles files(host);
    StepKeyboard keyboard;
    CountingDisplay display;
    FixedClock clock;
    SilentSpeaker speaker;
    ColourEquipment equipment;
    Platform platform{display, keyboard, clock, speaker, equipment, files, "C:\\BIG.BIN"};
    Context ctx(platform);
    keyboard.keys.push_back(Key::character(keycode::Enter));
    keyboard.keys.insert(keyboard.keys.end(), keys.begin(), keys.end());
    measure(keyboard, files, display);
    try {
        runProgram(ctx);
    } catch (const KeysRanOut&) {
    }
}

struct CopyFigures {
    double millis = 0, flushMillis = 0;
};

// F1 and Y: the time from the Y to the screen with edit mode on, the flush included.
CopyFigures timeBackup(const fs::path& dir) {
    const std::vector<Key> keys = {Key::extended(scan::F1), Key::character('y')};
    CopyFigures figures;
    runProgramWith(dir, keys, [&](StepKeyboard& keyboard, CountingFiles& files, CountingDisplay&) {
        Steady::time_point begun{};
        keyboard.beforeKey = [&, count = 0]() mutable {
            if (++count == 3) {
                begun = Steady::now();
                files.counts = {};
            }
        };
        keyboard.afterKey = [&, count = 0]() mutable {
            if (++count != 3) return;
            figures.millis = millisBetween(begun, Steady::now());
            figures.flushMillis = files.counts.flushMillis;
        };
    });
    return figures;
}

double timeCommand(const std::string& command) {
    const auto begun = Steady::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return millisBetween(begun, Steady::now());
}

void backupAgainstCp(const fs::path& dir) {
    std::vector<double> ours, flushes, cp, cpSync;
    const std::string big = (dir / "BIG.BIN").string(), copy = (dir / "CP.BIN").string();
    for (int i = 0; i < copyRuns; ++i) {
        // Each backup is made afresh, as cp makes its copy: the removal of an earlier one is not
        // counted.
        fs::remove(dir / "BIG.KVB");
        const CopyFigures figures = timeBackup(dir);
        ours.push_back(figures.millis);
        flushes.push_back(figures.flushMillis);
        fs::remove(copy);
        cp.push_back(timeCommand("cp '" + big + "' '" + copy + "'"));
        fs::remove(copy);
        cpSync.push_back(timeCommand("cp '" + big + "' '" + copy + "' && sync '" + copy + "'"));
        fs::remove(copy);
    }
    const bool identical = fs::file_size(dir / "BIG.KVB") == fileSize;
    fs::remove(dir / "BIG.KVB");
    std::printf("backup of 9,999,999 bytes (medians of %d, the same run)\n", copyRuns);
    std::printf(
        "  backup before editing:  %7.2f ms (%.2f ms of it flushing file and directory)%s\n",
        median(ours), median(flushes), identical ? "" : "  WRONG SIZE");
    std::printf("  cp:                     %7.2f ms   backup / cp = %.2f\n", median(cp),
                median(ours) / median(cp));
    std::printf("  cp, then sync the copy: %7.2f ms   backup / (cp + sync) = %.2f\n",
                median(cpSync), median(ours) / median(cpSync));
}

// N to the backup question, then bytes typed on cell 1 (A and B in turn, so each one changes the
// cell): the file operations and the cells changed for each.
void typedByte(const fs::path& dir) {
    std::vector<Key> keys = {Key::extended(scan::F1), Key::character('n')};
    for (int i = 0; i < typedBytes; ++i)
        keys.push_back(Key::character(i % 2 == 0 ? 'A' : 'B'));
    std::vector<CountingFiles::Counts> perKey;
    std::vector<int> cells;
    runProgramWith(
        dir, keys, [&](StepKeyboard& keyboard, CountingFiles& files, CountingDisplay& display) {
            keyboard.beforeKey = [&] { files.counts = {}; };
            keyboard.afterKey = [&] {
                perKey.push_back(files.counts);
                cells.push_back(display.changedCells.empty() ? 0 : display.changedCells.back());
            };
        });
    // The first three keys are the start prompt's Enter, F1 and N; the first typed byte may
    // open the file for writing.
    std::vector<double> seeks, reads, writes, bytes, opens, changed;
    for (std::size_t i = 4; i < perKey.size(); ++i) {
        seeks.push_back(perKey[i].seeks);
        reads.push_back(perKey[i].reads);
        writes.push_back(perKey[i].writes);
        bytes.push_back(static_cast<double>(perKey[i].bytesWritten));
        opens.push_back(perKey[i].opens);
        changed.push_back(cells[i]);
    }
    std::printf("one typed byte in edit mode (medians of %zu)\n", seeks.size());
    std::printf("  file: %.0f positioning, %.0f write of %.0f byte, %.0f reads, %.0f opens\n",
                median(seeks), median(writes), median(bytes), median(reads), median(opens));
    std::printf("  screen: %.0f cells changed (value field and character)\n", median(changed));
}

}  // namespace

int main() {
    const auto made = makeTempDirectory();
    if (!made) return 1;
    const fs::path dir = *made;
    writeVariedFile(dir / "BIG.BIN", fileSize);
    backupAgainstCp(dir);
    typedByte(dir);
    fs::remove_all(dir);
    return 0;
}
