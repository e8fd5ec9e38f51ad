// What the program costs on a terminal, next to a minimal curses program (bench_floor) measured
// in the same run: the time from start to the first full screen, the bytes of the first screen
// (the menu, the start prompt and the first page), of one Down and of one PgDn, the peak memory
// while viewing, and the time from the last key to the process gone. Each figure for several
// terminal types, on a pseudo-terminal of 80 x 25 that answers the start-up queries as a dark
// terminal does, and on one that answers nothing. Then the CPU time while the menu waits.
// Usage: bench_terminal <path to zephyra> <path to bench_floor> [idle seconds, 10 unless given;
// 0 for none] [terminal types, every one unless given]...
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "BenchHost.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Output counts as complete once nothing more arrived for this long.
constexpr auto quiet = std::chrono::milliseconds(100);
constexpr auto giveUp = std::chrono::seconds(10);
constexpr int startRuns = 11;
constexpr int keyRuns = 3;
constexpr std::uintmax_t fileSize = 9'999'999;

// Each terminal type with the strings its cursor keys send (in keypad-transmit mode where the
// description asks for it): Down, Up, PgDn, PgUp.
struct TerminalType {
    const char* name;
    const char* keys[4];
};
constexpr TerminalType terminalTypes[] = {
    {"tmux-256color", {"\x1bOB", "\x1bOA", "\x1b[6~", "\x1b[5~"}},
    {"screen-256color", {"\x1bOB", "\x1bOA", "\x1b[6~", "\x1b[5~"}},
    {"xterm-256color", {"\x1bOB", "\x1bOA", "\x1b[6~", "\x1b[5~"}},
    {"linux", {"\x1b[B", "\x1b[A", "\x1b[6~", "\x1b[5~"}},
};

double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One program on a pseudo-terminal. A dark one answers the background-colour query (OSC 11) with
// black and the primary device-attributes query as a VT220 does; a silent one answers nothing.
class Session {
  public:
    Session(const std::string& program, const std::vector<std::string>& arguments,
            const fs::path& dir, const char* term, bool dark)
        : dark_(dark), begun_(Clock::now()) {
        struct winsize size {};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            setenv("TERM", term, 1);
            setenv("LANG", "C.UTF-8", 1);
            unsetenv("LC_ALL");
            unsetenv("NO_COLOR");
            unsetenv("COLORFGBG");
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Session() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Clock::time_point begun() const { return begun_; }
    pid_t pid() const { return pid_; }

    void send(std::string_view keys) {
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            std::perror("write");
    }

    struct Output {
        std::size_t bytes = 0;
        Clock::time_point lastByte;
        bool complete = false;
    };

    // Everything written from now until `marker` has appeared and the output fell quiet.
    Output readUntilQuiet(std::string_view marker) {
        Output out;
        const std::size_t from = transcript_.size();
        const auto deadline = Clock::now() + giveUp;
        bool seen = marker.empty();
        out.lastByte = Clock::now();
        while (Clock::now() < deadline) {
            struct pollfd watched = {master_, POLLIN, 0};
            const int wait = seen ? static_cast<int>(millis(quiet)) : 100;
            if (poll(&watched, 1, wait) == 0) {
                if (seen) {
                    out.complete = true;
                    return out;
                }
                continue;
            }
            if (!readSome()) return out;
            out.bytes = transcript_.size() - from;
            out.lastByte = Clock::now();
            seen = seen || transcript_.find(marker, from) != std::string::npos;
        }
        return out;
    }

    // Sends the key and waits for the process to end; the time from the key to its end.
    double quitWith(std::string_view key, std::size_t& bytesAfter) {
        const std::size_t from = transcript_.size();
        const auto pressed = Clock::now();
        send(key);
        int status = 0;
        // Spins rather than sleeps: the figure is a fraction of a millisecond.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            struct pollfd watched = {master_, POLLIN, 0};
            if (poll(&watched, 1, 0) > 0) readSome();
        }
        const double took = millis(Clock::now() - pressed);
        pid_ = -1;
        while (readSome()) {
        }
        bytesAfter = transcript_.size() - from;
        return took;
    }

