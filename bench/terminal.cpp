// What the program costs on a terminal, next to a minimal curses program (bench_floor) measured
// in the same run: the time from start to the first full screen, the bytes of the first screen
// (the menu, the start prompt and the first page), of one Down and of one PgDn, the peak memory
// while viewing, and the time from the last key to the process gone. Each figure for several
// terminal types, on a pseudo-terminal of 80 x 25 that answers the start-up queries as a dark
// terminal does, and on one that answers nothing. Then the CPU time while the menu waits.
// Usage: bench_terminal <path to zephyra> <path to bench_floor> [idle seconds, 10 unless given;
// 0 for none] [terminal types, every one unless given]...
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
#include "PtySession.h"

namespace {

using zephyra::bench::PtySession;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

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
        PtySession session(subject.program, subject.menuArguments, dir, term, dark);
        const PtySession::Output first = session.readUntilQuiet(subject.firstScreenMarker);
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

    PtySession view(subject.program, subject.viewArguments, dir, term, dark);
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
    PtySession session(subject.program, {}, dir, "tmux-256color", true);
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
