// What editing costs on a file of 9,999,999 bytes: the backup copy made before edit mode comes
// on, against cp of the same file in the same run, and of a large file of holes; and one typed
// byte: the file operations it makes and the screen cells it changes. Then, on a pseudo-terminal,
// what one typed byte costs the real program (found next to this benchmark's directory, as in a
// build tree), with its change journal and without: the CPU time and the system calls, all of
// them, terminal included.
// Usage: bench_editing [PROGRAM [ARGUMENT]...]: PROGRAM (an earlier build, say) measured with
// the arguments given instead.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "PtyProgram.h"
#include "context/Context.h"
#include "platform/disk/HostChangeJournal.h"
#include "platform/disk/HostFileSystem.h"
#include "shell/MainMenu.h"

namespace {

using namespace zephyra;
using namespace zephyra::bench;
namespace fs = std::filesystem;

constexpr std::uintmax_t fileSize = 9'999'999;
constexpr int copyRuns = 7;
constexpr int typedBytes = 400;
constexpr int terminalTypedBytes = 400;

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
    FileError replaceWithEmptyFile(std::string_view name, const FileIdentity& expected) override {
        return inner_.replaceWithEmptyFile(name, expected);
    }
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
    FileResult<FileHandle> openUnnamed(std::string_view name) override {
        ++counts.opens;
        return inner_.openUnnamed(name);
    }
    FileError nameFile(FileHandle file) override { return inner_.nameFile(file); }
    FileResult<DataRange> dataFrom(FileHandle file, std::uint64_t offset) override {
        ++counts.seeks;
        return inner_.dataFrom(file, offset);
    }
    FileError setLength(FileHandle file, std::uint64_t length) override {
        return inner_.setLength(file, length);
    }

  private:
    FileSystem& inner_;
};

