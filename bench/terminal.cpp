// What the program costs on a terminal: the time from start to the first full screen, the bytes
// written for it and for the quit window, and the CPU time used while it waits at the main menu.
// The program runs on a pseudo-terminal of 80 x 25 in a temporary directory.
// Usage: bench_terminal <path to zephyra> [idle seconds, 10 unless given]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "BenchHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// Output counts as complete once nothing more arrived for this long.
constexpr auto quiet = std::chrono::milliseconds(150);
constexpr auto giveUp = std::chrono::seconds(10);
constexpr int startRuns = 5;

double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Session {
    pid_t pid = -1;
    int master = -1;
};

Session start(const std::string& program, const std::filesystem::path& dir) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    Session session;
    session.pid = forkpty(&session.master, nullptr, nullptr, &size);
    if (session.pid < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (session.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("NO_COLOR");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return session;
}

// Everything the program writes from now until it has shown `marker` and then fallen quiet.
struct Output {
    std::string bytes;
    Clock::time_point lastByte;
    bool complete = false;
};

Output readUntilQuiet(int master, std::string_view marker) {
    Output out;
    const auto deadline = Clock::now() + giveUp;
    bool seen = false;
    out.lastByte = Clock::now();
    while (Clock::now() < deadline) {
        struct pollfd watched = {master, POLLIN, 0};
        const int wait = seen ? static_cast<int>(millis(quiet)) : 100;
        if (poll(&watched, 1, wait) == 0) {
            if (seen) {
                out.complete = true;
                return out;
            }
            continue;
        }
        char buffer[4096];
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) return out;
        out.bytes.append(buffer, static_cast<std::size_t>(count));
        out.lastByte = Clock::now();
        seen = seen || out.bytes.find(marker) != std::string::npos;
    }
    return out;
}

void send(int master, std::string_view keys) {
    if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        std::perror("write");
}

double cpuSeconds(pid_t pid) {
    clockid_t clock{};
    std::timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return -1;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// Reads and counts what arrives for the given time, so that the program never blocks on a full
// terminal while it waits.
std::size_t drainFor(int master, Clock::duration length) {
    std::size_t total = 0;
    const auto end = Clock::now() + length;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        struct pollfd watched = {master, POLLIN, 0};
        const int wait = static_cast<int>(millis(end - now)) + 1;
        if (poll(&watched, 1, wait) <= 0) continue;
        char buffer[4096];
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) break;
        total += static_cast<std::size_t>(count);
    }
    return total;
}

int finish(Session& session) {
    send(session.master, "\x1b");
    readUntilQuiet(session.master, "SURE YOU WISH TO QUIT");
    send(session.master, "y");
    drainFor(session.master, std::chrono::milliseconds(200));
    int status = 0;
    struct rusage usage {};
    wait4(session.pid, &status, 0, &usage);
    close(session.master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <path to zephyra> [idle seconds]\n", argv[0]);
        return 2;
    }
    const std::string program = std::filesystem::absolute(argv[1]).string();
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const auto made = zephyra::bench::makeTempDirectory();
    if (!made) return 1;
    const std::filesystem::path dir = *made;

    std::vector<double> startMillis;
    std::size_t firstScreenBytes = 0;
    for (int run = 0; run < startRuns; ++run) {
        const auto begun = Clock::now();
        Session session = start(program, dir);
        const Output first = readUntilQuiet(session.master, "End=Quit");
        if (!first.complete) {
            std::fprintf(stderr, "the first screen never appeared\n");
            return 1;
        }
        startMillis.push_back(millis(first.lastByte - begun));
        firstScreenBytes = first.bytes.size();

        if (run + 1 < startRuns) {
            finish(session);
            continue;
        }
        const auto pressed = Clock::now();
        send(session.master, "\x1b");
        const Output quit = readUntilQuiet(session.master, "SURE YOU WISH TO QUIT");
        const double quitMillis = millis(quit.lastByte - pressed);
        send(session.master, "n");
        const Output closed = readUntilQuiet(session.master, "");

        const double cpuBefore = cpuSeconds(session.pid);
        const std::size_t idleBytes = drainFor(session.master, std::chrono::seconds(idleSeconds));
        const double cpuIdle = cpuSeconds(session.pid) - cpuBefore;
        const int exitCode = finish(session);

        std::printf("terminal 80 x 25, TERM=xterm-256color, %d start-ups\n", startRuns);
        std::printf("  start-up to the first full screen: %.1f ms (median; fastest %.1f ms)\n",
                    median(startMillis), *std::min_element(startMillis.begin(), startMillis.end()));
        std::printf("  bytes for the first screen:        %zu\n", firstScreenBytes);
        std::printf("  bytes for the quit window:         %zu (shown %.1f ms after Esc)\n",
                    quit.bytes.size(), quitMillis);
        std::printf("  bytes to close it again (N):       %zu\n", closed.bytes.size());
        std::printf("  CPU time over %d s at the menu:    %.4f s (goal below 0.01 s)\n",
                    idleSeconds, cpuIdle);
        std::printf("  bytes written meanwhile (clock):   %zu\n", idleBytes);
        std::printf("  exit code after Esc, Y:            %d\n", exitCode);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