    // Peak and private resident memory in kB, from /proc.
    std::pair<long, long> memory() const {
        long peak = 0;
        long privateKb = 0;
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmHWM:")) peak = std::atol(line.c_str() + 6);
        std::ifstream rollup("/proc/" + std::to_string(pid_) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);)
            if (line.starts_with("Private_"))
                privateKb += std::atol(line.c_str() + line.find(':') + 1);
        return {peak, privateKb};
    }

  private:
    bool readSome() {
        char buffer[4096];
        const ssize_t count = read(master_, buffer, sizeof buffer);
        if (count <= 0) return false;
        transcript_.append(buffer, static_cast<std::size_t>(count));
        if (dark_) answerQueries();
        return true;
    }

    void answerQueries() {
        for (;;) {
            const std::size_t osc = transcript_.find("\x1b]11;?", scanned_);
            const std::size_t da = transcript_.find("\x1b[c", scanned_);
            const std::size_t next = std::min(osc, da);
            if (next == std::string::npos) break;
            send(next == osc ? "\x1b]11;rgb:0000/0000/0000\x1b\\" : "\x1b[?62;22c");
            scanned_ = next + 3;
        }
        scanned_ = std::max(scanned_, transcript_.size() > 8 ? transcript_.size() - 8 : 0);
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool dark_ = false;
    Clock::time_point begun_;
    std::string transcript_;
    std::size_t scanned_ = 0;
};

// How each program is driven to the same places.
struct Subject {
    std::string name;
    std::string program;
    std::vector<std::string> menuArguments;  // start to the first full screen
    std::string firstScreenMarker;
    std::string quitQuestion;  // what Esc shows before the final key; empty when none
    std::string quitKey;
    std::vector<std::string> viewArguments;  // start straight into viewing BIG.BIN
    std::string startPrompt;                 // answered with Enter; empty when none
    std::string pageMarker;
};

struct Figures {
    double startMs = 0;
    double firstScreenBytes = 0;
    double downBytes = 0;
    double pgdnBytes = 0;
    long peakKb = 0;
    long privateKb = 0;
    double quitMs = 0;
    double quitBytes = 0;
};

Figures measure(const Subject& subject, const fs::path& dir, const TerminalType& type, bool dark) {
    const char* term = type.name;
    Figures figures;
    std::vector<double> starts, quits, quitBytes;
    for (int run = 0; run < startRuns; ++run) {
        Session session(subject.program, subject.menuArguments, dir, term, dark);
        const Session::Output first = session.readUntilQuiet(subject.firstScreenMarker);
        if (!first.complete) {
            std::fprintf(stderr, "%s: the first screen never appeared\n", subject.name.c_str());
            std::exit(1);
        }
        starts.push_back(millis(first.lastByte - session.begun()));
        if (!subject.quitQuestion.empty()) {
            session.send("\x1b");
            session.readUntilQuiet(subject.quitQuestion);
        }
        std::size_t after = 0;
        quits.push_back(session.quitWith(subject.quitKey, after));
        quitBytes.push_back(static_cast<double>(after));
    }
    figures.startMs = median(starts);
    figures.quitMs = median(quits);
    figures.quitBytes = median(quitBytes);

    Session view(subject.program, subject.viewArguments, dir, term, dark);
    std::size_t firstScreen = 0;
    if (!subject.startPrompt.empty()) {
        firstScreen += view.readUntilQuiet(subject.startPrompt).bytes;
        view.send("\r");
    }
    firstScreen += view.readUntilQuiet(subject.pageMarker).bytes;
    figures.firstScreenBytes = static_cast<double>(firstScreen);
    std::vector<double> down, pgdn;
    for (int i = 0; i < keyRuns; ++i) {
        view.send(type.keys[0]);
        down.push_back(static_cast<double>(view.readUntilQuiet("").bytes));
        view.send(type.keys[1]);
        view.readUntilQuiet("");
        view.send(type.keys[2]);
        pgdn.push_back(static_cast<double>(view.readUntilQuiet("").bytes));
        view.send(type.keys[3]);
        view.readUntilQuiet("");
    }
    figures.downBytes = median(down);
    figures.pgdnBytes = median(pgdn);
    std::tie(figures.peakKb, figures.privateKb) = view.memory();
    return figures;
}

