#include "platform/host/HostTerminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/CrashGuard.h"
#include "platform/host/TerminalType.h"

namespace zephyra {

namespace {

// A signal handler can reach nothing but globals: this is where it leaves the signal number.
volatile std::sig_atomic_t signalPipeWriteEnd = -1;
// Set by the handlers when input or a signal arrived, cleared by the keyboard before it looks.
volatile std::sig_atomic_t hostEventPending = 1;
// Set by the signal handler once its byte is in the pipe, cleared before the pipe is read: the pipe
// is read only when it holds something.
volatile std::sig_atomic_t signalWritten = 1;

// Every signal whose default would end the program at once, leaving a file unprotected and the
// terminal raw, ends it the orderly way instead; a crash is left to the crash guard. The real-time
// signals follow the fixed ones. SIGIO is not among them: it is the terminal's own note that input
// arrived.
constexpr int endingSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE,
                                 SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR,  SIGSTKFLT};

std::vector<int> watchedSignals() {
    std::vector<int> watched(std::begin(endingSignals), std::end(endingSignals));
    for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime)
        watched.push_back(realTime);
    watched.push_back(SIGWINCH);
    return watched;
}

extern "C" void noteSignal(int signalNumber) {
    const int savedErrno = errno;
    hostEventPending = 1;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipeWriteEnd, &byte, 1);
    signalWritten = 1;
    errno = savedErrno;
}

extern "C" void noteInput(int) {
    hostEventPending = 1;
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
    for (const int signalNumber : watchedSignals()) {
        struct sigaction before {};
        sigaction(signalNumber, &action, &before);
        previous_.emplace_back(signalNumber, before);
    }
}

SignalPipe::~SignalPipe() {
    for (const auto& [signalNumber, before] : previous_)
        sigaction(signalNumber, &before, nullptr);
    signalPipeWriteEnd = -1;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

bool SignalPipe::drain() {
    bool resized = false;
    if (signalWritten == 0) return resized;
    signalWritten = 0;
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

HostTerminal::HostTerminal(const TerminalModes& modes) {
    const char* term = std::getenv("TERM");
    linuxConsole_ = term != nullptr && std::string_view(term).starts_with("linux");
    if (std::string problem = loadTerminalType(); !problem.empty())
        throw std::runtime_error(std::move(problem));
    description_ = TerminalDescription::ofLoadedTerminal();
    const TerminalSize size = this->size();
    crashGuard::keepTerminal(modes.saved(), resetBytes(size.rows));
    announceInput();
    std::string start = description_.enterAlternate;
    // The answers come while the first screen is drawn and are read with the keys; nothing
    // waits for them. The Linux console cannot report its colours and would show the question.
    if (!linuxConsole_) {
        start += "\x1b]11;?\x1b\\\x1b[c";
        asked_ = true;
    }
    writeRaw(start);
}

// The size is the terminal's own, whatever LINES and COLUMNS in the environment say; 80 x 25
// when it does not tell.
TerminalSize HostTerminal::size() const {
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        return {size.ws_row, size.ws_col};
    return {25, 80};
}

void HostTerminal::noteSize(int rows) {
    crashGuard::resetTerminalWith(resetBytes(rows));
}

// What gives the terminal back after a crash: its own attributes, the whole terminal to scroll,
// the cursor, the normal screen.
std::string HostTerminal::resetBytes(int rows) const {
    return description_.plain +
           TerminalDescription::format(description_.scrollRegion, 0, rows - 1) +
           description_.showCursor + description_.leaveAlternate;
}

void HostTerminal::bell() {
    writeRaw(description_.audibleBell.empty() ? description_.visibleBell
                                              : description_.audibleBell);
}

// The terminal signals input as it arrives (SIGIO), so that a poll between two pieces of work
// can tell that nothing came without asking the system.
void HostTerminal::announceInput() {
    struct sigaction action {};
    action.sa_handler = noteInput;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGIO, &action, &previousIoAction_);
    inputFlags_ = ::fcntl(STDIN_FILENO, F_GETFL);
    inputAnnounced_ = inputFlags_ >= 0 && ::fcntl(STDIN_FILENO, F_SETOWN, ::getpid()) == 0 &&
                      ::fcntl(STDIN_FILENO, F_SETFL, inputFlags_ | O_ASYNC) == 0;
    hostEventPending = 1;
}

bool HostTerminal::takeEvents() {
    if (!inputAnnounced_) return true;
    const bool pending = hostEventPending != 0;
    hostEventPending = 0;
    return pending;
}

HostTerminal::~HostTerminal() {
    crashGuard::releaseTerminal();
    if (inputAnnounced_) ::fcntl(STDIN_FILENO, F_SETFL, inputFlags_);
    sigaction(SIGIO, &previousIoAction_, nullptr);
    writeRaw(description_.leaveAlternate);
    releaseTerminalType();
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
