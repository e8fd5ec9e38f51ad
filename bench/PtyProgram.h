#pragma once

// The real program on a pseudo-terminal of 80 x 25, for the benchmarks that measure what it does
// on a terminal.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zephyra::bench {

class PtyProgram {
  public:
    // Runs program in dir with the arguments given (the file to load among them), as
    // xterm-256color in a UTF-8 locale, with the environment's other variables set as given
    // ("NAME=VALUE").
    PtyProgram(const std::filesystem::path& program, const std::filesystem::path& dir,
               const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {}) {
        struct winsize size {};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            for (const std::string& variable : environment)
                putenv(const_cast<char*>(variable.c_str()));
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~PtyProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The bytes written after the keys, until the output has been quiet for quietMs.
    std::string press(std::string_view keys, int quietMs = 150) {
        if (!keys.empty() && write(master_, keys.data(), keys.size()) < 0) return {};
        std::string out;
        for (;;) {
            struct pollfd watched = {master_, POLLIN, 0};
            if (poll(&watched, 1, out.empty() ? 2000 : quietMs) <= 0) return out;
            char buffer[4096];
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) return out;
            out.append(buffer, static_cast<std::size_t>(count));
        }
    }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
};

}  // namespace zephyra::bench
