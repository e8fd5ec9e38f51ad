#pragma once

#include <csignal>
#include <utility>
#include <vector>

namespace zephyra {

// The signals that reach the program while it runs: SIGTERM, SIGHUP, SIGINT and every other one
// that would end it ask it to end, SIGWINCH says the terminal changed its size, SIGIO that input
// arrived. The handlers only write the signal number into a pipe, which the keyboard wait watches,
// and note that something came, so nothing happens inside a handler.
class SignalPipe {
  public:
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    int readEnd() const { return fds_[0]; }
    // Reads every signal that arrived since the last call; true when a resize was among them.
    bool drain();
    // Whether the size changed since the last call (for the display, which redraws).
    bool takeResize();
    int endSignal() const { return endSignal_; }  // 0, or the signal that asks to end

    // The terminal on standard input signals input as it arrives (SIGIO) from now on, so that a
    // poll between two pieces of work can tell that nothing came without asking the system.
    void announceInput();
    // Whether input or a signal may have arrived since the last call (always, when the terminal
    // does not announce its input).
    bool takeEvents();

  private:
    int fds_[2] = {-1, -1};
    std::vector<std::pair<int, struct sigaction>> previous_;
    bool resized_ = false;
    int endSignal_ = 0;
    bool inputHandled_ = false;    // SIGIO has the pipe's handler
    bool inputAnnounced_ = false;  // the terminal sends SIGIO
    int inputFlags_ = -1;
    struct sigaction previousIoAction_ {};
};

}  // namespace zephyra
