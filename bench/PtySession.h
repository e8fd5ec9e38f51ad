/*
 * Starts a program on a pseudo-terminal and plays the terminal's part, so that a benchmark can
 * time its start, its answers to keys and its end. What is read from the master side goes into one
 * transcript, which the marker search and the query replies both work on. Output is read only
 * inside readUntilQuiet and quitWith, so a query gets its reply only while one of them runs.
 * Memory has to be read before quitWith, which reaps the process and forgets its pid.
 */
#pragma once

// A program on a pseudo-terminal of 80 x 25, as the terminal benchmarks drive it.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "BenchHost.h"

namespace zephyra::bench {

// One program on a pseudo-terminal. A dark one answers the background-colour query (OSC 11) with
// black and the primary device-attributes query as a VT220 does; a silent one answers nothing.
class PtySession {
  public:
    // The start time is taken before the fork, so times measured from begun() include fork and
    // exec.
    PtySession(const std::string& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& dir, const char* term, bool dark)
        : dark_(dark), begun_(Steady::now()) {
        struct winsize size {};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        if (pid_ == 0) {
            // The directory changes before execv, so a relative program path is resolved from dir.
            // Failures leave through _exit, which does not flush stdio buffers inherited from the
            // parent.
            if (chdir(dir.c_str()) != 0) _exit(126);
            setenv("TERM", term, 1);
            setenv("LANG", "C.UTF-8", 1);
            // LC_ALL would override the LANG just set.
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
    ~PtySession() {
        if (pid_ > 0) {
            // SIGKILL cannot be caught, so the wait below does not depend on the program's own
            // shutdown.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    Steady::time_point begun() const { return begun_; }
    pid_t pid() const { return pid_; }

    void send(std::string_view keys) {
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            std::perror("write");
    }

    struct Output {
        std::size_t bytes = 0;
        Steady::time_point lastByte;
        bool complete = false;
    };

    // Everything written from now until `marker` has appeared and the output fell quiet for
    // quietMs.
    Output readUntilQuiet(std::string_view marker, int quietMs = 100) {
        Output out;
        // Only output from here on counts: a marker already in the transcript does not match.
        const std::size_t from = transcript_.size();
        const auto deadline = Steady::now() + std::chrono::seconds(10);
        bool seen = marker.empty();
        out.lastByte = Steady::now();
        while (Steady::now() < deadline) {
            struct pollfd watched = {master_, POLLIN, 0};
            // Until the marker is seen, a silent 100 ms only leads back to the deadline check;
            // afterwards, silence for quietMs completes the read.
            const int wait = seen ? quietMs : 100;
            if (poll(&watched, 1, wait) == 0) {
                if (seen) {
                    out.complete = true;
                    return out;
                }
                continue;
            }
            if (!readSome()) return out;
            out.bytes = transcript_.size() - from;
            out.lastByte = Steady::now();
            // Searching again from the start of this call finds a marker split between two reads.
            seen = seen || transcript_.find(marker, from) != std::string::npos;
        }
        return out;
    }

    // Sends the key and waits for the process to end; the time from the key to its end.
    double quitWith(std::string_view key, std::size_t& bytesAfter) {
        const std::size_t from = transcript_.size();
        const auto pressed = Steady::now();
        send(key);
        int status = 0;
        // Spins rather than sleeps: the figure is a fraction of a millisecond.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            // Output is drained while waiting, since a full terminal buffer would block the
            // program and keep it from ending.
            struct pollfd watched = {master_, POLLIN, 0};
            if (poll(&watched, 1, 0) > 0) readSome();
        }
        const double took =
            std::chrono::duration<double, std::milli>(Steady::now() - pressed).count();
        // The process is reaped, so the destructor must not signal a pid that may since belong to
        // another.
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
        // Adds up the private lines: 120 kB clean and 3400 kB dirty give 3520.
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
            // npos is the largest value, so the minimum is the earlier query found, and npos only
            // when neither is there.
            const std::size_t next = std::min(osc, da);
            if (next == std::string::npos) break;
            send(next == osc ? "\x1b]11;rgb:0000/0000/0000\x1b\\" : "\x1b[?62;22c");
            scanned_ = next + 3;
        }
        // Keeps the last 8 bytes for the next scan, in case a query is cut off there: after 100
        // bytes it resumes at 92, or later if an answered query already moved it further.
        scanned_ = std::max(scanned_, transcript_.size() > 8 ? transcript_.size() - 8 : 0);
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool dark_ = false;
    Steady::time_point begun_;
    std::string transcript_;
    std::size_t scanned_ = 0;
};

}  // namespace zephyra::bench