void printTable(const char* term, bool dark, const Figures& program, const Figures& floor) {
    std::printf("TERM=%s, %s pseudo-terminal (program | floor | ratio)\n", term,
                dark ? "dark answering" : "silent");
    const auto row = [](const char* what, double mine, double theirs, const char* unit) {
        std::printf("  %-38s %9.1f | %9.1f %-3s | %5.2fx\n", what, mine, theirs, unit,
                    theirs > 0 ? mine / theirs : 0.0);
    };
    row("start-up to the first full screen", program.startMs, floor.startMs, "ms");
    row("bytes for the first screen", program.firstScreenBytes, floor.firstScreenBytes, "B");
    row("bytes for one Down", program.downBytes, floor.downBytes, "B");
    row("bytes for one PgDn", program.pgdnBytes, floor.pgdnBytes, "B");
    row("peak resident memory while viewing", static_cast<double>(program.peakKb) / 1024,
        static_cast<double>(floor.peakKb) / 1024, "MB");
    row("private memory while viewing", static_cast<double>(program.privateKb),
        static_cast<double>(floor.privateKb), "kB");
    row("quit: last key to process gone", program.quitMs, floor.quitMs, "ms");
    row("bytes after the last key", program.quitBytes, floor.quitBytes, "B");
}

double cpuSeconds(pid_t pid) {
    clockid_t clock{};
    std::timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return -1;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// The CPU time and the bytes while the menu waits (the clock changes once a second).
void idle(const Subject& subject, const fs::path& dir, int seconds) {
    Session session(subject.program, {}, dir, "tmux-256color", true);
    session.readUntilQuiet(subject.firstScreenMarker);
    const double before = cpuSeconds(session.pid());
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::size_t bytes = 0;
    while (Clock::now() < end)
        bytes += session.readUntilQuiet("").bytes;
    const double used = cpuSeconds(session.pid()) - before;
    std::printf("CPU time over %d s at the menu: %.4f s (goal below 0.01 s), %zu bytes written\n",
                seconds, used, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s <path to zephyra> <path to bench_floor> [idle seconds] "
                     "[terminal type]...\n",
                     argv[0]);
        return 2;
    }
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 10;
    // Only the terminal types named, when any are.
    const std::vector<std::string_view> named(argv + std::min(argc, 4), argv + argc);
    const auto chosen = [&](const TerminalType& type) {
        return named.empty() || std::find(named.begin(), named.end(), type.name) != named.end();
    };
    const auto made = zephyra::bench::makeTempDirectory();
    if (!made) return 1;
    const fs::path& dir = *made;
    zephyra::bench::writeVariedFile(dir / "BIG.BIN", fileSize);
    const Subject program{"zephyra",   fs::absolute(argv[1]).string(), {},
                          "End=Quit",  "SURE YOU WISH TO QUIT",        "y",
                          {"BIG.BIN"}, "ENTER STARTING BYTE POSITION", "MODE=ASCII"};
    const Subject floor{
        "floor",  fs::absolute(argv[2]).string(), {"BIG.BIN"}, "q quits", "", "q", {"BIG.BIN"}, "",
        "q quits"};
    std::printf("9,999,999-byte file, 80 x 25; medians of %d start-ups and %d keys\n", startRuns,
                keyRuns);
    for (const TerminalType& type : terminalTypes) {
        if (!chosen(type)) continue;
        for (const bool dark : {true, false})
            printTable(type.name, dark, measure(program, dir, type, dark),
                       measure(floor, dir, type, dark));
    }
    if (idleSeconds > 0) idle(program, dir, idleSeconds);
    fs::remove_all(dir);
    return 0;
}