// The program on C:\BIG.BIN with the keys given after the Enter that accepts start position 0,
// with its change journal in the directory journals (none when it is empty); measure is called
// with the file counts once the program is set up.
void runProgramWith(
    const fs::path& dir, const std::vector<Key>& keys, const fs::path& journals,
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
    HostChangeJournal journal(host, journals, {});
    Platform platform{display,       keyboard,        clock,
                      speaker,       equipment,       files,
                      "C:\\BIG.BIN", absentPrinter(), journals.empty() ? noJournal() : journal};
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
    runProgramWith(dir, keys, {},
                   [&](StepKeyboard& keyboard, CountingFiles& files, CountingDisplay&) {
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
    const std::string cpCommand = "cp '" + big + "' '" + copy + "'";
    const std::string cpSyncCommand = cpCommand + " && sync '" + copy + "'";
    for (int i = 0; i < copyRuns; ++i) {
        // Each backup is made afresh, as cp makes its copy: the removal of an earlier one is not
        // counted.
        fs::remove(dir / "BIG.KVB");
        const CopyFigures figures = timeBackup(dir);
        ours.push_back(figures.millis);
        flushes.push_back(figures.flushMillis);
        fs::remove(copy);
        cp.push_back(timeCommand(cpCommand));
        fs::remove(copy);
        cpSync.push_back(timeCommand(cpSyncCommand));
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

// The backup of a file of 1 GiB that is holes but for a few bytes: the time, and the room the
// backup takes on the disk.
void sparseBackup() {
    const auto made = makeTempDirectory();
    if (!made) return;
    const fs::path& dir = *made;
    constexpr std::uintmax_t sparseSize = std::uintmax_t{1} << 30;
    if (std::FILE* out = std::fopen((dir / "BIG.BIN").c_str(), "wb")) {
        std::fputs("a few bytes", out);
        std::fclose(out);
    }
    fs::resize_file(dir / "BIG.BIN", sparseSize);
    std::vector<double> times;
    for (int i = 0; i < copyRuns; ++i) {
        fs::remove(dir / "BIG.KVB");
        times.push_back(timeBackup(dir).millis);
    }
    struct stat st {};
    const bool backedUp = ::stat((dir / "BIG.KVB").c_str(), &st) == 0;
    std::printf("backup of a 1 GiB file of holes (median of %d)\n", copyRuns);
    std::printf(
        "  backup before editing:  %7.2f ms, %lld bytes on the disk%s\n", median(times),
        static_cast<long long>(st.st_blocks) * 512,
        backedUp && static_cast<std::uintmax_t>(st.st_size) == sparseSize ? "" : "  WRONG SIZE");
    fs::remove_all(dir);
}

struct TypedByteFigures {
    std::vector<CountingFiles::Counts> perKey;
    std::vector<int> cells;
    std::vector<double> cpuMicros;
};

// N to the backup question, then bytes typed on cell 1 (A and B in turn, so each one changes the
// cell): for each, the file operations, the cells changed and the CPU time in the program, the
// terminal's work aside.
TypedByteFigures typeBytes(const fs::path& dir, const fs::path& journals) {
    std::vector<Key> keys = {Key::extended(scan::F1), Key::character('n')};
    for (int i = 0; i < typedBytes; ++i)
        keys.push_back(Key::character(i % 2 == 0 ? 'A' : 'B'));
    TypedByteFigures figures;
    double begun = 0;
    runProgramWith(dir, keys, journals,
                   [&](StepKeyboard& keyboard, CountingFiles& files, CountingDisplay& display) {
                       keyboard.beforeKey = [&] {
                           files.counts = {};
                           begun = threadCpuMicros();
                       };
                       keyboard.afterKey = [&] {
                           figures.cpuMicros.push_back(threadCpuMicros() - begun);
                           figures.perKey.push_back(files.counts);
                           figures.cells.push_back(
                               display.changedCells.empty() ? 0 : display.changedCells.back());
                       };
                   });
    // The first three keys are the start prompt's Enter, F1 and N; the first typed byte may
    // open the file (and its journal) for writing.
    const auto skip = static_cast<std::ptrdiff_t>(std::min<std::size_t>(4, figures.perKey.size()));
    figures.perKey.erase(figures.perKey.begin(), figures.perKey.begin() + skip);
    figures.cells.erase(figures.cells.begin(), figures.cells.begin() + skip);
    figures.cpuMicros.erase(figures.cpuMicros.begin(), figures.cpuMicros.begin() + skip);
    return figures;
}

void typedByte(const fs::path& dir) {
    const TypedByteFigures plain = typeBytes(dir, {});
    const TypedByteFigures journalled = typeBytes(dir, dir / "state" / "zephyra");
    std::vector<double> seeks, reads, writes, bytes, opens, changed;
    for (std::size_t i = 0; i < plain.perKey.size(); ++i) {
        seeks.push_back(plain.perKey[i].seeks);
        reads.push_back(plain.perKey[i].reads);
        writes.push_back(plain.perKey[i].writes);
        bytes.push_back(static_cast<double>(plain.perKey[i].bytesWritten));
        opens.push_back(plain.perKey[i].opens);
        changed.push_back(plain.cells[i]);
    }
    std::printf("one typed byte in edit mode (medians of %zu)\n", seeks.size());
    std::printf("  file: %.0f positioning, %.0f write of %.0f byte, %.0f reads, %.0f opens\n",
                median(seeks), median(writes), median(bytes), median(reads), median(opens));
    std::printf("  screen: %.0f cells changed (value field and character)\n", median(changed));
    std::printf("  CPU in the program, the terminal aside: %.1f us; %.1f us with the journal\n",
                median(plain.cpuMicros), median(journalled.cpuMicros));
}

// The CPU time the program's process has had so far: the scheduler's count, in nanoseconds, of
// its one thread.
double processCpuMicros(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double nanos = 0;
    in >> nanos;
    return nanos / 1000;
}

// strace counting every system call of the process from now until it is stopped; nothing when
// strace cannot be run or does not attach.
class SystemCallCount {
  public:
    SystemCallCount(pid_t pid, const fs::path& summary) : summary_(summary) {
        int attached[2];
        if (pipe(attached) != 0) return;
        tracer_ = fork();
        if (tracer_ == 0) {
            dup2(attached[1], STDERR_FILENO);
            close(attached[0]);
            close(attached[1]);
            const std::string target = std::to_string(pid);
            execlp("strace", "strace", "-c", "-f", "-p", target.c_str(), "-o", summary.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(attached[1]);
        // strace says on its standard error when it has attached.
        std::string said;
        char buffer[256];
        ssize_t count = 0;
        while (said.find("attached") == std::string::npos &&
               (count = read(attached[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, static_cast<std::size_t>(count));
        close(attached[0]);
        attached_ = said.find("attached") != std::string::npos;
    }
    ~SystemCallCount() { stop(); }
    SystemCallCount(const SystemCallCount&) = delete;
    SystemCallCount& operator=(const SystemCallCount&) = delete;

    // The calls counted, or -1.
    double stop() {
        if (tracer_ <= 0) return -1;
        kill(tracer_, SIGINT);
        waitpid(tracer_, nullptr, 0);
        tracer_ = -1;
        if (!attached_) return -1;
        std::ifstream in(summary_);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::vector<std::string> words;
            for (std::string word; fields >> word;)
                words.push_back(word);
            if (words.size() >= 5 && words.back() == "total") return std::stod(words[3]);
        }
        return -1;
    }

  private:
    fs::path summary_;
    pid_t tracer_ = -1;
    bool attached_ = false;
};

struct TerminalKeyCost {
    double cpuMicros = 0;
    double systemCalls = -1;
};

// Edit mode on (F1, N to the backup question), then A and B typed in turn on cell 1, each one
// when the screen of the one before has arrived: once for the CPU time, once under strace for the
// system calls (which strace slows down).
TerminalKeyCost typedByteOnTerminal(const fs::path& program, const fs::path& dir,
                                    const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment) {
    TerminalKeyCost cost;
    for (const bool traced : {false, true}) {
        PtyProgram session(program, dir, arguments, environment);
        if (!session.started()) return cost;
        session.press("");
        session.press("\r");
        session.press("\x1bOP");
        session.press("n");
        std::optional<SystemCallCount> calls;
        if (traced) calls.emplace(session.pid(), dir / "strace.txt");
        const double cpuBefore = processCpuMicros(session.pid());
        for (int i = 0; i < terminalTypedBytes; ++i)
            session.press(i % 2 == 0 ? "A" : "B", traced ? 40 : 10);
        if (traced) {
            cost.systemCalls = calls->stop() / terminalTypedBytes;
        } else {
            cost.cpuMicros = (processCpuMicros(session.pid()) - cpuBefore) / terminalTypedBytes;
        }
    }
    return cost;
}

void printKeyCost(const char* what, const TerminalKeyCost& cost) {
    std::printf("  %-28s %6.1f us CPU, ", what, cost.cpuMicros);
    if (cost.systemCalls < 0)
        std::printf("system calls not counted (strace is needed)\n");
    else
        std::printf("%5.1f system calls\n", cost.systemCalls);
}

void typedByteCosts(const fs::path& dir, int argc, char** argv) {
    std::printf(
        "one typed byte in edit mode on a pseudo-terminal (%d bytes, TERM=xterm-256color)\n",
        terminalTypedBytes);
    std::vector<std::string> arguments;
    if (argc > 1) {
        arguments.assign(argv + 2, argv + argc);
        arguments.emplace_back("BIG.BIN");
        printKeyCost(argv[1], typedByteOnTerminal(argv[1], dir, arguments, {}));
        return;
    }
    const fs::path program =
        fs::canonical("/proc/self/exe").parent_path().parent_path() / "zephyra";
    if (!fs::exists(program)) return;
    // The journals go to a state directory of the benchmark's own.
    const std::vector<std::string> environment = {"XDG_STATE_HOME=" + (dir / "state").string()};
    printKeyCost("with the change journal:",
                 typedByteOnTerminal(program, dir, {"BIG.BIN"}, environment));
    printKeyCost("without (--no-journal):",
                 typedByteOnTerminal(program, dir, {"--no-journal", "BIG.BIN"}, environment));
}

}  // namespace

int main(int argc, char** argv) {
    const auto made = makeTempDirectory();
    if (!made) return 1;
    const fs::path& dir = *made;
    writeVariedFile(dir / "BIG.BIN", fileSize);
    backupAgainstCp(dir);
    sparseBackup();
    typedByte(dir);
    typedByteCosts(dir, argc, argv);
    fs::remove_all(dir);
    return 0;
}
