#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace zephyra {

// Where the prints of a run go.
struct PrinterDestination {
    enum class Kind {
        File,     // appended to the file
        Command,  // each print one job on the standard input of a /bin/sh command
        Spooler,  // each print one job for the system's print spooler, lp
    };
    Kind kind = Kind::Spooler;
    std::string target;  // the file or the command
};

// The destination that --printer gives: "|COMMAND" or a file; the spooler without it.
PrinterDestination printerDestination(const std::optional<std::string>& option);

// Where lp is looked for: the directories of the PATH given (pathVariable, null when it is not
// set) that begin with /, never an empty or a relative entry, which would be the current
// directory; the system's own search path when none is left.
std::string programSearchPath(const char* pathVariable);

// The printer on the host. A file takes each piece as it is sent. A job is gathered in a
// temporary file and handed to its command whole when it ends, as the command's standard input:
// a job that failed can be sent again, and the command never sees half a print. What the command
// writes goes nowhere, so that the screen stays the program's.
//
// A file and a command get the print's bytes as they are, for printers and programs that take
// code page 437. The spooler's filters read plain text as UTF-8 and stop at the first byte that
// is not: its job is the same print as UTF-8 text, each code from 127 up as the character the
// screen shows for it, titled with the job's title (lp -t).
class HostPrinter final : public Printer {
  public:
    // searchPath: where to look for lp, as in PATH (its relative entries skipped). wakeFd, when not
    // -1, becomes readable when a signal arrives (the signal pipe): every wait on the printer ends
    // then, as it does when a signal interrupts it, so that the keyboard sees the signal at once. A
    // device or FIFO that takes nothing more for deviceWaitMs is not ready.
    HostPrinter(PrinterDestination destination, std::string searchPath, int wakeFd = -1,
                int deviceWaitMs = 5000);
    ~HostPrinter() override;
    HostPrinter(const HostPrinter&) = delete;
    HostPrinter& operator=(const HostPrinter&) = delete;

    void begin(std::string_view title) override;
    Job send(std::string_view output, int waitMs) override;
    Job finish(int waitMs) override;
    void cancel() override;

  private:
    using Clock = std::chrono::steady_clock;
    enum class Woken { Ready, ByTime, ByEvent };

    bool openOutput();
    Woken waitFor(int fd, short events, Clock::time_point until) const;
    bool startJob();
    Job waitForJob(int waitMs);
    void endJobProcess();
    void closeOutput();

    PrinterDestination destination_;
    std::string searchPath_;
    int wakeFd_;
    int deviceWaitMs_;
    std::string title_;
    std::string program_;  // the job's program, found when the job begins
    std::string text_;     // the piece being sent, as the spooler's text
    int output_ = -1;      // the file appended to, or the job's temporary file
    // Whether a write to the output can raise SIGPIPE: not for a regular file, which saves the
    // two system calls that hold the signal back on every page.
    bool pipeSignalPossible_ = true;
    std::size_t sentOfPiece_ = 0;
    // Since when the output has taken nothing, while it takes nothing.
    std::optional<Clock::time_point> stalledSince_;
    pid_t job_ = -1;
    int jobExit_ = -1;  // a descriptor that becomes readable when the job's process ends
};

}  // namespace zephyra
