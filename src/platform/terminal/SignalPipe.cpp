#include "platform/terminal/SignalPipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <stdexcept>

namespace zephyra {

namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the signal handlers' state
// A signal handler can reach nothing but globals: this is where it leaves the signal number.
volatile std::sig_atomic_t signalPipeWriteEnd = -1;
// Set by the handlers when input or a signal arrived, cleared by the keyboard before it looks.
volatile std::sig_atomic_t hostEventPending = 1;
// Set by the signal handler once its byte is in the pipe, cleared before the pipe is read: the pipe
// is read only when it holds something.
volatile std::sig_atomic_t signalWritten = 1;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Every signal whose default would end the program at once, leaving a file unprotected and the
// terminal raw, ends it the orderly way instead; a crash is left to the crash guard. The real-time
// signals follow the fixed ones. SIGIO is not among them: it is the terminal's own note that input
// arrived, and SIGXFSZ is not: it is ignored, so that a write past the file-size limit fails with
// EFBIG and is answered as a full disk is.
constexpr int endingSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGPIPE,
                                 SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGSTKFLT};

std::vector<int> watchedSignals(bool canStop) {
    std::vector<int> watched(std::begin(endingSignals), std::end(endingSignals));
    for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime)
        watched.push_back(realTime);
    watched.push_back(SIGWINCH);
    watched.push_back(SIGCONT);
    if (canStop) watched.push_back(SIGTSTP);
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
    struct sigaction stopAction {};
    sigaction(SIGTSTP, nullptr, &stopAction);
    canStop_ = stopAction.sa_handler != SIG_IGN;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : watchedSignals(canStop_)) {
        struct sigaction before {};
        sigaction(signalNumber, &action, &before);
        previous_.emplace_back(signalNumber, before);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    sigaction(SIGXFSZ, &ignore, &before);
    previous_.emplace_back(SIGXFSZ, before);
}

SignalPipe::~SignalPipe() {
    if (inputAnnounced_) ::fcntl(STDIN_FILENO, F_SETFL, inputFlags_);
    if (inputHandled_) sigaction(SIGIO, &previousIoAction_, nullptr);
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
            } else if (received[i] == SIGTSTP) {
                stopAsked_ = true;
            } else if (received[i] == SIGCONT) {
                continued_ = true;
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

void SignalPipe::announceInput() {
    struct sigaction action {};
    action.sa_handler = noteInput;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGIO, &action, &previousIoAction_);
    inputHandled_ = true;
    inputFlags_ = ::fcntl(STDIN_FILENO, F_GETFL);
    inputAnnounced_ = inputFlags_ >= 0 && ::fcntl(STDIN_FILENO, F_SETOWN, ::getpid()) == 0 &&
                      ::fcntl(STDIN_FILENO, F_SETFL, inputFlags_ | O_ASYNC) == 0;
    hostEventPending = 1;
}

void SignalPipe::stop() {
    if (!canStop_) return;
    if (inputAnnounced_) ::fcntl(STDIN_FILENO, F_SETFL, inputFlags_);
    struct sigaction stopping {};
    stopping.sa_handler = SIG_DFL;
    sigemptyset(&stopping.sa_mask);
    struct sigaction noting {};
    sigaction(SIGTSTP, &stopping, &noting);
    ::raise(SIGTSTP);
    // Here once continued, the continue already noted by its handler.
    sigaction(SIGTSTP, &noting, nullptr);
    drain();
    continued_ = false;
    stopAsked_ = false;
    if (inputAnnounced_) ::fcntl(STDIN_FILENO, F_SETFL, inputFlags_ | O_ASYNC);
    hostEventPending = 1;
}

bool SignalPipe::takeEvents() {
    if (!inputAnnounced_) return true;
    // Cleared only when set: what arrives after the look is left for the next one.
    if (hostEventPending == 0) return false;
    hostEventPending = 0;
    return true;
}

}  // namespace zephyra
