#include "platform/host/HostTerminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/host/Curses.h"

namespace zephyra {

namespace {

// A signal handler can reach nothing but globals: this is where it leaves the signal number.
volatile std::sig_atomic_t signalPipeWriteEnd = -1;

constexpr int watchedSignals[] = {SIGTERM, SIGHUP, SIGWINCH};

extern "C" void noteSignal(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

SignalPipe::SignalPipe() {
    if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create a pipe for signals");
    signalPipeWriteEnd = fds_[1];
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    static_assert(std::size(watchedSignals) == signalCount);
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i)
        sigaction(watchedSignals[i], &action, &previous_[i]);
}

SignalPipe::~SignalPipe() {
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i)
        sigaction(watchedSignals[i], &previous_[i], nullptr);
    signalPipeWriteEnd = -1;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

bool SignalPipe::drain() {
    bool resized = false;
    unsigned char received[64];
    for (;;) {
        const ssize_t count = ::read(fds_[0], received, sizeof received);
        if (count <= 0) return resized;
        for (ssize_t i = 0; i < count; ++i) {
            if (received[i] == SIGWINCH) {
                resized = resized_ = true;
            } else if (endSignal_ == 0) {
                endSignal_ = received[i];
            }
        }
    }
}

bool SignalPipe::takeResize() {
    drain();
    const bool resized = resized_;
    resized_ = false;
    return resized;
}

// The handlers are in place before curses starts, so that curses leaves these signals to us.
HostTerminal::HostTerminal(const TerminalModes& modes) {
    const char* term = std::getenv("TERM");
    linuxConsole_ = term != nullptr && std::string_view(term).starts_with("linux");
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        throw std::runtime_error(std::string("the terminal type '") +
                                 (term != nullptr ? term : "") + "' is not known");
    }
    // Without cursor addressing nothing of the screen could be shown.
    const char* cursorAddress = tigetstr("cup");
    if (cursorAddress == nullptr || cursorAddress == reinterpret_cast<char*>(-1)) {
        endwin();
        delscreen(screen_);
        throw std::runtime_error(std::string("the terminal type '") +
                                 (term != nullptr ? term : "") + "' cannot place the cursor");
    }
    raw();
    noecho();
    nonl();
    meta(stdscr, TRUE);
    // Input is read by the keyboard, never by curses; a waiting key must not cut a refresh short.
    typeahead(-1);
    intrflush(stdscr, FALSE);
    modes.apply();
    def_prog_mode();
    // The answers come while the first screen is drawn and are read with the keys; nothing
    // waits for them. The Linux console cannot report its colours and would show the question.
    if (!linuxConsole_) {
        writeRaw("\x1b]11;?\x1b\\\x1b[c");
        asked_ = true;
    }
}

HostTerminal::~HostTerminal() {
    curs_set(1);
    endwin();
    delscreen(screen_);
}

void HostTerminal::writeRaw(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace zephyra
